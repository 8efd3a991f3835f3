// Mapwick's status poller: every interval it asks the main thread for the
// registered printers of the open map, reads each one's alert table, and
// reports the symbol status and the alert texts back by posted messages.
// It never touches the map.
//
// Printers are read a bounded number at a time ("Poll_Parallel"), each
// printer's requests and reports in their order. A printer that did not
// answer in a cycle is in back-off until it answers again: one try, no
// retry, and no repeat through the gateway unless the gateway reached it
// last. A printer woken by its alert trap is read at once, alone.
#pragma once

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "Handle.h"
#include "MapwickContext.h"
#include "PrinterAlert.h"
#include "ThreadModaless.h"

struct OVsnmpCancel;

class CThreadPolling : public CThreadModaless {
public:
    // Polls for the map opened as a_nMapId.
    CThreadPolling(const CMapwickContext& a_context, std::int32_t a_nMapId);
    ~CThreadPolling() override;

    // Only while the thread waits for its data (between its request and
    // SetReceiveData).
    void AddTarget(const std::string& a_strAddress, std::uint32_t a_nObject, bool a_bPlatform);
    void SetReceiveData();
    // A whole cycle now.
    void WakeUp();
    // That printer now, alone (its alert trap came); the cycles keep their
    // interval.
    void WakePrinter(std::uint32_t a_nObject);
    // Ends the thread: what is being read is cancelled and reported nowhere.
    void PostQuit();
    BOOL WaitExit(DWORD a_dwTimeOut) override;

    BOOL InitInstance() override;
    int ExitInstance() override;

private:
    struct CCycle;

    void waitReceiveData();
    void waitInterval();
    void pollCycle();
    // Reads and reports one printer (on a pool thread).
    void pollPrinter(std::uint32_t a_nObject, const CPollTarget& a_target, CCycle* a_pCycle);
    void pollWoken(std::size_t a_nParallel, CCycle* a_pCycle);
    // False when the printer did not answer.
    bool loadStatus(const CPollTarget& a_target, bool a_bBackOff, bool& a_bViaGateway, CAlertTable& a_alerts);
    void postStatus(std::uint32_t a_nObject, std::int32_t a_nDevice, const CAlertTable& a_alerts);
    void postAlerts(std::uint32_t a_nObject, std::int32_t a_nDevice, const CAlertTable& a_alerts);

    struct CancelDeleter {
        void operator()(OVsnmpCancel* a_p) const;
    };

    const CMapwickContext& m_context;
    const std::int32_t m_nMapId;
    std::map<std::uint32_t, CPollTarget> m_targets;
    winui::UniqueHandle m_hEventData;
    std::atomic<bool> m_bQuit{false};
    winui::UniqueHandle m_hEventWake;
    std::unique_ptr<OVsnmpCancel, CancelDeleter> m_pCancel;

    std::mutex m_lockState;
    bool m_bWakeAll = false;
    std::set<std::uint32_t> m_woken;       // printers whose traps came
    std::set<std::uint32_t> m_backOff;     // did not answer last time
    std::set<std::uint32_t> m_viaGateway;  // the gateway answered last time
};
