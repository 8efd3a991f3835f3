// ovw.exe and ovwctl.exe as a person runs them: a platform on a pipe of the
// test's own, a map made and filled with the control tool, its dump, the
// map file on disk, and the errors: a second platform on the same pipe, a
// bad command line, a refused call, and no platform at all.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "PlatformFixture.h"

namespace {

using wintest::CRunningProgram;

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

} // namespace
