// Mapwick.exe as the map platform runs it: installed in a folder of the
// test's own with its main trace on, joined to our platform's session,
// following map openings (the map-opening counter, read-only maps without a
// file), keeping each map's registered printers in its map info file (a
// file of an older map of the same name or of another version ignored),
// deleting the files of maps gone, its Setup window (defaults, clamping,
// validation, trimming, Cancel, dependent controls) brought forward by the
// platform's "Lumet Settings", and ending with the session.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "MapwickFixture.h"

namespace {

using namespace mapwicktest;
using ovwtest::Numbers;
using wintest::CRunningProgram;

TEST_F(MapwickTest, StartsWithoutAnOpenMapAndEndsWithTheSession)
{
    StartMapwick();
    ASSERT_TRUE(WaitForTrace("CMapwickApp::OnMapOpen(), name: , Success!")) << Trace();
    const std::string trace = Trace();
    // "localhost" names no object of the map: no station address.
    EXPECT_NE(trace.find("Session Address: \r\n"), std::string::npos);
    EXPECT_NE(trace.find("CMapwickApp::OnMapOpen(), name: , map-id: 1, start"), std::string::npos);
    // No open map: no file name, nothing loaded.
    EXPECT_NE(trace.find("CMapwickApp::GetMapInfoFileName(), map is ReadOnly"), std::string::npos);
    EXPECT_EQ(EndSession(), 0u);
    EXPECT_NE(Trace().find("CMapwickApp::SaveDoc(), MapInfoFile is Empty"), std::string::npos);
}

TEST_F(MapwickTest, FollowsMapOpeningsAndKeepsEachMapsFile)
{
    const std::uint32_t nStampA = MakeMap(L"Site A");
    MakeMap(L"Site B");
    MakeMap(L"site.north");
    // Files of three maps that exist, and of one gone.
    WriteBytes(MapInfo(L"site.north"), MapInfoFile(1, 1));
    WriteBytes(MapInfo(L"Gone"), MapInfoFile(1, 1));
    // A file of "Site A" from an older map of that name, and one of version 2.
    WriteBytes(MapInfo(L"Site A"), MapInfoFile(1, nStampA + 1));
    WriteBytes(MapInfo(L"Site B"), MapInfoFile(2, 0));
    Ctl(L"open \"Site A\"");
    StartMapwick();
    ASSERT_TRUE(WaitForTrace("CMapwickApp::OnMapOpen(), name: Site A, Success!")) << Trace();
    EXPECT_NE(Trace().find("CMapwickApp::LoadDoc(), map info file not used: " + wintest::Narrow(MapInfo(L"Site A")) +
                           ": of another map of that name (stamp " + std::to_string(nStampA + 1) + ", the map's " +
                           std::to_string(nStampA) + ")\r\n"),
              std::string::npos)
        << Trace();
    EXPECT_FALSE(wintest::FileExists(MapInfo(L"Gone")));
    EXPECT_TRUE(wintest::FileExists(MapInfo(L"site.north")));

    // The same map opened again: closed, saved, and opened with the next id.
    Ctl(L"open \"Site A\"");
    ASSERT_TRUE(WaitForTrace("CMapwickApp::OnMapOpen(), name: Site A, map-id: 2, start")) << Trace();
    EXPECT_NE(Trace().find("Update MapName, old: Site A , new: Site A, bool=0"), std::string::npos);
    // The old map's content was not taken: the file now holds the new stamp
    // and empty tables.
    std::vector<std::uint8_t> expected = Le32(1);
    for (std::uint8_t b : Le32(nStampA))
        expected.push_back(b);
    for (int i = 0; i < 6; ++i)
        expected.push_back(0);
    EXPECT_EQ(FileBytes(MapInfo(L"Site A")), expected);

    // A read-only map has no file: nothing is loaded or written.
    Ctl(L"open \"Site B\" ro");
    ASSERT_TRUE(WaitForTrace("CMapwickApp::OnMapOpen(), name: Site B, map-id: 3, start")) << Trace();
    EXPECT_EQ(EndSession(), 0u);
    EXPECT_EQ(FileBytes(MapInfo(L"Site B")), MapInfoFile(2, 0));
    const std::string trace = Trace();
    EXPECT_NE(trace.find("CMapwickApp::OnMapClose(), name: Site B, map-id: 3, start"), std::string::npos);
    EXPECT_NE(trace.find("CMapwickApp::SaveDoc(), MapInfoFile is Empty"), std::string::npos);
}

// A damaged map info file leaves the map's database empty, as a missing one
// does, and one trace line names the file and what was wrong.
TEST_F(MapwickTest, ADamagedMapInfoFileIsTraced)
{
    const std::uint32_t nStamp = MakeMap(L"Lab");
    MakeMap(L"Depot");
    std::vector<std::uint8_t> damaged = MapInfoFile(1, nStamp);
    damaged.resize(damaged.size() - 3);
    WriteBytes(MapInfo(L"Lab"), damaged);
    Ctl(L"open Lab");
    StartMapwick();
    ASSERT_TRUE(WaitForTrace("CMapwickApp::OnMapOpen(), name: Lab, Success!")) << Trace();
    const std::string line = "CMapwickApp::LoadDoc(), map info file not used: " + wintest::Narrow(MapInfo(L"Lab")) +
                             ": damaged: its tables do not read (" + std::to_string(damaged.size()) + " bytes)\r\n";
    EXPECT_NE(Trace().find(line), std::string::npos) << Trace();
    // A map without a file yet is no news.
    Ctl(L"open Depot");
    ASSERT_TRUE(WaitForTrace("CMapwickApp::OnMapOpen(), name: Depot, Success!")) << Trace();
    EXPECT_EQ(Trace().find("Depot.map: "), std::string::npos) << Trace();
    EXPECT_EQ(EndSession(), 0u);
}

TEST_F(MapwickTest, SetupShowsTheStoredSettingsAndKeepsWhatOKAccepts)
{
    // First start: nothing stored but the key.
    {
        CRegistry reg;
        ASSERT_TRUE(reg.Open(HKEY_LOCAL_MACHINE, kRegControlKey, CRegistry::kWriteAccess));
        for (LPCWSTR pszName : {kRegStatusWatch, kRegAutoSearch, kRegTrapAccept, kRegWriteEvent, kRegPollingTime,
                                kRegCommunityName})
            reg.DeleteValue(pszName);
    }
    MakeMap(L"M");
    Ctl(L"open M");
    StartMapwick();
    ASSERT_TRUE(WaitForTrace("CMapwickApp::OnMapOpen(), name: M, Success!")) << Trace();
    HWND hSetup = ShowSetup();
    ASSERT_NE(hSetup, nullptr);
    EXPECT_TRUE(::IsWindowVisible(hSetup));
    EXPECT_TRUE(IsChecked(hSetup, kIdStatusWatch));
    EXPECT_TRUE(IsChecked(hSetup, kIdAutoSearch));
    EXPECT_FALSE(IsChecked(hSetup, kIdTrapAccept));
    EXPECT_FALSE(IsChecked(hSetup, kIdWriteEvent));
    EXPECT_EQ(uidriver::WindowText(Control(hSetup, kIdPollingTime)), L"5");
    EXPECT_EQ(uidriver::WindowText(Control(hSetup, kIdCommunity)), L"vestry");
    EXPECT_FALSE(::IsWindowEnabled(Control(hSetup, IDOK)));
    // Traps off: the community and its label are greyed; monitoring on.
    EXPECT_FALSE(::IsWindowEnabled(Control(hSetup, kIdCommunity)));
    EXPECT_FALSE(::IsWindowEnabled(Control(hSetup, kIdCommunityLabel)));
    EXPECT_TRUE(::IsWindowEnabled(Control(hSetup, kIdPollingTime)));
    uidriver::SaveWindowBitmap(hSetup, L"mapwick_setup.bmp");

    // Monitoring off greys the interval, its arrows and both labels; traps
    // on brings the community back.
    uidriver::ClickButton(hSetup, kIdStatusWatch);
    uidriver::ClickButton(hSetup, kIdTrapAccept);
    // Mapwick greys them one by one in its own process: wait for each.
    for (int nId : {kIdPollingTime, kIdPollingSpin, kIdIntervalLabel, kIdMinutesLabel})
        EXPECT_TRUE(uidriver::WaitFor([&] { return !::IsWindowEnabled(Control(hSetup, nId)); })) << nId;
    EXPECT_TRUE(uidriver::WaitFor([&] { return ::IsWindowEnabled(Control(hSetup, kIdCommunity)); }));
    EXPECT_TRUE(uidriver::WaitFor([&] { return ::IsWindowEnabled(Control(hSetup, IDOK)) != FALSE; }));
    // Cancel: the stored values come back, and the window hides.
    uidriver::ClickButton(hSetup, IDCANCEL);
    ASSERT_TRUE(uidriver::WaitFor([&] { return !::IsWindowVisible(hSetup); }));
    EXPECT_TRUE(IsChecked(hSetup, kIdStatusWatch));
    EXPECT_FALSE(IsChecked(hSetup, kIdTrapAccept));

    // Out of range: the standard message, the window stays, nothing saved.
    hSetup = ShowSetup();
    for (const wchar_t* pszBad : {L"0", L"61"}) {
        ::SendMessageW(Control(hSetup, kIdPollingTime), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(pszBad));
        uidriver::ClickButton(hSetup, IDOK);
        HWND hBox = uidriver::WaitForMessageBox(hSetup);
        ASSERT_NE(hBox, nullptr) << wintest::Narrow(pszBad);
        EXPECT_EQ(uidriver::MessageBoxText(hBox), L"Please enter an integer between 1 and 60.");
        EXPECT_TRUE(CloseBox(hBox));
        EXPECT_TRUE(::IsWindowVisible(hSetup));
    }
    // A good interval and a community with blanks around it: saved trimmed.
    ::SendMessageW(Control(hSetup, kIdPollingTime), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"12"));
    ::SendMessageW(Control(hSetup, kIdCommunity), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"  public  "));
    uidriver::ClickButton(hSetup, IDOK);
    ASSERT_TRUE(uidriver::WaitFor([&] { return !::IsWindowVisible(hSetup); }))
        << wintest::Narrow(uidriver::MessageBoxText(uidriver::WaitForMessageBox(hSetup, 100))) << " / "
        << wintest::Narrow(uidriver::WindowText(Control(hSetup, kIdPollingTime))) << " ok enabled "
        << ::IsWindowEnabled(Control(hSetup, IDOK));
    EXPECT_EQ(uidriver::WindowText(Control(hSetup, kIdCommunity)), L"public");
    CRegistry reg;
    ASSERT_TRUE(reg.Open(HKEY_LOCAL_MACHINE, kRegControlKey));
    DWORD dwPolling = 0, dwStatus = 9;
    std::wstring strCommunity;
    EXPECT_TRUE(reg.QueryDWORD(dwPolling, kRegPollingTime));
    EXPECT_TRUE(reg.QueryDWORD(dwStatus, kRegStatusWatch));
    EXPECT_TRUE(reg.QueryString(strCommunity, kRegCommunityName));
    EXPECT_EQ(dwPolling, 12u);
    EXPECT_EQ(dwStatus, 1u);
    EXPECT_EQ(strCommunity, L"public");
    EXPECT_EQ(EndSession(), 0u);
}

