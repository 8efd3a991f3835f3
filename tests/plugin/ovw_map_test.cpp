// Mapwick's map wrappers against our map platform's process, on a small
// fixture map: addresses from interface lists, the status an IP status
// stands for, the printer look put on and taken off (seen in the
// platform's dump), a refused call traced and turned back, the compound
// status left alone, look-ups of the plug-in's own objects, and every
// platform record given back exactly once.
#include <windows.h>

#include <gtest/gtest.h>

#include <iostream>
#include <mutex>
#include <set>
#include <string>

#include "MemoryTraceSink.h"
#include "OVwMap.h"
#include "OVwMapAdapter.h"
#include "PlatformFixture.h"
#include "RegisteredTables.h"

namespace {

using ovwtest::Numbers;

struct CNode {
    unsigned nObject = 0;
    unsigned nSymbol = 0;
};

class OVwMapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_platform.Started());
        ::SetEnvironmentVariableW(L"LUMET_OVW_PIPE", m_platform.Pipe().c_str());
        ::SetEnvironmentVariableW(L"LUMET_OVW_APP", L"Lumet for OpenView");
        m_platform.CtlOut(L"create Fixture");
        m_platform.CtlOut(L"open Fixture");
        ASSERT_EQ(_OVwInit(5), 0) << OVwErrorMsg(OVwError());
        SetMapwickAppName(OVwGetAppName());
    }
    void TearDown() override
    {
        OVwDone();
        int nLive = -1, nBad = -1;
        OVwTestRecordCounts(&nLive, &nBad);
        EXPECT_EQ(nLive, 0) << "records not given back";
        EXPECT_EQ(nBad, 0) << "records given back wrongly";
        ::SetEnvironmentVariableW(L"LUMET_OVW_PIPE", nullptr);
    }

    CNode AddNode(const std::wstring& a_strArgs)
    {
        const auto ids = Numbers(m_platform.CtlOut(L"add-node 1 " + a_strArgs));
        EXPECT_EQ(ids.size(), 2u);
        return ids.size() == 2 ? CNode{static_cast<unsigned>(std::stoul(ids[0])), static_cast<unsigned>(std::stoul(ids[1]))}
                               : CNode{};
    }

    // The symbol of a node, owned by the list that holds it.
    static const COVwSymbol& SymbolOf(COVwSymbolList& a_list, const COVwMap& a_map, const CNode& a_node)
    {
        static const COVwSymbol s_none;
        return a_list.SetByObject(a_map, a_node.nObject) && a_list.GetCount() == 1 ? a_list[0] : s_none;
    }

    // The dump's line of one symbol.
    std::string DumpLine(unsigned a_nSymbol)
    {
        const std::string dump = m_platform.CtlOut(L"dump");
        const std::string key = "symbol " + std::to_string(a_nSymbol) + " ";
        const std::size_t i = dump.find(key);
        return i == std::string::npos ? std::string() : dump.substr(i, dump.find('\n', i) - i);
    }

    ovwtest::CPlatformProcess m_platform;
};

