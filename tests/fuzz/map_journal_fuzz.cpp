// libFuzzer target for the map platform's journal, which a crash may cut
// short and a person may edit. The input is read three ways: as the records
// of one change (ApplyRecords), as those records framed in a journal line
// with their check, and as a whole journal. Beyond not crashing: records
// are taken whole or not at all; a map they make is written and read back
// as the same map, and its indexes agree with a scan of its records; the
// framed line replays to exactly what the records made; a journal replay
// tells a notice exactly when it left a line out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "MapJournal.h"
#include "MapStore.h"

namespace {

void Check(bool a_b)
{
    if (!a_b)
        std::abort();
}

ovw::CMapStore Base()
{
    ovw::CMapStore map;
    map.strName = "M";
    map.PutSubmap({1, 0, "Root"});
    map.PutObject({2, {{"IP Hostname", {ovw::fieldText, false, {"laser"}, false, 0}}}});
    ovw::CSymbol symbol;
    symbol.nId = 3;
    symbol.nSubmap = 1;
    symbol.nObject = 2;
    map.PutSymbol(symbol);
    std::size_t nRecords = 0;
    map.TakeChanges(nRecords);
    return map;
}

void CheckIndexes(const ovw::CMapStore& a_map)
{
    for (const auto& [nId, symbol] : a_map.Symbols()) {
        bool bInSubmap = false, bInObject = false;
        for (std::uint32_t n : a_map.SymbolsOfSubmap(symbol.nSubmap))
            bInSubmap |= n == nId;
        for (std::uint32_t n : a_map.SymbolsOfObject(symbol.nObject))
            bInObject |= n == nId;
        Check(bInSubmap && bInObject);
    }
    for (const auto& [nId, object] : a_map.Objects()) {
        const auto field = object.fields.find(ovw::kHostNameField);
        if (field != object.fields.end() && !field->second.texts.empty()) {
            const std::uint32_t nFound = a_map.ObjectOfHost(field->second.texts.front());
            Check(nFound != 0 && nFound <= nId);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* a_pb, std::size_t a_n)
{
    const std::string text(reinterpret_cast<const char*>(a_pb), a_n);
    const ovw::CMapStore base = Base();

    ovw::CMapStore applied = base;
    std::string strError;
    const bool bApplied = applied.ApplyRecords(text, strError);
    Check(bApplied || (!strError.empty() && applied == base));
    if (bApplied) {
        ovw::CMapStore back;
        Check(ovw::CMapStore::Parse(applied.Format(), back, strError));
        Check(back == applied);
        CheckIndexes(applied);
    }

    if (text.find_first_of("\r\n") == std::string::npos) {
        ovw::CMapStore replayed = base;
        const ovw::CReplay replay = ovw::ReplayJournal(ovw::JournalLine(1, text), replayed);
        Check(replay.nChanges == (bApplied ? 1u : 0u));
        Check(replayed == applied);
    }

    ovw::CMapStore journaled = base;
    const ovw::CReplay replay = ovw::ReplayJournal(text, journaled);
    Check((replay.nBadLine == 0) == replay.strNotice.empty());
    Check(replay.nBadLine == 0 || replay.nLeftOut >= 1);
    CheckIndexes(journaled);
    return 0;
}
