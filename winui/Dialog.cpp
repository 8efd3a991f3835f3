#include "Dialog.h"

#include <commctrl.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cwchar>
#include <mutex>
#include <utility>

#include "Application.h"
#include "Report.h"
#include "UiThread.h"

namespace winui {

namespace {

// The window property that leads from a dialog window to its object.
constexpr wchar_t kPropObject[] = L"Lumet.winui.Dialog";

// The dialog this thread is making: messages that come before
// WM_INITDIALOG (WM_SETFONT, WM_MEASUREITEM of fixed-height owner-drawn
// lists) find their object through it.
thread_local Dialog* t_pCreating = nullptr;

// Whether the dialog navigation of the top-level dialog reaches into a_hWnd:
// every window from it up to the top level is a control parent
// (DS_CONTROL pages placed in the dialog itself).
bool ReachedFromTopLevel(HWND a_hWnd)
{
    for (HWND h = a_hWnd; h && (::GetWindowLongPtrW(h, GWL_STYLE) & WS_CHILD); h = ::GetParent(h)) {
        if (!(::GetWindowLongPtrW(h, GWL_EXSTYLE) & WS_EX_CONTROLPARENT))
            return false;
    }
    return true;
}

bool IsClass(HWND a_hWnd, const wchar_t* a_pszClass)
{
    wchar_t cls[32] = {};
    return a_hWnd && ::GetClassNameW(a_hWnd, cls, 32) > 0 && ::lstrcmpiW(cls, a_pszClass) == 0;
}

bool IsEditControl(HWND a_hWnd)
{
    return IsClass(a_hWnd, L"Edit");
}

// Where in a dialog an exception was stopped, for its report.
void ReportDialogException(UINT a_nIdTemplate, UINT a_msg)
{
    char where[64];
    std::snprintf(where, sizeof where, "dialog %u, message 0x%04X", a_nIdTemplate, a_msg);
    ReportCaughtException(where);
}

// Replaces %1 and %2 in a standard message.
std::wstring FormatMessageArgs(const wchar_t* a_pszFormat, const std::wstring& a_str1,
                               const std::wstring& a_str2 = {})
{
    std::wstring out;
    for (const wchar_t* p = a_pszFormat; *p; ++p) {
        if (p[0] == L'%' && (p[1] == L'1' || p[1] == L'2')) {
            out += p[1] == L'1' ? a_str1 : a_str2;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

bool ParseInt(const std::wstring& a_strText, int& a_nOut)
{
    const wchar_t* begin = a_strText.c_str();
    while (*begin == L' ' || *begin == L'\t')
        ++begin;
    if (!*begin)
        return false;
    wchar_t* end = nullptr;
    errno = 0;
    long n = std::wcstol(begin, &end, 10);
    if (end == begin || errno == ERANGE || n < INT_MIN || n > INT_MAX)
        return false;
    while (*end == L' ' || *end == L'\t')
        ++end;
    if (*end)
        return false;
    a_nOut = static_cast<int>(n);
    return true;
}

} // namespace

bool InitCommonControls()
{
    static std::once_flag s_once;
    static bool s_bDone = false;
    std::call_once(s_once, [] {
        INITCOMMONCONTROLSEX icc{};
        icc.dwSize = sizeof icc;
        icc.dwICC = ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES | ICC_TAB_CLASSES | ICC_PROGRESS_CLASS |
                    ICC_UPDOWN_CLASS | ICC_BAR_CLASSES | ICC_WIN95_CLASSES;
        s_bDone = ::InitCommonControlsEx(&icc) != FALSE;
    });
    return s_bDone;
}

Dialog::Dialog(UINT a_nIdTemplate, HWND a_hParent) : m_nIdTemplate(a_nIdTemplate), m_hParent(a_hParent)
{
}

Dialog::~Dialog()
{
    if (!m_hWnd)
        return;
    // Only the owning thread may destroy a window; elsewhere the window at
    // least stops leading to this object.
    if (::GetWindowThreadProcessId(m_hWnd, nullptr) == ::GetCurrentThreadId())
        ::DestroyWindow(m_hWnd);
    else
        ::RemovePropW(m_hWnd, kPropObject);
    m_hWnd = nullptr;
}

bool Dialog::Create()
{
    return Create(m_nIdTemplate, m_hParent);
}

bool Dialog::Create(UINT a_nIdTemplate, HWND a_hParent)
{
    if (m_hWnd)
        return false;
    m_nIdTemplate = a_nIdTemplate;
    m_hParent = a_hParent;
    m_bInitFailed = false;
    InitCommonControls();
    // A page made inside another dialog's OnInitDialog nests: the outer one
    // is put back afterwards.
    Dialog* pOuter = std::exchange(t_pCreating, this);
    HWND hWnd = ::CreateDialogParamW(ResourceModule(), MAKEINTRESOURCEW(a_nIdTemplate), a_hParent,
                                     &Dialog::DialogProc, reinterpret_cast<LPARAM>(this));
    t_pCreating = pOuter;
    if (hWnd && m_bInitFailed) {
        // A dialog whose initialisation broke off is half made: it goes.
        ::DestroyWindow(hWnd);
        return false;
    }
    return hWnd != nullptr && m_hWnd == hWnd;
}

bool Dialog::DestroyWindow()
{
    return m_hWnd && ::DestroyWindow(m_hWnd);
}

Dialog* Dialog::FromHandle(HWND a_hWnd)
{
    return a_hWnd ? static_cast<Dialog*>(::GetPropW(a_hWnd, kPropObject)) : nullptr;
}

bool Dialog::UpdateData(bool a_bSave)
{
    if (!m_hWnd)
        return false;
    DataExchange dx(*this, a_bSave);
    DoDataExchange(dx);
    dx.Commit();
    return !dx.Failed();
}

bool Dialog::IsChild() const
{
    const HWND hWnd = m_hWnd;
    return hWnd && (::GetWindowLongPtrW(hWnd, GWL_STYLE) & WS_CHILD);
}

bool Dialog::ControlWantsKey(const MSG& a_msg)
{
    // Only Enter and Esc: every other accelerator (F1, F5) stays the
    // dialog's wherever the focus is.
    if ((a_msg.message != WM_KEYDOWN && a_msg.message != WM_KEYUP && a_msg.message != WM_CHAR) ||
        (a_msg.wParam != VK_RETURN && a_msg.wParam != VK_ESCAPE))
        return false;
    // A key message goes to the focus window of this thread.
    const HWND hFocus = a_msg.hwnd;
    if (!hFocus || ::GetWindowThreadProcessId(hFocus, nullptr) != ::GetCurrentThreadId())
        return false;
    const HWND hParent = ::GetParent(hFocus);
    // A label being edited in a list view: Enter takes it, Esc drops it.
    if (IsEditControl(hFocus) && IsClass(hParent, WC_LISTVIEWW))
        return true;
    // A dropped-down list: Enter picks, Esc closes it.
    const HWND hCombo = IsClass(hFocus, L"ComboBox") ? hFocus : IsClass(hParent, L"ComboBox") ? hParent : nullptr;
    if (hCombo && ::SendMessageW(hCombo, CB_GETDROPPEDSTATE, 0, 0))
        return true;
    // Any other control that asks for the key: Enter for a multi-line edit;
    // Esc only when asked for that very message (a multi-line edit would
    // close its parent with it, which in a page is the page).
    MSG msg = a_msg;
    const LRESULT code = ::SendMessageW(hFocus, WM_GETDLGCODE, a_msg.wParam, reinterpret_cast<LPARAM>(&msg));
    const LRESULT wanted = a_msg.wParam == VK_RETURN ? (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE) : DLGC_WANTMESSAGE;
    return (code & wanted) != 0;
}

BOOL Dialog::PreTranslateMessage(MSG& a_msg)
{
    if (!m_hWnd || ControlWantsKey(a_msg))
        return FALSE;
    // A page leaves the keys to the dialog it lives in, whose dialog
    // navigation reaches into it (DS_CONTROL); a page it cannot reach (one
    // placed in a tab control) navigates itself.
    if (IsChild() && ReachedFromTopLevel(m_hWnd))
        return FALSE;
    return ::IsDialogMessageW(m_hWnd, &a_msg);
}

BOOL Dialog::OnInitDialog()
{
    UpdateData(false);
    return TRUE;
}

void Dialog::OnOK()
{
    if (UpdateData(true))
        DestroyWindow();
}

void Dialog::OnCancel()
{
    DestroyWindow();
}

bool Dialog::OnCommand(UINT a_nId, UINT a_nCode, HWND)
{
    // 0: a button or menu item, 1: an accelerator; everything else is a
    // control's notification.
    if (a_nCode > 1)
        return false;
    switch (a_nId) {
    case IDOK:
        OnOK();
        return true;
    case IDCANCEL:
        OnCancel();
        return true;
    case kIdHelp:
        OnHelp();
        return true;
    default:
        return false;
    }
}

void Dialog::OnHelp()
{
    WinHelp(m_dwHelpContext, m_dwHelpContext ? HELP_CONTEXT : HELP_FINDER);
}

bool Dialog::WinHelp(DWORD_PTR a_dwData, UINT a_nCmd)
{
    Application* app = Application::Instance();
    return app && app->WinHelp(a_dwData, a_nCmd);
}

bool Dialog::Dispatch(UINT a_msg, WPARAM a_wParam, LPARAM a_lParam, LRESULT& a_result)
{
    if (OnMessage(a_msg, a_wParam, a_lParam, a_result))
        return true;
    switch (a_msg) {
    case WM_COMMAND:
        return OnCommand(LOWORD(a_wParam), HIWORD(a_wParam), reinterpret_cast<HWND>(a_lParam));
    case WM_NOTIFY:
        return a_lParam && OnNotify(*reinterpret_cast<const NMHDR*>(a_lParam), a_result);
    case WM_DRAWITEM:
        if (a_lParam && OnDrawItem(static_cast<UINT>(a_wParam), *reinterpret_cast<const DRAWITEMSTRUCT*>(a_lParam))) {
            a_result = TRUE;
            return true;
        }
        return false;
    case WM_MEASUREITEM:
        if (a_lParam && OnMeasureItem(static_cast<UINT>(a_wParam), *reinterpret_cast<MEASUREITEMSTRUCT*>(a_lParam))) {
            a_result = TRUE;
            return true;
        }
        return false;
    case WM_TIMER:
        return OnTimer(a_wParam);
    case WM_CLOSE:
        return OnClose();
    case WM_DESTROY:
        // A dialog whose initialisation broke off was never whole.
        if (!m_bInitFailed)
            OnDestroy();
        return false;
    default:
        break;
    }
    if (a_msg >= 0xC000 && a_msg <= 0xFFFF)
        return OnRegisteredMessage(a_msg, a_wParam, a_lParam);
    return false;
}

void Dialog::OnNcDestroy()
{
    HWND hWnd = m_hWnd;
    m_hWnd = nullptr;
    if (hWnd)
        ::RemovePropW(hWnd, kPropObject);
    // The window a thread runs for is gone: so is the thread's reason to run.
    // Not for a dialog whose initialisation broke off: Create reports that
    // to its caller, whose thread may go on (a quit message would end its
    // next message loop).
    UiThread* pThread = UiThread::Current();
    if (pThread && pThread->GetMainWnd() == this) {
        pThread->SetMainWnd(nullptr);
        if (!m_bInitFailed)
            ::PostQuitMessage(0);
    }
}

INT_PTR CALLBACK Dialog::DialogProc(HWND a_hWnd, UINT a_msg, WPARAM a_wParam, LPARAM a_lParam)
{
    if (a_msg != WM_INITDIALOG && t_pCreating && !FromHandle(a_hWnd) && !t_pCreating->m_hWnd) {
        // A message before WM_INITDIALOG: the dialog being made is its object.
        if (::SetPropW(a_hWnd, kPropObject, t_pCreating))
            t_pCreating->m_hWnd = a_hWnd;
    }
    if (a_msg == WM_INITDIALOG) {
        auto* self = reinterpret_cast<Dialog*>(a_lParam);
        if (!self || (FromHandle(a_hWnd) != self && !::SetPropW(a_hWnd, kPropObject, self)))
            return FALSE;
        self->m_hWnd = a_hWnd;
        try {
            return self->OnInitDialog();
        } catch (...) {
            ReportDialogException(self->m_nIdTemplate, a_msg);
            self->m_bInitFailed = true;
            return TRUE;
        }
    }
    Dialog* self = FromHandle(a_hWnd);
    if (!self)
        return FALSE;
    LRESULT result = 0;
    bool handled = false;
    try {
        handled = self->Dispatch(a_msg, a_wParam, a_lParam, result);
    } catch (...) {
        ReportDialogException(self->m_nIdTemplate, a_msg);
        handled = false;
    }
    if (a_msg == WM_NCDESTROY) {
        self->OnNcDestroy();
        return FALSE;
    }
    if (!handled)
        return FALSE;
    switch (a_msg) {
    // These report their result as the procedure's own value.
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
        return static_cast<INT_PTR>(result);
    default:
        ::SetWindowLongPtrW(a_hWnd, DWLP_MSGRESULT, result);
        return TRUE;
    }
}

// DataExchange

HWND DataExchange::PrepareControl(int a_nId)
{
    m_hLastControl = ::GetDlgItem(m_dlg.GetSafeHwnd(), a_nId);
    return m_hLastControl;
}

void DataExchange::Control(int a_nId, Window& a_ctl)
{
    if (m_bFailed)
        return;
    a_ctl.Attach(PrepareControl(a_nId));
}

void DataExchange::Text(int a_nId, std::wstring& a_strValue, int a_nMaxChars)
{
    if (m_bFailed)
        return;
    Window ctl(PrepareControl(a_nId));
    if (!ctl.GetSafeHwnd())
        return;
    if (!m_bSave) {
        ctl.SetWindowText(a_strValue);
        if (a_nMaxChars > 0 && IsEditControl(ctl.GetSafeHwnd()))
            ctl.SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(a_nMaxChars));
        return;
    }
    std::wstring text = ctl.GetWindowText();
    if (a_nMaxChars >= 0 && text.size() > static_cast<std::size_t>(a_nMaxChars)) {
        Fail(FormatMessageArgs(kMsgMaxChars, std::to_wstring(a_nMaxChars)));
        return;
    }
    m_commits.emplace_back([&a_strValue, text = std::move(text)] { a_strValue = text; });
}

bool DataExchange::ReadInt(HWND a_hCtl, int& a_nOut)
{
    if (ParseInt(Window(a_hCtl).GetWindowText(), a_nOut))
        return true;
    Fail(kMsgInteger);
    return false;
}

void DataExchange::Int(int a_nId, int& a_nValue)
{
    Int(a_nId, a_nValue, INT_MIN, INT_MAX);
}

void DataExchange::Int(int a_nId, int& a_nValue, int a_nMin, int a_nMax)
{
    if (m_bFailed)
        return;
    Window ctl(PrepareControl(a_nId));
    if (!ctl.GetSafeHwnd())
        return;
    if (!m_bSave) {
        ctl.SetWindowText(std::to_wstring(a_nValue));
        return;
    }
    int n = 0;
    if (!ReadInt(ctl.GetSafeHwnd(), n))
        return;
    if (n < a_nMin || n > a_nMax) {
        Fail(FormatMessageArgs(kMsgIntRange, std::to_wstring(a_nMin), std::to_wstring(a_nMax)));
        return;
    }
    m_commits.emplace_back([&a_nValue, n] { a_nValue = n; });
}

void DataExchange::Check(int a_nId, BOOL& a_bValue)
{
    if (m_bFailed)
        return;
    Window ctl(PrepareControl(a_nId));
    if (!ctl.GetSafeHwnd())
        return;
    if (!m_bSave) {
        ctl.SendMessage(BM_SETCHECK, a_bValue ? BST_CHECKED : BST_UNCHECKED);
        return;
    }
    BOOL b = ctl.SendMessage(BM_GETCHECK) == BST_CHECKED;
    m_commits.emplace_back([&a_bValue, b] { a_bValue = b; });
}

void DataExchange::Commit()
{
    if (!m_bFailed)
        for (auto& commit : m_commits)
            commit();
    m_commits.clear();
}

void DataExchange::Fail(const std::wstring& a_strMessage)
{
    m_bFailed = true;
    Application* app = Application::Instance();
    std::wstring caption = app ? app->GetAppName() : std::wstring();
    HWND hDlg = m_dlg.GetSafeHwnd();
    ::MessageBoxW(hDlg, a_strMessage.c_str(), caption.c_str(), MB_OK | MB_ICONEXCLAMATION);
    if (m_hLastControl && hDlg) {
        ::SendMessageW(hDlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(m_hLastControl), TRUE);
        // The dialog's activation after the box may still be on its way
        // (a window system can deliver it late) and would give the focus back
        // to the control that had it before: the same move again, after it.
        ::PostMessageW(hDlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(m_hLastControl), TRUE);
        if (IsEditControl(m_hLastControl))
            ::SendMessageW(m_hLastControl, EM_SETSEL, 0, -1);
    }
}

} // namespace winui
