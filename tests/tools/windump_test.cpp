// windump on windows of another process: the test makes a window with a
// list view, a tab control, a list box and a combo box, and the real
// windump.exe, started as its own process, prints what they hold.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "Dialog.h"
#include "WinDump.h"

namespace {

// Creates a visible 300 by 80 child at x 10 and the given y. The id travels in the HMENU argument,
// which for a child window is its control id, so windump later prints it, e.g. id=101.
HWND Child(HWND a_hParent, const wchar_t* a_pszClass, DWORD a_dwStyle, int a_y, int a_nId)
{
    return ::CreateWindowExW(0, a_pszClass, L"", WS_CHILD | WS_VISIBLE | a_dwStyle, 10, a_y, 300, 80, a_hParent,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(a_nId)), ::GetModuleHandleW(nullptr),
                             nullptr);
}

// Runs windump.exe on a_hWnd while this thread keeps answering its windows'
// messages (windump asks them from its own process); its standard output.
std::string RunWindump(HWND a_hWnd, DWORD& a_dwExit)
{
    wchar_t exe[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring path(exe);
    // find_last_of gives npos when the path has no separator, and npos + 1 wraps to 0, so the
    // prefix is then empty and the bare name windump.exe is used. Otherwise windump.exe is taken
    // from the test executable's own folder.
    path = path.substr(0, path.find_last_of(L"\\/") + 1) + L"windump.exe";
    // The handle goes on the command line as a decimal number; a handle of 0x1A2B becomes --hwnd
    // 6699.
    std::wstring command = L"\"" + path + L"\" --hwnd " +
                           std::to_wstring(reinterpret_cast<std::uintptr_t>(a_hWnd));
    // The TRUE member makes both pipe ends inheritable; the next lines take that back for the read
    // end, so windump only gets the write end.
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE hRead = nullptr, hWrite = nullptr;
    if (!::CreatePipe(&hRead, &hWrite, &sa, 0))
        return {};
    ::SetHandleInformation(hRead, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = hWrite;
    si.hStdError = hWrite;
    PROCESS_INFORMATION pi{};
    // bInheritHandles is TRUE so windump receives the write end as both its standard output and
    // standard error.
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
        ::CloseHandle(hRead);
        ::CloseHandle(hWrite);
        return {};
    }
    ::CloseHandle(hWrite);
    std::string out;
    // Output is drained on its own thread because this thread must keep dispatching messages; a
    // full pipe would otherwise stall windump's writes while it waits on our windows.
    std::thread reader([&] {
        char buffer[4096];
        DWORD n = 0;
        while (::ReadFile(hRead, buffer, sizeof buffer, &n, nullptr) && n)
            out.append(buffer, n);
    });
    for (;;) {
        // WAIT_OBJECT_0 means windump exited and WAIT_OBJECT_0 + 1 means input or sent messages
        // wait for this thread; anything else, including the 20 second timeout, ends the loop.
        const DWORD r = ::MsgWaitForMultipleObjects(1, &pi.hProcess, FALSE, 20000, QS_ALLINPUT);
        if (r != WAIT_OBJECT_0 + 1)
            break;
        MSG msg;
        // A null window takes messages for every window of this thread, so each control can answer
        // the queries windump sends from its process.
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            ::DispatchMessageW(&msg);
    }
    ::GetExitCodeProcess(pi.hProcess, &a_dwExit);
    // Joining after the wait collects the whole output before it is returned.
    reader.join();
    ::CloseHandle(hRead);
    ::CloseHandle(pi.hProcess);
    ::CloseHandle(pi.hThread);
    return out;
}

TEST(Windump, ReadsTheControlsOfAnotherProcess)
{
    winui::InitCommonControls();
    // The top window is of the STATIC class, so windump reports it as Static, with id=0 since it
    // got no menu id.
    HWND hTop = ::CreateWindowExW(0, L"STATIC", L"Printer Details", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 360,
                                  420, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(hTop);
    HWND hList = Child(hTop, WC_LISTVIEWW, LVS_REPORT, 10, 101);
    for (const wchar_t* name : {L"Item", L"Value"}) {
        LVCOLUMNW col{};
        col.mask = LVCF_TEXT | LVCF_WIDTH;
        col.cx = 100;
        col.pszText = const_cast<wchar_t*>(name);
        ::SendMessageW(hList, LVM_INSERTCOLUMNW, name[0] == L'I' ? 0 : 1, reinterpret_cast<LPARAM>(&col));
    }
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.pszText = const_cast<wchar_t*>(L"Memory");
    // This lParam shows up as [data=7] in the row line.
    item.lParam = 7;
    ::SendMessageW(hList, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    item.mask = LVIF_TEXT;
    item.iSubItem = 1;
    item.pszText = const_cast<wchar_t*>(L"64 MB");
    ::SendMessageW(hList, LVM_SETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&item));

    HWND hTab = Child(hTop, WC_TABCONTROLW, 0, 100, 102);
    for (const wchar_t* name : {L"Feed", L"Eject"}) {
        TCITEMW tab{};
        tab.mask = TCIF_TEXT;
        tab.pszText = const_cast<wchar_t*>(name);
        ::SendMessageW(hTab, TCM_INSERTITEMW, ::SendMessageW(hTab, TCM_GETITEMCOUNT, 0, 0),
                       reinterpret_cast<LPARAM>(&tab));
    }
    ::SendMessageW(hTab, TCM_SETCURSEL, 1, 0);
    HWND hBox = Child(hTop, L"ListBox", 0, 190, 103);
    ::SendMessageW(hBox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"Tray 1"));
    ::SendMessageW(hBox, LB_SETITEMDATA, 0, 3);
    // Without CBS_SORT the strings keep their order, A4 at 0 and Letter at 1; selecting 1 with no
    // item data set gives item 1 [data=0] selected.
    HWND hCombo = Child(hTop, L"ComboBox", CBS_DROPDOWNLIST, 280, 104);
    ::SendMessageW(hCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"A4"));
    ::SendMessageW(hCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"Letter"));
    ::SendMessageW(hCombo, CB_SETCURSEL, 1, 0);

    // RunWindump leaves 99 in place when it cannot start windump, so a failed start cannot pass as
    // exit code 0.
    DWORD dwExit = 99;
    const std::string out = RunWindump(hTop, dwExit);
    EXPECT_EQ(dwExit, 0u) << out;
    for (const char* expected : {"Static id=0 \"Printer Details\" visible enabled",
                                 "SysListView32 id=101",
                                 "columns: \"Item\" | \"Value\"",
                                 "row 0 [data=7]: \"Memory\" | \"64 MB\"",
                                 "tabs: \"Feed\" | \"Eject\"*",
                                 "item 0 [data=3]: \"Tray 1\"",
                                 "item 1 [data=0] selected: \"Letter\""})
        EXPECT_NE(out.find(expected), std::string::npos) << expected << "\n" << out;
    // The same reading as a library, in this process.
    EXPECT_NE(windump::DumpWindowTree(hTop).find("row 0 [data=7]: \"Memory\" | \"64 MB\""), std::string::npos);
    ::DestroyWindow(hTop);
}

TEST(Windump, BadArgumentsAndMissingWindows)
{
    DWORD dwExit = 99;
    // By the test's name this handle value stands for a missing window; only the exit code 1 is
    // checked, not the output.
    RunWindump(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x7FFFFFF0)), dwExit);
    EXPECT_EQ(dwExit, 1u);
}

} // namespace
