// The map store's file: a map written and read back to the same map (every
// field type, texts that need escapes, several applications), the dump a
// person and the tests read, the look-ups, and text that is not a map
// refused with its line and an empty store.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "MapStore.h"

namespace {

ovw::CMapStore FixtureMap()
{
    ovw::CMapStore map;
    map.strName = "Default Map";
    map.nStamp = 0x5F3A1B2C;
    map.nAccess = ovw::CMapStore::kReadWrite;
    map.submaps[1] = {1, 0x0, "Root"};
    map.submaps[2] = {2, 0x100, "Internet \"core\""};
    ovw::CObject printer{10, {}};
    printer.fields["isNode"] = {ovw::fieldBoolean, true, {}, false, 0};
    printer.fields["IP Hostname"] = {ovw::fieldText, false, {"laser.example"}, false, 0};
    printer.fields["IP Status"] = {ovw::fieldEnumeration, false, {}, false, 2};
    printer.fields["TopM Interface List"] = {ovw::fieldText, false, {"IP 127.0.0.11 255.0.0.0", "IPX 1A:00A0C9123456"}, true, 0};
    map.objects[10] = printer;
    map.objects[11] = {11, {}};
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
    symbol.apps = {"Mapwick", "IP Map"};
    map.symbols[100] = symbol;
    ovw::CSymbol plain;
    plain.nId = 101;
    plain.nSubmap = 2;
    plain.nObject = 11;
    plain.strLabel = "host";
    map.symbols[101] = plain;
    return map;
}

TEST(MapStore, WrittenAndReadBackAsTheSameMap)
{
    const ovw::CMapStore map = FixtureMap();
    ovw::CMapStore back;
    std::string strError;
    ASSERT_TRUE(ovw::CMapStore::Parse(map.Format(), back, strError)) << strError;
    EXPECT_EQ(back, map);

    const std::string path = testing::TempDir() + "map_store_test.map";
    ASSERT_TRUE(map.Save(path, strError)) << strError;
    ovw::CMapStore loaded;
    ASSERT_TRUE(ovw::CMapStore::Load(path, loaded, strError)) << strError;
    EXPECT_EQ(loaded, map);
    std::remove(path.c_str());

    EXPECT_EQ(map.Dump(),
              "symbol 100 submap 1 object 10 label \"laser\\tprinter\" type \"Printer:ORVAN Laser\" status 4 apps "
              "\"IP Map\",\"Mapwick\" behavior 2 \"Mapwick\" \"Detail\"\n"
              "symbol 101 submap 2 object 11 label \"host\" type \"Computer:Generic\" status 0 apps - behavior 0\n");
    EXPECT_EQ(map.SymbolsOfSubmap(1), (std::vector<std::uint32_t>{100}));
    EXPECT_EQ(map.SymbolsOfSubmap(2, "Mapwick"), (std::vector<std::uint32_t>{}));
    EXPECT_EQ(map.SymbolsOfObject(11), (std::vector<std::uint32_t>{101}));
    EXPECT_EQ(map.NextId(), 102u);
}

TEST(MapStore, TextThatIsNoMapIsRefusedWithItsLine)
{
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
        ovw::CMapStore map = FixtureMap();
        std::string strError;
        EXPECT_FALSE(ovw::CMapStore::Parse(c.pszText, map, strError)) << c.pszText;
        EXPECT_EQ(strError.rfind(c.pszError, 0), 0u) << strError;
        EXPECT_EQ(map, ovw::CMapStore()) << c.pszText;
    }
    std::string strError;
    ovw::CMapStore map;
    EXPECT_FALSE(ovw::CMapStore::Load(testing::TempDir() + "no-such.map", map, strError));
}

} // namespace
