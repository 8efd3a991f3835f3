/*
 * Runs the settings window. The flags, polling interval and community are bound to members by
 * DoDataExchange, read from and written to the registry control key by LoadSettings and
 * SaveSettings, and published through m_settings as a CMapwickSettings. OK validates, trims the
 * community, saves, publishes, hides the window and hands the settings to the host; Cancel and the
 * close box reload from the registry and hide. The host gets the security button, the periodic
 * timer and registered messages, and m_bTakingValues keeps validation from running again while its
 * own message is open.
 */
#include "DlgSetup.h"

#include "SnmpSecurityStore.h"
#include "dlg_security.h"

#include <commctrl.h>

#include <cstdio>

#include "Application.h"
#include "ProductKeys.h"
#include "ResourceStringTable.h"
#include "Utf8.h"
#include "Registry.h"
#include "res/accelerators.h"
#include "res/dlg_setup.h"

namespace {

constexpr UINT kIdProgramIcon = 129;

// The community stays within what the settings store reads back.
constexpr int kMaxCommunity = 256;
// The last cycle's line.
constexpr unsigned kIdsLastCycle = 1010;
constexpr unsigned kIdsNoCycleYet = 1011;

// Drops leading and trailing blanks: "  public \t" gives "public", and an all-blank string gives
// an empty one.
std::wstring Trimmed(const std::wstring& a_str)
{
    const wchar_t* const kBlank = L" \t\r\n\v\f";
    const std::size_t nFirst = a_str.find_first_not_of(kBlank);
    if (nFirst == std::wstring::npos)
        return {};
    return a_str.substr(nFirst, a_str.find_last_not_of(kBlank) - nFirst + 1);
}

} // namespace

CDlgSetup::CDlgSetup(CMapwickSettingsSource& a_settings, ISetupHost& a_host, HWND a_hParent)
    : CDlgModaless(IDD_DLG_SETUP, a_hParent, L"PlugInSetup"), m_settings(a_settings), m_host(a_host)
{
    // The pool size holds the default until LoadSettings reads the stored one.
    m_nPollParallel = static_cast<int>(kDefaultPollParallel);
    SetHelpContext(kHelpTopic);
}

CMapwickSettings CDlgSetup::Settings() const
{
    CMapwickSettings settings;
    // BOOL members become bool by comparison with FALSE, so any nonzero value counts as set.
    settings.bStatusWatch = m_bStatusWatch != FALSE;
    settings.bAutoSearch = m_bAutoSearch != FALSE;
    settings.bTrapAccept = m_bTrapAccept != FALSE;
    settings.bWriteEvent = m_bWriteEvent != FALSE;
    settings.nPollingTime = m_nPollingTime;
    settings.strCommunity = winui::Utf8FromWide(m_strCommunity);
    settings.nPollParallel = m_nPollParallel;
    // The credentials are the SNMP Security dialog's: kept as published.
    settings.security = m_settings.Get().security;
    return settings;
}

void CDlgSetup::Publish()
{
    m_settings.Set(Settings());
}

