// Reading a top-level window the way a person sees it: the tree of its
// windows with class, control id, text, state and position (in pixels and,
// for dialogs, in dialog units), and the contents of list views, list and
// combo boxes and tab controls. It works on windows of other processes: the
// list-view and tab-control requests that carry pointers are answered
// through memory allocated in the target process, as Windows requires.
// tools/windump prints it; tests link it to assert what a user would see.
#pragma once

#include <windows.h>

#include <string>

namespace windump {

// The window tree under a_hTop (itself included), one line per window and
// indented by depth, with the contents of the controls that have any.
std::string DumpWindowTree(HWND a_hTop);

// The first visible top-level window of process a_dwProcessId; null if none.
HWND FindTopLevelOfProcess(DWORD a_dwProcessId);

// Writes the screen area of a window as a 24-bit BMP file.
bool SaveScreenshot(HWND a_hWnd, const std::wstring& a_strPath);

// UTF-16 to UTF-8 for printing.
std::string Narrow(const std::wstring& a_str);

} // namespace windump
