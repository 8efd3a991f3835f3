// A control of a dialog whose messages this object sees first: the class
// layer's way to paint or react in a standard control (a static that draws
// a bitmap, a button that moves what it hosts). It stands in the control's
// subclass chain (comctl32's SetWindowSubclass) from SubclassWindow until
// the control is destroyed or UnsubclassWindow; exceptions stop here, as in
// every window procedure of the layer. Not copyable.
#pragma once

#include <windows.h>

#include "Window.h"

namespace winui {

class SubclassedWindow : public Window {
public:
    SubclassedWindow() = default;
    ~SubclassedWindow() override;
    SubclassedWindow(const SubclassedWindow&) = delete;
    SubclassedWindow& operator=(const SubclassedWindow&) = delete;

    // Takes control a_hWnd (of this thread). False when the system refuses.
    bool SubclassWindow(HWND a_hWnd);
    void UnsubclassWindow();

protected:
    // A message for the control; true when handled (a_result is then the
    // answer), false to let the control handle it.
    virtual bool OnMessage(UINT /*a_msg*/, WPARAM, LPARAM, LRESULT& /*a_result*/) { return false; }
    // The control's own handling, for a handler that wants it first.
    LRESULT Default(UINT a_msg, WPARAM a_wParam, LPARAM a_lParam);

private:
    static LRESULT CALLBACK Proc(HWND a_hWnd, UINT a_msg, WPARAM a_wParam, LPARAM a_lParam, UINT_PTR a_nId,
                                 DWORD_PTR a_dwData);
};

} // namespace winui
