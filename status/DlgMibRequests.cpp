#include "DlgMibRequests.h"

#include <thread>

#include "Handle.h"

#include "Application.h"
#include "Trace.h"
#include "UiThread.h"
#include "VigiloMessages.h"
#include "Window.h"
#include "accelerators.h"

namespace {

constexpr UINT kIdsInformation = 1020;   // "Lumet for OpenView Information"
constexpr UINT kIdsCommandFailed = 1104; // "Unable to implement ORVAN printer settings. ..."

} // namespace

CDlgMibRequests::CDlgMibRequests(UINT a_nIdTemplate, LPCWSTR a_pszPosName, int a_nSlots,
                                 const CVigiloOptions& a_settings)
    : CDlgModaless(a_nIdTemplate, nullptr, a_pszPosName), m_settings(a_settings),
      m_apRequests(static_cast<std::size_t>(a_nSlots))
{
}

CDlgMibRequests::~CDlgMibRequests()
{
    // A window that went without its close (a broken initialisation) may
    // still have requests writing into their objects.
    WaitAllRequests();
}

UINT CDlgMibRequests::FinishMessage()
{
    return g_nMsgFinishMibAccess;
}

BOOL CDlgMibRequests::OnInitDialog()
{
    CDlgModaless::OnInitDialog();
    m_hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    return TRUE;
}

bool CDlgMibRequests::Launch(int a_nSlot, std::unique_ptr<CThreadMibAccess> a_pRequest)
{
    CThreadMibAccess& request = *a_pRequest;
    m_apRequests[static_cast<std::size_t>(a_nSlot)] = std::move(a_pRequest);
    SetRunningCount(m_nRunning + 1);
    if (!request.Start()) {
        Trace("CDlgMibRequests::Launch(), the request of slot %d does not start\n", a_nSlot);
        m_apRequests[static_cast<std::size_t>(a_nSlot)].reset();
        SetRunningCount(m_nRunning - 1);
        return false;
    }
    return true;
}

std::unique_ptr<CThreadMibAccess> CDlgMibRequests::TakeRequest(int a_nSlot)
{
    std::unique_ptr<CThreadMibAccess> pRequest;
    if (a_nSlot >= 0 && a_nSlot < static_cast<int>(m_apRequests.size()))
        pRequest = std::move(m_apRequests[static_cast<std::size_t>(a_nSlot)]);
    if (!pRequest)
        SetRunningCount(m_nRunning - 1);
    return pRequest;
}

void CDlgMibRequests::EndRequest(std::unique_ptr<CThreadMibAccess> a_pRequest)
{
    if (a_pRequest)
        a_pRequest->WaitExit();
    a_pRequest.reset();
    // A message loop run meanwhile (a message box) may have closed the
    // window: nothing is left to update.
    if (m_hWnd)
        SetRunningCount(m_nRunning - 1);
}

bool CDlgMibRequests::IsAnyRequestRunning() const
{
    for (const auto& pRequest : m_apRequests)
        if (pRequest)
            return true;
    return false;
}

void CDlgMibRequests::WaitAllRequests()
{
    for (auto& pSlot : m_apRequests) {
        if (std::unique_ptr<CThreadMibAccess> pRequest = std::move(pSlot))
            pRequest->WaitExit();
    }
    m_nRunning = 0;
}

void CDlgMibRequests::SetRunningCount(int a_nCount)
{
    m_nRunning = a_nCount < 0 ? 0 : a_nCount;
    if (!m_hWnd)
        return;
    if (HWND hRefresh = GetDlgItem(IDC_REFRESH))
        ::EnableWindow(hRefresh, m_nRunning == 0);
    m_hCursor = ::LoadCursorW(nullptr, m_nRunning > 0 ? IDC_APPSTARTING : IDC_ARROW);
    // The pointer changes at once where it rests over the window, not only
    // at the next move.
    POINT pt{};
    if (::GetCursorPos(&pt)) {
        HWND hUnder = ::WindowFromPoint(pt);
        if (hUnder && (hUnder == m_hWnd || ::IsChild(m_hWnd, hUnder)))
            ::SetCursor(m_hCursor);
    }
    OnRunningChanged();
}

