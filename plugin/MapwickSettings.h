// Mapwick's six settings as one value: what the Setup window edits and the
// registry keeps under "Control" (names and defaults in ProductKeys.h), and
// how a stored value reads, the interval clamped. The application owns the current value; worker
// threads take a copy when they need one and never read a window. Portable.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "SnmpSecurity.h"

struct CMapwickSettings {
    static constexpr int kMinPollingTime = 1;
    static constexpr int kMaxPollingTime = 60;
    static constexpr int kMaxPollParallel = 1024;

    // Until the settings are read everything is off.
    bool bStatusWatch = false;
    bool bAutoSearch = false;
    bool bTrapAccept = false;
    bool bWriteEvent = false;
    int nPollingTime = 0;     // minutes
    std::string strCommunity; // the alert notifications' community, UTF-8
    // Printers read at once by discovery and polling; 1 reads them one
    // after the other. Not edited in the Setup window.
    int nPollParallel = 1;
    // The credentials printers are read with ("Security"; edited in the
    // SNMP Security dialog).
    CSnmpSecurity security;

    // A missing registry value reads as its default (ProductKeys.h).
    // A stored flag is on only when it is 1.
    static bool FlagFromStored(std::uint32_t a_dw) { return a_dw == 1; }
    // A stored interval of 0 reads as the least, one above the most as the most.
    static int PollingTimeFromStored(std::uint32_t a_dw);
    // 0 reads as 1, above the most as the most.
    static int PollParallelFromStored(std::uint32_t a_dw);

    bool operator==(const CMapwickSettings&) const = default;
};

// The current settings, shared by the main thread, which changes them, and
// the workers, which read a copy (a changed interval applies at a poller's
// next wait).
class CMapwickSettingsSource {
public:
    CMapwickSettings Get() const
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_settings;
    }
    void Set(const CMapwickSettings& a_settings)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_settings = a_settings;
    }

private:
    mutable std::mutex m_lock;
    CMapwickSettings m_settings;
};
