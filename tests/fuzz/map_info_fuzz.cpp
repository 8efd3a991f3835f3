// libFuzzer target for the map info file's tables, which Mapwick reads from
// disk where anybody may have changed them. Beyond not crashing: a failed
// read leaves its table empty, and tables read successfully are stored and
// read again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Archive.h"
#include "RegisteredTables.h"

namespace {

void Check(bool a_b)
{
    if (!a_b)
        std::abort();
}

std::vector<std::uint8_t> Stored(CSubmapSearch& a_submaps, CSymbolSearch& a_symbols)
{
    CArchive out = CArchive::ForStoring();
    a_submaps.Serialize(out);
    a_symbols.Serialize(out);
    return out.Bytes();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* a_pb, std::size_t a_n)
{
    CArchive in = CArchive::ForLoading(std::vector<std::uint8_t>(a_pb, a_pb + a_n));
    std::uint32_t nStamp = 0;
    if (!in.ReadUInt32(nStamp))
        return 0;
    CSubmapSearch submaps;
    CSymbolSearch symbols;
    if (!submaps.Serialize(in)) {
        Check(submaps.GetState(0) == CSubmapSearch::kNeverSearched);
        return 0;
    }
    if (!symbols.Serialize(in)) {
        Check(symbols.Devices().empty());
        return 0;
    }
    const std::vector<std::uint8_t> once = Stored(submaps, symbols);
    CArchive again = CArchive::ForLoading(once);
    CSubmapSearch submaps2;
    CSymbolSearch symbols2;
    Check(submaps2.Serialize(again) && symbols2.Serialize(again) && again.AtEnd());
    Check(Stored(submaps2, symbols2) == once);
    return 0;
}
