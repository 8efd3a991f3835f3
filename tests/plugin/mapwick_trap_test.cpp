// Mapwick's reception of printer alert notifications, sent by net-snmp's
// snmptrap (v1 and v2c, through the agents fixture's relay): a registered
// printer's two alerts in one event line, the poller woken; the community
// compared exactly, and changed in Setup; an unregistered sender traced; other
// notifications not delivered; hostile datagrams at the listener, each
// followed by a valid notification that must still reach the event browser;
// and a flood of large notifications of another community, which costs
// Mapwick no memory and lets a printer's alerts through.
#include <windows.h>
#include <winsock2.h>
#include <psapi.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "FaultAgent.h"
#include "MapInfoDoc.h"
#include "MapwickFixture.h"
#include "OVsnmp.h"
#include "SnmpSecurityStore.h"
#include "ScriptedPrinter.h"

namespace {

using namespace mapwicktest;
using ovwtest::Numbers;
using testagent::CScriptedPrinter;

std::string PrinterFile(const char* a_pszName)
{
    return std::string("Z:") + LUMET_SOURCE_DIR + "/tests/data/printers/" + a_pszName + ".snmprec";
}

std::wstring EnvText(const wchar_t* a_pszName)
{
    wchar_t value[MAX_PATH] = {};
    const DWORD n = ::GetEnvironmentVariableW(a_pszName, value, MAX_PATH);
    return n > 0 && n < MAX_PATH ? value : L"";
}

// A UDP socket of the test's that sends to the listener on the loopback.
class CDatagramSender {
public:
    explicit CDatagramSender(std::uint16_t a_nPort)
    {
        WSADATA wsa;
        m_bStarted = ::WSAStartup(MAKEWORD(2, 2), &wsa) == 0;
        m_socket = m_bStarted ? ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP) : INVALID_SOCKET;
        m_to.sin_family = AF_INET;
        m_to.sin_port = htons(a_nPort);
        m_to.sin_addr.s_addr = htonl(0x7F000001);
    }
    ~CDatagramSender()
    {
        if (m_socket != INVALID_SOCKET)
            ::closesocket(m_socket);
        if (m_bStarted)
            ::WSACleanup();
    }
    CDatagramSender(const CDatagramSender&) = delete;
    CDatagramSender& operator=(const CDatagramSender&) = delete;

    bool IsOpen() const { return m_socket != INVALID_SOCKET; }
    bool Send(const void* a_pv, std::size_t a_n) const
    {
        return ::sendto(m_socket, static_cast<const char*>(a_pv), static_cast<int>(a_n), 0,
                        reinterpret_cast<const sockaddr*>(&m_to), sizeof m_to) > 0;
    }

private:
    bool m_bStarted = false;
    SOCKET m_socket = INVALID_SOCKET;
    sockaddr_in m_to{};
};

class MapwickTraps : public MapwickTest {
protected:
    void SetUp() override
    {
        m_options.dwAutoSearch = 0;
        m_options.dwWriteEvent = 1;
        m_options.dwTrapAccept = 1;
        m_options.dwStatusWatch = 1;
        MapwickTest::SetUp();
        m_strRelay = EnvText(L"LUMET_TRAP_RELAY");
        ASSERT_FALSE(m_strRelay.empty()) << "the agents fixture's snmptrap relay";
        // The listener's port: one of this process's, on the loopback.
        m_nPort = static_cast<std::uint16_t>(27000 + ::GetCurrentProcessId() % 2000);
        ::SetEnvironmentVariableW(L"LUMET_TRAP_LISTEN", (L"127.0.0.1:" + std::to_wstring(m_nPort)).c_str());
        ::SetEnvironmentVariableW(L"LUMET_SNMP_PORT", std::to_wstring(m_printer.Port()).c_str());
        ::SetEnvironmentVariableW(L"LUMET_SNMP_TIMEOUT_MS", L"250");
        const std::uint32_t nStamp = MakeMap(L"Net");
        Ctl(L"open Net");
        const auto ids = Numbers(Ctl(L"add-node 1 p laser.example 2 \"lan0 up 127.0.0.1\" ip snmp"));
        ASSERT_EQ(ids.size(), 2u);
        Ctl(L"set-app " + ids[1] + L" \"Lumet for OpenView\"");
        CMapInfoDoc doc;
        doc.m_nStamp = nStamp;
        doc.m_symbols.AddDevice(std::stoul(ids[0]), 1);
        doc.m_symbols.SetPlatformSnmp(std::stoul(ids[0]), true);
        WriteBytes(MapInfo(L"Net"), doc.FileBytes());
        BeforeStart();
        StartMapwick();
        ASSERT_TRUE(WaitForTrace("CMapwickApp::OnMapOpen(), name: Net, Success!")) << Trace();
        ASSERT_TRUE(WaitForTrace("CThreadPolling::waitInterval(")) << Trace();
    }
    void TearDown() override
    {
        for (const wchar_t* pszName : {L"LUMET_TRAP_LISTEN", L"LUMET_SNMP_TIMEOUT_MS"})
            ::SetEnvironmentVariableW(pszName, nullptr);
        MapwickTest::TearDown();
    }

