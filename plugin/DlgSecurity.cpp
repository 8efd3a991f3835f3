/*
 * Shows and edits the SNMP credentials. OnInitDialog loads the stored CSnmpSecurity into the
 * controls, FromControls reads them back, and OnOK checks the SNMPv3 profile, saves it, passes it
 * to the m_onSaved callback and closes. The level combo decides which protocol fields are enabled,
 * both when the controls are filled and on each selection change. The Test button runs
 * RunSecurityTest on a worker thread with a copy of the settings and a cancel handle; the worker
 * leaves its text in m_strResult under m_lock and posts kMsgTestDone, whose handler shows the text
 * and joins the thread.
 */
#include "DlgSecurity.h"

#include <commctrl.h>

#include "MibRequest.h"
#include "OVsnmp.h"
#include "ResourceStringTable.h"
#include "SecurityTest.h"
#include "SnmpSecurityStore.h"
#include "Trace.h"
#include "Utf8.h"
#include "dlg_security.h"

namespace {

constexpr UINT kIdsCaption = 5;  // "Lumet for OpenView Information"
// kIdsProblemFirst starts a run of message strings indexed by the profile problem; kIdsCannotSave
// and kIdsTesting are single strings used by OnOK and StartTest.
constexpr UINT kIdsProblemFirst = 3000;
constexpr UINT kIdsCannotSave = 3007;
constexpr UINT kIdsTesting = 3021;
// The test thread's "done" to the dialog.
constexpr UINT kMsgTestDone = WM_APP + 1;

// The combo boxes' entries and the library's numbers they stand for.
struct CChoice {
    const wchar_t* pszText;
    int nValue;
};
// FillCombo and ComboValue go by position, so each table's order is the combo's order, and its
// first entry is the fallback for unknown values.
const CChoice kVersions[] = {{L"SNMPv1 (community)", 1}, {L"SNMPv3 (profile)", 3}};
const CChoice kLevels[] = {{L"noAuthNoPriv", OVSNMP_SEC_NOAUTH},
                           {L"authNoPriv", OVSNMP_SEC_AUTH},
                           {L"authPriv", OVSNMP_SEC_PRIV}};
const CChoice kAuths[] = {{L"MD5", OVSNMP_AUTH_MD5},         {L"SHA", OVSNMP_AUTH_SHA1},
                          {L"SHA-224", OVSNMP_AUTH_SHA224},  {L"SHA-256", OVSNMP_AUTH_SHA256},
                          {L"SHA-384", OVSNMP_AUTH_SHA384},  {L"SHA-512", OVSNMP_AUTH_SHA512}};
const CChoice kPrivs[] = {{L"AES-128", OVSNMP_PRIV_AES128}};

// Refills a combo from a table and selects the entry whose value equals a_nValue. A value in no
// entry selects index 0, so nFirstVersion 2 shows "SNMPv1 (community)"; with duplicate values the
// last match would win.
template <std::size_t N>
void FillCombo(HWND a_hDlg, int a_nId, const CChoice (&a_choices)[N], int a_nValue)
{
    HWND hCombo = ::GetDlgItem(a_hDlg, a_nId);
    ::SendMessageW(hCombo, CB_RESETCONTENT, 0, 0);
    int nSelect = 0;
    for (std::size_t i = 0; i < N; ++i) {
        ::SendMessageW(hCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(a_choices[i].pszText));
        if (a_choices[i].nValue == a_nValue)
            nSelect = static_cast<int>(i);
    }
    ::SendMessageW(hCombo, CB_SETCURSEL, static_cast<WPARAM>(nSelect), 0);
}

template <std::size_t N>
int ComboValue(HWND a_hDlg, int a_nId, const CChoice (&a_choices)[N])
{
    // CB_GETCURSEL gives CB_ERR (-1) when nothing is selected; that, or an index past the table,
    // reads as the first entry's value.
    const LRESULT n = ::SendDlgItemMessageW(a_hDlg, a_nId, CB_GETCURSEL, 0, 0);
    return n >= 0 && static_cast<std::size_t>(n) < N ? a_choices[n].nValue : a_choices[0].nValue;
}

// The buffer holds the length plus a terminator for GetDlgItemTextW, then is cut back to the
// length so no trailing zero reaches the UTF-8 conversion.
std::string ItemText(HWND a_hDlg, int a_nId)
{
    const int n = ::GetWindowTextLengthW(::GetDlgItem(a_hDlg, a_nId));
    std::wstring text(static_cast<std::size_t>(n) + 1, L'\0');
    ::GetDlgItemTextW(a_hDlg, a_nId, text.data(), n + 1);
    text.resize(static_cast<std::size_t>(n));
    return winui::Utf8FromWide(text);
}

void SetItemText(HWND a_hDlg, int a_nId, const std::string& a_text)
{
    ::SetDlgItemTextW(a_hDlg, a_nId, winui::WideFromUtf8(a_text).c_str());
}

bool IsChecked(HWND a_hDlg, int a_nId)
{
    return ::IsDlgButtonChecked(a_hDlg, a_nId) == BST_CHECKED;
}

} // namespace

