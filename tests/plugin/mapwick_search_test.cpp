// Mapwick's registration search on our map platform, with nodes that are
// simulated printers of every kind, other devices and silent addresses:
// what a whole-map search registers (types by marking technology, the
// platform flag, an IPX printer through the gateway's route, an object shown
// on two submaps tested once), the progress window cancelled by the user, a
// map changed under a running search, a second search refused, and submaps
// made during and after a search.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "MapInfoDoc.h"
#include "MapwickFixture.h"

namespace {

using namespace mapwicktest;
using ovwtest::Numbers;

constexpr int kIdProgress = 1001;
constexpr int kIdSearchText = 1012;
constexpr int kIdMessageIcon = 1017;

class MapwickSearch : public MapwickTest {
protected:
    void SetUp() override
    {
        MapwickTest::SetUp();
        // Silent nodes cost one short try each.
        ::SetEnvironmentVariableW(L"LUMET_SNMP_TIMEOUT_MS", L"250");
        ::SetEnvironmentVariableW(L"LUMET_SNMP_RETRIES", L"0");
        // The symbols offered to a search a few at a time, between messages.
        ::SetEnvironmentVariableW(L"LUMET_MAPWICK_SLICE", L"3");
        MakeMap(L"Net");
        Ctl(L"open Net");
    }
    void TearDown() override
    {
        ::SetEnvironmentVariableW(L"LUMET_SNMP_TIMEOUT_MS", nullptr);
        ::SetEnvironmentVariableW(L"LUMET_SNMP_RETRIES", nullptr);
        ::SetEnvironmentVariableW(L"LUMET_MAPWICK_SLICE", nullptr);
        ::SetEnvironmentVariableW(L"LUMET_KESTREL_ROUTES", nullptr);
        MapwickTest::TearDown();
    }

