// ovw.exe and ovwctl.exe as a person runs them: a platform on a pipe of the
// test's own, a map made and filled with the control tool, its dump, the
// map file on disk, the map found whole by a platform started again after
// being killed, and the errors: a second platform on the same pipe, a
// bad command line, a refused call, and no platform at all. And clients of
// the wire itself that would hold the platform: too many at once, and one
// that stops in the middle of a message.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Handle.h"
#include "Pipe.h"
#include "Platform.h"
#include "PlatformFixture.h"

namespace {

using wintest::CRunningProgram;

// A call as the control tool makes it, on a connection of the test's own;
// true when the platform answered it.
bool Answered(HANDLE a_hPipe)
{
    ovw::CMessage request{ovw::opListMaps, 1, {}}, answer;
    std::int32_t nResult = -1;
    return ovw::WriteMessage(a_hPipe, request) && ovw::ReadMessage(a_hPipe, answer) && answer.nSequence == 1 &&
           answer.Int(0, nResult) && nResult == ovw::errNone;
}

// The platform has closed its end (a live connection peeks at nothing).
bool Closed(HANDLE a_hPipe)
{
    DWORD dwAvailable = 0;
    return !::PeekNamedPipe(a_hPipe, nullptr, 0, nullptr, &dwAvailable, nullptr);
}

bool Within(DWORD a_dwTimeOut, const std::function<bool()>& a_done)
{
    for (const DWORD dwStart = ::GetTickCount(); !a_done(); ::Sleep(50))
        if (::GetTickCount() - dwStart > a_dwTimeOut)
            return false;
    return true;
}

std::size_t Count(const std::string& a_strText, const std::string& a_strWhat)
{
    std::size_t n = 0;
    for (std::size_t i = a_strText.find(a_strWhat); i != std::string::npos; i = a_strText.find(a_strWhat, i + 1))
        ++n;
    return n;
}

class PlatformProcess : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_platform.Started()); }
    DWORD Ctl(const std::wstring& a_strArgs, std::string* a_pOut = nullptr) { return m_platform.Ctl(a_strArgs, a_pOut); }

    ovwtest::CPlatformProcess m_platform;
    const std::wstring& m_strPipe = m_platform.Pipe();
    const std::wstring& m_strMapDb = m_platform.MapDb();
};

TEST_F(PlatformProcess, AMapMadeFilledAndDumped)
{
    std::string out;
    ASSERT_EQ(Ctl(L"create Default", &out), 0u);
    ASSERT_EQ(Ctl(L"open Default"), 0u);
    ASSERT_EQ(Ctl(L"add-submap \"Floor 2\" 0x100", &out), 0u);
    const std::string strSubmap = out.substr(0, out.find('\n'));
    ASSERT_EQ(Ctl(L"add-node " + std::wstring(strSubmap.begin(), strSubmap.end()) +
                      L" laser laser.example 2 \"lan0 up 127.0.0.11\" ip snmp",
                  &out),
              0u);
    const std::string strObject = out.substr(0, out.find(' '));
    const std::string strSymbol = out.substr(out.find(' ') + 1, out.find('\n') - out.find(' ') - 1);
    const std::wstring symbol(strSymbol.begin(), strSymbol.end());
    EXPECT_EQ(Ctl(L"set-type " + symbol + L" \"Printer:ORVAN Laser\""), 0u);
    EXPECT_EQ(Ctl(L"set-app " + symbol + L" Mapwick"), 0u);
    EXPECT_EQ(Ctl(L"set-status " + symbol + L" 3"), 0u);
    ASSERT_EQ(Ctl(L"dump", &out), 0u);
    EXPECT_EQ(out, "symbol " + strSymbol + " submap " + strSubmap + " object " + strObject +
                       " label \"laser\" type \"Printer:ORVAN Laser\" status 3 apps \"Mapwick\" behavior 0\n");
    // The map's file holds it too.
    const auto file = wintest::ReadWholeFile(m_strMapDb + L"\\Default\\map.store");
    ASSERT_TRUE(file.has_value());
    EXPECT_NE(file->find("type \"Printer:ORVAN Laser\""), std::string::npos);

    EXPECT_EQ(Ctl(L"alert 4 \"Cover open\""), 0u);
    ASSERT_EQ(Ctl(L"events", &out), 0u);
    EXPECT_NE(out.find(" severity 4 Cover open"), std::string::npos) << out;
    EXPECT_EQ(Ctl(L"delete Default"), 0u);
}

