// Vigilo.exe as a person starts it, against the simulated printers: the
// command line's messages (and the program ending after them), one status
// window per printer and device index across real processes, the window's
// controls as the window inspector reads them, and a clean end.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "OVsnmp.h"
#include "ProductKeys.h"
#include "SnmpSecurityStore.h"
#include "StatusWindowLock.h"
#include "UiDriver.h"
#include "WinDump.h"
#include "VigiloWindow.h"
#include "WinTestSupport.h"

using namespace uidriver;
using wintest::CRunningProgram;
using wintest::Narrow;
using vigilotest::CStatusWindow;

namespace {

using vigilotest::kWait;
// The simulated laser printer.
constexpr char kPrinter[] = "127.0.0.11";
const std::wstring kPrinterArg = L"127.0.0.11";

struct MessageCase {
    const wchar_t* pszArguments;
    const wchar_t* pszMessage;
};

// Each bad command line shows its message, captioned with the program's
// name, and the program ends with no window once it is answered.
TEST(VigiloProgram, ABadCommandLineIsToldAndEndsTheProgram)
{
    const MessageCase cases[] = {
        {L"", L"Bad address.\r\n"},
        {L"/H", L"Input hrDeviceIndex Number"},
        {L"/ad", L"Input NetworkAddress"},
        {L"127.0.0.11 /C", L"Input CommunityName"},
        {L"/X 127.0.0.11", L"Unknown Option: /X"},
        {L"\"not an address\" /h 2", L"Bad address.\r\nnot an address"},
        // With the gateway library, which is let go again at the end.
        {L"/G 192.168.1.300", L"Bad address.\r\n192.168.1.300"},
        // The value of /AD is the next token, whatever it looks like.
        {L"/AD /C", L"Bad address.\r\n/C"},
    };
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(Narrow(c.pszArguments));
        CRunningProgram vigilo(L"Vigilo.exe", c.pszArguments);
        ASSERT_TRUE(vigilo.Started());
        HWND hBox = WaitForDialogOfThread(vigilo.ThreadId(), nullptr, kWait);
        ASSERT_TRUE(hBox);
        EXPECT_EQ(WindowText(hBox), L"Vigilo");
        EXPECT_EQ(MessageBoxText(hBox), c.pszMessage);
        ClickButton(hBox, IDOK);
        EXPECT_EQ(vigilo.Wait(kWait), 2u);
    }
}

TEST(VigiloProgram, OneWindowPerPrinterAndDeviceIndex)
{
    // Lower-case options; the address is registered in its normal form.
    CStatusWindow first(L"/h 1 /c vestry 127.000.000.011");
    ASSERT_TRUE(first.Dlg());
    EXPECT_EQ(WindowText(first.Dlg()), L"Printer Details");
    // Published once the window runs.
    EXPECT_TRUE(WaitFor([&] { return CStatusWindowLock(kPrinter, 1).FindWindow() == first.Dlg(); }, kWait));

    // A second start for the same printer and index shows the first window,
    // restored and in front, and ends.
    ::ShowWindow(first.Dlg(), SW_MINIMIZE);
    ASSERT_TRUE(WaitFor([&] { return ::IsIconic(first.Dlg()) != FALSE; }, kWait));
    {
        CRunningProgram second(L"Vigilo.exe", L"/C vestry /H 1 " + kPrinterArg);
        EXPECT_EQ(second.Wait(kWait), 0u);
    }
    EXPECT_TRUE(WaitFor([&] { return !::IsIconic(first.Dlg()) && ::IsWindowVisible(first.Dlg()); }, kWait));
    EXPECT_TRUE(WaitFor([&] { return ::GetForegroundWindow() == first.Dlg(); }, kWait));

    // Another device index of the same printer is another window.
    CStatusWindow other(L"/H 2 " + kPrinterArg);
    ASSERT_TRUE(other.Dlg());
    EXPECT_NE(other.Dlg(), first.Dlg());
    EXPECT_TRUE(WaitFor([&] { return CStatusWindowLock(kPrinter, 2).FindWindow() == other.Dlg(); }, kWait));

    EXPECT_EQ(other.Close(), 0u);
    EXPECT_EQ(first.Close(), 0u);
    EXPECT_EQ(CStatusWindowLock(kPrinter, 1).FindWindow(), nullptr);
    EXPECT_EQ(CStatusWindowLock(kPrinter, 2).FindWindow(), nullptr);
}

TEST(VigiloProgram, AWindowWhoseProcessWasEndedIsNoLongerFound)
{
    HWND hGone = nullptr;
    {
        CStatusWindow crashed(L"/H 3 " + kPrinterArg);
        ASSERT_TRUE(crashed.Dlg());
        hGone = crashed.Dlg();
        // Ended from outside, as a crash ends it: nothing is withdrawn.
    }
    EXPECT_TRUE(WaitFor([&] { return CStatusWindowLock(kPrinter, 3).FindWindow() == nullptr; }, kWait));
    CStatusWindow again(L"/H 3 " + kPrinterArg);
    ASSERT_TRUE(again.Dlg());
    EXPECT_NE(again.Dlg(), hGone);
    EXPECT_EQ(again.Close(), 0u);
}