void CDlgSetup::LoadSettings()
{
    CRegistry reg;
    // Without the key, the members stay as they were and nothing is published, the credentials
    // included.
    if (!reg.Open(HKEY_LOCAL_MACHINE, kRegControlKey))
        return;
    // Each value starts at its default, so a value the query does not fill reaches FlagFromStored
    // as that default.
    auto flag = [&](LPCWSTR a_pszName, DWORD a_dwDefault) {
        DWORD dw = a_dwDefault;
        reg.QueryDWORD(dw, a_pszName);
        return CMapwickSettings::FlagFromStored(dw) ? TRUE : FALSE;
    };
    m_bStatusWatch = flag(kRegStatusWatch, kDefaultStatusWatch);
    m_bAutoSearch = flag(kRegAutoSearch, kDefaultAutoSearch);
    m_bTrapAccept = flag(kRegTrapAccept, kDefaultTrapAccept);
    m_bWriteEvent = flag(kRegWriteEvent, kDefaultWriteEvent);
    DWORD dwPolling = kDefaultPollingTime;
    reg.QueryDWORD(dwPolling, kRegPollingTime);
    m_nPollingTime = CMapwickSettings::PollingTimeFromStored(dwPolling);
    std::wstring strCommunity = kDefaultCommunityName;
    reg.QueryString(strCommunity, kRegCommunityName);
    m_strCommunity = strCommunity;
    DWORD dwParallel = kDefaultPollParallel;
    reg.QueryDWORD(dwParallel, kRegPollParallel);
    m_nPollParallel = CMapwickSettings::PollParallelFromStored(dwParallel);
    reg.Close();
    // The credentials ("Security") are read with the other settings and
    // published as they are; afterwards the SNMP Security dialog publishes them.
    {
        // The credentials must be set before Publish, because Publish, through Settings, copies
        // the security back out of m_settings; without this step the loaded credentials would
        // never be published.
        CMapwickSettings current = m_settings.Get();
        current.security = LoadSnmpSecurity();
        m_settings.Set(current);
    }
    Publish();
}

void CDlgSetup::SaveSettings()
{
    CRegistry reg;
    if (!reg.Open(HKEY_LOCAL_MACHINE, kRegControlKey, CRegistry::kWriteAccess))
        return;
    // Flags are stored as 1 or 0; the pool size is not written, so its registry value stays as it
    // was.
    reg.SetDWORD(m_bStatusWatch ? 1 : 0, kRegStatusWatch);
    reg.SetDWORD(m_bAutoSearch ? 1 : 0, kRegAutoSearch);
    reg.SetDWORD(m_bTrapAccept ? 1 : 0, kRegTrapAccept);
    reg.SetDWORD(m_bWriteEvent ? 1 : 0, kRegWriteEvent);
    reg.SetDWORD(static_cast<DWORD>(m_nPollingTime), kRegPollingTime);
    reg.SetString(m_strCommunity.c_str(), kRegCommunityName);
    reg.Close();
}

void CDlgSetup::ShowLastCycle(const CLastCycle& a_cycle)
{
    std::string strText;
    // A negative duration means no cycle has finished yet.
    if (a_cycle.nMs < 0) {
        strText = ResourceStrings().Load(kIdsNoCycleYet);
    } else {
        char seconds[32] = {};
        // Milliseconds become seconds with one decimal: nMs 1500 gives "1.5".
        std::snprintf(seconds, sizeof seconds, "%.1f", static_cast<double>(a_cycle.nMs) / 1000.0);
        strText = FormatTableText(ResourceStrings().Load(kIdsLastCycle),
                                  {seconds, static_cast<unsigned>(a_cycle.nPrinters), static_cast<unsigned>(a_cycle.nSilent)});
    }
    ::SetDlgItemTextW(GetSafeHwnd(), IDC_LAST_CYCLE, winui::WideFromUtf8(strText).c_str());
}

void CDlgSetup::EnableOK(bool a_bOn)
{
    if (HWND hOk = ::GetDlgItem(GetSafeHwnd(), IDOK))
        ::EnableWindow(hOk, a_bOn ? TRUE : FALSE);
}

void CDlgSetup::DoDataExchange(winui::DataExchange& a_dx)
{
    // The community is limited to kMaxCommunity characters, and the interval to the same bounds
    // OnInitDialog gives the spin control.
    CDlgModaless::DoDataExchange(a_dx);
    a_dx.Control(IDC_POLLING_SPIN, m_ctlSpin);
    a_dx.Check(IDC_WRITE_EVENT, m_bWriteEvent);
    a_dx.Check(IDC_AUTO_SEARCH, m_bAutoSearch);
    a_dx.Check(IDC_STATUS_WATCH, m_bStatusWatch);
    a_dx.Check(IDC_TRAP_ACCEPT, m_bTrapAccept);
    a_dx.Text(IDC_COMMUNITY, m_strCommunity, kMaxCommunity);
    a_dx.Int(IDC_POLLING_TIME, m_nPollingTime, kMinPollingTime, kMaxPollingTime);
}

