// The map store's file: a map written and read back to the same map (every
// field type, texts that need escapes, several applications), the dump a
// person and the tests read, the look-ups, and text that is not a map
// refused with its line and an empty store. The indexes agree with a scan
// of every record through a long random run of puts and deletions, and so
// does the same run replayed from its journal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>

#include "MapJournal.h"
#include "MapStore.h"

namespace {

// Builds a map that touches each field type (boolean, text, enumeration and a two-item text list),
// a submap name with quotes, a symbol label with a tab and a symbol with two applications. It also
// adds a second symbol and an object with nothing set, so the round trip and the dump cover both
// escapes and defaults.
ovw::CMapStore FixtureMap()
{
    ovw::CMapStore map;
    map.strName = "Default Map";
    map.nStamp = 0x5F3A1B2C;
    map.nAccess = ovw::CMapStore::kReadWrite;
    // Submap records are id, flags and name, the same order as the text form 'submap 1 flags 0
    // "Root"' in the refused cases.
    map.PutSubmap({1, 0x0, "Root"});
    map.PutSubmap({2, 0x100, "Internet \"core\""});
    ovw::CObject printer{10, {}};
    // The field initializers fill only the slot that matches the type: the boolean, the texts or
    // the enumeration value; the fourth slot is set only for the multi-text field.
    printer.fields["isNode"] = {ovw::fieldBoolean, true, {}, false, 0};
    printer.fields["IP Hostname"] = {ovw::fieldText, false, {"laser.example"}, false, 0};
    printer.fields["IP Status"] = {ovw::fieldEnumeration, false, {}, false, 2};
    printer.fields["TopM Interface List"] = {ovw::fieldText, false, {"IP 127.0.0.11 255.0.0.0", "IPX 1A:00A0C9123456"}, true, 0};
    map.PutObject(printer);
    // An object with no fields must also survive the round trip.
    map.PutObject({11, {}});
    ovw::CSymbol symbol;
    symbol.nId = 100;
    symbol.nSubmap = 1;
    symbol.nObject = 10;
    symbol.strLabel = "laser\tprinter";
    symbol.nStatus = 4;
    symbol.strType = "Printer:ORVAN Laser";
    symbol.nBehavior = 2;
    symbol.strBehaviorApp = "Mapwick";
    symbol.strBehaviorAction = "Detail";
    // The applications are given out of order; the expected dump lists them sorted and
    // comma-joined.
    symbol.apps = {"Mapwick", "IP Map"};
    map.PutSymbol(symbol);
    // This symbol leaves type, status, applications and behavior unset; its dump line shows what
    // those defaults are written as.
    ovw::CSymbol plain;
    plain.nId = 101;
    plain.nSubmap = 2;
    plain.nObject = 11;
    plain.strLabel = "host";
    map.PutSymbol(plain);
    return map;
}

TEST(MapStore, WrittenAndReadBackAsTheSameMap)
{
    const ovw::CMapStore map = FixtureMap();
    ovw::CMapStore back;
    std::string strError;
    // Format then Parse must give an equal map, and Save then Load through a file must too; on
    // failure strError says why.
    ASSERT_TRUE(ovw::CMapStore::Parse(map.Format(), back, strError)) << strError;
    EXPECT_EQ(back, map);

    const std::string path = testing::TempDir() + "map_store_test.map";
    ASSERT_TRUE(map.Save(path, strError)) << strError;
    ovw::CMapStore loaded;
    ASSERT_TRUE(ovw::CMapStore::Load(path, loaded, strError)) << strError;
    EXPECT_EQ(loaded, map);
    std::remove(path.c_str());

    // The dump has one line per symbol and covers symbols only. The label's tab is written as \t,
    // and a symbol with no applications shows "-". The behavior's application and action follow
    // only on the symbol whose behavior is set.
    EXPECT_EQ(map.Dump(),
              "symbol 100 submap 1 object 10 label \"laser\\tprinter\" type \"Printer:ORVAN Laser\" status 4 apps "
              "\"IP Map\",\"Mapwick\" behavior 2 \"Mapwick\" \"Detail\"\n"
              "symbol 101 submap 2 object 11 label \"host\" type \"Computer:Generic\" status 0 apps - behavior 0\n");
    EXPECT_EQ(map.SymbolsOfSubmap(1), (std::vector<std::uint32_t>{100}));
    // Submap 2 holds only symbol 101, which lists no applications, so a filter on any application
    // leaves nothing.
    EXPECT_EQ(map.SymbolsOfSubmap(2, "Mapwick"), (std::vector<std::uint32_t>{}));
    EXPECT_EQ(map.SymbolsOfObject(11), (std::vector<std::uint32_t>{101}));
    // NextId is one past the largest id of any submap, object or symbol: symbol 101 gives 102.
    EXPECT_EQ(map.NextId(), 102u);
}

TEST(MapStore, TextThatIsNoMapIsRefusedWithItsLine)
{
    // Each text pairs with the start of the error it must give. An empty text and one without a
    // leading map line have no map line. Other cases: a field before any object, an unfinished
    // quote, an eleven-digit stamp, a trailing word, a short symbol line, an unknown keyword and
    // an unknown escape.
    const struct {
        const char* pszText;
        const char* pszError;
    } cases[] = {
        {"", "no map line"},
        {"submap 1 flags 0 \"Root\"\n", "no map line"},
        {"map \"M\" stamp 1 access 3\n", "line 1: a map line"},
        {"map \"M\" stamp 1 access 2\nfield 9 \"isNode\" bool true\n", "line 2: a field of an object"},
        {"map \"M\" stamp 1 access 2\nobject 9\nfield 9 \"isNode\" bool maybe\n", "line 3: a field's type"},
        {"map \"M\" stamp 1 access 2\nsubmap 1 flags 0 \"Root\n", "line 2: a submap line"},
        {"map \"M\" stamp 99999999999 access 2\n", "line 1: a map line"},
        {"map \"M\" stamp 1 access 2 extra\n", "line 1: more than the item holds"},
        {"map \"M\" stamp 1 access 2\nsymbol 1 submap 1\n", "line 2: a symbol line"},
        {"map \"M\" stamp 1 access 2\nwhatever\n", "line 2: unknown item"},
        {"map \"bad \\q escape\" stamp 1 access 2\n", "line 1: a map line"},
    };
    for (const auto& c : cases) {
        // The target starts as the full fixture, so an equal-to-empty result shows that a refused
        // parse clears the store rather than leaving it as it was.
        ovw::CMapStore map = FixtureMap();
        std::string strError;
        EXPECT_FALSE(ovw::CMapStore::Parse(c.pszText, map, strError)) << c.pszText;
        // rfind with position 0 is a starts-with test, so the message may carry detail after the
        // expected prefix.
        EXPECT_EQ(strError.rfind(c.pszError, 0), 0u) << strError;
        EXPECT_EQ(map, ovw::CMapStore()) << c.pszText;
    }
    std::string strError;
    ovw::CMapStore map;
    // Load of a file that does not exist must fail.
    EXPECT_FALSE(ovw::CMapStore::Load(testing::TempDir() + "no-such.map", map, strError));
}

// What the indexes answer, by scanning every record.
void ExpectIndexesAgree(const ovw::CMapStore& a_map, const std::vector<std::string>& a_hosts,
                        const std::vector<std::string>& a_apps, const std::string& a_strWhen)
{
    // The expected lists come from one pass over Symbols(), in the order it yields, so the index
    // answers must match in order as well as content.
    std::map<std::uint32_t, std::vector<std::uint32_t>> bySubmap, byObject;
    for (const auto& [nId, symbol] : a_map.Symbols()) {
        bySubmap[symbol.nSubmap].push_back(nId);
        byObject[symbol.nObject].push_back(nId);
    }
    // Ids 0 to 39 cover every id the random run uses (1 to 39), plus 0, which no record has, so
    // empty answers are checked too.
    for (std::uint32_t nId = 0; nId < 40; ++nId) {
        EXPECT_EQ(a_map.SymbolsOfSubmap(nId), bySubmap[nId]) << a_strWhen << ", submap " << nId;
        EXPECT_EQ(a_map.SymbolsOfObject(nId), byObject[nId]) << a_strWhen << ", object " << nId;
        // "" (any application) is the call above.
        for (const std::string& strApp : a_apps) {
            // The expected filtered list keeps only this submap's symbols whose applications
            // include strApp, in the same order.
            std::vector<std::uint32_t> withApp;
            for (std::uint32_t nSymbol : bySubmap[nId])
                if (a_map.Symbol(nSymbol)->apps.count(strApp))
                    withApp.push_back(nSymbol);
            EXPECT_EQ(a_map.SymbolsOfSubmap(nId, strApp), withApp) << a_strWhen << ", submap " << nId << " " << strApp;
        }
    }
    // The expected answer is the first object in Objects() order whose "IP Hostname" field has
    // this as its first text, or 0 if there is none. A field with no texts, such as an
    // enumeration, names no host.
    for (const std::string& strHost : a_hosts) {
        std::uint32_t nFound = 0;
        for (const auto& [nId, object] : a_map.Objects()) {
            const auto field = object.fields.find("IP Hostname");
            if (field != object.fields.end() && !field->second.texts.empty() && field->second.texts.front() == strHost) {
                nFound = nId;
                break;
            }
        }
        EXPECT_EQ(a_map.ObjectOfHost(strHost), nFound) << a_strWhen << ", host " << strHost;
    }
    // Starts at 0, so a map with every record erased expects NextId 1.
    std::uint32_t nMax = 0;
    for (const auto& entry : a_map.Submaps())
        nMax = std::max(nMax, entry.first);
    for (const auto& entry : a_map.Objects())
        nMax = std::max(nMax, entry.first);
    for (const auto& entry : a_map.Symbols())
        nMax = std::max(nMax, entry.first);
    EXPECT_EQ(a_map.NextId(), nMax + 1) << a_strWhen;
}

// Puts, re-puts and deletions at random over few ids, so that records come
// and go and come back, symbols move between submaps and objects, and host
// names move between objects; the journal of the run replays to the same
// map, whose indexes are built by the replay.
TEST(MapIndexes, AgreeWithAScanThroughDeletesAndReAdds)
{
    // A fixed seed makes every run take the same steps, so a failure repeats.
    std::mt19937 random(20240502);
    auto pick = [&](std::uint32_t a_n) { return static_cast<std::uint32_t>(random() % a_n); };
    // The empty name is among the hosts, so an object whose host text is empty is looked up too.
    const std::vector<std::string> hosts = {"a.example", "b.example", "c.example", ""};
    const std::vector<std::string> apps = {"Mapwick", "IP Map"};

    ovw::CMapStore map;
    map.strName = "R";
    map.PutSubmap({1, 0, "Root"});
    // start is a parsed copy of the map before any change; the journal is later replayed onto it,
    // so its indexes come from parsing and replay, not from these puts.
    ovw::CMapStore start;
    std::string strError;
    ASSERT_TRUE(ovw::CMapStore::Parse(map.Format(), start, strError)) << strError;
    std::string journal;
    std::size_t nChanges = 0;
    for (int nStep = 0; nStep < 3000; ++nStep) {
        // Only 39 ids, so puts, deletions and re-adds keep landing on the same records.
        const std::uint32_t nId = 1 + pick(39);
        // Cases 0 to 6 change records; a pick of 7 goes to the default case, which re-puts
        // unchanged records.
        switch (pick(8)) {
        case 0: {
            ovw::CSymbol symbol;
            symbol.nId = nId;
            // Submaps 1 to 6 and objects 1 to 39 may have no record; the indexes must answer for
            // such symbols all the same.
            symbol.nSubmap = 1 + pick(6);
            symbol.nObject = 1 + pick(39);
            symbol.nStatus = static_cast<std::int32_t>(pick(3));
            for (const char* pszApp : {"Mapwick", "IP Map"})
                if (pick(2))
                    symbol.apps.insert(pszApp);
            map.PutSymbol(symbol);
            break;
        }
        case 1: map.EraseSymbol(nId); break;
        case 2: {
            ovw::CObject object{nId, {}};
            if (pick(2))
                object.fields["IP Hostname"] = {ovw::fieldText, false, {hosts[pick(4)]}, false, 0};
            object.fields["isNode"] = {ovw::fieldBoolean, pick(2) == 1, {}, false, 0};
            map.PutObject(object);
            break;
        }
        case 3: {
            // A host name as text, list or a field of another type.
            ovw::CField field{ovw::fieldText, false, {hosts[pick(4)]}, pick(2) == 1, 0};
            if (pick(4) == 0)
                field = {ovw::fieldEnumeration, false, {}, false, 7};
            // Three times in four the field is "IP Hostname", so host names appear, vanish and
            // move between objects.
            map.PutField(nId, pick(4) ? "IP Hostname" : "IP Status", field);
            break;
        }
        case 4: map.EraseObject(nId); break;
        // Re-putting a submap with another flag or the same one is also covered.
        case 5: map.PutSubmap({nId, pick(2), "S" + std::to_string(nId)}); break;
        case 6: map.EraseSubmap(nId); break;
        default: {
            // The same record again changes nothing.
            const std::uint64_t nRevision = map.Revision();
            if (const ovw::CSymbol* pSymbol = map.Symbol(nId))
                map.PutSymbol(ovw::CSymbol(*pSymbol));
            if (const ovw::CObject* pObject = map.Object(nId))
                map.PutObject(ovw::CObject(*pObject));
            EXPECT_EQ(map.Revision(), nRevision);
            break;
        }
        }
        // Checked after every step, so a stale index is caught at the step that caused it.
        ExpectIndexesAgree(map, hosts, apps, "step " + std::to_string(nStep));
        // A change of a few steps at a time, as a platform call makes.
        if (pick(3) == 0) {
            std::size_t nRecords = 0;
            const std::string strRecords = map.TakeChanges(nRecords);
            if (!strRecords.empty())
                journal += ovw::JournalLine(++nChanges, strRecords);
        }
        // Stops at the first failure instead of repeating it for every later step.
        if (::testing::Test::HasFailure())
            return;
    }
    std::size_t nRecords = 0;
    // Takes the changes still pending after the last step.
    if (const std::string strRecords = map.TakeChanges(nRecords); !strRecords.empty())
        journal += ovw::JournalLine(++nChanges, strRecords);
    // The run must have journaled deletions of both kinds, or the replay would not exercise them.
    EXPECT_NE(journal.find(" delete symbol "), std::string::npos);
    EXPECT_NE(journal.find(" delete object "), std::string::npos);

    // The replay must apply every entry without a notice and end equal to the live map, both as
    // text and as a value.
    const ovw::CReplay replay = ovw::ReplayJournal(journal, start);
    EXPECT_EQ(replay.nChanges, nChanges);
    EXPECT_EQ(replay.strNotice, "");
    EXPECT_EQ(start.Format(), map.Format());
    EXPECT_EQ(start, map);
    ExpectIndexesAgree(start, hosts, apps, "replayed");
}

} // namespace