CDlgSecurity::CDlgSecurity(std::function<void(const CSnmpSecurity&)> a_onSaved)
    : CDlgModaless(IDD_DLG_SECURITY, nullptr, L"PlugInSecurity"), m_onSaved(std::move(a_onSaved))
{
    SetHelpContext(kHelpTopic);
}

CDlgSecurity::~CDlgSecurity()
{
    EndTest();
}

BOOL CDlgSecurity::OnInitDialog()
{
    // The base runs first so the controls exist before ToControls fills them.
    CDlgModaless::OnInitDialog();
    ToControls(LoadSnmpSecurity());
    return TRUE;
}

void CDlgSecurity::ToControls(const CSnmpSecurity& a_security)
{
    const HWND hDlg = GetSafeHwnd();
    SetItemText(hDlg, IDC_SEC_READ_COMMUNITY, a_security.strReadCommunity);
    SetItemText(hDlg, IDC_SEC_STATUS_COMMUNITY, a_security.strStatusCommunity);
    FillCombo(hDlg, IDC_SEC_VERSION, kVersions, a_security.nFirstVersion);
    ::CheckDlgButton(hDlg, IDC_SEC_ALLOW_V1, a_security.bAllowV1 ? BST_CHECKED : BST_UNCHECKED);
    ::CheckDlgButton(hDlg, IDC_SEC_V3_TRAPS_ONLY, a_security.bV3TrapsOnly ? BST_CHECKED : BST_UNCHECKED);
    SetItemText(hDlg, IDC_SEC_USER, a_security.usm.user);
    FillCombo(hDlg, IDC_SEC_LEVEL, kLevels, a_security.usm.nLevel);
    // A stored auth of 0, none chosen, preselects SHA-256 rather than the table's first entry,
    // MD5.
    FillCombo(hDlg, IDC_SEC_AUTH, kAuths, a_security.usm.nAuth ? a_security.usm.nAuth : OVSNMP_AUTH_SHA256);
    FillCombo(hDlg, IDC_SEC_PRIV, kPrivs, a_security.usm.nPriv);
    SetItemText(hDlg, IDC_SEC_AUTH_PASS, a_security.usm.authPass);
    SetItemText(hDlg, IDC_SEC_PRIV_PASS, a_security.usm.privPass);
    SetItemText(hDlg, IDC_SEC_CONTEXT, a_security.usm.contextName);
    // Runs after the level combo is filled, so the greyed fields match the loaded level.
    EnableByLevel();
}

CSnmpSecurity CDlgSecurity::FromControls() const
{
    const HWND hDlg = GetSafeHwnd();
    CSnmpSecurity security;
    security.strReadCommunity = ItemText(hDlg, IDC_SEC_READ_COMMUNITY);
    security.strStatusCommunity = ItemText(hDlg, IDC_SEC_STATUS_COMMUNITY);
    security.nFirstVersion = ComboValue(hDlg, IDC_SEC_VERSION, kVersions);
    security.bAllowV1 = IsChecked(hDlg, IDC_SEC_ALLOW_V1);
    security.bV3TrapsOnly = IsChecked(hDlg, IDC_SEC_V3_TRAPS_ONLY);
    security.usm.user = ItemText(hDlg, IDC_SEC_USER);
    security.usm.nLevel = ComboValue(hDlg, IDC_SEC_LEVEL, kLevels);
    // What the level does not use is not kept.
    if (security.usm.nLevel >= OVSNMP_SEC_AUTH) {
        security.usm.nAuth = ComboValue(hDlg, IDC_SEC_AUTH, kAuths);
        security.usm.authPass = ItemText(hDlg, IDC_SEC_AUTH_PASS);
    }
    if (security.usm.nLevel == OVSNMP_SEC_PRIV) {
        security.usm.nPriv = ComboValue(hDlg, IDC_SEC_PRIV, kPrivs);
        security.usm.privPass = ItemText(hDlg, IDC_SEC_PRIV_PASS);
    }
    security.usm.contextName = ItemText(hDlg, IDC_SEC_CONTEXT);
    return security;
}

void CDlgSecurity::EnableByLevel()
{
    const HWND hDlg = GetSafeHwnd();
    // Reads the live combo selection, not stored settings, so it serves both ToControls and
    // CBN_SELCHANGE; auth controls are on for any level at or above authNoPriv's value, privacy
    // controls only for authPriv.
    const int nLevel = ComboValue(hDlg, IDC_SEC_LEVEL, kLevels);
    for (int nId : {IDC_SEC_AUTH, IDC_SEC_AUTH_PASS, IDC_SEC_LABEL_AUTH, IDC_SEC_LABEL_AUTH_PASS})
        ::EnableWindow(::GetDlgItem(hDlg, nId), nLevel >= OVSNMP_SEC_AUTH);
    for (int nId : {IDC_SEC_PRIV, IDC_SEC_PRIV_PASS, IDC_SEC_LABEL_PRIV, IDC_SEC_LABEL_PRIV_PASS})
        ::EnableWindow(::GetDlgItem(hDlg, nId), nLevel == OVSNMP_SEC_PRIV);
}

