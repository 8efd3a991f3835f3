#include "VigiloApp.h"

#include <initializer_list>

#include "DlgMain.h"
#include "HelpFile.h"
#include "MibRequest.h"
#include "PrinterMib.h"
#include "StatusWindowLock.h"
#include "ThreadPolling.h"
#include "Trace.h"
#include "TraceFiles.h"
#include "SnmpSecurityStore.h"
#include "VigiloSettings.h"

namespace {

constexpr UINT kIdsBadAddress = 1101; // "Bad address.\r\n%s"
constexpr UINT kIdsRefused = 1106;     // "The printer %s refused the SNMP credentials: %s. ..."
constexpr UINT kIdsNoProfile = 1107;   // "No SNMPv3 profile is set. ..." 
// The status polling thread's period.
constexpr DWORD kPollingInterval = 30000;

// a_format with its "%s" markers replaced by the texts, in order.
std::wstring FormatString(std::wstring a_format, std::initializer_list<std::wstring> a_texts)
{
    std::size_t at = 0;
    for (const std::wstring& text : a_texts) {
        at = a_format.find(L"%s", at);
        if (at == std::wstring::npos)
            break;
        a_format.replace(at, 2, text);
        at += text.size();
    }
    return a_format;
}

} // namespace

CVigiloApp::CVigiloApp(std::wstring a_strCommandLine) : m_strCommandLine(std::move(a_strCommandLine))
{
    SetAppName(L"Vigilo");
}

CVigiloApp::~CVigiloApp() = default;

CVigiloApp* CVigiloApp::Instance()
{
    return static_cast<CVigiloApp*>(winui::Application::Instance());
}

std::wstring CVigiloApp::GetProductName() const
{
    std::lock_guard<std::mutex> hold(m_lockProductName);
    return m_strProductName;
}

void CVigiloApp::SetProductName(const std::wstring& a_strName)
{
    std::lock_guard<std::mutex> hold(m_lockProductName);
    m_strProductName = a_strName;
}

void CVigiloApp::ShowStartMessage(const std::wstring& a_strText) const
{
    ::MessageBoxW(nullptr, a_strText.c_str(), GetAppName().c_str(), MB_OK | MB_ICONEXCLAMATION);
}

bool CVigiloApp::ProbePrivateMib(int& a_nPlatformError) const
{
    // A printer that answers its setting set's id speaks the private MIB.
    CObjectId oid(kOidSettingSetId);
    oid.Append(static_cast<std::uint32_t>(m_settings.nDeviceIndex));
    CMibRequest request;
    ApplyVigiloSettings(m_settings, request);
    request.Values().emplace_back(oid);
    request.Load();
    a_nPlatformError = request.GetErrorFlag() ? request.GetPlatformError() : 0;
    return !request.Values().empty() && request.Values().front().IsInteger();
}

BOOL CVigiloApp::InitInstance()
{
    const CCommandLine line = ParseVigiloCommandLine(Utf8FromWide(m_strCommandLine));
    if (line.error != CommandLineError::None && line.error != CommandLineError::BadAddress) {
        ShowStartMessage(WideFromUtf8(CommandLineMessage(line, {})));
        m_nExitCode = kExitBadCommandLine;
        return FALSE;
    }
    // The gateway library stays initialised for the whole run, so that each
    // request's own handle comes from a library that is ready.
    if (line.options.nAccessMode == accessGateway) {
        m_hGateway = MIBInitialize();
        if (m_hGateway <= 0)
            Trace("CVigiloApp::InitInstance(), MIBInitialize() failed\n");
    }
    if (line.error == CommandLineError::BadAddress) {
        ShowStartMessage(WideFromUtf8(CommandLineMessage(line, ResourceStrings().Load(kIdsBadAddress))));
        m_nExitCode = kExitBadCommandLine;
        return FALSE;
    }
    m_settings = line.options;
    if (m_settings.bV3) {
        m_settings.usm = LoadSnmpSecurity().usm;
        if (m_settings.usm.user.empty()) {
            ShowStartMessage(WideFromUtf8(ResourceStrings().Load(kIdsNoProfile)));
            m_nExitCode = kExitBadCommandLine;
            return FALSE;
        }
    }

    m_pLock = std::make_unique<CStatusWindowLock>(m_settings.strAddress, m_settings.nDeviceIndex);
    m_pLock->Lock();
    // Whichever way the start ends, others for this printer may go on.
    struct CUnlockAtEnd {
        CStatusWindowLock& lock;
        ~CUnlockAtEnd() { lock.Unlock(); }
    } unlockAtEnd{*m_pLock};
    if (HWND hOther = m_pLock->FindWindow()) {
        ::ShowWindow(hOther, SW_SHOWNORMAL);
        ::SetForegroundWindow(hOther);
        m_nExitCode = kExitShownOther;
        return FALSE;
    }

    winui::InitCommonControls();
    SetHelpFilePath(ReadHelpFilePath());
    int nProbeError = 0;
    m_bPrivateMib = ProbePrivateMib(nProbeError);
    // Credentials the printer refuses would only show "error" in every
    // row: the user is told in words instead, and the window not opened.
    if (IsCredentialRefusal(nProbeError)) {
        Trace("CVigiloApp::InitInstance(), credentials refused: %s\n", MibPlatformErrorText(nProbeError));
        ShowStartMessage(FormatString(WideFromUtf8(ResourceStrings().Load(kIdsRefused)),
                                      {WideFromUtf8(m_settings.strAddress), WideFromUtf8(MibPlatformErrorText(nProbeError))}));
        m_nExitCode = kExitCredentialsRefused;
        return FALSE;
    }

    m_pDlgMain = std::make_unique<CDlgMain>(m_settings);
    if (!m_pDlgMain->Create()) {
        Trace("CVigiloApp::InitInstance(), the main dialog cannot be made\n");
        m_nExitCode = kExitNoWindow;
        return FALSE;
    }
    SetMainWnd(m_pDlgMain.get());
    m_pDlgMain->ShowWindow(SW_SHOW);
    ::UpdateWindow(m_pDlgMain->GetSafeHwnd());

    m_pPolling = std::make_unique<CThreadPolling>(ResourceStrings(), m_settings);
    m_pPolling->m_dwInterval = kPollingInterval;
    m_pPolling->m_hTarget = m_pDlgMain->GetSafeHwnd();
    if (!m_pPolling->Start()) {
        Trace("CVigiloApp::InitInstance(), the polling thread cannot start\n");
        m_pPolling.reset();
    }

    // Without the block the window still runs; others just do not find it.
    if (!m_pLock->Publish(m_pDlgMain->GetSafeHwnd()))
        Trace("CVigiloApp::InitInstance(), the window cannot be published\n");
    return TRUE;
}

int CVigiloApp::ExitInstance()
{
    SetHelpFilePath(std::wstring());
    if (m_pLock) {
        m_pLock->Lock();
        m_pLock->Withdraw();
        m_pLock->Unlock();
        m_pLock.reset();
    }
    if (m_pPolling) {
        m_pPolling->PostQuit();
        m_pPolling->WaitExit();
        m_pPolling.reset();
    }
    SetMainWnd(nullptr);
    m_pDlgMain.reset();
    CloseMibTrace();
    CloseMainTrace();
    if (m_hGateway > 0)
        MIBRelease(m_hGateway);
    m_hGateway = 0;
    const int nCode = Application::ExitInstance();
    return m_nExitCode != 0 ? m_nExitCode : nCode;
}
