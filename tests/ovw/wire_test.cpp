// The platform pipe's frames: a message of every item kind encoded and read
// back, the exact bytes of a small one, and frames that are cut, padded,
// oversized or lie about their contents refused; frames taken from a stream
// as their bytes come, in any pieces, with memory that follows the bytes and
// not what a frame announces.
#include <gtest/gtest.h>

#include <algorithm>

#include "Wire.h"

namespace {

TEST(Wire, MessagesRoundTripAndHaveTheirBytes)
{
    ovw::CMessage message;
    message.nKind = 0x0102;
    message.nSequence = 7;
    message.items = {std::int32_t{-2}, std::string("Default Map"), std::vector<std::uint32_t>{1, 0xFFFFFFFF},
                     std::string(), std::vector<std::uint32_t>{}};
    const std::vector<std::uint8_t> frame = ovw::EncodeFrame(message);
    ovw::CMessage back;
    ASSERT_TRUE(ovw::DecodeFrame(frame.data(), frame.size(), back));
    EXPECT_EQ(back, message);
    std::int32_t n = 0;
    std::string text;
    std::vector<std::uint32_t> list;
    EXPECT_TRUE(back.Int(0, n));
    EXPECT_EQ(n, -2);
    EXPECT_TRUE(back.Text(1, text));
    EXPECT_EQ(text, "Default Map");
    EXPECT_TRUE(back.List(2, list));
    EXPECT_FALSE(back.Int(1, n));
    EXPECT_FALSE(back.Text(9, text));

    ovw::CMessage small;
    small.nKind = 3;
    small.nSequence = 1;
    small.items = {std::int32_t{5}};
    const std::vector<std::uint8_t> expected = {11, 0, 0, 0, 3, 0, 1, 0, 0, 0, 'i', 5, 0, 0, 0};
    EXPECT_EQ(ovw::EncodeFrame(small), expected);
    std::size_t nTotal = 0;
    EXPECT_TRUE(ovw::FrameLength(expected.data(), 4, nTotal));
    EXPECT_EQ(nTotal, expected.size());
}

TEST(Wire, DamagedFramesAreRefused)
{
    using Bytes = std::vector<std::uint8_t>;
    const Bytes cases[] = {
        {},                                                    // nothing
        {6, 0, 0},                                             // a cut length
        {5, 0, 0, 0, 3, 0, 1, 0, 0},                           // shorter than a header
        {7, 0, 0, 0, 3, 0, 1, 0, 0, 0, 'i'},                   // a tag without its value
        {11, 0, 0, 0, 3, 0, 1, 0, 0, 0, 'x', 5, 0, 0, 0},      // an unknown tag
        {11, 0, 0, 0, 3, 0, 1, 0, 0, 0, 's', 9, 0, 0, 0},      // a text longer than the frame
        {11, 0, 0, 0, 3, 0, 1, 0, 0, 0, 'l', 1, 0, 0, 0},      // a list longer than the frame
        {11, 0, 0, 0, 3, 0, 1, 0, 0, 0, 'i', 5, 0, 0, 0, 0},   // a byte after the frame
        {0xFF, 0xFF, 0xFF, 0x7F, 3, 0, 1, 0, 0, 0},            // far over the limit
    };
    for (const Bytes& frame : cases) {
        ovw::CMessage message;
        message.nKind = 99;
        EXPECT_FALSE(ovw::DecodeFrame(frame.data(), frame.size(), message)) << frame.size();
        EXPECT_EQ(message.nKind, 99);  // untouched
    }
    std::size_t nTotal = 0;
    const Bytes huge = {0xFF, 0xFF, 0xFF, 0x7F};
    EXPECT_FALSE(ovw::FrameLength(huge.data(), huge.size(), nTotal));

    ovw::CMessage tooLong;
    tooLong.items = {std::string(ovw::kMaxFrame, 'x')};
    EXPECT_TRUE(ovw::EncodeFrame(tooLong).empty());
}

// Feeds a_bytes to a_frame in pieces of at most a_nPiece bytes, as a stream
// gives them; the bytes it took (it never takes past its frame's end), or
// npos when it refused the frame's length.
std::size_t Feed(ovw::CFrameBuffer& a_frame, const std::vector<std::uint8_t>& a_bytes, std::size_t a_nPiece)
{
    std::size_t nTaken = 0;
    while (nTaken < a_bytes.size()) {
        std::size_t nSpace = 0;
        std::uint8_t* pb = a_frame.Space(nSpace);
        const std::size_t n = std::min({nSpace, a_nPiece, a_bytes.size() - nTaken});
        if (n == 0)
            break;
        std::copy_n(a_bytes.begin() + static_cast<std::ptrdiff_t>(nTaken), n, pb);
        nTaken += n;
        if (!a_frame.Took(n))
            return std::string::npos;
    }
    return nTaken;
}

TEST(Wire, FramesFromAStreamInAnyPieces)
{
    ovw::CMessage first{5, 1, {std::string(200000, 'x'), std::int32_t{7}}};
    ovw::CMessage second{6, 2, {std::vector<std::uint32_t>{1, 2, 3}}};
    std::vector<std::uint8_t> stream = ovw::EncodeFrame(first);
    const std::size_t nFirst = stream.size();
    const std::vector<std::uint8_t> next = ovw::EncodeFrame(second);
    stream.insert(stream.end(), next.begin(), next.end());
    for (std::size_t nPiece : {std::size_t{1}, std::size_t{3}, std::size_t{4096}, stream.size()}) {
        ovw::CFrameBuffer frame;
        EXPECT_FALSE(frame.Begun());
        EXPECT_EQ(Feed(frame, stream, nPiece), nFirst) << nPiece;
        ASSERT_TRUE(frame.Whole());
        ovw::CMessage message;
        ASSERT_TRUE(frame.Take(message));
        EXPECT_EQ(message, first);
        EXPECT_FALSE(frame.Begun());
        EXPECT_EQ(frame.Room(), 0u);  // a big frame's memory goes with it
        EXPECT_EQ(Feed(frame, {stream.begin() + static_cast<std::ptrdiff_t>(nFirst), stream.end()}, nPiece), next.size());
        ASSERT_TRUE(frame.Take(message));
        EXPECT_EQ(message, second);
    }
}

TEST(Wire, AFramesMemoryFollowsItsBytesNotItsAnnouncedLength)
{
    // The largest frame announced; a few bytes, then chunks of it, come.
    const std::uint32_t nLength = ovw::kMaxFrame - 4;
    std::vector<std::uint8_t> bytes = {static_cast<std::uint8_t>(nLength), static_cast<std::uint8_t>(nLength >> 8),
                                       static_cast<std::uint8_t>(nLength >> 16), static_cast<std::uint8_t>(nLength >> 24),
                                       1, 0, 1, 0, 0, 0};
    ovw::CFrameBuffer frame;
    ASSERT_EQ(Feed(frame, bytes, 1), bytes.size());
    EXPECT_TRUE(frame.Begun());
    EXPECT_LE(frame.Room(), ovw::kFrameChunk + bytes.size());
    bytes.resize(3 * ovw::kFrameChunk, 0);
    ovw::CFrameBuffer more;
    ASSERT_EQ(Feed(more, bytes, 1000), bytes.size());
    EXPECT_LE(more.Room(), bytes.size() + ovw::kFrameChunk);
    EXPECT_FALSE(more.Whole());

    // A length out of bounds is refused once its 4 bytes are there.
    for (std::uint32_t nBad : {std::uint32_t{5}, nLength + 1, std::uint32_t{0xFFFFFFFF}}) {
        ovw::CFrameBuffer bad;
        const std::vector<std::uint8_t> header = {static_cast<std::uint8_t>(nBad), static_cast<std::uint8_t>(nBad >> 8),
                                                  static_cast<std::uint8_t>(nBad >> 16),
                                                  static_cast<std::uint8_t>(nBad >> 24), 0, 0};
        EXPECT_EQ(Feed(bad, header, 1), std::string::npos) << nBad;
        EXPECT_LE(bad.Room(), 4u);
    }
}

} // namespace
