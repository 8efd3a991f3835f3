// Windows of classes of our own. One window procedure serves all of them:
// it keeps the object (the creation parameter) in the window's user data
// from WM_NCCREATE to WM_NCDESTROY, dispatches to OnMessage, and stops every
// C++ exception there with one report line naming the window (Report.h):
// an exception must never unwind through user32.
//
// MessageWindow is a message-only window on the same procedure: what other
// threads post to it is handled on the thread that made it. Each module
// (program or DLL) that links the layer registers its own class for it.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "Report.h"
#include "Window.h"

namespace winui {

class ClassWindow : public Window {
public:
    // a_pszWhat names the window in a report ("map platform window").
    explicit ClassWindow(const char* a_pszWhat) : m_pszWhat(a_pszWhat) {}
    // Destroys the window if it is still there (windows are made and
    // destroyed on the thread that runs them). The object behind it is
    // half gone by now: the window's last messages go to the system.
    ~ClassWindow() override;
    ClassWindow(const ClassWindow&) = delete;
    ClassWindow& operator=(const ClassWindow&) = delete;

    // Registers a class of this procedure in a_hInstance; a class that is
    // there already counts as registered.
    static bool Register(HINSTANCE a_hInstance, const wchar_t* a_pszClass, HBRUSH a_hBackground, UINT a_nStyle);

protected:
    // Makes the window of a class registered by Register, with this object
    // behind it.
    bool CreateAs(DWORD a_dwExStyle, const wchar_t* a_pszClass, const std::wstring& a_strTitle, DWORD a_dwStyle,
                  POINT a_pt, SIZE a_size, HWND a_hParent, HMENU a_hMenuOrId, HINSTANCE a_hInstance);

    // True when handled, with the answer in a_result; otherwise the
    // system's default handling follows.
    virtual bool OnMessage(UINT a_msg, WPARAM a_wParam, LPARAM a_lParam, LRESULT& a_result) = 0;
    // After the window's last message: the procedure no longer uses the
    // object, which may delete itself here.
    virtual void OnFinalMessage() {}

    // How many of this window's messages are being handled on its thread
    // (a handler may end the window it runs for).
    int m_nDispatching = 0;

private:
    static LRESULT CALLBACK Proc(HWND a_hWnd, UINT a_msg, WPARAM a_wParam, LPARAM a_lParam);

    const char* m_pszWhat;
};

class MessageWindow : public ClassWindow {
public:
    using ClassWindow::ClassWindow;

    // Makes the window on the calling thread. False when it cannot be had.
    bool Create();
    // Ends a window from any thread: at once on the thread that made it;
    // from another thread, or from inside one of the window's own messages,
    // by a close request to its thread, whose handling deletes the object
    // once the window is gone (a window is destroyed only by its own
    // thread, and an object must outlive the handler running in it).
    static void Destroy(std::unique_ptr<MessageWindow> a_pWindow);
    // Takes the messages of a_first to a_last still waiting for this window
    // out of the queue, each handed to a_each (to free what it carries).
    template <class TEach>
    void DiscardPosted(UINT a_first, UINT a_last, TEach a_each)
    {
        MSG msg;
        while (m_hWnd && ::PeekMessageW(&msg, m_hWnd, a_first, a_last, PM_REMOVE))
            a_each(msg);
    }

protected:
    void OnFinalMessage() override
    {
        if (m_bDeleteSelf)
            delete this;
    }

private:
    bool m_bDeleteSelf = false;
};

// The module (program or DLL) this code is linked into.
HINSTANCE ThisModule();

} // namespace winui
