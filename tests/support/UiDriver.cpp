/*
 * Finds and drives windows of other threads through Win32 calls. It waits with a bounded poll,
 * searches a thread's top-level windows for a visible dialog, posts key and mouse messages, and
 * compares screen pixels with a bitmap file. Input is posted, so the caller never waits on the
 * target's message loop. Text is read with a send that times out.
 */
#include "UiDriver.h"

#include "Gdi.h"
#include "WinDump.h"
#include "WinTestSupport.h"

#include <cstdio>
#include <vector>

namespace uidriver {

// The predicate is tried before the clock is checked, so a time-out of 0 still tests it once.
// Unsigned subtraction keeps the elapsed time right when GetTickCount wraps.
bool WaitFor(const std::function<bool()>& a_pred, DWORD a_dwTimeOut)
{
    DWORD start = ::GetTickCount();
    for (;;) {
        if (a_pred())
            return true;
        if (::GetTickCount() - start >= a_dwTimeOut)
            return false;
        ::Sleep(10);
    }
}

namespace {

struct FindDialog {
    HWND m_hOwner;
    HWND m_hFound;
};

bool IsDialogClass(HWND a_hWnd)
{
    wchar_t cls[16] = {};
    return ::GetClassNameW(a_hWnd, cls, 16) > 0 && ::lstrcmpW(cls, L"#32770") == 0;
}

// Returning FALSE stops the enumeration at the first visible dialog that passes the owner filter;
// a null m_hOwner accepts any owner.
BOOL CALLBACK FindDialogProc(HWND a_hWnd, LPARAM a_lParam)
{
    auto* find = reinterpret_cast<FindDialog*>(a_lParam);
    if (!::IsWindowVisible(a_hWnd) || !IsDialogClass(a_hWnd))
        return TRUE;
    if (find->m_hOwner && ::GetWindow(a_hWnd, GW_OWNER) != find->m_hOwner)
        return TRUE;
    find->m_hFound = a_hWnd;
    return FALSE;
}

} // namespace

// EnumThreadWindows visits only the thread's top-level windows, so child dialogs are not found.
// Null is returned when none appears before the time-out.
HWND WaitForDialogOfThread(DWORD a_dwThreadId, HWND a_hOwner, DWORD a_dwTimeOut)
{
    FindDialog find{a_hOwner, nullptr};
    WaitFor(
        [&] {
            ::EnumThreadWindows(a_dwThreadId, &FindDialogProc, reinterpret_cast<LPARAM>(&find));
            return find.m_hFound != nullptr;
        },
        a_dwTimeOut);
    return find.m_hFound;
}

HWND WaitForMessageBox(HWND a_hOwner, DWORD a_dwTimeOut)
{
    DWORD tid = ::GetWindowThreadProcessId(a_hOwner, nullptr);
    return WaitForDialogOfThread(tid, a_hOwner, a_dwTimeOut);
}

std::wstring MessageBoxText(HWND a_hBox)
{
    // The text of a system message box is its static with id 0xFFFF.
    return WindowText(::GetDlgItem(a_hBox, 0xFFFF));
}

HWND FocusOf(HWND a_hWnd)
{
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    DWORD tid = ::GetWindowThreadProcessId(a_hWnd, nullptr);
    // Null when the thread's state cannot be read; hwndFocus itself is null when nothing in that
    // thread has the focus.
    if (!::GetGUIThreadInfo(tid, &info))
        return nullptr;
    return info.hwndFocus;
}

void PressKey(HWND a_hWnd, UINT a_vk)
{
    HWND target = FocusOf(a_hWnd);
    if (!target)
        target = a_hWnd;
    // The key-down lParam holds a repeat count of 1 in its low word and the scan code from bit 16.
    // The key-up adds bit 30 (key was down) and bit 31 (being released).
    UINT scan = ::MapVirtualKeyW(a_vk, MAPVK_VK_TO_VSC);
    LPARAM down = 1 | (static_cast<LPARAM>(scan) << 16);
    LPARAM up = down | (1L << 30) | (1L << 31);
    ::PostMessageW(target, WM_KEYDOWN, a_vk, down);
    ::PostMessageW(target, WM_KEYUP, a_vk, up);
}

bool FocusControl(HWND a_hCtl)
{
    const DWORD dwTarget = ::GetWindowThreadProcessId(a_hCtl, nullptr);
    const DWORD dwSelf = ::GetCurrentThreadId();
    // SetFocus works on the window of a thread whose input state is shared.
    if (!::AttachThreadInput(dwSelf, dwTarget, TRUE))
        return false;
    ::SetFocus(a_hCtl);
    // Read while still attached: GetFocus reports the calling thread's input state, which after
    // detaching no longer includes the target's.
    const bool bFocused = ::GetFocus() == a_hCtl;
    ::AttachThreadInput(dwSelf, dwTarget, FALSE);
    return bFocused;
}

void ClickAt(HWND a_hWnd, int a_x, int a_y)
{
    // No mouse move is sent, so the target sees only the press and release at these client
    // coordinates.
    const LPARAM at = MAKELPARAM(a_x, a_y);
    ::PostMessageW(a_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::PostMessageW(a_hWnd, WM_LBUTTONUP, 0, at);
}

void ClickButton(HWND a_hDlg, int a_nId)
{
    ::PostMessageW(::GetDlgItem(a_hDlg, a_nId), BM_CLICK, 0, 0);
}

bool ShowsBitmap(HWND a_hWnd, const std::wstring& a_strBmpFile)
{
    RECT rc{};
    if (!::GetClientRect(a_hWnd, &rc) || rc.right <= 0 || rc.bottom <= 0)
        return false;
    POINT origin{0, 0};
    ::ClientToScreen(a_hWnd, &origin);
    HBITMAP hFile = static_cast<HBITMAP>(
        ::LoadImageW(nullptr, a_strBmpFile.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    if (!hFile)
        return false;
    BITMAP bm{};
    ::GetObjectW(hFile, sizeof bm, &bm);
    const std::vector<DWORD> expected = wintest::DrawnPixels(rc.right, rc.bottom, [&](HDC a_hMemory, HDC) {
        HDC hSource = ::CreateCompatibleDC(a_hMemory);
        HGDIOBJ hOld = ::SelectObject(hSource, hFile);
        const BOOL bOk = ::StretchBlt(a_hMemory, 0, 0, rc.right, rc.bottom, hSource, 0, 0, bm.bmWidth, bm.bmHeight,
                                      SRCCOPY);
        ::SelectObject(hSource, hOld);
        ::DeleteDC(hSource);
        return bOk != FALSE;
    });
    ::DeleteObject(hFile);
    // The screen's pixels over the client area, so any window covering it makes the comparison
    // fail.
    const std::vector<DWORD> shown = wintest::DrawnPixels(rc.right, rc.bottom, [&](HDC a_hMemory, HDC a_hScreen) {
        return ::BitBlt(a_hMemory, 0, 0, rc.right, rc.bottom, a_hScreen, origin.x, origin.y, SRCCOPY) != FALSE;
    });
    // An empty expected image never matches, even if the shown one is empty too; otherwise every
    // pixel must be equal.
    return !expected.empty() && expected == shown;
}

std::wstring WindowText(HWND a_hWnd)
{
    // Zero-filled, so a timed-out or failed message yields an empty string; longer texts are cut
    // to 1023 characters.
    wchar_t text[1024] = {};
    // WM_GETTEXT works across threads (GetWindowText would not ask them).
    ::SendMessageTimeoutW(a_hWnd, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_BLOCK,
                          5000, nullptr);
    return text;
}

SIZE WindowSize(HWND a_hWnd)
{
    RECT rc{};
    ::GetWindowRect(a_hWnd, &rc);
    return SIZE{rc.right - rc.left, rc.bottom - rc.top};
}

bool SaveWindowBitmap(HWND a_hWnd, const std::wstring& a_strPath)
{
    return windump::SaveScreenshot(a_hWnd, a_strPath);
}

} // namespace uidriver
