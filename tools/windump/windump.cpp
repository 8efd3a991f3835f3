// windump: prints the window tree of a top-level window of a running
// program, as a person would see it, and can save its screenshot.
//
//   windump --pid N | --title TEXT | --hwnd 0xHANDLE [--shot FILE.bmp [--raise]]
//
// A screenshot is what the screen shows where the window is; --raise brings
// the window above the others first (without activating it).
//
// Exit status: 0 done, 1 no such window, 2 bad arguments.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

#include "WinDump.h"

int wmain(int argc, wchar_t** argv)
{
    HWND hTop = nullptr;
    std::wstring strShot;
    bool bTarget = false, bRaise = false;
    for (int i = 1; i < argc; ++i) {
        const std::wstring arg = argv[i];
        const bool bValue = i + 1 < argc;
        if (arg == L"--pid" && bValue) {
            hTop = windump::FindTopLevelOfProcess(static_cast<DWORD>(std::wcstoul(argv[++i], nullptr, 10)));
            bTarget = true;
        } else if (arg == L"--title" && bValue) {
            hTop = ::FindWindowW(nullptr, argv[++i]);
            bTarget = true;
        } else if (arg == L"--hwnd" && bValue) {
            hTop = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::wcstoull(argv[++i], nullptr, 0)));
            bTarget = true;
        } else if (arg == L"--shot" && bValue) {
            strShot = argv[++i];
        } else if (arg == L"--raise") {
            bRaise = true;
        } else {
            std::fprintf(stderr, "usage: windump --pid N | --title TEXT | --hwnd 0xHANDLE [--shot FILE.bmp [--raise]]\n");
            return 2;
        }
    }
    if (!bTarget) {
        std::fprintf(stderr, "usage: windump --pid N | --title TEXT | --hwnd 0xHANDLE [--shot FILE.bmp [--raise]]\n");
        return 2;
    }
    if (!hTop || !::IsWindow(hTop)) {
        std::fprintf(stderr, "windump: no such window\n");
        return 1;
    }
    std::fputs(windump::DumpWindowTree(hTop).c_str(), stdout);
    if (!strShot.empty() && bRaise && !windump::RaiseWindow(hTop)) {
        std::fprintf(stderr, "windump: the window cannot be raised\n");
        return 1;
    }
    if (!strShot.empty() && !windump::SaveScreenshot(hTop, strShot)) {
        std::fprintf(stderr, "windump: screenshot not saved\n");
        return 1;
    }
    return 0;
}