    // A node on a submap; its object and symbol.
    std::pair<unsigned, unsigned> Node(const std::wstring& a_strSubmap, const std::wstring& a_strLabel,
                                       const std::wstring& a_strInterfaces, const std::wstring& a_strKinds = L"ip snmp")
    {
        const auto ids = Numbers(
            Ctl(L"add-node " + a_strSubmap + L" " + a_strLabel + L" " + a_strLabel + L" 2 \"" + a_strInterfaces + L"\" " +
                a_strKinds));
        EXPECT_EQ(ids.size(), 2u);
        return ids.size() == 2 ? std::pair<unsigned, unsigned>{std::stoul(ids[0]), std::stoul(ids[1])}
                               : std::pair<unsigned, unsigned>{};
    }
    // Silent nodes 127.0.0.a_nFirst and on, on a submap.
    void SilentNodes(const std::wstring& a_strSubmap, int a_nFirst, int a_nCount)
    {
        for (int i = 0; i < a_nCount; ++i)
            Node(a_strSubmap, L"s" + std::to_wstring(a_nFirst + i), L"lan0 up 127.0.0." + std::to_wstring(a_nFirst + i));
    }
    std::string SymbolLine(unsigned a_nSymbol)
    {
        const std::string dump = Ctl(L"dump");
        const std::string key = "symbol " + std::to_string(a_nSymbol) + " ";
        const std::size_t i = dump.find(key);
        return i == std::string::npos ? std::string() : dump.substr(i, dump.find('\n', i) - i);
    }
    // The database Mapwick saved for the map "Net", with the stamp it wrote;
    // false when there is no such file.
    bool Saved(CMapInfoDoc& a_doc)
    {
        const std::vector<std::uint8_t> bytes = FileBytes(MapInfo(L"Net"));
        if (bytes.size() < 8)
            return false;
        return a_doc.ReadFile(bytes, bytes[4] | bytes[5] << 8 | bytes[6] << 16 | static_cast<std::uint32_t>(bytes[7]) << 24);
    }
    std::size_t Tested() const { return Count(Trace(), ", address: "); }
    // A search of a map of the maker's printers, others and a silent node.
    void WholeMapSearch();
    HWND WaitForWindow(int a_nId)
    {
        HWND hWnd = nullptr;
        uidriver::WaitFor([&] { return (hWnd = FindInformationWindow(a_nId)) != nullptr; }, kWait);
        return hWnd;
    }
};

void MapwickSearch::WholeMapSearch()
{
    const wchar_t* pszPort = _wgetenv(L"LUMET_SNMP_PORT");
    ASSERT_NE(pszPort, nullptr);
    const std::wstring strRoutes = m_strRoot + L"\\routes.txt";
    {
        std::ofstream out{std::filesystem::path(strRoutes)};
        out << "1A:00A0C9123456 = 127.0.0.12:" << wintest::Narrow(pszPort) << "\n";
    }
    ::SetEnvironmentVariableW(L"LUMET_KESTREL_ROUTES", strRoutes.c_str());
    const struct {
        const wchar_t* pszLabel;
        const wchar_t* pszInterfaces;
        const wchar_t* pszKinds;
        const char* pszType;
        bool bPlatform;  // the platform library reached it
    } nodes[] = {
        {L"laser", L"lan0 up 127.0.0.11", L"ip snmp", "Device:OrvanPage", true},
        {L"inkjet", L"lan0 up 127.0.0.12", L"ip snmp", "Device:OrvanInk", true},
        {L"impact", L"lan0 up 127.0.0.13", L"ip snmp", "Device:OrvanSidm", true},
        {L"xeth", L"lan0 up 127.0.0.14", L"ip snmp", "Device:OrvanSidm", false},
        {L"other", L"lan0 up 127.0.0.16", L"ip snmp", "Computer:Generic", false},
        {L"mixed", L"lan0 up 127.0.0.17", L"ip snmp", "Computer:Generic", false},
        {L"host", L"lan0 up 127.0.0.18", L"ip snmp", "Computer:Generic", false},
        {L"silent", L"lan0 up 127.0.0.99", L"ip snmp", "Computer:Generic", false},
        {L"ipx", L"ipx0 up 0 0 1A:00A0C9123456", L"ipx snmp", "Device:OrvanInk", false},
    };
    std::vector<std::pair<unsigned, unsigned>> ids;
    for (const auto& node : nodes)
        ids.push_back(Node(L"1", node.pszLabel, node.pszInterfaces, node.pszKinds));
    // The laser is shown on a second submap too.
    const std::wstring submap = Numbers(Ctl(L"add-submap Floor2"))[0];
    const unsigned nLaserAgain =
        std::stoul(Numbers(Ctl(L"add-symbol " + submap + L" " + std::to_wstring(ids[0].first) + L" laser"))[0]);

    StartMapwick();
    ASSERT_TRUE(WaitForTrace("OnFinishSearchSymbol(1)")) << Trace();
    ASSERT_TRUE(WaitForTrace("CMapwickApp::SaveDoc(), end"));
    for (std::size_t i = 0; i < std::size(nodes); ++i)
        EXPECT_NE(SymbolLine(ids[i].second).find(std::string("type \"") + nodes[i].pszType + "\""), std::string::npos)
            << SymbolLine(ids[i].second);
    EXPECT_NE(SymbolLine(nLaserAgain).find("type \"Device:OrvanPage\""), std::string::npos) << SymbolLine(nLaserAgain);
    EXPECT_EQ(Count(Trace(), "searchObjects(), id: " + std::to_string(ids[0].first) + ", address"), 1u);

    // What was saved: the printers with their platform flag, both submaps searched.
    CMapInfoDoc saved;
    ASSERT_TRUE(Saved(saved));
    for (std::size_t i = 0; i < std::size(nodes); ++i) {
        std::vector<std::int32_t> devices;
        saved.m_symbols.GetDevices(ids[i].first, devices);
        const bool bPrinter = std::string(nodes[i].pszType) != "Computer:Generic";
        EXPECT_EQ(devices, bPrinter ? std::vector<std::int32_t>{1} : std::vector<std::int32_t>{}) << i;
        if (bPrinter) {
            EXPECT_EQ(saved.m_symbols.IsPlatformSnmp(ids[i].first), nodes[i].bPlatform) << i;
        }
    }
    EXPECT_EQ(saved.m_submaps.GetState(1), 0);
    // Its only object was offered through the first submap: no count was
    // kept for it, so it is not marked searched.
    EXPECT_EQ(saved.m_submaps.GetState(std::stoul(submap)), 1);
    EXPECT_EQ(EndSession(), 0u);
}

TEST_F(MapwickSearch, AWholeMapSearchRegistersExactlyTheMakersPrinters)
{
    WholeMapSearch();
}

// Nodes tested at once (the value left out: the default).
class MapwickSearchAtOnce : public MapwickSearch {
protected:
    void SetUp() override
    {
        m_dwPollParallel = 0;
        MapwickSearch::SetUp();
    }
};

TEST_F(MapwickSearchAtOnce, AWholeMapSearchRegistersExactlyTheMakersPrinters)
{
    WholeMapSearch();
}

// Another map opened while every node waits for its answer: what waits is
// cancelled at once, not at its time-out, and nothing is reported for it.
TEST_F(MapwickSearchAtOnce, AMapChangedUnderASearchCancelsWhatIsWaiting)
{
    ::SetEnvironmentVariableW(L"LUMET_SNMP_TIMEOUT_MS", L"60000");
    SilentNodes(L"1", 100, 12);
    MakeMap(L"Other");
    StartMapwick();
    ASSERT_TRUE(uidriver::WaitFor([&] { return Tested() >= 12; }, kWait)) << Trace();
    Ctl(L"open Other");
    HWND hBox = WaitForWindow(kIdMessageIcon);
    ASSERT_NE(hBox, nullptr);
    // Well within the minute each node's request would wait.
    EXPECT_TRUE(WaitForTrace("***Search Cancel!!!")) << Trace();
    ASSERT_TRUE(CloseBox(hBox));
    ASSERT_TRUE(WaitForTrace("CMapwickApp::OnMapOpen(), name: Other, map-id: 2, start")) << Trace();
    const std::string trace = Trace();
    EXPECT_EQ(Count(trace, ", cancelled"), 12u) << trace;
    EXPECT_EQ(Count(trace, "CThreadSearch::searchObjects(), id: "), 24u) << "each node's start and its cancel";
    EXPECT_EQ(trace.find("OnFinishSearchSymbol(1)"), std::string::npos);
    EXPECT_EQ(EndSession(), 0u);
}

TEST_F(MapwickSearch, CancelledByTheUserAtTheTenthOfTwenty)
{
    SilentNodes(L"1", 100, 20);
    StartMapwick();
    HWND hProgress = WaitForWindow(kIdProgress);
    ASSERT_NE(hProgress, nullptr);
    EXPECT_EQ(uidriver::WindowText(Control(hProgress, kIdSearchText)), L"Searching for ORVAN printers.");
    ASSERT_TRUE(uidriver::WaitFor([&] { return Tested() >= 3; }, kWait));
    EXPECT_EQ(::SendMessageW(Control(hProgress, kIdProgress), PBM_GETRANGE, FALSE, 0), 20);
    uidriver::SaveWindowBitmap(hProgress, L"mapwick_search.bmp");
    ASSERT_TRUE(uidriver::WaitFor([&] { return Tested() >= 10; }, kWait));
    uidriver::ClickButton(hProgress, IDCANCEL);
    ASSERT_TRUE(WaitForTrace("OnFinishSearchSymbol(1)")) << Trace();
    // The object in progress finished; the other ten were never asked.
    EXPECT_EQ(Tested(), 10u);
    EXPECT_NE(Trace().find("CDlgSearch::SetCancel(), end"), std::string::npos);
    ASSERT_TRUE(WaitForTrace("CMapwickApp::SaveDoc(), end"));
    CMapInfoDoc saved;
    ASSERT_TRUE(Saved(saved));
    EXPECT_EQ(saved.m_submaps.GetState(1), 2);
    EXPECT_EQ(EndSession(), 0u);
}

TEST_F(MapwickSearch, AMapChangedUnderASearchStopsItAndTellsTheUser)
{
    SilentNodes(L"1", 100, 12);
    MakeMap(L"Other");
    StartMapwick();
    ASSERT_TRUE(uidriver::WaitFor([&] { return Tested() >= 2; }, kWait));
    // A second search meanwhile is refused with message 4.
    Ctl(L"action \"Register Open map\"");
    HWND hBox = WaitForWindow(kIdMessageIcon);
    ASSERT_NE(hBox, nullptr);
    EXPECT_NE(uidriver::WindowText(Control(hBox, kIdSearchText)).find(L"ORVAN printer search is already in progress."),
              std::wstring::npos);
    ASSERT_TRUE(CloseBox(hBox));

    // Another map opens: the search stops without reporting, message 6 waits
    // for OK before the new map is taken up.
    Ctl(L"open Other");
    hBox = WaitForWindow(kIdMessageIcon);
    ASSERT_NE(hBox, nullptr);
    EXPECT_NE(uidriver::WindowText(Control(hBox, kIdSearchText)).find(L"ORVAN printer search has been canceled."),
              std::wstring::npos);
    ASSERT_TRUE(WaitForTrace("***Search Cancel!!!")) << Trace();
    EXPECT_EQ(Trace().find("CMapwickApp::OnMapOpen(), name: Other"), std::string::npos);
    ASSERT_TRUE(CloseBox(hBox));
    ASSERT_TRUE(WaitForTrace("CMapwickApp::OnMapOpen(), name: Other, map-id: 2, start")) << Trace();
    EXPECT_EQ(Trace().find("OnFinishSearchSymbol(1)"), std::string::npos);
    EXPECT_LT(Tested(), 12u);
    EXPECT_EQ(EndSession(), 0u);
}

TEST_F(MapwickSearch, SubmapsMadeDuringAndAfterASearch)
{
    SilentNodes(L"1", 100, 8);
    StartMapwick();
    HWND hProgress = WaitForWindow(kIdProgress);
    ASSERT_NE(hProgress, nullptr);
    ASSERT_TRUE(uidriver::WaitFor([&] { return Tested() >= 2; }, kWait));
    // A new submap with four nodes joins the running search.
    const std::wstring submap = Numbers(Ctl(L"add-submap Annex 0 quiet"))[0];
    SilentNodes(submap, 120, 4);
    Ctl(L"publish-submap " + submap);
    ASSERT_TRUE(WaitForTrace("CThreadPauseSearch::InitInstance(), PostPause(), hThread=")) << Trace();
    // The progress bar's range grows to all twelve.
    EXPECT_TRUE(uidriver::WaitFor(
        [&] { return ::SendMessageW(Control(hProgress, kIdProgress), PBM_GETRANGE, FALSE, 0) == 12; }, kWait));
    ASSERT_TRUE(WaitForTrace("OnFinishSearchSymbol(1)", 60000)) << Trace();
    EXPECT_NE(Trace().find("address: 127.0.0.120"), std::string::npos);
    EXPECT_EQ(Tested(), 12u);
    const std::size_t nSearches = Count(Trace(), "CThreadPauseSearch::InitInstance(), CreateSearchThread");

    // After the search: a new submap starts a fresh one.
    const std::wstring later = Numbers(Ctl(L"add-submap Later 0 quiet"))[0];
    Node(later, L"laser", L"lan0 up 127.0.0.11");
    Ctl(L"publish-submap " + later);
    ASSERT_TRUE(WaitForTrace("OnFinishSearchSymbol(1)")) << Trace();
    ASSERT_TRUE(uidriver::WaitFor(
        [&] { return Count(Trace(), "CThreadPauseSearch::InitInstance(), CreateSearchThread") > nSearches; }, kWait))
        << Trace();
    ASSERT_TRUE(uidriver::WaitFor([&] { return Count(Trace(), "OnFinishSearchSymbol(1)") == 2; }, kWait)) << Trace();
    EXPECT_EQ(EndSession(), 0u);
}

} // namespace