    // What a test sets up once the product is installed and before Mapwick starts.
    virtual void BeforeStart() {}

    // Runs snmptrap with these arguments (through the relay); its exit code.
    int SnmpTrap(const std::vector<std::string>& a_args)
    {
        const std::wstring strBase = m_strRelay + L"\\t" + std::to_wstring(++m_nRequests);
        {
            std::ofstream out{std::filesystem::path(strBase + L".tmp")};
            for (const std::string& arg : a_args)
                out << arg << "\n";
        }
        ::MoveFileW((strBase + L".tmp").c_str(), (strBase + L".req").c_str());
        std::optional<std::string> done;
        uidriver::WaitFor([&] { return (done = wintest::ReadWholeFile(strBase + L".done")).has_value(); }, kWait);
        return done ? std::atoi(done->c_str()) : -1;
    }
    // A v1 printer alert notification from a_strAgent with a warning (tray)
    // and a critical (cover) alert of device 1.
    std::vector<std::string> V1Alerts(const std::string& a_strCommunity, const std::string& a_strAgent,
                                      const char* a_pszSpecific = "1")
    {
        const std::string row = "1.3.6.1.2.1.43.18.1.1.";
        return {"-v1", "-c", a_strCommunity, "127.0.0.1:" + std::to_string(m_nPort), "1.3.6.1.2.1.43.18.2", a_strAgent,
                "6", a_pszSpecific, "0",
                row + "2.1.9", "i", "3", row + "4.1.9", "i", "6", row + "7.1.9", "i", "3",
                row + "2.1.10", "i", "4", row + "4.1.10", "i", "8", row + "5.1.10", "i", "2", row + "7.1.10", "i", "808"};
    }
    std::string Events() const { return Ctl(L"events"); }
    // A v1 alert of device 1 whose alert index is a_nIndex: a line of its own.
    std::vector<std::string> V1Alert(int a_nIndex)
    {
        std::vector<std::string> args = V1Alerts("vestry", "127.0.0.1");
        args.resize(9);
        const std::string row = "1.3.6.1.2.1.43.18.1.1.";
        const std::string index = std::to_string(a_nIndex);
        for (const std::string& a : {row + "2.1." + index, std::string("i"), std::string("3"), row + "4.1." + index,
                                     std::string("i"), std::string("6"), row + "7.1." + index, std::string("i"),
                                     std::string("3")})
            args.push_back(a);
        return args;
    }

    CScriptedPrinter m_printer{PrinterFile("laser")};
    std::wstring m_strRelay;
    std::uint16_t m_nPort = 0;
    int m_nRequests = 0;
};

TEST_F(MapwickTraps, ARegisteredPrintersAlertsReachTheEventBrowser)
{
    const std::size_t nWakes = Count(Trace(), "bInterval=1");
    ASSERT_EQ(SnmpTrap(V1Alerts("vestry", "127.0.0.1")), 0);
    // Both alerts in one line, with the worst severity: critical → ERROR.
    ASSERT_TRUE(uidriver::WaitFor(
        [&] { return Events().find("severity 16 laser.example: Cover is open. Out of paper.(Tray 1)\n") != std::string::npos; },
        kWait))
        << Events();
    // The poller was woken to refresh the printer at once.
    EXPECT_TRUE(uidriver::WaitFor([&] { return Count(Trace(), "bInterval=1") > nWakes; }, kWait)) << Trace();

    // The same as a v2c notification (its sender: the datagram's source),
    // with another alert: a warning line.
    const std::string row = "1.3.6.1.2.1.43.18.1.1.";
    ASSERT_EQ(SnmpTrap({"-v2c", "-c", "vestry", "127.0.0.1:" + std::to_string(m_nPort), "", "1.3.6.1.2.1.43.18.2.0.1",
                        row + "2.1.12", "i", "4", row + "4.1.12", "i", "8", row + "5.1.12", "i", "2", row + "7.1.12",
                        "i", "808"}),
              0);
    ASSERT_TRUE(uidriver::WaitFor(
        [&] { return Events().find("severity 8 laser.example: Out of paper.(Tray 1)\n") != std::string::npos; }, kWait))
        << Events();

    // A v2c notification of another identity is not delivered; neither is a
    // community that differs in case.
    const std::size_t nLines = Count(Events(), "\n");
    ASSERT_EQ(SnmpTrap({"-v2c", "-c", "vestry", "127.0.0.1:" + std::to_string(m_nPort), "", "1.3.6.1.4.1.32473.99",
                        "1.3.6.1.2.1.43.18.1.1.2.1.11", "i", "3"}),
              0);
    ASSERT_EQ(SnmpTrap(V1Alerts("Vestry", "127.0.0.1")), 0);
    ASSERT_EQ(SnmpTrap(V1Alerts("vestry", "127.0.0.1", "2")), 0);
    // An unregistered sender: traced, nothing started.
    ASSERT_EQ(SnmpTrap(V1Alerts("vestry", "127.0.0.77")), 0);
    EXPECT_TRUE(WaitForTrace("***cannot find ip-address: 127.0.0.77")) << Trace();
    EXPECT_EQ(Count(Events(), "\n"), nLines);
    EXPECT_EQ(EndSession(), 0u);
}