TEST_F(MapwickTest, StoredIntervalsAreClamped)
{
    MakeMap(L"M");
    Ctl(L"open M");
    for (const auto& [dwStored, pszShown] : {std::pair<DWORD, const wchar_t*>{0, L"1"}, {90, L"60"}}) {
        {
            CRegistry reg;
            ASSERT_TRUE(reg.Open(HKEY_LOCAL_MACHINE, kRegControlKey, CRegistry::kWriteAccess));
            reg.SetDWORD(dwStored, kRegPollingTime);
        }
        const std::size_t nStarted = Count(Trace(), "CMapwickApp::OnMapOpen(), name: M, Success!");
        StartMapwick();
        ASSERT_TRUE(uidriver::WaitFor(
            [&] { return Count(Trace(), "CMapwickApp::OnMapOpen(), name: M, Success!") > nStarted; }, kWait));
        HWND hSetup = ShowSetup();
        ASSERT_NE(hSetup, nullptr);
        EXPECT_EQ(uidriver::WindowText(Control(hSetup, kIdPollingTime)), pszShown) << dwStored;
        EXPECT_EQ(EndSession(), 0u);
        // The next run's platform: the session ended with this one.
        m_platform->Start();
        uidriver::WaitFor([&] { return m_platform->Ctl(L"open M") == 0; }, kWait);
    }
}

