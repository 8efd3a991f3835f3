// The platform pipe's frames: a message of every item kind encoded and read
// back, the exact bytes of a small one, and frames that are cut, padded,
// oversized or lie about their contents refused.
#include <gtest/gtest.h>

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

} // namespace
