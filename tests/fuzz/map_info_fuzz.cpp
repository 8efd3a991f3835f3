// libFuzzer target for the map info file, which Mapwick reads from disk
// where anybody may have changed it. Beyond not crashing: a file refused
// leaves the database empty, and a database read is written to bytes that
// read back to the same database and the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "MapInfoDoc.h"

namespace {

void Check(bool a_b)
{
    if (!a_b)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* a_pb, std::size_t a_n)
{
    const std::vector<std::uint8_t> bytes(a_pb, a_pb + a_n);
    // The stamp the file claims, so that well-formed files are taken.
    std::uint32_t nStamp = 0;
    if (a_n >= 8)
        nStamp = static_cast<std::uint32_t>(a_pb[4]) | static_cast<std::uint32_t>(a_pb[5]) << 8 |
                 static_cast<std::uint32_t>(a_pb[6]) << 16 | static_cast<std::uint32_t>(a_pb[7]) << 24;
    CMapInfoDoc doc;
    doc.m_submaps.SetState(5, 2);
    if (!doc.ReadFile(bytes, nStamp)) {
        Check(doc.m_nStamp == 0 && doc.m_symbols.Devices().empty() && doc.m_submaps.GetState(5) == 1);
        return 0;
    }
    const std::vector<std::uint8_t> once = doc.FileBytes();
    CMapInfoDoc again;
    Check(again.ReadFile(once, nStamp));
    Check(again.FileBytes() == once);
    return 0;
}
