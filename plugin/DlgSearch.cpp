/*
 * The search's progress dialog keeps a cancel flag under a mutex and a flag saying whether the
 * search still reports its end. Cancel, the close box and the registered cancel message all reach
 * SetCancel, which acts once; only the message clears the report flag, while Cancel sets it. The
 * progress calls go to the bar only while its window exists.
 */
#include "DlgSearch.h"

#include <commctrl.h>

#include "Application.h"
#include "MapwickMessages.h"
#include "Trace.h"
#include "res/dlg_search.h"

namespace {

constexpr UINT kIdsSearching = 2;
constexpr UINT kIdsCanceling = 3;
constexpr UINT kIdsCaption = 5;
constexpr UINT kIdProgramIcon = 129;

} // namespace

CDlgSearch::CDlgSearch(HWND a_hParent) : CDlgModaless(IDD_DLG_SEARCH, a_hParent, L"PlugInSearch") {}

void CDlgSearch::DoDataExchange(winui::DataExchange& a_dx)
{
    CDlgModaless::DoDataExchange(a_dx);
    a_dx.Control(IDCANCEL, m_ctlCancel);
    a_dx.Control(IDC_SEARCH_PROGRESS, m_ctlProgress);
    a_dx.Text(IDC_SEARCH_MESSAGE, m_strMessage);
}

BOOL CDlgSearch::OnInitDialog()
{
    CDlgModaless::OnInitDialog();
    m_strMessage = winui::LoadResString(kIdsSearching);
    UpdateData(false);
    ::SetWindowTextW(GetSafeHwnd(), winui::LoadResString(kIdsCaption).c_str());
    if (HICON hIcon = static_cast<HICON>(::LoadImageW(winui::ResourceModule(), MAKEINTRESOURCEW(kIdProgramIcon),
                                                      IMAGE_ICON, ::GetSystemMetrics(SM_CXSMICON),
                                                      ::GetSystemMetrics(SM_CYSMICON), LR_SHARED)))
        ::SendMessageW(GetSafeHwnd(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(hIcon));
    return TRUE;
}

void CDlgSearch::OnCancel()
{
    // Set before SetCancel, so whoever sees the cancel also sees that it was the user's.
    m_bReportOnCancel = true;
    SetCancel();
}

bool CDlgSearch::OnRegisteredMessage(UINT a_msg, WPARAM, LPARAM)
{
    // A zero id never counts as the cancel message.
    if (a_msg != g_nMsgCancelSearch || a_msg == 0)
        return false;
    m_bReportOnCancel = false;
    SetCancel();
    return true;
}

bool CDlgSearch::OnMessage(UINT a_msg, WPARAM a_wParam, LPARAM, LRESULT& a_result)
{
    // The low four bits of a system command's id are the system's own, hence the mask; handling
    // the command here keeps the default close from running.
    if (a_msg == WM_SYSCOMMAND && (a_wParam & 0xFFF0) == SC_CLOSE) {
        SetCancel();
        a_result = 0;
        return true;
    }
    return false;
}

void CDlgSearch::SetCancel()
{
    Trace("CDlgSearch::SetCancel()...\n");
    std::lock_guard<std::mutex> hold(m_lockCancel);
    // Only the first call changes the window; later calls trace and return.
    if (m_bCancel) {
        Trace("CDlgSearch::SetCancel(), m_bCancel: %d\n", m_bCancel);
        return;
    }
    m_bCancel = TRUE;
    const HWND hDlg = GetSafeHwnd();
    // Without the window, only the flag is set.
    if (hDlg) {
        ::ShowWindow(m_ctlCancel.GetSafeHwnd(), SW_HIDE);
        ::ShowWindow(m_ctlProgress.GetSafeHwnd(), SW_HIDE);
        m_strMessage = winui::LoadResString(kIdsCanceling);
        ::SetDlgItemTextW(hDlg, IDC_SEARCH_MESSAGE, m_strMessage.c_str());
        // Up to the progress bar's bottom edge: the rest is gone.
        RECT rcDlg{}, rcBar{};
        // Both rectangles are in screen coordinates, so the difference is a height; the width and
        // position stay.
        if (::GetWindowRect(hDlg, &rcDlg) && ::GetWindowRect(m_ctlProgress.GetSafeHwnd(), &rcBar))
            ::SetWindowPos(hDlg, nullptr, 0, 0, rcDlg.right - rcDlg.left, rcBar.bottom - rcDlg.top,
                           SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    Trace("CDlgSearch::SetCancel(), end\n");
}

bool CDlgSearch::IsCancel() const
{
    std::lock_guard<std::mutex> hold(m_lockCancel);
    return m_bCancel != FALSE;
}

bool CDlgSearch::IsReportFinish() const
{
    return !IsCancel() || m_bReportOnCancel;
}

HWND CDlgSearch::Progress() const
{
    const HWND hBar = m_ctlProgress.GetSafeHwnd();
    // A bar whose window has been destroyed gives null, and the senders below then do nothing.
    return hBar && ::IsWindow(hBar) ? hBar : nullptr;
}

// Also puts the position back to 0.
void CDlgSearch::SetProgressRange(int a_nLow, int a_nHigh, int a_nStep)
{
    if (const HWND hBar = Progress()) {
        // The range travels in 16 bits each.
        ::SendMessageW(hBar, PBM_SETRANGE, 0, MAKELPARAM(a_nLow, a_nHigh));
        ::SendMessageW(hBar, PBM_SETSTEP, static_cast<WPARAM>(a_nStep), 0);
        ::SendMessageW(hBar, PBM_SETPOS, 0, 0);
    }
}

void CDlgSearch::SetProgressPos(int a_nPos)
{
    if (const HWND hBar = Progress())
        ::SendMessageW(hBar, PBM_SETPOS, static_cast<WPARAM>(a_nPos), 0);
}

// PBM_DELTAPOS moves the bar by a_nSteps, not by the step that PBM_SETSTEP set.
void CDlgSearch::AdvanceProgress(int a_nSteps)
{
    if (const HWND hBar = Progress())
        ::SendMessageW(hBar, PBM_DELTAPOS, static_cast<WPARAM>(a_nSteps), 0);
}
