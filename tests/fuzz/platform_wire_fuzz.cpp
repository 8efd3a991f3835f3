// libFuzzer target for the frames the map platform reads from its pipe
// (any program may connect). Beyond not crashing: a frame that is read is
// written back to exactly the same bytes, and a refused one changes
// nothing; the same bytes taken from a stream in pieces (CFrameBuffer) give
// the same message or the same refusal, with room no larger than the bytes
// taken and a chunk; then the platform answers it as a call (of a joined
// session, on an open map in a folder of the fuzzer's own) with the
// request's kind and sequence and a result.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "Platform.h"
#include "Wire.h"

namespace {

void Check(bool a_b)
{
    if (!a_b)
        std::abort();
}

ovw::CMessage Request(std::uint16_t a_nKind, std::vector<ovw::CItem> a_items)
{
    ovw::CMessage request;
    request.nKind = a_nKind;
    request.items = std::move(a_items);
    return request;
}

// The input as a stream gives it, in pieces of a size the input picks;
// true when that makes exactly one well-formed frame, a_message.
bool ReadAsStream(const std::uint8_t* a_pb, std::size_t a_n, ovw::CMessage& a_message)
{
    ovw::CFrameBuffer frame;
    const std::size_t nPiece = 1 + a_n % 7;
    std::size_t nTaken = 0;
    while (nTaken < a_n && !frame.Whole()) {
        std::size_t nSpace = 0;
        std::uint8_t* pb = frame.Space(nSpace);
        const std::size_t n = std::min({nSpace, nPiece, a_n - nTaken});
        Check(n > 0);
        std::memcpy(pb, a_pb + nTaken, n);
        nTaken += n;
        if (!frame.Took(n))
            return false;
        Check(frame.Room() <= nTaken + ovw::kFrameChunk);
    }
    return nTaken == a_n && frame.Whole() && frame.Take(a_message);
}

// A platform with a map open and one session, made once.
ovw::CPlatform& Platform(std::uint32_t& a_nSession)
{
    static std::uint32_t s_nSession = 0;
    static std::unique_ptr<ovw::CPlatform> s_platform = [] {
        const auto folder = std::filesystem::temp_directory_path() / ("lumet-platform-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        static const std::filesystem::path s_folder = folder;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(s_folder, ec);
        });
        auto platform = std::make_unique<ovw::CPlatform>(folder.string());
        platform->Handle(Request(ovw::opCreateMap, {std::string("Fuzz"), std::int32_t{2}}));
        platform->Handle(Request(ovw::opOpenMap, {std::string("Fuzz"), std::int32_t{2}}));
        platform->Handle(Request(ovw::opAddNode, {std::int32_t{1}, std::string("n"), std::string("h"), std::int32_t{2},
                                                  std::string("lan0 up 127.0.0.11"), std::int32_t{1}, std::int32_t{0},
                                                  std::int32_t{1}}));
        std::int32_t nSession = 0;
        platform->Handle(Request(ovw::opJoin, {std::string()})).Int(2, nSession);
        s_nSession = static_cast<std::uint32_t>(nSession);
        for (std::int32_t nEvent : {1, 3, 32, 33})
            platform->Handle(Request(ovw::opAddCallback, {nSession, nEvent}), s_nSession);
        return platform;
    }();
    a_nSession = s_nSession;
    return *s_platform;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* a_pb, std::size_t a_n)
{
    ovw::CMessage message, streamed;
    message.nKind = 0xBEEF;
    const bool bStreamed = ReadAsStream(a_pb, a_n, streamed);
    if (!ovw::DecodeFrame(a_pb, a_n, message)) {
        Check(message.nKind == 0xBEEF && message.items.empty() && !bStreamed);
        return 0;
    }
    Check(bStreamed && streamed == message);
    const std::vector<std::uint8_t> again = ovw::EncodeFrame(message);
    Check(again.size() == a_n && std::equal(again.begin(), again.end(), a_pb));
    std::size_t nTotal = 0;
    Check(ovw::FrameLength(a_pb, a_n, nTotal) && nTotal == a_n);

    // Calls that would end the fuzzer's fixture are left out.
    if (message.nKind == ovw::opEndSession || message.nKind == ovw::opDeleteMap || message.nKind == ovw::opCloseMap ||
        message.nKind == ovw::opLeave || message.nKind == ovw::opCreateMap)
        return 0;
    std::uint32_t nSession = 0;
    ovw::CPlatform& platform = Platform(nSession);
    const ovw::CMessage answer = platform.Handle(message, nSession);
    std::int32_t nResult = -1;
    Check(answer.nKind == (message.nKind | ovw::kAnswer) && answer.nSequence == message.nSequence &&
          answer.Int(0, nResult));
    platform.TakeOutbox();
    return 0;
}