BOOL CDlgSetup::OnInitDialog()
{
    CDlgModaless::OnInitDialog();
    ::SendMessageW(m_ctlSpin.GetSafeHwnd(), UDM_SETRANGE32, kMinPollingTime, kMaxPollingTime);
    // LoadSettings fills the members, and UpdateData(false) then shows them.
    LoadSettings();
    UpdateData(false);
    // Passing false enables the dependent controls from the members just loaded, without reading
    // the controls back.
    OnStatusWatch(false);
    OnTrapAccept(false);
    // Both calls above enable OK, so it is disabled again last: a window just opened has nothing
    // to accept.
    EnableOK(false);
    // An icon loaded with LR_SHARED is owned by the system and is not destroyed here.
    if (HICON hIcon = static_cast<HICON>(::LoadImageW(winui::ResourceModule(), MAKEINTRESOURCEW(kIdProgramIcon),
                                                      IMAGE_ICON, ::GetSystemMetrics(SM_CXSMICON),
                                                      ::GetSystemMetrics(SM_CYSMICON), LR_SHARED)))
        ::SendMessageW(GetSafeHwnd(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(hIcon));
    // The handle is kept so OnClose can kill the timer; OnTimer matches it by kTimerId.
    m_nTimer = ::SetTimer(GetSafeHwnd(), kTimerId, kTimerPeriod, nullptr);
    ShowLastCycle(CLastCycle{});
    return TRUE;
}

void CDlgSetup::EnableControls(const int* a_pIds, std::size_t a_n, bool a_bOn)
{
    for (std::size_t i = 0; i < a_n; ++i)
        if (HWND hCtl = ::GetDlgItem(GetSafeHwnd(), a_pIds[i]))
            ::EnableWindow(hCtl, a_bOn ? TRUE : FALSE);
}

bool CDlgSetup::TakeValues()
{
    // A value that fails shows its message, which takes the focus from the
    // field: that must not check it again while the message is open.
    if (m_bTakingValues)
        return false;
    // The flag is set only around UpdateData, so a re-entrant call during a failing check returns
    // false without checking.
    m_bTakingValues = true;
    const bool bTaken = UpdateData(true);
    m_bTakingValues = false;
    return bTaken;
}

void CDlgSetup::OnStatusWatch(bool a_bTakeValues)
{
    EnableOK(true);
    // Taking the values first makes m_bStatusWatch follow the click before the dependent controls
    // are enabled from it.
    if (a_bTakeValues)
        TakeValues();
    static const int kIds[] = {IDC_POLLING_TIME, IDC_POLLING_SPIN, IDC_INTERVAL_LABEL, IDC_MINUTES_LABEL};
    EnableControls(kIds, std::size(kIds), m_bStatusWatch != FALSE);
}

void CDlgSetup::OnTrapAccept(bool a_bTakeValues)
{
    EnableOK(true);
    if (a_bTakeValues)
        TakeValues();
    static const int kIds[] = {IDC_COMMUNITY, IDC_COMMUNITY_LABEL};
    EnableControls(kIds, std::size(kIds), m_bTrapAccept != FALSE);
}

void CDlgSetup::OnOK()
{
    if (!TakeValues())
        return;
    // Trimmed before saving, then written back so the field shows what was stored.
    m_strCommunity = Trimmed(m_strCommunity);
    UpdateData(false);
    SaveSettings();
    Publish();
    // The window is hidden, not destroyed, because it stays alive as the program's main window.
    ShowWindow(SW_HIDE);
    m_host.OnSettingsAccepted(Settings());
    // OK stays disabled until the next change.
    EnableOK(false);
}

void CDlgSetup::OnCancel()
{
    // Reloading discards the edits and republishes the stored values, then the initial enabling is
    // repeated.
    LoadSettings();
    UpdateData(false);
    OnStatusWatch(false);
    OnTrapAccept(false);
    EnableOK(false);
    ShowWindow(SW_HIDE);
}

bool CDlgSetup::OnClose()
{
    // The timer is killed while the window handle is still valid, before the base closes it.
    if (m_nTimer != 0) {
        ::KillTimer(GetSafeHwnd(), m_nTimer);
        m_nTimer = 0;
    }
    return CDlgModaless::OnClose();
}

bool CDlgSetup::OnCommand(UINT a_nId, UINT a_nCode, HWND a_hCtl)
{
    switch (a_nId) {
    case IDC_SETUP_SECURITY:
        if (a_nCode == BN_CLICKED) {
            m_host.OnSecurityDialog();
            return true;
        }
        break;
    case IDC_STATUS_WATCH:
        if (a_nCode == BN_CLICKED) {
            OnStatusWatch();
            return true;
        }
        break;
    case IDC_TRAP_ACCEPT:
        if (a_nCode == BN_CLICKED) {
            OnTrapAccept();
            return true;
        }
        break;
    case IDC_WRITE_EVENT:
    case IDC_AUTO_SEARCH:
        if (a_nCode == BN_CLICKED) {
            EnableOK(true);
            return true;
        }
        break;
    case IDC_COMMUNITY:
    case IDC_POLLING_TIME:
        if (a_nCode == EN_CHANGE) {
            EnableOK(true);
            return true;
        }
        // Leaving the interval checks it at once.
        if (a_nId == IDC_POLLING_TIME && a_nCode == EN_KILLFOCUS && ::IsWindowVisible(GetSafeHwnd())) {
            // Only when the focus goes on to another field: OK checks
            // everything itself, Cancel and Help need no valid values, and
            // a window of another kind (a message) is no move of the user's.
            const HWND hTo = ::GetFocus();
            // nTo is the id of the control that got the focus, or 0 when the focus went outside
            // the dialog's own children.
            const int nTo = hTo && ::GetParent(hTo) == GetSafeHwnd() ? ::GetDlgCtrlID(hTo) : 0;
            if (nTo != 0 && nTo != IDOK && nTo != IDCANCEL && nTo != ID_CMD_HELP)
                TakeValues();
            return true;
        }
        break;
    default: break;
    }
    return CDlgModaless::OnCommand(a_nId, a_nCode, a_hCtl);
}

bool CDlgSetup::OnNotify(const NMHDR& a_hdr, LRESULT& a_result)
{
    if (a_hdr.idFrom == IDC_POLLING_SPIN && a_hdr.code == UDN_DELTAPOS) {
        // The arrows take the typed values first; the change goes ahead.
        TakeValues();
        // FALSE lets the up-down control apply its change.
        a_result = FALSE;
        return true;
    }
    return CDlgModaless::OnNotify(a_hdr, a_result);
}

bool CDlgSetup::OnTimer(UINT_PTR a_nIdEvent)
{
    // Other timers are left to the base.
    if (a_nIdEvent != kTimerId)
        return false;
    m_host.OnSetupTimer();
    return true;
}

bool CDlgSetup::OnRegisteredMessage(UINT a_msg, WPARAM a_wParam, LPARAM a_lParam)
{
    // The host's answer says whether the message was handled.
    return m_host.OnMainWindowMessage(a_msg, a_wParam, a_lParam);
}

bool CDlgSetup::OnMessage(UINT a_msg, WPARAM a_wParam, LPARAM, LRESULT& a_result)
{
    // The caption bar's close box hides the window like Cancel; only the
    // program's own close request (at session end) destroys it.
    if (a_msg == WM_SYSCOMMAND && (a_wParam & 0xFFF0) == SC_CLOSE) {
        // Closing by the box goes through OnCancel, so it discards edits and reloads the stored
        // values.
        OnCancel();
        a_result = 0;
        return true;
    }
    return false;
}
