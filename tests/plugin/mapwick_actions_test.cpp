// Mapwick's actions from the platform's menu, with real status windows and
// a recorder as the web browser: Detail on a printer shown twice starts one
// status window for the first registered device and brings it forward the
// second time; Network Settings puts the page into the browser command
// literally and tells that a plain computer is no printer; the delete
// actions refuse a read-only map and take the printer look off.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "MapInfoDoc.h"
#include "MapwickFixture.h"
#include "MapView.h"
#include "StatusWindowLock.h"

namespace {

using namespace mapwicktest;
using ovwtest::Numbers;

constexpr int kIdMessageIcon = 1017;
constexpr int kIdMessageText = 1012;

class MapwickActions : public MapwickTest {
protected:
    void SetUp() override
    {
        m_options.dwAutoSearch = 0;
        m_options.dwStatusWatch = 0;
        m_strRecorder = TempFolder(L"lumet-recorder-" + std::to_wstring(::GetCurrentProcessId()) + L".txt");
        ::DeleteFileW(m_strRecorder.c_str());
        m_options.strBrowserCommand = L"\"" + wintest::BinFolder() + L"mapwick_test_recorder.exe\" %d %s %1";
        MapwickTest::SetUp();
        ::SetEnvironmentVariableW(L"LUMET_RECORDER_OUT", m_strRecorder.c_str());
        // The status window beside Mapwick in the install folder.
        // (A status window of an earlier test may still be ending: a copy
        // already there serves as well.)
        for (const wchar_t* pszFile : {L"Vigilo.exe", L"ovsnmp.dll", L"kestrel.dll"}) {
            const std::wstring strTo = m_options.strInstallDir + L"\\" + pszFile;
            std::error_code ec;
            std::filesystem::copy_file(wintest::BinFolder() + pszFile, strTo,
                                       std::filesystem::copy_options::overwrite_existing, ec);
            ASSERT_TRUE(!ec || std::filesystem::exists(strTo)) << wintest::Narrow(strTo);
        }
        const std::uint32_t nStamp = MakeMap(L"Net");
        Ctl(L"open Net");
        const std::wstring annex = Numbers(Ctl(L"add-submap Annex"))[0];
        const auto laser = Numbers(Ctl(L"add-node 1 laser laser 2 \"lan0 up 127.0.0.11\" ip snmp"));
        const auto host = Numbers(Ctl(L"add-node 1 host host 2 \"lan0 up 127.0.0.18\" ip"));
        ASSERT_EQ(laser.size(), 2u);
        ASSERT_EQ(host.size(), 2u);
        m_laser = laser[0];
        m_host = host[0];
        m_laserSymbol = laser[1];
        m_laserAgain = Numbers(Ctl(L"add-symbol " + annex + L" " + m_laser + L" laser"))[0];
        for (const std::wstring& symbol : {laser[1], m_laserAgain}) {
            Ctl(L"set-app " + symbol + L" \"Lumet for OpenView\"");
            Ctl(L"set-type " + symbol + L" Device:OrvanPage");
        }
        // Registered at devices 2 and 3, through the platform library.
        CMapInfoDoc doc;
        doc.m_nStamp = nStamp;
        doc.m_symbols.AddDevice(std::stoul(m_laser), 3);
        doc.m_symbols.AddDevice(std::stoul(m_laser), 2);
        doc.m_symbols.SetPlatformSnmp(std::stoul(m_laser), true);
        WriteBytes(MapInfo(L"Net"), doc.FileBytes());
        StartMapwick();
        ASSERT_TRUE(WaitForTrace("CMapwickApp::OnMapOpen(), name: Net, Success!")) << Trace();
    }
    void TearDown() override
    {
        // The status windows end with a close request.
        for (const auto& [pszAddress, nIndex] : {std::pair{"127.0.0.11", 2}, {"127.0.0.13", 1}}) {
            CStatusWindowLock lock(pszAddress, nIndex);
            if (HWND hWnd = lock.FindWindow()) {
                ::PostMessageW(hWnd, WM_CLOSE, 0, 0);
                uidriver::WaitFor([&] { return !::IsWindow(hWnd); }, kWait);
                ::Sleep(300);  // its program ends after its window
            }
        }
        MapwickTest::TearDown();
        ::DeleteFileW(m_strRecorder.c_str());
        ::SetEnvironmentVariableW(L"LUMET_SNMP_TIMEOUT_MS", nullptr);
        ::SetEnvironmentVariableW(L"LUMET_SNMP_RETRIES", nullptr);
    }
    std::string SymbolLine(const std::wstring& a_strSymbol)
    {
        const std::string dump = Ctl(L"dump");
        const std::string key = "symbol " + wintest::Narrow(a_strSymbol) + " ";
        const std::size_t i = dump.find(key);
        return i == std::string::npos ? std::string() : dump.substr(i, dump.find('\n', i) - i);
    }
    HWND WaitForBox()
    {
        HWND hBox = nullptr;
        uidriver::WaitFor([&] { return (hBox = FindInformationWindow(kIdMessageIcon)) != nullptr; }, kWait);
        return hBox;
    }