// Printers read at once: a trap re-reads its printer alone, and the cycles
// keep their interval.
class MapwickTrapsAtOnce : public MapwickTraps {
protected:
    void SetUp() override
    {
        m_dwPollParallel = 0;
        MapwickTraps::SetUp();
    }
};

TEST_F(MapwickTrapsAtOnce, ATrapRereadsOnlyItsPrinter)
{
    const std::string trace = Trace();
    const std::size_t nCycles = Count(trace, "CThreadPolling::pollCycle(), printers: ");
    const std::size_t nReads = Count(trace, "CThreadPolling::loadStatus(), id: ");
    ASSERT_EQ(SnmpTrap(V1Alerts("vestry", "127.0.0.1")), 0);
    ASSERT_TRUE(uidriver::WaitFor(
        [&] { return Events().find("severity 16 laser.example: Cover is open. Out of paper.(Tray 1)\n") != std::string::npos; },
        kWait))
        << Events();
    // Read once more (its start and end lines), without a cycle.
    EXPECT_TRUE(uidriver::WaitFor([&] { return Count(Trace(), "CThreadPolling::loadStatus(), id: ") == nReads + 2; },
                                  kWait))
        << Trace();
    ::Sleep(500);
    EXPECT_EQ(Count(Trace(), "CThreadPolling::pollCycle(), printers: "), nCycles) << Trace();
    EXPECT_EQ(Count(Trace(), "CThreadPolling::loadStatus(), id: "), nReads + 2) << Trace();
    EXPECT_EQ(Count(Trace(), "bInterval=1"), 0u) << Trace();
}

// With an SNMPv3 profile that accepts only SNMPv3 traps: a notification of
// the profile's user from a registered printer reaches the event browser;
// one made with another key is dropped, and said so in the trace; the
// community ones are dropped.
class MapwickTrapsV3 : public MapwickTraps {
protected:
    void BeforeStart() override
    {
        CSnmpSecurity security;
        security.bV3TrapsOnly = true;
        security.usm.user = "v3sha256aes";
        security.usm.nLevel = OVSNMP_SEC_PRIV;
        security.usm.nAuth = OVSNMP_AUTH_SHA256;
        security.usm.authPass = "lumet-auth-pass";
        security.usm.nPriv = OVSNMP_PRIV_AES128;
        security.usm.privPass = "lumet-priv-pass";
        ASSERT_TRUE(SaveSnmpSecurity(security));
    }
    std::vector<std::string> V3Alert(const std::string& a_strAuthPass, int a_nIndex)
    {
        const std::string row = "1.3.6.1.2.1.43.18.1.1.";
        const std::string index = std::to_string(a_nIndex);
        return {"-v3", "-e", "0x80001f8804707269", "-u", "v3sha256aes", "-l", "authPriv", "-a", "SHA-256", "-A",
                a_strAuthPass, "-x", "AES", "-X", "lumet-priv-pass", "127.0.0.1:" + std::to_string(m_nPort), "",
                "1.3.6.1.2.1.43.18.2.0.1", row + "2.1." + index, "i", "3", row + "4.1." + index, "i", "6",
                row + "7.1." + index, "i", "3"};
    }
};

