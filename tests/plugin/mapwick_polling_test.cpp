// Mapwick's status polling and its alerts, on our map platform: a printer
// of the test process whose alert table the test changes between cycles,
// and a registered printer that does not answer. The symbols take the
// status the alerts stand for; each alert reaches the event browser once
// while it stays, and again after it went and came back; a device's alerts
// make one line. Cycles are started as a person starts them, with OK in the
// Setup window, which also changes the interval. With a management station,
// net-snmp's snmptrapd receives the events.
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include <string>

#include "MapInfoDoc.h"
#include "MapwickFixture.h"
#include "ScriptedPrinter.h"

namespace {

using namespace mapwicktest;
using ovwtest::Numbers;
using testagent::AddAlert;
using testagent::CScriptedPrinter;
using testagent::kAlertTable;


std::string PrinterFile(const char* a_pszName)
{
    return std::string("Z:") + LUMET_SOURCE_DIR + "/tests/data/printers/" + a_pszName + ".snmprec";
}


class MapwickPolling : public MapwickTest {
protected:
    void SetUp() override
    {
        m_options.dwAutoSearch = 0;
        m_options.dwWriteEvent = 1;
        MapwickTest::SetUp();
        ::SetEnvironmentVariableW(L"LUMET_SNMP_PORT", std::to_wstring(m_printer.Port()).c_str());
        ::SetEnvironmentVariableW(L"LUMET_SNMP_TIMEOUT_MS", L"250");
        // A cycle's printers handed to the poller one at a time, between messages.
        ::SetEnvironmentVariableW(L"LUMET_MAPWICK_SLICE", L"1");
        ::SetEnvironmentVariableW(L"LUMET_SNMP_RETRIES", L"0");
        m_printer.RemoveSubtree(kAlertTable);
        const std::uint32_t nStamp = MakeMap(L"Net");
        Ctl(L"open Net");
        // Two registered printers: the test's at 127.0.0.1 and a silent one.
        for (const auto& [pszHost, pszAddress] : {std::pair{L"laser.example", L"127.0.0.1"}, {L"silent.example", L"127.0.0.2"}}) {
            const auto ids = Numbers(Ctl(std::wstring(L"add-node 1 p ") + pszHost + L" 2 \"lan0 up " + pszAddress + L"\" ip snmp"));
            ASSERT_EQ(ids.size(), 2u);
            Ctl(L"set-app " + ids[1] + L" \"Lumet for OpenView\"");
            m_objects.push_back(std::stoul(ids[0]));
            m_symbols.push_back(std::stoul(ids[1]));
        }
        // What an earlier search found, in the map's file.
        CMapInfoDoc doc;
        for (unsigned nObject : m_objects) {
            doc.m_symbols.AddDevice(nObject, 1);
            doc.m_symbols.SetPlatformSnmp(nObject, true);
            doc.m_symbols.SetMarkerTech(nObject, 1, 4);
        }
        doc.m_nStamp = nStamp;
        WriteBytes(MapInfo(L"Net"), doc.FileBytes());
    }
    void TearDown() override
    {
        for (const wchar_t* pszName :
             {L"LUMET_SNMP_TIMEOUT_MS", L"LUMET_SNMP_RETRIES", L"LUMET_TRAP_PORT", L"LUMET_MAPWICK_SLICE"})
            ::SetEnvironmentVariableW(pszName, nullptr);
        MapwickTest::TearDown();
    }

