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
#include <vector>

namespace windump {

// The window tree under a_hTop (itself included), one line per window and
// indented by depth, with the contents of the controls that have any.
std::string DumpWindowTree(HWND a_hTop);

// A list view's contents, read through the target's memory.
struct CListViewRow {
    LPARAM lParam = 0;               // the item data
    int nImage = -1;                 // the image index of the first column
    bool bSelected = false;
    std::vector<std::wstring> texts; // one per column
};
struct CListViewContent {
    bool bReadable = false;
    std::vector<std::wstring> columns;
    std::vector<CListViewRow> rows;
};
CListViewContent ReadListView(HWND a_hList);

// A tab's rectangle in the tab control's client coordinates.
bool TabItemRect(HWND a_hTab, int a_nTab, RECT& a_rc);

// The first visible top-level window of process a_dwProcessId; null if none.
HWND FindTopLevelOfProcess(DWORD a_dwProcessId);

// Writes the screen area of a window as a 24-bit BMP file.
bool SaveScreenshot(HWND a_hWnd, const std::wstring& a_strPath);

// Brings a top-level window above the others without activating it, and
// gives its program a moment to paint what was covered.
bool RaiseWindow(HWND a_hWnd);

// UTF-16 to UTF-8 for printing.
std::string Narrow(const std::wstring& a_str);

} // namespace windump