TEST_F(OVwMapTest, AddressesAndStatusesReadOffTheMap)
{
    const struct {
        const wchar_t* pszNode;
        std::int32_t nKind;
        const char* pszAddress;
        std::int32_t nStatus;
    } cases[] = {
        // The kind's column of the first entry long enough.
        {L"a a 2 \"lan0 up;lan1 up 127.0.0.11\" ip snmp", 1, "127.0.0.11", 2},
        // Nothing at the column: any word of any entry.
        {L"b b 6 \"x;y;127.0.0.12\" ip", 1, "127.0.0.12", 3},
        // IPX at its own column, for a node that is only IPX.
        {L"c c 7 \"lan0 up 10.0.0.1 x 1A:00A0C9123456\" ipx", 2, "1A:00A0C9123456", 4},
        // Neither kind: no address at all.
        {L"d d 5 \"lan0 up 127.0.0.13\"", 3, "", 1},
    };
    COVwMap map;
    ASSERT_TRUE(map.OVwCopyMapInfo());
    for (const auto& c : cases) {
        const CNode node = AddNode(c.pszNode);
        COVwSymbolList list;
        const COVwSymbol& symbol = SymbolOf(list, map, node);
        EXPECT_TRUE(symbol.IsNode());
        EXPECT_EQ(symbol.GetAddressKind(), c.nKind) << wintest::Narrow(c.pszNode);
        EXPECT_EQ(symbol.GetAddress(), c.pszAddress) << wintest::Narrow(c.pszNode);
        EXPECT_EQ(symbol.GetStatusDefault(), c.nStatus) << wintest::Narrow(c.pszNode);
    }
    // An IP status of another type counts as absent: undetermined, traced.
    const CNode odd = AddNode(L"odd odd.example 2 \"lan0 up 127.0.0.14\" ip");
    m_platform.CtlOut(L"set-field " + std::to_wstring(odd.nObject) + L" \"IP Status\" text up");
    COVwSymbolList list;
    const COVwSymbol& symbol = SymbolOf(list, map, odd);
    CMainTraceCapture trace;
    EXPECT_EQ(symbol.GetStatusDefault(), 1);
    EXPECT_FALSE(symbol.ResetStatus(map));
    EXPECT_EQ(symbol.GetHostName(), "odd.example");
    EXPECT_NE(trace.Stop().find("COVwSymbol::GetStatusDefault(), cannot get status, object id: " +
                                std::to_string(odd.nObject) + ", name: odd\r\n"),
              std::string::npos);
}