    std::string Events() const { return Ctl(L"events"); }
    int Status(std::size_t a_n)
    {
        const std::string dump = Ctl(L"dump");
        const std::size_t i = dump.find("symbol " + std::to_string(m_symbols[a_n]) + " ");
        const std::size_t j = dump.find(" status ", i);
        return i == std::string::npos || j == std::string::npos ? -1 : std::atoi(dump.c_str() + j + 8);
    }
    std::size_t Cycles() const { return Count(Trace(), "CThreadPolling::waitInterval(), hThread="); }
    // The client calls the platform has served, by name, once they have
    // stopped coming for a while (Mapwick carries out a cycle's results
    // after the poller has moved on).
    std::map<std::string, int> QuietCalls() const
    {
        std::string last, now = Ctl(L"calls");
        do {
            last = now;
            ::Sleep(400);
            now = Ctl(L"calls");
        } while (now != last);
        std::map<std::string, int> calls;
        std::istringstream lines(now);
        std::string strName;
        int nCount = 0;
        while (lines >> strName >> nCount)
            calls[strName] = nCount;
        return calls;
    }
    // Another cycle, started as a person does: OK in the Setup window
    // (after a change and its undoing, which enables OK).
    void PollNow(const wchar_t* a_pszInterval = nullptr)
    {
        const std::size_t nBefore = Count(Trace(), ", dwInterval: ");
        HWND hSetup = ShowSetup();
        ASSERT_NE(hSetup, nullptr);
        if (a_pszInterval) {
            ::SendMessageW(Control(hSetup, kIdPollingTime), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(a_pszInterval));
        } else {
            uidriver::ClickButton(hSetup, kIdWriteEvent);
            uidriver::ClickButton(hSetup, kIdWriteEvent);
        }
        ASSERT_TRUE(uidriver::WaitFor([&] { return ::IsWindowEnabled(Control(hSetup, IDOK)) != FALSE; }));
        uidriver::ClickButton(hSetup, IDOK);
        ASSERT_TRUE(uidriver::WaitFor([&] { return Count(Trace(), ", dwInterval: ") > nBefore; }, kWait)) << Trace();
    }
    void StartAndWaitForFirstCycle()
    {
        StartMapwick();
        ASSERT_TRUE(uidriver::WaitFor([&] { return Count(Trace(), ", dwInterval: ") >= 1; }, kWait)) << Trace();
    }