// A handler that throws inside the platform's callback is stopped there and
// traced; the session goes on, and the next action is served.
TEST_F(MapwickTest, AThrowingActionHandlerLeavesTheSessionRunning)
{
    MakeMap(L"M");
    Ctl(L"open M");
    ::SetEnvironmentVariableW(L"LUMET_MAPWICK_THROW_IN_ACTION", L"Help");
    StartMapwick();
    ::SetEnvironmentVariableW(L"LUMET_MAPWICK_THROW_IN_ACTION", nullptr);
    ASSERT_TRUE(WaitForTrace("CMapwickApp::OnMapOpen(), name: M, Success!")) << Trace();
    Ctl(L"action Help");
    ASSERT_TRUE(WaitForTrace("winui: exception stopped in Mapwick's action callback: thrown in the action's handler "
                             "for a test"))
        << Trace();
    EXPECT_NE(ShowSetup(), nullptr);
    EXPECT_EQ(EndSession(), 0u);
}

// About from the platform's menu: a box of its own thread, which waits on
// the list of threads to delete while it is open and is deleted once it
// has closed.
TEST_F(MapwickTest, AboutRunsInItsOwnThreadUntilClosed)
{
    MakeMap(L"M");
    Ctl(L"open M");
    StartMapwick();
    ASSERT_TRUE(WaitForTrace("CMapwickApp::OnMapOpen(), name: M, Success!")) << Trace();
    Ctl(L"action About");
    HWND hAbout = nullptr;
    ASSERT_TRUE(uidriver::WaitFor([&] {
        hAbout = ::FindWindowW(nullptr, L"Lumet for OpenView Information");
        return hAbout && ::IsWindowVisible(hAbout);
    }, kWait));
    EXPECT_EQ(uidriver::WindowText(Control(hAbout, 1020)), L"Lumet for OpenView 3.0");
    EXPECT_EQ(uidriver::WindowText(Control(hAbout, 1022)), L"Copyright (C) 2026 Lumet\r\nAll rights reserved.");
    uidriver::SaveWindowBitmap(hAbout, L"mapwick_about.bmp");
    const std::string trace = Trace();
    const std::size_t nAt = trace.find("CMapwickApp::OnAbout(), CreateThread, m_hThread: ");
    ASSERT_NE(nAt, std::string::npos);
    const std::string strHandle = trace.substr(nAt + 49, trace.find('\r', nAt) - nAt - 49);

    // A map opening cleans the list up: the open box stays on it.
    Ctl(L"open M");
    ASSERT_TRUE(WaitForTrace("CMapwickApp::OnMapOpen(), name: M, map-id: 2, start")) << Trace();
    EXPECT_NE(Trace().find("CMapwickApp::DeleteWaitingThread(), hThread=" + strHandle + ", Still Active, skip delete"),
              std::string::npos)
        << Trace();
    uidriver::ClickButton(hAbout, IDOK);
    ASSERT_TRUE(uidriver::WaitFor([&] { return !::IsWindow(hAbout); }, kWait));
    // Once it has closed, the next clean-up deletes it.
    Ctl(L"open M");
    ASSERT_TRUE(WaitForTrace("CMapwickApp::OnMapOpen(), name: M, map-id: 3, start")) << Trace();
    EXPECT_NE(Trace().find("CMapwickApp::DeleteWaitingThread(), hThread=" + strHandle + "\r\n"), std::string::npos)
        << Trace();
    EXPECT_EQ(EndSession(), 0u);
}

// The session ends while the Setup window shows a validation message:
// Mapwick still ends, by itself and cleanly.
TEST_F(MapwickTest, EndsWithTheSessionWhileAMessageIsOpen)
{
    MakeMap(L"M");
    Ctl(L"open M");
    StartMapwick();
    ASSERT_TRUE(WaitForTrace("CMapwickApp::OnMapOpen(), name: M, Success!")) << Trace();
    HWND hSetup = ShowSetup();
    ASSERT_NE(hSetup, nullptr);
    ::SendMessageW(Control(hSetup, kIdPollingTime), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"0"));
    uidriver::ClickButton(hSetup, IDOK);
    ASSERT_NE(uidriver::WaitForMessageBox(hSetup), nullptr);
    EXPECT_EQ(EndSession(), 0u);
}

} // namespace