// Killed by its process handle after changes that are only in the map's
// journal yet, and started again on the same map: nothing is lost.
TEST_F(PlatformProcess, KilledAfterChangesAndStartedAgainLosesNothing)
{
    std::string out;
    ASSERT_EQ(Ctl(L"create Default"), 0u);
    ASSERT_EQ(Ctl(L"open Default"), 0u);
    std::string expected;
    for (int i = 0; i < 4; ++i) {
        const std::wstring strName = L"node-" + std::to_wstring(i);
        ASSERT_EQ(Ctl(L"add-node 1 " + strName + L" " + strName + L".example 2 \"lan0 up 127.0.0.1" +
                          std::to_wstring(i) + L"\" ip snmp",
                      &out),
                  0u);
        const std::vector<std::wstring> ids = ovwtest::Numbers(out);
        ASSERT_EQ(ids.size(), 2u) << out;
        EXPECT_EQ(Ctl(L"set-type " + ids[1] + L" Device:OrvanPage"), 0u);
        EXPECT_EQ(Ctl(L"set-status " + ids[1] + L" " + std::to_wstring(i + 3)), 0u);
        EXPECT_EQ(Ctl(L"set-app " + ids[1] + L" Mapwick"), 0u);
        expected += "symbol " + wintest::Narrow(ids[1]) + " submap 1 object " + wintest::Narrow(ids[0]) +
                    " label \"node-" + std::to_string(i) + "\" type \"Device:OrvanPage\" status " +
                    std::to_string(i + 3) + " apps \"Mapwick\" behavior 0\n";
    }
    const std::wstring strFolder = m_strMapDb + L"\\Default\\";
    EXPECT_EQ(wintest::ReadWholeFile(strFolder + L"map.store").value_or("").find("node-"), std::string::npos);
    EXPECT_NE(wintest::ReadWholeFile(strFolder + L"map.journal").value_or(""), "");

    m_platform.Kill();
    m_platform.Start();
    ASSERT_TRUE(m_platform.Started());
    ASSERT_EQ(Ctl(L"open Default"), 0u);
    ASSERT_EQ(Ctl(L"dump", &out), 0u);
    EXPECT_EQ(out, expected);
    // Opening it folded the journal into the snapshot.
    EXPECT_EQ(wintest::ReadWholeFile(strFolder + L"map.journal").value_or("?"), "");
    EXPECT_NE(wintest::ReadWholeFile(strFolder + L"map.store").value_or("").find("label \"node-3\""), std::string::npos);
}

TEST_F(PlatformProcess, ErrorsAreToldWithTheirExitCodes)
{
    std::string out;
    // A refused call: its text, exit code 1.
    EXPECT_EQ(Ctl(L"open Nonesuch", &out), 1u);
    EXPECT_EQ(Ctl(L"dump"), 1u);
    // A bad command line: the usage, exit code 2.
    EXPECT_EQ(Ctl(L"add-node x"), 2u);
    EXPECT_EQ(Ctl(L"frobnicate"), 2u);
    // A second platform on the same pipe ends at once.
    CRunningProgram second(L"ovw.exe", L"--headless --no-app --mapdb \"" + m_strMapDb + L"\" --pipe " + m_strPipe);
    EXPECT_EQ(second.Wait(20000), 1u);
    // A map that cannot be opened at start, and a bad option.
    CRunningProgram noMap(L"ovw.exe", L"--headless --no-app --mapdb \"" + m_strMapDb + L"\" --pipe other --map Nonesuch");
    EXPECT_EQ(noMap.Wait(20000), 1u);
    CRunningProgram badOption(L"ovw.exe", L"--headless --frobnicate");
    EXPECT_EQ(badOption.Wait(20000), 2u);
    // No platform: exit code 3.
    m_platform.Kill();
    EXPECT_EQ(Ctl(L"maps"), 3u);
}

