/*
 * Implements the one window procedure behind every ClassWindow, plus class registration, creation
 * and the cross-thread end of a MessageWindow. CreateAs passes the object as the creation
 * parameter, and Proc stores it in GWLP_USERDATA at WM_NCCREATE. Later messages read it back from
 * there, count themselves in m_nDispatching and go to OnMessage, falling back to DefWindowProc. At
 * WM_NCDESTROY the link is cut before OnFinalMessage, so an object that deletes itself there is
 * never touched again.
 */
#include "ClassWindow.h"

#include <cstdio>

namespace winui {

namespace {

constexpr wchar_t kMessageWindowClass[] = L"winui.MessageWindow";

} // namespace

// Asks for the module that contains this function's own code, so a DLL gets its own handle rather
// than the executable's, without adding a reference.
HINSTANCE ThisModule()
{
    HMODULE hModule = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCWSTR>(&ThisModule), &hModule);
    return hModule;
}

// Clearing the user data first sends the destruction messages to DefWindowProc instead of this
// half-destroyed object.
ClassWindow::~ClassWindow()
{
    const HWND hWnd = m_hWnd;
    if (hWnd && ::IsWindow(hWnd)) {
        ::SetWindowLongPtrW(hWnd, GWLP_USERDATA, 0);
        ::DestroyWindow(hWnd);
    }
}

bool ClassWindow::Register(HINSTANCE a_hInstance, const wchar_t* a_pszClass, HBRUSH a_hBackground, UINT a_nStyle)
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = a_nStyle;
    wc.lpfnWndProc = &ClassWindow::Proc;
    wc.hInstance = a_hInstance;
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.hIcon = ::LoadIconW(nullptr, IDI_APPLICATION);
    wc.hbrBackground = a_hBackground;
    wc.lpszClassName = a_pszClass;
    // A second set of windows in the same process finds the class there.
    return ::RegisterClassExW(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

bool ClassWindow::CreateAs(DWORD a_dwExStyle, const wchar_t* a_pszClass, const std::wstring& a_strTitle,
                           DWORD a_dwStyle, POINT a_pt, SIZE a_size, HWND a_hParent, HMENU a_hMenuOrId,
                           HINSTANCE a_hInstance)
{
    // Only one window per object.
    if (m_hWnd)
        return false;
    return ::CreateWindowExW(a_dwExStyle, a_pszClass, a_strTitle.c_str(), a_dwStyle, a_pt.x, a_pt.y, a_size.cx,
                             a_size.cy, a_hParent, a_hMenuOrId, a_hInstance, this) != nullptr;
}

LRESULT CALLBACK ClassWindow::Proc(HWND a_hWnd, UINT a_msg, WPARAM a_wParam, LPARAM a_lParam)
{
    ClassWindow* self = nullptr;
    if (a_msg == WM_NCCREATE) {
        self = static_cast<ClassWindow*>(reinterpret_cast<const CREATESTRUCTW*>(a_lParam)->lpCreateParams);
        // SetWindowLongPtr answers the previous value, 0 here: only the
        // last error tells a failure.
        ::SetLastError(0);
        // Returning FALSE from WM_NCCREATE makes CreateWindowExW fail and return null.
        if (!self ||
            (!::SetWindowLongPtrW(a_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self)) && ::GetLastError() != 0))
            return FALSE;
        self->m_hWnd = a_hWnd;
    } else {
        self = reinterpret_cast<ClassWindow*>(::GetWindowLongPtrW(a_hWnd, GWLP_USERDATA));
    }
    LRESULT result = 0;
    bool bHandled = false;
    if (self) {
        // The count lets MessageWindow::Destroy see that a handler is running in this object.
        ++self->m_nDispatching;
        try {
            bHandled = self->OnMessage(a_msg, a_wParam, a_lParam, result);
        } catch (...) {
            char where[96];
            std::snprintf(where, sizeof where, "%s, message 0x%04X", self->m_pszWhat, a_msg);
            ReportCaughtException(where);
            bHandled = false;
        }
        --self->m_nDispatching;
    }
    if (!bHandled)
        result = ::DefWindowProcW(a_hWnd, a_msg, a_wParam, a_lParam);
    // Runs after OnMessage has seen WM_NCDESTROY, so handlers still have the object and m_hWnd.
    if (self && a_msg == WM_NCDESTROY) {
        ::SetWindowLongPtrW(a_hWnd, GWLP_USERDATA, 0);
        self->m_hWnd = nullptr;
        // Last: the object may be gone after this.
        Guard("window's final message", [self] { self->OnFinalMessage(); });
    }
    return result;
}

bool MessageWindow::Create()
{
    const HINSTANCE hModule = ThisModule();
    // Registration is tried once per process, on the first Create.
    static const bool s_bRegistered = Register(hModule, kMessageWindowClass, nullptr, 0);
    return s_bRegistered &&
           CreateAs(0, kMessageWindowClass, L"", 0, POINT{0, 0}, SIZE{0, 0}, HWND_MESSAGE, nullptr, hModule);
}

void MessageWindow::Destroy(std::unique_ptr<MessageWindow> a_pWindow)
{
    if (!a_pWindow)
        return;
    const HWND hWnd = a_pWindow->GetSafeHwnd();
    // Otherwise the unique_ptr deletes the object on return, and its destructor destroys the
    // window.
    if (!hWnd ||
        (::GetWindowThreadProcessId(hWnd, nullptr) == ::GetCurrentThreadId() && a_pWindow->m_nDispatching == 0))
        return;  // the object's destructor destroys the window here
    MessageWindow* pWindow = a_pWindow.release();
    // WM_CLOSE's default handling destroys the window, and OnFinalMessage then deletes the object
    // because of this flag.
    pWindow->m_bDeleteSelf = true;
    if (!::PostMessageW(hWnd, WM_CLOSE, 0, 0) && !::IsWindow(hWnd)) {
        // The window's thread is gone, and with it the window: nothing
        // will ever be delivered to the object again. (A window that is
        // still there keeps its object, which it may still use.)
        pWindow->m_hWnd = nullptr;
        delete pWindow;
    }
}

} // namespace winui