TEST_F(MapwickTrapsV3, OnlyAuthenticSnmpV3TrapsAreTaken)
{
    ASSERT_EQ(SnmpTrap(V1Alerts("vestry", "127.0.0.1")), 0);
    ASSERT_EQ(SnmpTrap(V3Alert("not-the-pass-phrase", 21)), 0);
    ASSERT_EQ(SnmpTrap(V3Alert("lumet-auth-pass", 22)), 0);
    ASSERT_TRUE(uidriver::WaitFor([&] { return Events().find("laser.example: Cover is open.") != std::string::npos; },
                                  kWait))
        << Events() << Trace();
    EXPECT_TRUE(WaitForTrace("CTrapListener: dropped 1 SNMPv3 notifications that do not authenticate for the "
                             "profile's user"))
        << Trace();
    ::Sleep(500);
    // One line: the v1 notification and the forged one made none.
    EXPECT_EQ(Count(Events(), "laser.example: Cover is open."), 1u) << Events();
    EXPECT_EQ(EndSession(), 0u);
}

TEST_F(MapwickTraps, TheCommunityChangedInSetupApplies)
{
    HWND hSetup = ShowSetup();
    ASSERT_NE(hSetup, nullptr);
    ::SendMessageW(Control(hSetup, kIdCommunity), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"public"));
    uidriver::ClickButton(hSetup, IDOK);
    ASSERT_TRUE(uidriver::WaitFor([&] { return !::IsWindowVisible(hSetup); }));
    ASSERT_EQ(SnmpTrap(V1Alerts("vestry", "127.0.0.1")), 0);
    ASSERT_EQ(SnmpTrap(V1Alerts("public", "127.0.0.1")), 0);
    ASSERT_TRUE(uidriver::WaitFor([&] { return Events().find("laser.example: Cover is open.") != std::string::npos; },
                                  kWait));
    // Only the one with the new community made a line.
    ::Sleep(500);
    EXPECT_EQ(Count(Events(), "laser.example: Cover is open."), 1u) << Events();
    EXPECT_EQ(EndSession(), 0u);
}

// Hostile datagrams at the listener, each followed by a valid notification
// that must still arrive.
TEST_F(MapwickTraps, HostileDatagramsDoNotStopTheValidOnes)
{
    CDatagramSender sender(m_nPort);
    ASSERT_TRUE(sender.IsOpen());
    auto send = [&](const std::string& a_bytes) { sender.Send(a_bytes.data(), a_bytes.size()); };
    const std::vector<std::string> hostile = {
        std::string(),
        std::string("\x30\x84\x7f\xff\xff\xff", 6),
        std::string("\x30\x89\xff\xff\xff\xff\xff\xff\xff\xff\xff", 11),
        std::string("\x30\x80\x02\x01\x00\x00\x00", 7),
        std::string("\x30\x03\x02\x81\xff", 5),
        std::string(70000 / 64, '\x30'),
        std::string("\x30\x0c\x02\x01\x00\x04\x00\xa4\x05\x06\x00\x40\x00\x02", 14),
    };
    const std::size_t nBefore = Count(Events(), "\n");
    const auto tStart = std::chrono::steady_clock::now();
    int nCase = 0;
    for (const std::string& bad : hostile) {
        send(bad);
        // The valid one differs per case, so that each makes a line of its own.
        ASSERT_EQ(SnmpTrap(V1Alert(20 + nCase)), 0);
        ++nCase;
        // Each alert is new (its own index): each makes its own line.
        ASSERT_TRUE(uidriver::WaitFor([&] { return Count(Events(), "\n") >= nBefore + nCase; }, kWait))
            << "case " << nCase << "\n" << Events();
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - tStart).count();
    std::printf("hostile datagrams: %d sent, each followed by a valid notification; %d valid ones in the event "
                "browser; %.0f ms per valid one on average (snmptrap included)\n",
                nCase, nCase, ms / nCase);
    EXPECT_EQ(EndSession(), 0u);
}

// A process's working set at its peak so far, and its commit charge, in KiB.
struct CMemory {
    SIZE_T nPeakWorkingSet = 0;
    SIZE_T nCommit = 0;
};
CMemory MemoryOf(DWORD a_dwPid)
{
    CMemory memory;
    HANDLE hProcess = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_VM_READ, FALSE, a_dwPid);
    if (!hProcess)
        return memory;
    PROCESS_MEMORY_COUNTERS_EX counters{};
    if (::GetProcessMemoryInfo(hProcess, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof counters)) {
        memory.nPeakWorkingSet = counters.PeakWorkingSetSize / 1024;
        memory.nCommit = counters.PagefileUsage / 1024;
    }
    ::CloseHandle(hProcess);
    return memory;
}

