// Mapwick's SNMP Security dialog as an administrator uses it: opened from
// the platform's menu and from the Setup window, its Test button against
// net-snmp's snmpd of the agents fixture telling each outcome in words,
// validation, and OK saving the profile with the pass phrases never in
// clear (not in the registry, not in the trace), taken by Mapwick without
// a restart.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "MapInfoDoc.h"
#include "MapwickFixture.h"
#include "OVsnmp.h"
#include "ProductKeys.h"
#include "SnmpSecurityStore.h"
#include "StatusWindowLock.h"
#include "WinDump.h"
#include "dlg_security.h"

namespace {

using namespace mapwicktest;

class MapwickSecurity : public MapwickTest {
protected:
    HWND OpenDialog(const std::wstring& a_strAction)
    {
        if (a_strAction.empty()) {
            HWND hSetup = ShowSetup();
            if (!hSetup)
                return nullptr;
            uidriver::SaveWindowBitmap(hSetup, L"mapwick_setup_security.bmp");
            uidriver::ClickButton(hSetup, IDC_SETUP_SECURITY);
        } else {
            Ctl(L"action \"" + a_strAction + L"\"");
        }
        HWND hDlg = nullptr;
        uidriver::WaitFor([&] {
            hDlg = ::FindWindowW(nullptr, L"SNMP Security");
            return hDlg && ::IsWindowVisible(hDlg);
        }, kWait);
        return hDlg;
    }
    static void Type(HWND a_hDlg, int a_nId, const std::wstring& a_strText)
    {
        ::SendMessageW(::GetDlgItem(a_hDlg, a_nId), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(a_strText.c_str()));
    }
    static void Choose(HWND a_hDlg, int a_nId, int a_nIndex)
    {
        HWND hCombo = ::GetDlgItem(a_hDlg, a_nId);
        ::SendMessageW(hCombo, CB_SETCURSEL, static_cast<WPARAM>(a_nIndex), 0);
        ::SendMessageW(a_hDlg, WM_COMMAND, MAKEWPARAM(a_nId, CBN_SELCHANGE), reinterpret_cast<LPARAM>(hCombo));
    }
    // Test with what the dialog holds; the words it shows.
    static std::wstring Test(HWND a_hDlg, const std::wstring& a_strAddress)
    {
        Type(a_hDlg, IDC_SEC_TEST_ADDRESS, a_strAddress);
        ::SetWindowTextW(::GetDlgItem(a_hDlg, IDC_SEC_TEST_RESULT), L"");
        uidriver::ClickButton(a_hDlg, IDC_SEC_TEST);
        std::wstring result;
        uidriver::WaitFor([&] {
            result = uidriver::WindowText(::GetDlgItem(a_hDlg, IDC_SEC_TEST_RESULT));
            return !result.empty() && result != L"Testing..." &&
                   ::IsWindowEnabled(::GetDlgItem(a_hDlg, IDC_SEC_TEST));
        }, kWait * 2);
        return result;
    }
    static void Profile(HWND a_hDlg, const std::wstring& a_strUser, const std::wstring& a_strAuthPass)
    {
        Type(a_hDlg, IDC_SEC_USER, a_strUser);
        Choose(a_hDlg, IDC_SEC_LEVEL, 2);  // authPriv
        Choose(a_hDlg, IDC_SEC_AUTH, 3);   // SHA-256
        Type(a_hDlg, IDC_SEC_AUTH_PASS, a_strAuthPass);
        Choose(a_hDlg, IDC_SEC_PRIV, 0);   // AES-128
        Type(a_hDlg, IDC_SEC_PRIV_PASS, L"lumet-priv-pass");
    }
};

TEST_F(MapwickSecurity, TestsSavesAndNeverShowsThePassPhrases)
{
    MakeMap(L"M");
    Ctl(L"open M");
    StartMapwick();
    ASSERT_TRUE(WaitForTrace("CMapwickApp::OnMapOpen(), name: M, Success!")) << Trace();

    HWND hDlg = OpenDialog(L"SNMP Security");
    ASSERT_TRUE(hDlg);
    // Nothing configured: the fixed communities, SNMPv1 first, no profile.
    EXPECT_EQ(uidriver::WindowText(::GetDlgItem(hDlg, IDC_SEC_READ_COMMUNITY)), L"vestry");
    EXPECT_EQ(uidriver::WindowText(::GetDlgItem(hDlg, IDC_SEC_STATUS_COMMUNITY)), L"rivod");
    EXPECT_EQ(uidriver::WindowText(::GetDlgItem(hDlg, IDC_SEC_USER)), L"");
    // The pass phrases are masked.
    EXPECT_TRUE(::GetWindowLongW(::GetDlgItem(hDlg, IDC_SEC_AUTH_PASS), GWL_STYLE) & ES_PASSWORD);
    EXPECT_TRUE(::GetWindowLongW(::GetDlgItem(hDlg, IDC_SEC_PRIV_PASS), GWL_STYLE) & ES_PASSWORD);

    struct Case {
        const wchar_t* user;
        const wchar_t* pass;
        const wchar_t* address;
        const wchar_t* result;
    };
    const Case cases[] = {
        {L"v3sha256aes", L"not-the-pass-phrase", L"127.0.0.30", L"Wrong pass phrase: the printer reported a wrong digest."},
        {L"nobody-here", L"lumet-auth-pass", L"127.0.0.30", L"Unknown user: the printer has no user of this name."},
        {L"v3sha256aes", L"lumet-auth-pass", L"127.0.0.99", L"No answer."},
        {L"v3sha256aes", L"lumet-auth-pass", L"not an address", L"Not an IP address."},
        {L"v3sha256aes", L"lumet-auth-pass", L"127.0.0.30", L"Answered with SNMPv3 (authPriv): Linux"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(wintest::Narrow(c.user) + " " + wintest::Narrow(c.address));
        Profile(hDlg, c.user, c.pass);
        const std::wstring result = Test(hDlg, c.address);
        EXPECT_EQ(result.rfind(c.result, 0), 0u) << wintest::Narrow(result);
    }
    // A noAuth user asked for authPriv.
    Profile(hDlg, L"v3noauth", L"lumet-auth-pass");
    EXPECT_EQ(Test(hDlg, L"127.0.0.30"), L"The printer does not allow this user this security level.");
    uidriver::SaveWindowBitmap(hDlg, L"mapwick_security.bmp");

    // A pass phrase too short is told, and nothing is saved.
    Profile(hDlg, L"v3sha256aes", L"short");
    uidriver::ClickButton(hDlg, IDOK);
    HWND hBox = uidriver::WaitForMessageBox(hDlg, kWait);
    ASSERT_TRUE(hBox);
    EXPECT_EQ(uidriver::MessageBoxText(hBox), L"The authentication pass phrase needs at least 8 characters.");
    uidriver::ClickButton(hBox, IDOK);
    EXPECT_FALSE(LoadSnmpSecurity().HasProfile());

    Profile(hDlg, L"v3sha256aes", L"lumet-auth-pass");
    Choose(hDlg, IDC_SEC_VERSION, 1);  // SNMPv3 first
    uidriver::ClickButton(hDlg, IDOK);
    ASSERT_TRUE(uidriver::WaitFor([&] { return !::IsWindow(hDlg); }, kWait));
    const CSnmpSecurity saved = LoadSnmpSecurity();
    EXPECT_EQ(saved.usm.user, "v3sha256aes");
    EXPECT_EQ(saved.usm.nLevel, OVSNMP_SEC_PRIV);
    EXPECT_EQ(saved.usm.nAuth, OVSNMP_AUTH_SHA256);
    EXPECT_EQ(saved.usm.authPass, "lumet-auth-pass");
    EXPECT_EQ(saved.nFirstVersion, 3);

    // Opened again (from the Setup window now): the saved profile, masked.
    hDlg = OpenDialog(L"");
    ASSERT_TRUE(hDlg);
    EXPECT_EQ(uidriver::WindowText(::GetDlgItem(hDlg, IDC_SEC_USER)), L"v3sha256aes");
    uidriver::ClickButton(hDlg, IDCANCEL);
    ASSERT_TRUE(uidriver::WaitFor([&] { return !::IsWindow(hDlg); }, kWait));
    EXPECT_EQ(EndSession(), 0u);

    // Never in clear: not in the registry's values, not in the trace.
    const std::string raw = wintest::RegistryValueBytes(kRegSecurityKey);
    ASSERT_FALSE(raw.empty());
    const std::string trace = Trace();
    for (const std::string pass : {"lumet-auth-pass", "lumet-priv-pass", "not-the-pass-phrase"}) {
        std::string wide;
        for (char ch : pass)
            wide += std::string{ch, '\0'};
        EXPECT_EQ(raw.find(pass), std::string::npos) << pass;
        EXPECT_EQ(raw.find(wide), std::string::npos) << pass;
        EXPECT_EQ(trace.find(pass), std::string::npos) << pass;
    }
}

// A registered printer (the agents' snmpd) that refuses the profile, with
// SNMPv1 not allowed: its event line says the credentials were refused, not
// that it does not answer.
class MapwickRefused : public MapwickSecurity {
protected:
    void SetUp() override
    {
        m_options.dwAutoSearch = 0;
        m_options.dwWriteEvent = 1;
        m_options.dwStatusWatch = 1;
        m_options.dwPollingTime = 1;
        MapwickSecurity::SetUp();
        // The status window beside Mapwick in the install folder.
        for (const wchar_t* pszFile : {L"Vigilo.exe", L"ovsnmp.dll", L"kestrel.dll"}) {
            const std::wstring strTo = m_options.strInstallDir + L"\\" + pszFile;
            std::error_code ec;
            std::filesystem::copy_file(wintest::BinFolder() + pszFile, strTo,
                                       std::filesystem::copy_options::overwrite_existing, ec);
            ASSERT_TRUE(!ec || std::filesystem::exists(strTo)) << wintest::Narrow(strTo);
        }
    }
    // Mapwick on a map whose one registered printer is the agents' snmpd,
    // with SNMPv3 only, as the fixture's user with this pass phrase.
    void Start(const char* a_pszAuthPass)
    {
        CSnmpSecurity security;
        security.bAllowV1 = false;
        security.nFirstVersion = 3;
        security.usm.user = "v3sha256aes";
        security.usm.nLevel = OVSNMP_SEC_PRIV;
        security.usm.nAuth = OVSNMP_AUTH_SHA256;
        security.usm.authPass = a_pszAuthPass;
        security.usm.nPriv = OVSNMP_PRIV_AES128;
        security.usm.privPass = "lumet-priv-pass";
        ASSERT_TRUE(SaveSnmpSecurity(security));
        const std::uint32_t nStamp = MakeMap(L"Net");
        Ctl(L"open Net");
        const auto ids = ovwtest::Numbers(Ctl(L"add-node 1 p host.example 2 \"lan0 up 127.0.0.30\" ip snmp"));
        ASSERT_EQ(ids.size(), 2u);
        m_strObject = ids[0];
        Ctl(L"set-app " + ids[1] + L" \"Lumet for OpenView\"");
        CMapInfoDoc doc;
        doc.m_nStamp = nStamp;
        doc.m_symbols.AddDevice(std::stoul(ids[0]), 1);
        doc.m_symbols.SetPlatformSnmp(std::stoul(ids[0]), true);
        WriteBytes(MapInfo(L"Net"), doc.FileBytes());
        StartMapwick();
        ASSERT_TRUE(WaitForTrace("CMapwickApp::OnMapOpen(), name: Net, Success!")) << Trace();
    }
    // Detail: the status window's command line as traced; the window is closed again.
    std::string Detail()
    {
        const std::string line = "CMapwickApp::OnExecDetail(), command line:";
        const std::size_t nBefore = Count(Trace(), line);
        Ctl(L"action Detail " + m_strObject);
        uidriver::WaitFor([&] { return Count(Trace(), line) > nBefore; }, kWait);
        const std::string trace = Trace();
        const std::size_t at = trace.rfind(line);
        HWND hWindow = nullptr;
        uidriver::WaitFor([&] { return (hWindow = CStatusWindowLock("127.0.0.30", 1).FindWindow()) != nullptr; },
                          kWait * 2);
        if (hWindow)
            ::PostMessageW(hWindow, WM_CLOSE, 0, 0);
        uidriver::WaitFor([&] { return CStatusWindowLock("127.0.0.30", 1).FindWindow() == nullptr; }, kWait);
        return at == std::string::npos ? std::string() : trace.substr(at + line.size(), trace.find('\r', at) - at - line.size());
    }
    std::wstring m_strObject;
};

TEST_F(MapwickRefused, ARefusalHasAnEventLineOfItsOwnUntilTheProfileIsRight)
{
    Start("not-the-pass-phrase");
    ASSERT_TRUE(uidriver::WaitFor(
        [&] {
            return Ctl(L"events").find("host.example: The printer refused the SNMP credentials. Check the SNMP security "
                                       "settings.") != std::string::npos;
        },
        kWait * 3))
        << Ctl(L"events") << Trace();
    EXPECT_NE(Trace().find("credentials refused: 127.0.0.30, wrong digest (usmStatsWrongDigests)"), std::string::npos);
    EXPECT_EQ(Ctl(L"events").find("A communication error has occurred."), std::string::npos) << Ctl(L"events");
    // It has not answered SNMPv3: the status window gets the status community.
    EXPECT_EQ(Detail(), "  /C rivod /H 1 /AD 127.0.0.30");

    // The right pass phrase saved in the dialog: read again at once with
    // it, without a restart, and shown with the profile from then on.
    HWND hDlg = OpenDialog(L"SNMP Security");
    ASSERT_TRUE(hDlg);
    Type(hDlg, IDC_SEC_AUTH_PASS, L"lumet-auth-pass");
    const std::size_t nRefusals = Count(Trace(), "credentials refused");
    const std::size_t nReads = Count(Trace(), "CThreadPolling::loadStatus(), id: ");
    uidriver::ClickButton(hDlg, IDOK);
    ASSERT_TRUE(uidriver::WaitFor([&] { return !::IsWindow(hDlg); }, kWait));
    // One more read (its start and end lines), well before the next interval.
    ASSERT_TRUE(uidriver::WaitFor([&] { return Count(Trace(), "CThreadPolling::loadStatus(), id: ") >= nReads + 2; },
                                  kWait * 2))
        << Trace();
    EXPECT_EQ(Count(Trace(), "credentials refused"), nRefusals) << Trace();
    EXPECT_EQ(Detail(), "  /V3 /H 1 /AD 127.0.0.30");
    EXPECT_EQ(EndSession(), 0u);
    EXPECT_EQ(Trace().find("not-the-pass-phrase"), std::string::npos);
    EXPECT_EQ(Trace().find("lumet-auth-pass"), std::string::npos);
}

// The right pass phrase: read with SNMPv3, remembered beside the map info
// file, and the status window started with /V3 (the profile is never on a
// command line).
TEST_F(MapwickRefused, APrinterThatAnsweredSnmpV3IsShownWithTheProfile)
{
    Start("lumet-auth-pass");
    ASSERT_TRUE(WaitForTrace("CThreadPolling::loadStatus(), id: ")) << Trace();
    ASSERT_TRUE(WaitForTrace("CThreadPolling::pollCycle(), printers: ")) << Trace();
    EXPECT_EQ(Detail(), "  /V3 /H 1 /AD 127.0.0.30");
    EXPECT_EQ(EndSession(), 0u);
    EXPECT_EQ(wintest::ReadWholeFile(m_options.strInstallDir + L"\\MapInfo\\Net.snmp").value_or(""), "127.0.0.30 3\n");
    EXPECT_EQ(Trace().find("lumet-auth-pass"), std::string::npos);
}

} // namespace