void CDlgMibRequests::StoreAnswering(CMibRequest& a_request)
{
    // Whatever happens to the set, the request reports it as not taken
    // rather than ending the program from the worker thread.
    auto store = [&a_request] {
        try {
            a_request.Store();
        } catch (...) {
            for (CMibValue& value : a_request.Values())
                value.SetUnavailable();
        }
    };
    winui::UniqueHandle hDone(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!hDone) {
        store();
        return;
    }
    HWND hWnd = m_hWnd;
    const bool bWasEnabled = hWnd && ::IsWindowEnabled(hWnd);
    struct CRestore {
        CDlgMibRequests& dlg;
        HWND hWnd;
        bool bEnable;
        ~CRestore()
        {
            dlg.m_bStoring = false;
            if (hWnd && ::IsWindow(hWnd) && bEnable)
                ::EnableWindow(hWnd, TRUE);
        }
    } restore{*this, hWnd, bWasEnabled};
    if (hWnd)
        ::EnableWindow(hWnd, FALSE);
    m_bStoring = true;
    std::thread worker;
    try {
        worker = std::thread([&] {
            store();
            ::SetEvent(hDone.get());
        });
    } catch (...) {
        store();
        return;
    }
    // The window's thread keeps its messages going meanwhile, through its
    // dialogs' filters as its own loop runs them.
    winui::UiThread::PumpUntil(hDone.get());
    worker.join();
}

void CDlgMibRequests::ApplyWithRetry(const std::function<bool()>& a_first, const std::function<bool()>& a_second,
                                     UINT a_nIdsCaption)
{
    const HCURSOR hOld = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
    bool bFirst = false;
    bool bSecond = false;
    for (;;) {
        if (!bFirst)
            bFirst = a_first();
        if (!bSecond && !CloseRequested())
            bSecond = a_second();
        if ((bFirst && bSecond) || CloseRequested())
            break;
        const int nAnswer = ::MessageBoxW(m_hWnd, winui::LoadResString(kIdsCommandFailed).c_str(),
                                          winui::LoadResString(a_nIdsCaption).c_str(), MB_RETRYCANCEL | MB_ICONSTOP);
        // The box's own message loop may have closed the window.
        if (!m_hWnd)
            return;
        if (nAnswer != IDRETRY)
            break;
    }
    PostMessage(WM_CLOSE);
    ::SetCursor(hOld);
}

bool CDlgMibRequests::DeferCloseWhileStoring()
{
    if (!m_bStoring)
        return false;
    m_bCloseRequested = true;
    return true;
}

bool CDlgMibRequests::OnCommand(UINT a_nId, UINT a_nCode, HWND a_hCtl)
{
    // While a set runs the dialog is disabled; a command that still comes
    // (posted by another program) would start a second write or a read.
    if (m_bStoring)
        return true;
    if (a_nId == IDC_REFRESH && (a_nCode == BN_CLICKED || a_nCode == 1)) {
        if (!IsAnyRequestRunning())
            Refresh();
        return true;
    }
    return CDlgModaless::OnCommand(a_nId, a_nCode, a_hCtl);
}

bool CDlgMibRequests::OnMessage(UINT a_msg, WPARAM a_wParam, LPARAM a_lParam, LRESULT& a_result)
{
    if (a_msg == WM_SETCURSOR && m_hCursor) {
        ::SetCursor(m_bStoring ? ::LoadCursorW(nullptr, IDC_WAIT) : m_hCursor);
        a_result = TRUE;
        return true;
    }
    return CDlgModaless::OnMessage(a_msg, a_wParam, a_lParam, a_result);
}

void CDlgMibRequests::SetSmallIcon(UINT a_nIdIcon, bool a_bBig)
{
    // Shared icons are the system's to free.
    const struct {
        WPARAM nWhich;
        int nCx, nCy;
        bool bWanted;
    } icons[] = {{ICON_SMALL, SM_CXSMICON, SM_CYSMICON, true}, {ICON_BIG, SM_CXICON, SM_CYICON, a_bBig}};
    for (const auto& icon : icons) {
        if (!icon.bWanted)
            continue;
        if (HANDLE hIcon = ::LoadImageW(winui::ResourceModule(), MAKEINTRESOURCEW(a_nIdIcon), IMAGE_ICON,
                                        ::GetSystemMetrics(icon.nCx), ::GetSystemMetrics(icon.nCy), LR_SHARED))
            ::SendMessageW(m_hWnd, WM_SETICON, icon.nWhich, reinterpret_cast<LPARAM>(hIcon));
    }
}

bool CDlgMibRequests::TellCommandFailed()
{
    ::MessageBoxW(m_hWnd, winui::LoadResString(kIdsCommandFailed).c_str(),
                  winui::LoadResString(kIdsInformation).c_str(), MB_OK | MB_ICONSTOP);
    return m_hWnd != nullptr;
}

void CDlgMibRequests::PostCloseDlg(WPARAM a_nSlot)
{
    winui::Application* app = winui::Application::Instance();
    winui::Window* pMain = app ? app->GetMainWnd() : nullptr;
    if (HWND hMain = pMain ? pMain->GetSafeHwnd() : nullptr)
        ::PostMessageW(hMain, g_nMsgCloseDlg, a_nSlot, 0);
}