    std::wstring m_strRecorder;
    std::wstring m_laser, m_host, m_laserSymbol, m_laserAgain;
};

TEST_F(MapwickActions, DetailStartsOneStatusWindowAndBringsItForward)
{
    // The object is selected; its two symbols make one status window.
    Ctl(L"action Detail " + m_laser);
    CStatusWindowLock lock("127.0.0.11", 2);
    HWND hWindow = nullptr;
    ASSERT_TRUE(uidriver::WaitFor([&] { return (hWindow = lock.FindWindow()) != nullptr; }, kWait));
    EXPECT_EQ(uidriver::WindowText(hWindow), L"Printer Details");
    DWORD dwPid = 0;
    ::GetWindowThreadProcessId(hWindow, &dwPid);
    uidriver::SaveWindowBitmap(hWindow, L"mapwick_detail.bmp");
    // Again: the same window, no second program.
    ::ShowWindow(hWindow, SW_MINIMIZE);
    Ctl(L"action Detail " + m_laser);
    ASSERT_TRUE(uidriver::WaitFor([&] { return !::IsIconic(hWindow); }, kWait));
    EXPECT_EQ(lock.FindWindow(), hWindow);
    std::size_t nWindows = 0;
    ::EnumWindows(
        [](HWND a_hWnd, LPARAM a_lParam) -> BOOL {
            if (uidriver::WindowText(a_hWnd) == L"Printer Details" && ::IsWindowVisible(a_hWnd))
                ++*reinterpret_cast<std::size_t*>(a_lParam);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&nWindows));
    EXPECT_EQ(nWindows, 1u);

    // A printer without a device entry: index 1.
    const auto ids = Numbers(Ctl(L"add-node 1 dot dot 2 \"lan0 up 127.0.0.13\" ip snmp"));
    ASSERT_EQ(ids.size(), 2u);
    Ctl(L"set-app " + ids[1] + L" \"Lumet for OpenView\"");
    Ctl(L"action Detail " + ids[0]);
    CStatusWindowLock first("127.0.0.13", 1);
    HWND hOther = nullptr;
    EXPECT_TRUE(uidriver::WaitFor([&] { return (hOther = first.FindWindow()) != nullptr; }, kWait));
    if (hOther) {
        ::PostMessageW(hOther, WM_CLOSE, 0, 0);
        uidriver::WaitFor([&] { return !::IsWindow(hOther); }, kWait);
    }
    EXPECT_EQ(EndSession(), 0u);
}

TEST_F(MapwickActions, NetworkSettingsPutsThePageInTheBrowserCommand)
{
    // A plain computer and the printer selected: 1001 for the computer, the
    // browser for the printer.
    Ctl(L"action \"Network Settings\" " + m_host + L" " + m_laser);
    HWND hBox = WaitForBox();
    ASSERT_NE(hBox, nullptr);
    EXPECT_NE(uidriver::WindowText(Control(hBox, kIdMessageText)).find(L"works only with ORVAN printer."),
              std::wstring::npos)
        << wintest::Narrow(uidriver::WindowText(Control(hBox, kIdMessageText)));
    EXPECT_TRUE(CloseBox(hBox));
    std::string recorded;
    ASSERT_TRUE(uidriver::WaitFor(
        [&] { return !(recorded = wintest::ReadWholeFile(m_strRecorder).value_or("")).empty(); }, kWait));
    // The "%d %s" of the command stay as they are.
    EXPECT_NE(recorded.find("\" %d %s http://127.0.0.11/\n"), std::string::npos) << recorded;
    EXPECT_EQ(Count(recorded, "\n"), 1u);
    EXPECT_EQ(EndSession(), 0u);
}

TEST_F(MapwickActions, DeleteActions)
{
    // Not a registered printer: nothing changes.
    Ctl(L"action \"Delete Selected nodes\" " + m_host);
    // The printer: its look goes, on both its symbols.
    Ctl(L"action \"Delete Selected nodes\" " + m_laser);
    EXPECT_TRUE(uidriver::WaitFor(
        [&] { return SymbolLine(m_laserAgain).find("type \"Computer:Generic\"") != std::string::npos; }, kWait))
        << SymbolLine(m_laserAgain);
    EXPECT_NE(SymbolLine(m_laserSymbol).find("apps -"), std::string::npos);
    // While a search runs: message 4.
    ::SetEnvironmentVariableW(L"LUMET_SNMP_TIMEOUT_MS", L"400");
    ::SetEnvironmentVariableW(L"LUMET_SNMP_RETRIES", L"0");
    for (int i = 0; i < 4; ++i)
        Ctl(L"add-node 1 s" + std::to_wstring(i) + L" s 2 \"lan0 up 127.0.0." + std::to_wstring(100 + i) + L"\" ip snmp");
    Ctl(L"action \"Register Open map\"");
    ASSERT_TRUE(WaitForTrace("CThreadSearch::searchObjects(), id: ")) << Trace();
    Ctl(L"action \"Delete Open map\"");
    HWND hSearching = WaitForBox();
    ASSERT_NE(hSearching, nullptr);
    EXPECT_NE(uidriver::WindowText(Control(hSearching, kIdMessageText)).find(L"already in progress"), std::wstring::npos);
    EXPECT_TRUE(CloseBox(hSearching));
    ASSERT_TRUE(WaitForTrace("OnFinishSearchSymbol(1)", 60000)) << Trace();

    // A read-only map: message 1004.
    Ctl(L"open Net ro");
    ASSERT_TRUE(WaitForTrace("CMapwickApp::OnMapOpen(), name: Net, map-id: 2, start"));
    Ctl(L"action \"Delete Open map\"");
    HWND hBox = WaitForBox();
    ASSERT_NE(hBox, nullptr);
    EXPECT_EQ(uidriver::WindowText(Control(hBox, kIdMessageText)), L"Map is ReadOnly.");
    EXPECT_TRUE(CloseBox(hBox));
    EXPECT_EQ(EndSession(), 0u);
}

// Detail on a node that is neither IP nor IPX: the status window is started
// with "/AD" last and says that the address is missing.
TEST_F(MapwickActions, DetailWithoutAnAddress)
{
    const auto ids = Numbers(Ctl(L"add-node 1 odd odd 2 \"lan0 up\""));
    ASSERT_EQ(ids.size(), 2u);
    Ctl(L"set-app " + ids[1] + L" \"Lumet for OpenView\"");
    Ctl(L"action Detail " + ids[0]);
    HWND hBox = nullptr;
    ASSERT_TRUE(uidriver::WaitFor([&] { return (hBox = ::FindWindowW(nullptr, L"Vigilo")) != nullptr; }, kWait));
    EXPECT_EQ(uidriver::MessageBoxText(hBox), L"Input NetworkAddress");
    EXPECT_TRUE(CloseBox(hBox));
    EXPECT_EQ(EndSession(), 0u);
}

// Detail chosen in the map window's context menu, as a person does it: a
// right click on the printer's symbol, then the keys down the menu.
class MapwickActionsInTheMapWindow : public MapwickActions {
protected:
    void SetUp() override
    {
        m_bPlatformWindows = true;
        MapwickActions::SetUp();
    }
};

TEST_F(MapwickActionsInTheMapWindow, DetailFromTheContextMenu)
{
    HWND hMap = nullptr;
    ASSERT_TRUE(uidriver::WaitFor([&] { return (hMap = ::FindWindowW(nullptr, L"Map - Net")) != nullptr; }, kWait));
    HWND hCanvas = ::FindWindowExW(hMap, nullptr, L"LumetOvwMapCanvas", nullptr);
    ASSERT_NE(hCanvas, nullptr);
    RECT rc{};
    ::GetClientRect(hCanvas, &rc);
    // The laser is the first symbol of the first submap.
    const ovw::CBox tile = ovw::CSymbolGrid(rc.right).Tile(0);
    const LPARAM at = MAKELPARAM((tile.nLeft + tile.nRight) / 2, (tile.nTop + tile.nBottom) / 2);
    ::PostMessageW(hCanvas, WM_RBUTTONDOWN, MK_RBUTTON, at);
    ::PostMessageW(hCanvas, WM_RBUTTONUP, 0, at);
    HWND hPopup = nullptr;
    ASSERT_TRUE(uidriver::WaitFor([&] { return (hPopup = ::FindWindowW(L"#32768", nullptr)) != nullptr; }, kWait));
    ::Sleep(200);
    // "Lumet for OpenView", its submenu, the sixth action: Detail.
    for (UINT vk : {VK_DOWN, VK_RIGHT, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN})
        uidriver::PressKey(hMap, vk);
    CStatusWindowLock lock("127.0.0.11", 2);
    HWND hWindow = nullptr;
    ASSERT_TRUE(uidriver::WaitFor([&] { return (hWindow = lock.FindWindow()) != nullptr; }, kWait)) << Trace();
    EXPECT_EQ(uidriver::WindowText(hWindow), L"Printer Details");
    EXPECT_EQ(EndSession(), 0u);
}

} // namespace
