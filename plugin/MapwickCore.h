// Mapwick's decisions, apart from the windows and the platform library they
// are carried out through: which printers a polling cycle reads, what a
// polled printer's alerts make of its symbol status and of the alert
// collector, what a found or reset printer does to its symbols, which
// alert lines are written once per name and whether to the management
// station or the event browser, and that results of a map opened before
// the current one are dropped (the map-opening counter travels in 16 bits
// beside an object id of 16 bits). The core owns what Mapwick knows of the
// open map (the database, the collector, the settings) and reaches the map
// only through IMapwickMap: the platform's client library in the program,
// a fake in the tests. Portable.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "AlertCollector.h"
#include "MapInfoDoc.h"
#include "MapwickSettings.h"
#include "PrinterAccess.h"

class CAlertTable;

// What Mapwick learned about the open map, and the lock every thread takes
// to read or change it.
struct CMapDatabase {
    std::mutex lock;
    CMapInfoDoc doc;
};

// One symbol of the open map, as the core acts on it.
class IMapSymbol {
public:
    virtual ~IMapSymbol() = default;
    virtual std::uint32_t GetObjectId() const = 0;
    // The symbol carries the plug-in's application.
    virtual bool IsOwn() const = 0;
    // The printer look for a marking technology.
    virtual void MarkPrinter(std::int32_t a_nMarkTech) = 0;
    // Back to a plain computer with its IP status.
    virtual void ResetPrinter() = 0;
    virtual void SetStatus(std::int32_t a_nStatus) = 0;
};

// The open map as the core needs it. Every call is made on the main thread.
class IMapwickMap {
public:
    struct CPrinter {
        std::string strAddress;
        std::uint32_t nObject = 0;
    };

    virtual ~IMapwickMap() = default;
    // The object's symbols on the open map (none without a map).
    virtual void ForSymbolsOfObject(std::uint32_t a_nObject, const std::function<void(IMapSymbol&)>& a_each) = 0;
    // The symbols carrying the plug-in's application, in the map's order.
    virtual std::vector<CPrinter> AppSymbols() = 0;
    // The printer's names for its alert lines: its host name (or IP
    // address) and its IPX address, from its first symbol.
    virtual std::vector<std::string> AlertNames(std::uint32_t a_nObject) = 0;
    // The management station's address; empty when there is none.
    virtual std::string StationAddress() = 0;
    // A line of the platform's event browser, "name: text".
    virtual void WriteAlertLine(std::int32_t a_nCode, const std::string& a_strName, const std::string& a_strText) = 0;
    // An event to the management station.
    virtual void SendEvent(const std::string& a_strStation, std::int32_t a_nCode, const std::string& a_strName,
                           const std::string& a_strText) = 0;
};

// A printer a polling cycle reads.
struct CPollTarget {
    bool bPlatform = false;
    std::string strAddress;
    std::int32_t nDeviceIndex = 1;
};

// The last polling cycle, for the Setup window.
struct CLastCycle {
    std::int64_t nMs = -1;  // -1: no cycle ended yet
    std::size_t nPrinters = 0;
    std::size_t nSilent = 0;
};

class CMapwickCore {
public:
    explicit CMapwickCore(IMapwickMap& a_map) : m_map(a_map) {}
    CMapwickCore(const CMapwickCore&) = delete;
    CMapwickCore& operator=(const CMapwickCore&) = delete;

    CMapDatabase& Database() { return m_database; }
    CAlertCollector& Alerts() { return m_alerts; }
    CMapwickSettingsSource& Settings() { return m_settings; }
    const CMapwickSettingsSource& Settings() const { return m_settings; }
    // The SNMP version each printer of the open map answered last.
    CPrinterVersions& Versions() { return m_versions; }

    // The map-opening counter: workers carry the value they were started
    // with, and their results count only while it is still current.
    std::int32_t MapId() const { return m_nMapId.load(); }
    const std::atomic<std::int32_t>& MapIdCounter() const { return m_nMapId; }
    std::int32_t OpenedMap() { return ++m_nMapId; }
    // A 16-bit map id of a message is the current map's.
    bool IsCurrent16(std::int32_t a_nMapId16) const { return a_nMapId16 == (m_nMapId.load() & 0xFFFF); }

    // The printers of a polling cycle, by object: the plug-in's symbols, each
    // read the way the search reached it.
    std::vector<std::pair<std::uint32_t, CPollTarget>> PollTargets();
    // Those of some of the plug-in's symbols.
    std::vector<std::pair<std::uint32_t, CPollTarget>> PollTargets(const std::vector<IMapwickMap::CPrinter>& a_printers);

    // A polled printer's report (the poller's thread). The symbol status its
    // highest severity stands for:
    static std::int32_t StatusForAlerts(const CAlertTable& a_alerts);
    // Its alert texts into the collector (none: the device's texts go);
    // true when an alert line is due.
    bool CollectPolledAlerts(std::uint32_t a_nObject, std::int32_t a_nDevice, const CAlertTable& a_alerts);

    // What the workers report, on the main thread. Results of a map opened
    // before the current one are dropped.
    // A polled printer's status: its own symbols get the printer look and
    // the status, any other symbol of the object is made a plain computer.
    void OnStatus(std::int32_t a_nMapId16, std::uint32_t a_nObject, std::int32_t a_nStatus);
    // The search found a printer: its symbols get the printer look.
    void OnPrinterFound(std::int32_t a_nMapId, std::uint32_t a_nObject);
    // The search found no printer: its own symbols are plain computers again.
    void OnPrinterGone(std::int32_t a_nMapId, std::uint32_t a_nObject);
    // The search is over; true when it was the current map's (the database
    // is then saved).
    bool OnSearchFinished(std::int32_t a_nMapId);
    // The device's waiting alert texts as one line for each of the
    // printer's names, to the station when there is one, else to the
    // event browser; nothing is written when writing events is off.
    void OnWriteAlerts(std::int32_t a_nMapId16, std::uint32_t a_nObject, std::int32_t a_nDevice, std::int32_t a_nWorst);

    // The printer look of a symbol: the marking technology stored for the
    // object's first device (1 with no device).
    void MarkPrinter(IMapSymbol& a_symbol);

    // The search's findings (the search's thread).
    void RecordFound(std::uint32_t a_nObject, bool a_bPlatform, std::int32_t a_nDevice, std::int32_t a_nMarkTech);
    void RecordGone(std::uint32_t a_nObject);

    void SetLastCycle(const CLastCycle& a_cycle)
    {
        std::lock_guard<std::mutex> hold(m_lockCycle);
        m_lastCycle = a_cycle;
    }
    CLastCycle LastCycle() const
    {
        std::lock_guard<std::mutex> hold(m_lockCycle);
        return m_lastCycle;
    }

private:
    IMapwickMap& m_map;
    CMapDatabase m_database;
    CAlertCollector m_alerts;
    CMapwickSettingsSource m_settings;
    CPrinterVersions m_versions;
    std::atomic<std::int32_t> m_nMapId{0};
    mutable std::mutex m_lockCycle;
    CLastCycle m_lastCycle;
};