// Anyone who reaches the trap port can send notifications of about 60 KB
// with thousands of variables, with a community that is not the printers'.
// Mapwick keeps none of them: its memory stays where it was, the drops are
// traced once per burst, and a registered printer's alerts sent during the
// flood and after it still reach the event browser. LUMET_FLOOD_SECONDS
// makes the flood longer (3 s otherwise).
TEST_F(MapwickTraps, AFloodOfAnotherCommunityCostsNoMemory)
{
    using namespace testagent;
    std::vector<Var> vars = {Unsigned("1.3.6.1.2.1.1.3.0", 0x43, 42),
                             ObjId("1.3.6.1.6.3.1.1.4.1.0", "1.3.6.1.2.1.43.18.2.0.1")};
    for (int i = 1; vars.size() < 2000; ++i)
        vars.push_back(Str(("1.3.6.1.2.1.43.18.1.1.8.1." + std::to_string(i)).c_str(), "0123456789"));
    const Bytes flood = Message(7, vars, 0, 0, 0xA7, "guess", 1);
    ASSERT_GT(flood.size(), 55000u);
    const std::wstring strSeconds = EnvText(L"LUMET_FLOOD_SECONDS");
    const int nSeconds = strSeconds.empty() ? 3 : std::stoi(strSeconds);

    CDatagramSender sender(m_nPort);
    ASSERT_TRUE(sender.IsOpen());
    const DWORD dwPid = m_mapwick->ProcessId();
    const CMemory before = MemoryOf(dwPid);
    std::atomic<bool> bStop{false};
    std::atomic<int> nSent{0};
    CMemory during;
    std::thread flooder([&] {
        // Ten datagrams every 10 ms: about 60 MB a second.
        while (!bStop) {
            for (int i = 0; i < 10; ++i)
                if (sender.Send(flood.data(), flood.size()))
                    ++nSent;
            ::Sleep(10);
            const CMemory now = MemoryOf(dwPid);
            during.nPeakWorkingSet = std::max(during.nPeakWorkingSet, now.nPeakWorkingSet);
            during.nCommit = std::max(during.nCommit, now.nCommit);
        }
    });
    const auto tStart = std::chrono::steady_clock::now();
    const std::size_t nBefore = Count(Events(), "\n");
    // A printer's alert in the middle of the flood arrives.
    ::Sleep(static_cast<DWORD>(nSeconds * 500));
    // The socket's own buffer may be full when it comes (datagrams lost
    // there are the network's, not Mapwick's): sent again until it is in.
    bool bArrived = false;
    for (int nTry = 0; nTry < 5 && !bArrived; ++nTry) {
        ASSERT_EQ(SnmpTrap(V1Alert(40)), 0);
        bArrived = uidriver::WaitFor([&] { return Count(Events(), "\n") >= nBefore + 1; }, 3000);
    }
    EXPECT_TRUE(bArrived) << Events();
    while (std::chrono::steady_clock::now() - tStart < std::chrono::seconds(nSeconds))
        ::Sleep(50);
    bStop = true;
    flooder.join();
    // And one after it.
    ASSERT_EQ(SnmpTrap(V1Alert(41)), 0);
    EXPECT_TRUE(uidriver::WaitFor([&] { return Count(Events(), "\n") >= nBefore + 2; }, kWait)) << Events();
    // The drops of the flood, traced as a burst rather than per datagram.
    EXPECT_TRUE(uidriver::WaitFor([&] { return Count(Trace(), "CTrapListener: dropped ") >= 1; }, kWait)) << Trace();
    const std::size_t nLines = Count(Trace(), "CTrapListener: dropped ");
    EXPECT_LE(nLines, static_cast<std::size_t>(nSeconds / 10 + 2));
    EXPECT_NE(Trace().find(" of another community"), std::string::npos);
    std::printf("flood of %d s: %d notifications of %zu bytes with another community sent; Mapwick's peak working set "
                "%zu KiB before, %zu KiB after; commit charge %zu KiB before, at most %zu KiB during; %zu trace "
                "line(s) of drops\n",
                nSeconds, nSent.load(), flood.size(), before.nPeakWorkingSet, during.nPeakWorkingSet, before.nCommit,
                during.nCommit, nLines);
    // Nothing of the flood is kept: what Mapwick holds stays near what it
    // held (the bound is generous; a flood that was kept grew it by hundreds
    // of megabytes).
    EXPECT_LT(during.nPeakWorkingSet, before.nPeakWorkingSet + 32 * 1024);
    EXPECT_EQ(EndSession(), 0u);
}

} // namespace