// The platform serves 64 clients at once. Idle ones beyond are refused as
// they come (told once for the run), while those it took are served; once
// they leave, new clients are served again.
TEST(PlatformClients, BeyondTheBoundRefusedAndTheOthersServed)
{
    ovwtest::CPlatformProcess platform(L"bound", {}, {}, false, true);
    ASSERT_TRUE(platform.Started());
    const std::wstring strPath = ovw::PipePath(platform.Pipe());
    const winui::UniqueHandle held(ovw::ConnectPipe(strPath, 5000));
    ASSERT_TRUE(held);
    ASSERT_TRUE(Answered(held.get()));
    std::vector<winui::UniqueHandle> idle;
    for (int i = 0; i < 70; ++i) {
        idle.emplace_back(ovw::ConnectPipe(strPath, 5000));
        ASSERT_TRUE(idle.back()) << i;
    }
    // 63 more beside the held one; the platform closes the rest.
    constexpr std::size_t kTaken = 63;
    auto closed = [&] {
        std::size_t n = 0;
        for (const winui::UniqueHandle& h : idle)
            n += Closed(h.get());
        return n;
    };
    EXPECT_TRUE(Within(5000, [&] { return closed() == idle.size() - kTaken; })) << closed();
    for (std::size_t i = 0; i < idle.size(); ++i)
        EXPECT_EQ(Closed(idle[i].get()), i >= kTaken) << i;
    EXPECT_TRUE(Answered(held.get()));
    EXPECT_TRUE(Answered(idle[kTaken - 1].get()));
    EXPECT_EQ(platform.Ctl(L"maps"), 3u);

    idle.clear();
    EXPECT_TRUE(Within(5000, [&] { return platform.Ctl(L"maps") == 0; }));
    EXPECT_TRUE(Answered(held.get()));
    EXPECT_EQ(Count(platform.Output(), "more are refused"), 1u) << platform.Output();
}

// A client that announces a large message, sends a little of it and stops
// is dropped after the frame time-out; a client idle between messages for
// longer is not, and is served throughout.
TEST(PlatformClients, StoppingInTheMiddleOfAMessageIsDropped)
{
    ovwtest::CPlatformProcess platform(L"stall", {}, L"--frame-timeout 1000", false, true);
    ASSERT_TRUE(platform.Started());
    const std::wstring strPath = ovw::PipePath(platform.Pipe());
    const winui::UniqueHandle idle(ovw::ConnectPipe(strPath, 5000));
    const winui::UniqueHandle stalled(ovw::ConnectPipe(strPath, 5000));
    ASSERT_TRUE(idle && stalled);
    ASSERT_TRUE(Answered(idle.get()));

    const std::uint32_t nLength = ovw::kMaxFrame - 4;
    const std::uint8_t part[] = {static_cast<std::uint8_t>(nLength), static_cast<std::uint8_t>(nLength >> 8),
                                 static_cast<std::uint8_t>(nLength >> 16), static_cast<std::uint8_t>(nLength >> 24),
                                 ovw::opListMaps, 0, 1, 0, 0, 0, 's'};
    DWORD dwWritten = 0;
    ASSERT_TRUE(::WriteFile(stalled.get(), part, sizeof part, &dwWritten, nullptr) && dwWritten == sizeof part);
    const DWORD dwStart = ::GetTickCount();
    EXPECT_TRUE(Answered(idle.get()));
    EXPECT_EQ(platform.Ctl(L"maps"), 0u);
    // Dropped after its 1 s, well before the default 10 s.
    ASSERT_TRUE(Within(8000, [&] { return Closed(stalled.get()); }));
    EXPECT_GE(::GetTickCount() - dwStart, 900u);
    ::Sleep(500);
    EXPECT_TRUE(Answered(idle.get()));
    EXPECT_NE(platform.Output().find("sent part of a message and then nothing for 1000 ms"), std::string::npos)
        << platform.Output();
}

} // namespace
