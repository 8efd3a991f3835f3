/*
 * Turns the platform's view of the open map and the poller's and search's findings into changes to
 * Mapwick's database, alert collector and map symbols. The poller thread uses PollTargets,
 * StatusForAlerts and CollectPolledAlerts. Search threads use RecordFound and RecordGone. The main
 * thread runs the On* handlers, which first drop any message whose map id is not the current one.
 * Every read or write of the database holds m_database.lock, and the lock is never held while a
 * symbol is changed.
 */
#include "MapwickCore.h"

#include "PrinterAlert.h"
#include "Trace.h"

std::vector<std::pair<std::uint32_t, CPollTarget>> CMapwickCore::PollTargets()
{
    // The map is read before the database lock is taken; the overload below does the locking.
    return PollTargets(m_map.AppSymbols());
}

std::vector<std::pair<std::uint32_t, CPollTarget>> CMapwickCore::PollTargets(
    const std::vector<IMapwickMap::CPrinter>& a_printers)
{
    const std::vector<IMapwickMap::CPrinter>& printers = a_printers;
    std::vector<std::pair<std::uint32_t, CPollTarget>> targets;
    // One lock covers the whole loop, so every target's platform flag comes from the same database
    // state; nDeviceIndex keeps its default of 1.
    std::lock_guard<std::mutex> hold(m_database.lock);
    for (const IMapwickMap::CPrinter& printer : printers) {
        CPollTarget target;
        target.bPlatform = m_database.doc.m_symbols.IsPlatformSnmp(printer.nObject);
        target.strAddress = printer.strAddress;
        targets.emplace_back(printer.nObject, target);
    }
    return targets;
}

std::int32_t CMapwickCore::StatusForAlerts(const CAlertTable& a_alerts)
{
    return SymbolStatusForSeverity(a_alerts.GetHighestSeverity());
}

bool CMapwickCore::CollectPolledAlerts(std::uint32_t a_nObject, std::int32_t a_nDevice, const CAlertTable& a_alerts)
{
    // An empty table removes the texts already collected for this object and device, and no alert
    // line is asked for.
    if (a_alerts.IsEmpty()) {
        m_alerts.Remove(a_nObject, a_nDevice);
        return false;
    }
    for (const auto& [nIndex, alert] : a_alerts.Alerts())
        m_alerts.AddText(a_nObject, a_nDevice, nIndex, alert.m_strMessage, a_alerts.IsTorn(nIndex));
    return true;
}

void CMapwickCore::OnStatus(std::int32_t a_nMapId16, std::uint32_t a_nObject, std::int32_t a_nStatus)
{
    // The id came through ObjectParam, so only its low 16 bits are compared: with the counter at
    // 65537, a message carrying 1 is current.
    if (!IsCurrent16(a_nMapId16))
        return;
    m_map.ForSymbolsOfObject(a_nObject, [&](IMapSymbol& a_symbol) {
        // The status is set only after MarkPrinter, so it lands on a symbol that already has the
        // printer look.
        if (a_symbol.IsOwn()) {
            MarkPrinter(a_symbol);
            a_symbol.SetStatus(a_nStatus);
        } else {
            a_symbol.ResetPrinter();
        }
    });
}

void CMapwickCore::OnPrinterFound(std::int32_t a_nMapId, std::uint32_t a_nObject)
{
    // Search messages carry the full map id and are compared whole.
    if (a_nMapId != m_nMapId.load())
        return;
    m_map.ForSymbolsOfObject(a_nObject, [&](IMapSymbol& a_symbol) { MarkPrinter(a_symbol); });
}

void CMapwickCore::OnPrinterGone(std::int32_t a_nMapId, std::uint32_t a_nObject)
{
    if (a_nMapId != m_nMapId.load())
        return;
    m_map.ForSymbolsOfObject(a_nObject, [&](IMapSymbol& a_symbol) {
        // Symbols of other applications are left as they are.
        if (a_symbol.IsOwn())
            a_symbol.ResetPrinter();
    });
}

bool CMapwickCore::OnSearchFinished(std::int32_t a_nMapId)
{
    Trace("OnFinishSearchSymbol(%d)\n", static_cast<int>(a_nMapId));
    if (a_nMapId != m_nMapId.load()) {
        Trace("OnFinishSearchSymbol(), %d != %d\n", static_cast<int>(a_nMapId), static_cast<int>(m_nMapId.load()));
        return false;
    }
    return true;
}

void CMapwickCore::OnWriteAlerts(std::int32_t a_nMapId16, std::uint32_t a_nObject, std::int32_t a_nDevice,
                                 std::int32_t a_nWorst)
{
    if (!IsCurrent16(a_nMapId16)) {
        Trace("CMapwickApp::OnRequestWriteAlertMessage(), nMapId(%d) != m_nPrivateMapId(%d)\n",
              static_cast<int>(a_nMapId16), static_cast<int>(m_nMapId.load()));
        return;
    }
    // The names are taken before Compose, so an object with no symbols still has its waiting texts
    // consumed.
    const std::vector<std::string> names = m_map.AlertNames(a_nObject);
    // Taken even when nothing is written: each text is written once at most.
    const std::string strMessage = m_alerts.Compose(a_nObject, a_nDevice);
    if (strMessage.empty())
        return;
    const std::string strStation = m_map.StationAddress();
    const std::int32_t nCode = AlertSeverityCode(a_nWorst);
    if (!m_settings.Get().bWriteEvent)
        return;
    for (const std::string& name : names) {
        // Each name gets its own copy of the same text: two names give two events or two lines.
        if (!strStation.empty())
            m_map.SendEvent(strStation, nCode, name, strMessage);
        else
            m_map.WriteAlertLine(nCode, name, strMessage);
    }
}

void CMapwickCore::MarkPrinter(IMapSymbol& a_symbol)
{
    // Stays 1 when the database holds no device for the object.
    std::int32_t nMarkTech = 1;
    {
        // The lock is scoped to this block so that the symbol's MarkPrinter below runs without it.
        std::lock_guard<std::mutex> hold(m_database.lock);
        std::vector<std::int32_t> devices;
        m_database.doc.m_symbols.GetDevices(a_symbol.GetObjectId(), devices);
        if (devices.empty())
            Trace("*** cannot find hrDeviceIndex in database, use default index=1, marktech=%d\n", 1);
        else
            nMarkTech = m_database.doc.m_symbols.GetMarkerTech(a_symbol.GetObjectId(), devices.front());
    }
    a_symbol.MarkPrinter(nMarkTech);
}

void CMapwickCore::RecordFound(std::uint32_t a_nObject, bool a_bPlatform, std::int32_t a_nDevice,
                               std::int32_t a_nMarkTech)
{
    // All three updates happen under one lock, so a reader never sees the platform flag without
    // the device and its marking technology.
    std::lock_guard<std::mutex> hold(m_database.lock);
    CSymbolSearch& symbols = m_database.doc.m_symbols;
    symbols.SetPlatformSnmp(a_nObject, a_bPlatform);
    symbols.AddDevice(a_nObject, a_nDevice);
    symbols.SetMarkerTech(a_nObject, a_nDevice, a_nMarkTech);
}

void CMapwickCore::RecordGone(std::uint32_t a_nObject)
{
    std::lock_guard<std::mutex> hold(m_database.lock);
    m_database.doc.m_symbols.RemoveObject(a_nObject);
}