    CScriptedPrinter m_printer{PrinterFile("laser")};
    std::vector<unsigned> m_objects;
    std::vector<unsigned> m_symbols;
};

TEST_F(MapwickPolling, StatusAndAlertsOfEachCycle)
{
    // A warning and a critical alert.
    AddAlert(m_printer, 3, 4, 8, 2, 808, "Tray 2 empty");
    AddAlert(m_printer, 4, 3, 6, 1, 3, "Cover open");
    StartAndWaitForFirstCycle();
    EXPECT_EQ(Status(0), 4);
    // The silent printer: critical, with the communication error.
    EXPECT_EQ(Status(1), 4);
    std::string events = Events();
    EXPECT_EQ(Count(events, "severity 16 laser.example: "), 1u) << events;
    // Its two alerts in one line, joined by a space.
    EXPECT_NE(events.find("laser.example: Out of paper.(Tray 1) Cover is open.\n"), std::string::npos) << events;
    EXPECT_NE(events.find("severity 16 silent.example: A communication error has occurred.\n"), std::string::npos)
        << events;

    // The same alerts again: nothing new is written, and the map is not
    // asked to change what it shows already (the symbols keep their look and
    // status).
    const std::map<std::string, int> callsBefore = QuietCalls();
    PollNow();
    EXPECT_EQ(Events(), events);
    const std::map<std::string, int> callsAfter = QuietCalls();
    for (const char* pszChange : {"OVwSetSymbolApp", "OVwClearSymbolApp", "OVwSetSymbolBehavior", "OVwSetSymbolType",
                                  "OVwSetStatusOnObject", "OVwSetStatusOnSymbol", "OVwAlertMsg"})
        EXPECT_EQ(callsAfter.count(pszChange) ? callsAfter.at(pszChange) : 0,
                  callsBefore.count(pszChange) ? callsBefore.at(pszChange) : 0)
            << pszChange;
    // It did look at the map: for one printer at a time, or for a burst.
    auto lookUps = [](const std::map<std::string, int>& a_calls) {
        int n = 0;
        for (const char* pszLookUp : {"OVwGetSymbolsByObject", "OVwGetSymbolsByObjects"})
            n += a_calls.count(pszLookUp) ? a_calls.at(pszLookUp) : 0;
        return n;
    };
    EXPECT_GT(lookUps(callsAfter), lookUps(callsBefore));

    // Only an alert of severity 1 left: normal, and its text still written.
    m_printer.RemoveSubtree(kAlertTable);
    AddAlert(m_printer, 7, 1, 5, 1, 1, "Energy saver mode");
    PollNow();
    EXPECT_EQ(Status(0), 2);
    events = Events();
    EXPECT_NE(events.find("severity 4 laser.example: An error occurred.\n"), std::string::npos) << events;

    // No alerts: normal; the cover alert coming back is written again.
    m_printer.RemoveSubtree(kAlertTable);
    PollNow();
    EXPECT_EQ(Status(0), 2);
    AddAlert(m_printer, 4, 3, 6, 1, 3, "Cover open");
    PollNow();
    EXPECT_EQ(Count(Events(), ": Cover is open.\n"), 1u) << Events();
    EXPECT_EQ(Count(Events(), "laser.example: Cover is open.\n"), 1u);
    EXPECT_EQ(Status(0), 4);

    // A new interval applies at the next wait.
    PollNow(L"2");
    EXPECT_TRUE(WaitForTrace(", dwInterval: 120000 ....")) << Trace();
    EXPECT_EQ(EndSession(), 0u);
}

TEST_F(MapwickPolling, PollingOffGivesTheSymbolsTheirIpStatusBack)
{
    AddAlert(m_printer, 4, 3, 6, 1, 3, "Cover open");
    StartAndWaitForFirstCycle();
    ASSERT_EQ(Status(0), 4);
    HWND hSetup = ShowSetup();
    ASSERT_NE(hSetup, nullptr);
    uidriver::ClickButton(hSetup, kIdStatusWatch);
    ASSERT_TRUE(uidriver::WaitFor([&] { return ::IsWindowEnabled(Control(hSetup, IDOK)) != FALSE; }));
    uidriver::ClickButton(hSetup, IDOK);
    EXPECT_TRUE(uidriver::WaitFor([&] { return Status(0) == 2 && Status(1) == 2; }, kWait));
    EXPECT_TRUE(WaitForTrace("CThreadPolling::ExitInstance(), end")) << Trace();
    EXPECT_EQ(EndSession(), 0u);
}

// Printers read at once (the value left out: the default). A printer that
// stops answering is shown so, and then gets one try a cycle, without
// retries or the gateway, until it answers again.
class MapwickPollingAtOnce : public MapwickPolling {
protected:
    void SetUp() override
    {
        m_dwPollParallel = 0;
        MapwickPolling::SetUp();
        ::SetEnvironmentVariableW(L"LUMET_SNMP_RETRIES", L"2");
    }
    std::string Id(std::size_t a_n) const { return "id: " + std::to_string(m_objects[a_n]); }
};

TEST_F(MapwickPollingAtOnce, ASilentPrinterBacksOffUntilItAnswersAgain)
{
    AddAlert(m_printer, 4, 3, 6, 1, 3, "Cover open");
    StartAndWaitForFirstCycle();
    EXPECT_EQ(Status(0), 4);
    EXPECT_EQ(Status(1), 4);
    EXPECT_NE(Events().find("severity 16 laser.example: Cover is open.\n"), std::string::npos) << Events();
    EXPECT_NE(Events().find("severity 16 silent.example: A communication error has occurred.\n"), std::string::npos);
    EXPECT_NE(Trace().find(Id(1) + ", no answer: back-off (one try, no retry)"), std::string::npos) << Trace();
    EXPECT_NE(Trace().find("CThreadPolling::pollCycle(), printers done: 2 / 2, silent: 1"), std::string::npos);
    // The Setup window tells of the last cycle.
    HWND hSetup = ShowSetup();
    ASSERT_NE(hSetup, nullptr);
    const std::wstring strCycle = uidriver::WindowText(Control(hSetup, kIdLastCycle));
    EXPECT_EQ(strCycle.rfind(L"Last cycle: ", 0), 0u) << wintest::Narrow(strCycle);
    EXPECT_NE(strCycle.find(L" s, 2 printers, 1 not answering."), std::wstring::npos) << wintest::Narrow(strCycle);
    // Painted whole before it is taken: the window was only just shown.
    ::RedrawWindow(hSetup, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
    ::Sleep(300);
    uidriver::SaveWindowBitmap(hSetup, L"mapwick_setup_cycle.bmp");
    ::ShowWindow(hSetup, SW_HIDE);

    m_printer.SetSilent(true);
    PollNow();
    EXPECT_NE(Trace().find(Id(0) + ", no answer: back-off"), std::string::npos) << Trace();
    EXPECT_EQ(Status(0), 4);
    const int nBefore = m_printer.CountDatagrams();
    PollNow();
    EXPECT_EQ(m_printer.CountDatagrams() - nBefore, 1) << "one try, no retry, no gateway";
    EXPECT_EQ(Status(0), 4);

    m_printer.SetSilent(false);
    PollNow();
    EXPECT_NE(Trace().find(Id(0) + ", answered: back-off ended"), std::string::npos) << Trace();
    EXPECT_EQ(Status(0), 4);
    // Each line once, as when printers are read one at a time: the
    // communication error while it lasted; the cover, which never went
    // away on the printer, is not written again.
    const std::string events = Events();
    EXPECT_EQ(Count(events, "laser.example: A communication error has occurred.\n"), 1u) << events;
    EXPECT_EQ(Count(events, "laser.example: Cover is open.\n"), 1u) << events;
    EXPECT_EQ(Count(events, "silent.example: A communication error has occurred.\n"), 1u) << events;
    EXPECT_EQ(EndSession(), 0u);
}

// Polling switched off while printers are being read: what waits for an
// answer is cancelled at once, not at its time-out, and nothing is reported
// for it.
TEST_F(MapwickPollingAtOnce, PollingStoppedMidCycleCancelsWhatIsWaiting)
{
    ::SetEnvironmentVariableW(L"LUMET_SNMP_TIMEOUT_MS", L"60000");
    StartMapwick();
    ASSERT_TRUE(WaitForTrace("CThreadPolling::loadStatus(), " + Id(1) + ", address: 127.0.0.2")) << Trace();
    ::Sleep(300);
    HWND hSetup = ShowSetup();
    ASSERT_NE(hSetup, nullptr);
    uidriver::ClickButton(hSetup, kIdStatusWatch);
    ASSERT_TRUE(uidriver::WaitFor([&] { return ::IsWindowEnabled(Control(hSetup, IDOK)) != FALSE; }));
    uidriver::ClickButton(hSetup, IDOK);
    // Well within the minute the silent printer's request would wait.
    EXPECT_TRUE(WaitForTrace("CThreadPolling::ExitInstance(), end", 20000)) << Trace();
    EXPECT_EQ(Events().find("silent.example"), std::string::npos) << Events();
    EXPECT_EQ(Trace().find(Id(1) + ", no answer: back-off"), std::string::npos) << Trace();
    EXPECT_EQ(EndSession(), 0u);
}

// With a management station the events go to it as notifications.
class MapwickEvents : public MapwickPolling {
protected:
    void SetUp() override
    {
        wchar_t port[16] = {};
        ::GetEnvironmentVariableW(L"LUMET_AGENTS_PORT", port, 16);
        m_strTrapPort = port;
        m_strPlatformArgs = L"--station 127.0.0.31";
        MapwickPolling::SetUp();
        ::SetEnvironmentVariableW(L"LUMET_TRAP_PORT", m_strTrapPort.c_str());
    }
    std::wstring m_strTrapPort;
};

TEST_F(MapwickEvents, ReceivedByTheStationsTrapReceiver)
{
    wchar_t log[MAX_PATH] = {};
    ::GetEnvironmentVariableW(L"LUMET_TRAPD_LOG", log, MAX_PATH);
    ASSERT_NE(log[0], 0) << "the agents fixture names its trap receiver's log";
    ASSERT_FALSE(m_strTrapPort.empty());
    AddAlert(m_printer, 4, 3, 6, 1, 3, "Cover open");
    StartAndWaitForFirstCycle();
    const std::string strExpected =
        ".1.3.6.1.6.3.1.1.4.1.0 = OID: .1.3.6.1.4.1.11.2.17.1.59047936\t.1.3.6.1.4.1.11.2.17.2.1.0 = INTEGER: 9\t"
        ".1.3.6.1.4.1.11.2.17.2.2.0 = STRING: \"laser.example\"\t.1.3.6.1.4.1.11.2.17.2.3.0 = \"\"\t"
        ".1.3.6.1.4.1.11.2.17.2.4.0 = STRING: \"Lumet\"\t.1.3.6.1.4.1.11.2.17.2.4.0 = STRING: \"ERROR\"\t"
        ".1.3.6.1.4.1.11.2.17.2.4.0 = STRING: \"Cover is open.\"";
    EXPECT_TRUE(uidriver::WaitFor(
        [&] { return wintest::ReadWholeFile(log).value_or("").find(strExpected) != std::string::npos; }, kWait))
        << wintest::ReadWholeFile(log).value_or("");
    // Not in the event browser.
    EXPECT_EQ(Events().find("Cover is open."), std::string::npos);
    EXPECT_EQ(EndSession(), 0u);
}

} // namespace
