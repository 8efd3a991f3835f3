// Vigilo's polling thread: re-reads the printer's alert table at an
// interval, computes the alert texts, and tells the main window with
// "ORVAN:FindAlert". It then leaves the table alone until the main window has
// taken the results (SetReceiveData): the post and that wait hand the table
// over instead of a lock. The first cycle runs at once.
#pragma once

#include <windows.h>

#include <atomic>

#include "Handle.h"
#include "PrinterAlert.h"
#include "UiThread.h"
#include "VigiloSettings.h"

class IStringTable;

class CThreadPolling : public winui::UiThread {
public:
    // a_strings: the texts of the alerts (the program's string table);
    // a_settings: the printer and how to reach it.
    CThreadPolling(const IStringTable& a_strings, const CVigiloOptions& a_settings);

    // Longest wait between two cycles, in ms; set before the start.
    DWORD m_dwInterval = 10000;
    // The window told of each cycle; null: the application's main window,
    // looked up when the thread starts.
    HWND m_hTarget = nullptr;

    bool Start() { return CreateThread() != FALSE; }
    // Ends the interval wait early.
    void WakeUp() { ::SetEvent(m_hEventWake.get()); }
    // The main window has taken a cycle's results: one more cycle may run.
    void SetReceiveData() { ::SetEvent(m_hEventReceive.get()); }
    // Ends the loop at its next wait; a cycle reading the printer ends first.
    void PostQuit();
    // Waits without limit until the thread has really ended.
    void WaitExit();

    // The last cycle's alerts: for the main window between "ORVAN:FindAlert"
    // and SetReceiveData only.
    const CAlertTable& Alerts() const { return m_alerts; }

    BOOL InitInstance() override;
    int ExitInstance() override;

private:
    void loadAlert();

    const IStringTable& m_strings;
    const CVigiloOptions m_settings;
    winui::UniqueHandle m_hEventWake;
    winui::UniqueHandle m_hEventExit;
    winui::UniqueHandle m_hEventReceive;
    std::atomic<bool> m_bQuit{false};
    CAlertTable m_alerts;
};
