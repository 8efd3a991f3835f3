// One SNMP request of a status-window dialog, run in a short-lived thread so
// that the dialog stays responsive however slowly the printer answers. The
// dialog fills the request, starts the thread, and gets (message, wParam,
// lParam) posted back when the request is complete, unless its window is
// gone by then. It then reads the results, waits for the thread and deletes
// the object: the thread never deletes it.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "Handle.h"
#include "MibRequest.h"
#include "UiThread.h"
#include "VigiloSettings.h"

// Waits without limit for a thread's exit event, then for the thread's very
// end (the event is set just before it); nothing for a thread never started.
void WaitThreadEnd(HANDLE a_hEventExit, HANDLE a_hThread);

class CThreadMibAccess : public winui::UiThread {
public:
    enum Access : std::int32_t { accessNone = 0, accessLoad = 1, accessLoadEntry = 2, accessStore = 3 };

    // a_settings: the run's address, community and access mode, which the
    // request takes when it runs.
    CThreadMibAccess(HWND a_hOwner, const CVigiloOptions& a_settings);

    // A walk of the subtree under a_strOid.
    void SetLoadEntry(const std::string& a_strOid);
    // A get of the identifiers, in order.
    void SetLoad(const std::vector<std::string>& a_oids);
    // A get of the identifiers, value i tagged a_tags[i] (the tags come back
    // with the results). The two lists have the same length.
    void SetLoad(const std::vector<std::string>& a_oids, const std::vector<std::int32_t>& a_tags);

    // Starts the thread at once.
    bool Start() { return CreateThread() != FALSE; }
    // Waits without limit until the thread has really ended.
    void WaitExit();

    BOOL InitInstance() override;
    int ExitInstance() override;

    HWND m_hOwner;
    std::int32_t m_nAccess = accessNone;
    CMibRequest m_request;  // the values asked for; after the run, the results
    UINT m_nMessage = 0;
    WPARAM m_wParam = 0;
    LPARAM m_lParam = 0;

private:
    const CVigiloOptions m_settings;
    winui::UniqueHandle m_hEventExit;
};
