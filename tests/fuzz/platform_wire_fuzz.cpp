// libFuzzer target for the frames the map platform reads from its pipe
// (any program may connect). Beyond not crashing: a frame that is read is
// written back to exactly the same bytes, and a refused one changes
// nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Wire.h"

namespace {

void Check(bool a_b)
{
    if (!a_b)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* a_pb, std::size_t a_n)
{
    ovw::CMessage message;
    message.nKind = 0xBEEF;
    if (!ovw::DecodeFrame(a_pb, a_n, message)) {
        Check(message.nKind == 0xBEEF && message.items.empty());
        return 0;
    }
    const std::vector<std::uint8_t> again = ovw::EncodeFrame(message);
    Check(again.size() == a_n && std::equal(again.begin(), again.end(), a_pb));
    std::size_t nTotal = 0;
    Check(ovw::FrameLength(a_pb, a_n, nTotal) && nTotal == a_n);
    return 0;
}
