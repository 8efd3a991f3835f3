/*
 * Links an object to a control through comctl32's subclass chain, with the object pointer as the
 * subclass data so the static Proc finds it. Proc offers each message to OnMessage and falls back
 * to DefSubclassProc when it declines or throws. At WM_NCDESTROY, Proc removes the subclass itself
 * and clears the object's handle.
 */
#include "SubclassedWindow.h"

#include <commctrl.h>

#include <cstdio>

#include "Report.h"

namespace winui {

namespace {

// One id for every subclass of this layer: a window has at most one object.
constexpr UINT_PTR kSubclassId = 0x4C554D;

} // namespace

SubclassedWindow::~SubclassedWindow()
{
    UnsubclassWindow();
}

bool SubclassedWindow::SubclassWindow(HWND a_hWnd)
{
    // A second attach or a null window is refused; m_hWnd is set only once the system accepted the
    // subclass.
    if (m_hWnd || !a_hWnd ||
        !::SetWindowSubclass(a_hWnd, &SubclassedWindow::Proc, kSubclassId, reinterpret_cast<DWORD_PTR>(this)))
        return false;
    m_hWnd = a_hWnd;
    return true;
}

void SubclassedWindow::UnsubclassWindow()
{
    // Clearing the handle first makes a repeated call, or the destructor after one, do nothing.
    const HWND hWnd = m_hWnd.exchange(nullptr);
    if (hWnd && ::IsWindow(hWnd))
        ::RemoveWindowSubclass(hWnd, &SubclassedWindow::Proc, kSubclassId);
}

LRESULT SubclassedWindow::Default(UINT a_msg, WPARAM a_wParam, LPARAM a_lParam)
{
    return ::DefSubclassProc(m_hWnd, a_msg, a_wParam, a_lParam);
}

LRESULT CALLBACK SubclassedWindow::Proc(HWND a_hWnd, UINT a_msg, WPARAM a_wParam, LPARAM a_lParam, UINT_PTR,
                                        DWORD_PTR a_dwData)
{
    auto* self = reinterpret_cast<SubclassedWindow*>(a_dwData);
    if (a_msg == WM_NCDESTROY) {
        // The control goes: so does the link to this object.
        ::RemoveWindowSubclass(a_hWnd, &SubclassedWindow::Proc, kSubclassId);
        // Cleared only while the object still names this control.
        if (self && self->m_hWnd == a_hWnd)
            self->m_hWnd = nullptr;
        return ::DefSubclassProc(a_hWnd, a_msg, a_wParam, a_lParam);
    }
    if (self) {
        try {
            LRESULT result = 0;
            if (self->OnMessage(a_msg, a_wParam, a_lParam, result))
                return result;
        } catch (...) {
            char where[64];
            std::snprintf(where, sizeof where, "control %d, message 0x%04X", ::GetDlgCtrlID(a_hWnd), a_msg);
            // After the report the message goes on to the control's own handling, as if OnMessage
            // had declined it.
            ReportCaughtException(where);
        }
    }
    return ::DefSubclassProc(a_hWnd, a_msg, a_wParam, a_lParam);
}

} // namespace winui
