// Mapwick's status poller: every interval it asks the main thread for the
// registered printers of the open map, reads each one's alert table, and
// reports the symbol status and the alert texts back by posted messages.
// It never touches the map.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <string>

#include "Handle.h"
#include "MapwickContext.h"
#include "PrinterAlert.h"
#include "ThreadModaless.h"

class CThreadPolling : public CThreadModaless {
public:
    // Polls for the map opened as a_nMapId.
    CThreadPolling(const CMapwickContext& a_context, std::int32_t a_nMapId);

    // Only while the thread waits for its data (between its request and
    // SetReceiveData).
    void AddTarget(const std::string& a_strAddress, std::uint32_t a_nObject, bool a_bPlatform);
    void SetReceiveData();
    void WakeUp();
    void PostQuit();
    BOOL WaitExit(DWORD a_dwTimeOut) override;

    BOOL InitInstance() override;
    int ExitInstance() override;

private:
    void waitReceiveData();
    void waitInterval();
    void loadStatus(const CPollTarget& a_target);
    void postStatus(std::uint32_t a_nObject, std::int32_t a_nDevice);
    void postAlerts(std::uint32_t a_nObject, std::int32_t a_nDevice);

    const CMapwickContext& m_context;
    const std::int32_t m_nMapId;
    std::map<std::uint32_t, CPollTarget> m_targets;
    winui::UniqueHandle m_hEventData;
    std::atomic<bool> m_bQuit{false};
    winui::UniqueHandle m_hEventWake;
    CAlertTable m_alerts;
};