void CDlgSecurity::OnOK()
{
    const CSnmpSecurity security = FromControls();
    // A profile is checked only when a user is given: none means SNMPv1.
    const ProfileProblem problem =
        security.usm.user.empty() && security.usm.nLevel == OVSNMP_SEC_NOAUTH ? ProfileProblem::None
                                                                              : CheckProfile(security.usm);
    const std::wstring caption = winui::WideFromUtf8(ResourceStrings().Load(kIdsCaption));
    if (problem != ProfileProblem::None) {
        // Problems map onto consecutive strings, so a problem whose value is 2 loads string 3001;
        // returning leaves the dialog open for correction.
        const UINT nId = kIdsProblemFirst + static_cast<UINT>(problem) - 1;
        ::MessageBoxW(GetSafeHwnd(), winui::WideFromUtf8(ResourceStrings().Load(nId)).c_str(), caption.c_str(),
                      MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // A failed save also keeps the dialog open and skips the callback, so m_onSaved only sees
    // settings that were stored.
    if (!SaveSnmpSecurity(security)) {
        ::MessageBoxW(GetSafeHwnd(), winui::WideFromUtf8(ResourceStrings().Load(kIdsCannotSave)).c_str(),
                      caption.c_str(), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // The trace names the user and level but no pass phrase.
    Trace("CDlgSecurity::OnOK(), saved: version %d, v1 %d, user %s, level %d\n", security.nFirstVersion,
          security.bAllowV1 ? 1 : 0, security.usm.user.c_str(), security.usm.nLevel);
    // The callback runs before the base closes the dialog.
    if (m_onSaved)
        m_onSaved(security);
    CDlgModaless::OnOK();
}

bool CDlgSecurity::OnCommand(UINT a_nId, UINT a_nCode, HWND a_hCtl)
{
    if (a_nId == IDC_SEC_LEVEL && a_nCode == CBN_SELCHANGE) {
        EnableByLevel();
        return true;
    }
    if (a_nId == IDC_SEC_TEST && a_nCode == BN_CLICKED) {
        StartTest();
        return true;
    }
    return CDlgModaless::OnCommand(a_nId, a_nCode, a_hCtl);
}

void CDlgSecurity::StartTest()
{
    // Any earlier test is cancelled and joined first, so at most one worker and one cancel handle
    // exist.
    EndTest();
    const HWND hDlg = GetSafeHwnd();
    ::EnableWindow(::GetDlgItem(hDlg, IDC_SEC_TEST), FALSE);
    SetItemText(hDlg, IDC_SEC_TEST_RESULT, ResourceStrings().Load(kIdsTesting));
    // The handle is made before the thread starts and captured by value, so EndTest can reach the
    // worker's requests through m_pCancel.
    m_pCancel = OVsnmpCreateCancel();
    // The settings and address are read here, on the dialog's thread, and copied into the lambda,
    // so the worker touches no control.
    const CSnmpSecurity security = FromControls();
    const std::string address = ItemText(hDlg, IDC_SEC_TEST_ADDRESS);
    // The network is never waited for on the dialog's thread.
    m_test = std::thread([this, hDlg, security, address, pCancel = m_pCancel] {
        std::string result = RunSecurityTest(security, address, ResourceStrings(), pCancel);
        {
            // Only the result string crosses threads; this lock pairs with the one in OnMessage.
            std::lock_guard<std::mutex> hold(m_lock);
            m_strResult = std::move(result);
        }
        ::PostMessageW(hDlg, kMsgTestDone, 0, 0);
    });
}

void CDlgSecurity::EndTest()
{
    // Requests are cancelled before the join so a running test can end early.
    if (m_pCancel)
        OVsnmpCancelRequests(m_pCancel);
    // A std::thread still joinable when reassigned or destroyed terminates the program, which is
    // why StartTest, OnDestroy and the destructor all come through here.
    if (m_test.joinable())
        m_test.join();
    OVsnmpFreeCancel(m_pCancel);
    // Cleared so a second EndTest cancels nothing.
    m_pCancel = nullptr;
}

bool CDlgSecurity::OnMessage(UINT a_msg, WPARAM, LPARAM, LRESULT& a_result)
{
    // Other messages return false and are left to the base.
    if (a_msg != kMsgTestDone)
        return false;
    std::string result;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // The result is copied under the lock, and the control is set after the lock is released.
        result = m_strResult;
    }
    SetItemText(GetSafeHwnd(), IDC_SEC_TEST_RESULT, result);
    ::EnableWindow(::GetDlgItem(GetSafeHwnd(), IDC_SEC_TEST), TRUE);
    // The worker posts this message as its last step, so the join only waits for it to return; the
    // cancel handle stays until the next EndTest frees it.
    if (m_test.joinable())
        m_test.join();
    a_result = 0;
    return true;
}

void CDlgSecurity::OnDestroy()
{
    // The test is ended while the window still exists, before the base destroys it.
    EndTest();
    CDlgModaless::OnDestroy();
}