TEST_F(OVwMapTest, ThePrinterLookPutOnAndTakenOff)
{
    const CNode laser = AddNode(L"laser laser 2 \"lan0 up 127.0.0.11\" ip snmp");
    const CNode inkjet = AddNode(L"inkjet inkjet 7 \"lan0 up 127.0.0.12\" ip snmp");
    // The core decides the look from what it knows of the printer.
    COVwMapAdapter adapter(nullptr);
    CMapwickCore core(adapter);
    CSymbolSearch& table = core.Database().doc.m_symbols;
    table.AddDevice(inkjet.nObject, 3);
    table.AddDevice(inkjet.nObject, 2);
    table.SetMarkerTech(inkjet.nObject, 2, 12);  // inkjet technology at the first device
    table.SetMarkerTech(inkjet.nObject, 3, 6);

    COVwMap map;
    ASSERT_TRUE(map.OVwCopyMapInfo());
    COVwSymbolList laserList, inkjetList;
    const COVwSymbol& laserSymbol = SymbolOf(laserList, map, laser);
    const COVwSymbol& inkjetSymbol = SymbolOf(inkjetList, map, inkjet);
    std::cout << "before:\n" << m_platform.CtlOut(L"dump");
    CMainTraceCapture trace;
    COVwMapSymbol laserOnMap(map, laserSymbol), inkjetOnMap(map, inkjetSymbol);
    core.MarkPrinter(laserOnMap);
    core.MarkPrinter(inkjetOnMap);
    std::cout << "after MarkPrinter:\n" << m_platform.CtlOut(L"dump");
    // No device stored: technology 1, the page printer.
    EXPECT_EQ(DumpLine(laser.nSymbol), "symbol " + std::to_string(laser.nSymbol) + " submap 1 object " +
                                           std::to_string(laser.nObject) +
                                           " label \"laser\" type \"Device:OrvanPage\" status 2 apps \"Lumet for "
                                           "OpenView\" behavior 2 \"Lumet for OpenView\" \"Detail\"");
    EXPECT_NE(DumpLine(inkjet.nSymbol).find("type \"Device:OrvanInk\""), std::string::npos);
    EXPECT_NE(trace.Stop().find("*** cannot find hrDeviceIndex in database, use default index=1, marktech=1\r\n"),
              std::string::npos);

    // Back to a plain computer, with its IP status as it is.
    EXPECT_TRUE(ResetPrinterSymbol(map, inkjetSymbol));
    std::cout << "after ResetPrinterSymbol of the inkjet:\n" << m_platform.CtlOut(L"dump");
    EXPECT_EQ(DumpLine(inkjet.nSymbol), "symbol " + std::to_string(inkjet.nSymbol) + " submap 1 object " +
                                            std::to_string(inkjet.nObject) +
                                            " label \"inkjet\" type \"Computer:Generic\" status 7 apps - behavior 1 "
                                            "\"Lumet for OpenView\" \"\"");

    // A refused type: traced with the step's name and the platform's text,
    // and the symbol turned back into a plain computer.
    m_platform.CtlOut(L"fail OVwSetSymbolType \"the map is locked\"");
    CMainTraceCapture refused;
    EXPECT_FALSE(ApplyPrinterSymbol(map, inkjetSymbol, 12));
    const std::string text = refused.Stop();
    EXPECT_NE(text.find("OVwSetSymbolType()\r\nthe map is locked\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("COVwSymbol::SetType()\r\nthe map is locked\r\n"), std::string::npos) << text;
    EXPECT_NE(DumpLine(inkjet.nSymbol).find("type \"Computer:Generic\" status 7 apps - behavior 1"), std::string::npos)
        << DumpLine(inkjet.nSymbol);

    // Nothing happens without a map or a symbol record.
    const COVwMap none;
    EXPECT_FALSE(ApplyPrinterSymbol(none, laserSymbol, 1));
    EXPECT_FALSE(laserSymbol.SetType(none, "X"));
    EXPECT_FALSE(COVwSymbol().SetApp(map));
}

TEST_F(OVwMapTest, StatusGoesWhereTheSymbolTakesIt)
{
    const CNode node = AddNode(L"p p 2 \"lan0 up 127.0.0.11\" ip");
    COVwMap map;
    ASSERT_TRUE(map.OVwCopyMapInfo());
    const struct {
        int nSource;
        bool bSet;
        const char* pszStatus;
    } cases[] = {{1, true, "status 4"}, {3, true, "status 3"}, {2, false, "status 3"}};
    std::int32_t nStatus = 4;
    for (const auto& c : cases) {
        m_platform.CtlOut(L"set-source " + std::to_wstring(node.nSymbol) + L" " + std::to_wstring(c.nSource));
        COVwSymbolList list;
        const COVwSymbol& symbol = SymbolOf(list, map, node);
        EXPECT_EQ(symbol.SetStatus(map, nStatus--), c.bSet) << c.nSource;
        EXPECT_NE(DumpLine(node.nSymbol).find(c.pszStatus), std::string::npos) << c.nSource << DumpLine(node.nSymbol);
    }
}

TEST_F(OVwMapTest, ListsLookUpsAndTheMapItself)
{
    const std::wstring submap = Numbers(m_platform.CtlOut(L"add-submap \"Floor 2\" 0x100"))[0];
    const CNode laser = AddNode(L"laser laser 2 \"lan0 up 127.0.0.11;ipx0 up 0 0 1A:00A0C9123456\" ip ipx");
    const CNode host = AddNode(L"host host 2 \"lan0 up 127.0.0.12\" ip");
    // The laser shown on the second submap too.
    m_platform.CtlOut(L"add-symbol " + submap + L" " + std::to_wstring(laser.nObject) + L" laser");
    m_platform.CtlOut(L"set-app " + std::to_wstring(laser.nSymbol) + L" \"Lumet for OpenView\"");

    COVwMap map;
    ASSERT_TRUE(map.OVwCopyMapInfo());
    EXPECT_EQ(map.GetName(), "Fixture");
    EXPECT_TRUE(map.IsWritable());
    EXPECT_TRUE(IsCurrentMap(map.GetRecord()));
    OVwMapInfo other{const_cast<char*>("Fixture"), OVW_MAP_READ_WRITE, map.GetStamp() + 1};
    EXPECT_FALSE(IsCurrentMap(&other));
    EXPECT_FALSE(IsCurrentMap(nullptr));

    COVwSubmapList submaps;
    ASSERT_TRUE(map.ListSubmaps(submaps));
    ASSERT_EQ(submaps.GetCount(), 2u);
    EXPECT_FALSE(submaps[0].IsExcludedFromSearch());
    EXPECT_TRUE(submaps[1].IsExcludedFromSearch());

    COVwSymbolList all, own;
    ASSERT_TRUE(map.ListAllSymbols(all));
    EXPECT_EQ(all.GetCount(), 3u);
    EXPECT_TRUE(all.HasSearchableNode());
    ASSERT_TRUE(map.ListAppSymbols(own, MapwickAppName().c_str()));
    ASSERT_EQ(own.GetCount(), 1u);
    EXPECT_TRUE(IsOwnSymbol(own[0]));
    EXPECT_FALSE(IsOwnSymbol(all[2]));

    // Lists appended into one: each platform list freed once, by the last owner.
    COVwSymbolList selection;
    ASSERT_TRUE(selection.SetBySelection(map, {host.nObject, laser.nObject}));
    ASSERT_EQ(selection.GetCount(), 3u);
    EXPECT_EQ(selection[0].GetObjectId(), host.nObject);
    own.Append(selection);
    own.Append(all);
    EXPECT_EQ(own.GetCount(), 7u);
    COVwSymbol copy = own[1];  // a copy borrows
    EXPECT_EQ(copy.GetLabel(), "host");
    COVwSymbolList none;
    EXPECT_FALSE(none.SetByObject(map, 999999));

    // Paged: every symbol once, the count known after the first pages; a
    // submap the platform does not know is left out.
    std::vector<std::uint32_t> submapIds = {submaps[0].GetId(), 999999, submaps[1].GetId()};
    for (const std::string& strApp : {std::string(), MapwickAppName()}) {
        COVwSymbolList whole, paged;
        ASSERT_TRUE(strApp.empty() ? map.ListAllSymbols(whole) : map.ListAppSymbols(whole, strApp.c_str()));
        COVwSymbolPager pager(submapIds, strApp);
        EXPECT_EQ(pager.Prime(map, paged, 1), whole.GetCount()) << strApp;
        while (!pager.Done())
            pager.Next(map, paged, 1);
        std::multiset<std::uint32_t> expected, got;
        for (std::size_t i = 0; i < whole.GetCount(); ++i)
            expected.insert(whole[i].GetId());
        for (std::size_t i = 0; i < paged.GetCount(); ++i)
            got.insert(paged[i].GetId());
        EXPECT_EQ(got, expected) << strApp;
    }

    // The plug-in's own objects by address; other texts give 0.
    EXPECT_EQ(FindOwnObjectByIp("127.0.0.11"), laser.nObject);
    EXPECT_EQ(FindOwnObjectByIpx("1A:00A0C9123456"), laser.nObject);
    EXPECT_EQ(FindOwnObjectByIp("127.0.0.12"), 0u);  // not the plug-in's
    EXPECT_EQ(FindOwnObjectByIp("not an address"), 0u);
    EXPECT_EQ(FindOwnObjectByIpx("127.0.0.11"), 0u);

    // A change list's records are borrowed: nothing is freed by the wrapper.
    OVwSymbolChange entries[2] = {};
    entries[0].symbol = *own[0].GetRecord();
    entries[0].mask = OVW_MASK_SYMBOL_TYPE;
    entries[1].mask = OVW_MASK_SYMBOL_ADDED;
    const OVwSymbolChangeList changes{2, entries};
    EXPECT_EQ(COVwSymbolList(&changes, 0xa00).GetCount(), 1u);
    EXPECT_EQ(COVwSymbolList(&changes, 0x1000).GetCount(), 1u);
}

} // namespace