// The main dialog as the inspector reads it from another process: its
// controls where the template puts them, the panel buttons hidden until the
// printer lists its commands, the device buttons with their captions.
TEST(VigiloProgram, TheMainWindowReadsAsLaidOut)
{
    CStatusWindow window(L"/G /H 1 " + kPrinterArg);
    ASSERT_TRUE(window.Dlg());
    // Read once its first requests are done (Refresh is disabled until then).
    ASSERT_TRUE(window.WaitIdle());
    const std::string dump = windump::DumpWindowTree(window.Dlg());
    SCOPED_TRACE(dump);
    const char* expected[] = {
        "SysListView32 id=1054 \"\" visible enabled",
        "dlu=(134,17 145x59)",
        "columns: \"Error details\"",
        "SysListView32 id=1000 \"\" visible enabled",
        "dlu=(12,120 175x100)",
        "columns: \"Item\" | \"Description\"",
        "Button id=1001 \"\" hidden",
        "Static id=1053 \"ON/OFF Line\"",
        "Button id=1002 \"Eject\" hidden",
        "Button id=1003 \"Clear Error\" hidden",
        "Static id=1057 \"Paper Feed/Eject...\"",
        "Static id=1057 \"Consumables...\"",
        "Static id=1057 \"Network Settings...\"",
        "Static id=1057 \"Printer Settings...\"",
        "Static id=1009 \"#151\" visible",
        "Static id=1008 \"#136\" visible",
        "Button id=1043 \"Refresh\" visible enabled",
        "dlu=(72,240 48x14)",
        "Button id=1 \"Close\" visible enabled",
        "Button id=57670 \"Help\" visible enabled",
    };
    for (const char* text : expected)
        EXPECT_NE(dump.find(text), std::string::npos) << text;
    EXPECT_TRUE(windump::SaveScreenshot(window.Dlg(), L"vigilo_main.bmp"));
    EXPECT_EQ(window.Close(), 0u);
}

// With /V3 the status window reads as the site's stored SNMPv3 profile;
// a printer that refuses it is told in words, not as "error" rows, and a
// missing profile is told before anything is asked.
class VigiloV3 : public testing::Test {
protected:
    void SetUp() override
    {
        HKEY hKey = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kRegSecurityKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey,
                                  nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(hKey);
    }
    void TearDown() override { RegDeleteTreeW(HKEY_LOCAL_MACHINE, kRegSecurityKey); }
    static void Store(const char* a_pszAuthPass)
    {
        CSnmpSecurity security;
        security.usm.user = "v3sha256aes";  // the agents fixture's snmpd
        security.usm.nLevel = OVSNMP_SEC_PRIV;
        security.usm.nAuth = OVSNMP_AUTH_SHA256;
        security.usm.authPass = a_pszAuthPass;
        security.usm.nPriv = OVSNMP_PRIV_AES128;
        security.usm.privPass = "lumet-priv-pass";
        ASSERT_TRUE(SaveSnmpSecurity(security));
    }
    static void ExpectMessage(const std::wstring& a_strArguments, const std::wstring& a_strText, DWORD a_dwExit)
    {
        CRunningProgram vigilo(L"Vigilo.exe", a_strArguments);
        ASSERT_TRUE(vigilo.Started());
        HWND hBox = WaitForDialogOfThread(vigilo.ThreadId(), nullptr, kWait);
        ASSERT_TRUE(hBox);
        EXPECT_EQ(MessageBoxText(hBox), a_strText);
        ClickButton(hBox, IDOK);
        EXPECT_EQ(vigilo.Wait(kWait), a_dwExit);
    }
};

TEST_F(VigiloV3, ReadsWithTheStoredProfileAndTellsARefusalInWords)
{
    ExpectMessage(L"/V3 /H 1 127.0.0.30",
                  L"No SNMPv3 profile is set.\r\nSet one in the SNMP Security settings of Lumet for OpenView, or start "
                  L"without /V3.",
                  2u);
    Store("not-the-pass-phrase");
    ExpectMessage(L"/V3 /H 1 127.0.0.30",
                  L"The printer 127.0.0.30 refused the SNMP credentials: wrong digest (usmStatsWrongDigests).\r\nCheck "
                  L"the SNMP security settings of Lumet for OpenView and those of the printer.",
                  4u);
    Store("lumet-auth-pass");
    CStatusWindow window(L"/V3 /H 1 127.0.0.30");
    ASSERT_TRUE(window.Dlg());
    EXPECT_EQ(WindowText(window.Dlg()), L"Printer Details");
    ASSERT_TRUE(window.WaitIdle());
    // The window of the same agent read with its community shows the same
    // (snmpd is no printer: its rows are the same "error" either way).
    const auto v3rows = window.Details();
    EXPECT_EQ(window.Close(), 0u);
    CStatusWindow v1(L"/C vestry /H 1 127.0.0.30");
    ASSERT_TRUE(v1.Dlg());
    ASSERT_TRUE(v1.WaitIdle());
    EXPECT_EQ(v1.Details(), v3rows);
    EXPECT_EQ(v1.Close(), 0u);
}

} // namespace
