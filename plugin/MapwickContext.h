// What a worker thread of Mapwick is given when it is made, instead of
// reaching back into the application: the window its messages go to, the
// core (database, alert collector, settings, map-opening counter), the
// list of threads let go, the slot of the running search, and how to wake
// the poller. The application owns all of it and outlives every worker.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "MapwickCore.h"
#include "WaitingThreads.h"

class CThreadSearch;

// The running registration search, if any, under its lock.
struct CSearchSlot {
    std::mutex lock;
    std::unique_ptr<CThreadSearch> pSearch;
};

struct CMapwickContext {
    // The main window; null before it is made and after it is gone.
    std::atomic<HWND>& mainWindow;
    CMapwickCore& core;
    CWaitingThreads& waiting;
    CSearchSlot& search;
    // Wakes the poller, if there is one, for that printer (it just told of
    // an alert).
    std::function<void(std::uint32_t)> wakePrinter;

    // Posts to the main window while it exists.
    void Post(UINT a_nMsg, WPARAM a_wParam, LPARAM a_lParam) const
    {
        const HWND hMain = mainWindow.load();
        if (hMain && ::IsWindow(hMain))
            ::PostMessageW(hMain, a_nMsg, a_wParam, a_lParam);
    }
};
