/*
 * Runs Mapwick's poller thread. InitInstance loops: it asks the main thread for targets, waits on
 * the data event, reads one cycle through a bounded work pool, then waits out the interval while
 * serving trap wake-ups. pollPrinter reads one printer through loadStatus and posts its status and
 * alerts under the map id the poller was built with. m_lockState guards the wake flag, the woken
 * set and the back-off and gateway sets that the pool threads share. m_bQuit and the cancel handle
 * cut short both waits and reads, and CCycle tallies a cycle for the trace and the Setup window.
 */
#include "MapwickPolling.h"

#include <vector>

#include "AlertLoader.h"
#include "Communities.h"
#include "MapwickMessages.h"
#include "MibRequest.h"
#include "OVsnmp.h"
#include "ResourceStringTable.h"
#include "Trace.h"
#include "WorkPool.h"

namespace {

unsigned HandleOf(const winui::UiThread& a_thread)
{
    return TraceHandleNumber(a_thread.GetThreadHandle());
}

using Clock = std::chrono::steady_clock;

// The trace tells how far a cycle is at most this often, and at its end.
constexpr auto kProgressEvery = std::chrono::seconds(2);

} // namespace

// How far the running cycle is; shared by the pool's threads.
struct CThreadPolling::CCycle {
    // Pool threads call Count at the same time, so every counter changes under this lock.
    std::mutex lock;
    std::size_t nTotal = 0;
    std::size_t nDone = 0;
    std::size_t nSilent = 0;
    Clock::time_point start = Clock::now();
    // Both stamps start at construction, so the first progress line comes no earlier than two
    // seconds into the cycle.
    Clock::time_point traced = Clock::now();

    void Count(bool a_bAnswered)
    {
        std::lock_guard<std::mutex> hold(lock);
        ++nDone;
        if (!a_bAnswered)
            ++nSilent;
        const Clock::time_point now = Clock::now();
        // The last printer never logs a progress line, because pollCycle traces the end itself.
        // For example, with 5 of 10 done and 2 s since the last line, one is written.
        if (now - traced >= kProgressEvery && nDone < nTotal) {
            traced = now;
            Trace("CThreadPolling::pollCycle(), printers done: %u / %u\n", static_cast<unsigned>(nDone),
                  static_cast<unsigned>(nTotal));
        }
    }
};

void CThreadPolling::CancelDeleter::operator()(OVsnmpCancel* a_p) const
{
    OVsnmpFreeCancel(a_p);
}

// Both events are auto-reset and start unsignalled, so each SetEvent releases a single wait.
CThreadPolling::CThreadPolling(const CMapwickContext& a_context, std::int32_t a_nMapId)
    : m_context(a_context), m_nMapId(a_nMapId), m_hEventData(::CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      m_hEventWake(::CreateEventW(nullptr, FALSE, FALSE, nullptr)), m_pCancel(OVsnmpCreateCancel())
{
}

CThreadPolling::~CThreadPolling() = default;

void CThreadPolling::AddTarget(const std::string& a_strAddress, std::uint32_t a_nObject, bool a_bPlatform)
{
    // Device index is always 1 here. A second call for the same object replaces the first.
    m_targets[a_nObject] = CPollTarget{a_bPlatform, a_strAddress, 1};
}

void CThreadPolling::SetReceiveData()
{
    ::SetEvent(m_hEventData.get());
}

void CThreadPolling::WakeUp()
{
    {
        std::lock_guard<std::mutex> hold(m_lockState);
        // The flag is set before the event, so waitInterval sees it once the wait returns.
        m_bWakeAll = true;
    }
    ::SetEvent(m_hEventWake.get());
}

void CThreadPolling::WakePrinter(std::uint32_t a_nObject)
{
    // One at a time, a trap wakes a whole cycle as it always did.
    if (m_context.core.Settings().Get().nPollParallel <= 1) {
        WakeUp();
        return;
    }
    {
        std::lock_guard<std::mutex> hold(m_lockState);
        // Repeated traps for one printer collapse into one entry until the set is taken.
        m_woken.insert(a_nObject);
    }
    ::SetEvent(m_hEventWake.get());
}

void CThreadPolling::PostQuit()
{
    Trace("CThreadPolling::PostQuit(), hThread=%u, ....\n", HandleOf(*this));
    // The flag is set before the events, so every wait they release sees it.
    m_bQuit = true;
    // What is waiting for an answer ends now, not at its time-out.
    OVsnmpCancelRequests(m_pCancel.get());
    ::SetEvent(m_hEventWake.get());
    ::SetEvent(m_hEventData.get());
    Trace("CThreadPolling::PostQuit(), hThread=%u, end\n", HandleOf(*this));
}

BOOL CThreadPolling::WaitExit(DWORD a_dwTimeOut)
{
    Trace("CThreadPolling::WaitExit(a_dwTimeOu=%u), hThread=%u....\n", static_cast<unsigned>(a_dwTimeOut),
          HandleOf(*this));
    const BOOL bExited = CThreadModaless::WaitExit(a_dwTimeOut);
    Trace("CThreadPolling::WaitExit(), hThread=%u, Success!\n", HandleOf(*this));
    return bExited;
}

BOOL CThreadPolling::InitInstance()
{
    CThreadModaless::InitInstance();
    while (!m_bQuit) {
        // The previous cycle's targets are dropped before the request, so the main thread's
        // AddTarget calls build a fresh list.
        m_targets.clear();
        m_context.Post(g_nMsgRequestPollingData, 0, 0);
        waitReceiveData();
        // PostQuit also signals the data event, so a quit ends the wait without data.
        if (m_bQuit)
            break;
        pollCycle();
        if (!m_bQuit)
            waitInterval();
    }
    return FALSE;
}

int CThreadPolling::ExitInstance()
{
    Trace("CThreadPolling::ExitInstance(), ....\n");
    CThreadModaless::ExitInstance();
    Trace("CThreadPolling::ExitInstance(), end\n");
    return 11;
}

void CThreadPolling::pollCycle()
{
    // The setting is read once, so a change applies from the next cycle.
    const std::size_t nParallel = static_cast<std::size_t>(m_context.core.Settings().Get().nPollParallel);
    {
        std::lock_guard<std::mutex> hold(m_lockState);
        // A WakeUp that came during this cycle is still set when it ends, and waitInterval then
        // returns at once.
        m_bWakeAll = false;
    }
    CCycle cycle;
    cycle.nTotal = m_targets.size();
    Trace("CThreadPolling::pollCycle(), printers: %u, at once: %u\n", static_cast<unsigned>(cycle.nTotal),
          static_cast<unsigned>(nParallel));
    {
        // The pool lives only in this block; the cycle's totals are read after it.
        CWorkPool pool(nParallel);
        // Objects already read in this cycle, whether in list order or by a trap.
        std::set<std::uint32_t> done;
        for (const auto& [nObject, target] : m_targets) {
            if (m_bQuit)
                break;
            // A printer whose trap came meanwhile goes first.
            std::set<std::uint32_t> woken;
            {
                std::lock_guard<std::mutex> hold(m_lockState);
                // The swap takes every pending wake and leaves m_woken empty for the next traps.
                woken.swap(m_woken);
            }
            // One read already in this cycle is read again: its trap is newer.
            for (std::uint32_t nWoken : woken) {
                const auto it = m_targets.find(nWoken);
                if (it == m_targets.end())
                    continue;
                // Only an object's first read counts toward the cycle. For example, if object 7
                // was read and its trap then comes, it is read again with no cycle, so nDone stays
                // within nTotal.
                const bool bFirst = done.insert(nWoken).second;
                pool.Submit([this, it, &cycle, bFirst] { pollPrinter(it->first, it->second, bFirst ? &cycle : nullptr); });
            }
            // Skips an object a trap already had read earlier in this cycle.
            if (!done.insert(nObject).second)
                continue;
            const std::uint32_t nThis = nObject;
            // The pointer stays valid because m_targets is not changed while the cycle runs.
            const CPollTarget* pTarget = &target;
            pool.Submit([this, nThis, pTarget, &cycle] { pollPrinter(nThis, *pTarget, &cycle); });
        }
    }
    // A quit leaves the last cycle's record as it was.
    if (m_bQuit)
        return;
    const auto nMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - cycle.start).count();
    m_context.core.SetLastCycle(CLastCycle{static_cast<std::int64_t>(nMs), cycle.nTotal, cycle.nSilent});
    Trace("CThreadPolling::pollCycle(), printers done: %u / %u, silent: %u, ms: %lld\n",
          static_cast<unsigned>(cycle.nDone), static_cast<unsigned>(cycle.nTotal),
          static_cast<unsigned>(cycle.nSilent), static_cast<long long>(nMs));
}

void CThreadPolling::pollWoken(std::size_t a_nParallel, CCycle* a_pCycle)
{
    std::set<std::uint32_t> woken;
    {
        std::lock_guard<std::mutex> hold(m_lockState);
        woken.swap(m_woken);
    }
    CWorkPool pool(a_nParallel);
    for (std::uint32_t nObject : woken) {
        const auto it = m_targets.find(nObject);
        if (m_bQuit)
            break;
        if (it == m_targets.end()) {
            Trace("CThreadPolling::pollWoken(), id: %d, not polled\n", static_cast<int>(nObject));
            continue;
        }
        // No cycle is passed from waitInterval, so these reads change no cycle counts.
        pool.Submit([this, it, a_pCycle] { pollPrinter(it->first, it->second, a_pCycle); });
    }
}

void CThreadPolling::pollPrinter(std::uint32_t a_nObject, const CPollTarget& a_target, CCycle* a_pCycle)
{
    bool bBackOff = false;
    bool bViaGateway = false;
    // One at a time, every printer gets its full tries as it always did.
    const bool bMayBackOff = m_context.core.Settings().Get().nPollParallel > 1;
    {
        std::lock_guard<std::mutex> hold(m_lockState);
        // Back-off applies only when reading in parallel.
        bBackOff = bMayBackOff && m_backOff.count(a_nObject) != 0;
        bViaGateway = m_viaGateway.count(a_nObject) != 0;
    }
    CAlertTable alerts;
    Trace("CThreadPolling::loadStatus(), id: %d, address: %s...\n", static_cast<int>(a_nObject),
          a_target.strAddress.c_str());
    const bool bAnswered = loadStatus(a_target, bBackOff, bViaGateway, alerts);
    Trace("CThreadPolling::loadStatus(), id: %d, end\n", static_cast<int>(a_nObject));
    // A cancelled read reports nothing: its map may be gone.
    if (m_bQuit)
        return;
    {
        std::lock_guard<std::mutex> hold(m_lockState);
        // Which way the printer was reached is remembered only when it answered.
        if (bAnswered) {
            if (bViaGateway)
                m_viaGateway.insert(a_nObject);
            else
                m_viaGateway.erase(a_nObject);
        }
        // A first silence starts back-off. Further silences keep it, and the first answer ends it.
        if (!bAnswered && !bBackOff && bMayBackOff) {
            m_backOff.insert(a_nObject);
            Trace("CThreadPolling::loadStatus(), id: %d, no answer: back-off (one try, no retry)\n",
                  static_cast<int>(a_nObject));
        } else if (bAnswered && bBackOff) {
            m_backOff.erase(a_nObject);
            Trace("CThreadPolling::loadStatus(), id: %d, answered: back-off ended\n", static_cast<int>(a_nObject));
        }
    }
    // Status is posted before alerts, so the main thread sees them in that order.
    postStatus(a_nObject, a_target.nDeviceIndex, alerts);
    postAlerts(a_nObject, a_target.nDeviceIndex, alerts);
    // Counted after posting, so the progress trace follows the reports.
    if (a_pCycle)
        a_pCycle->Count(bAnswered);
}

void CThreadPolling::waitReceiveData()
{
    Trace("CThreadPolling::waitReceiveData(), hThread=%u....\n", HandleOf(*this));
    ::WaitForSingleObject(m_hEventData.get(), INFINITE);
    Trace("CThreadPolling::waitReceiveData(), hThread=%u, Success!\n", HandleOf(*this));
}

void CThreadPolling::waitInterval()
{
    // Read anew at every wait: a changed setting applies at the next one.
    const CMapwickSettings settings = m_context.core.Settings().Get();
    // The setting is in minutes: 5 gives 300000 ms.
    const DWORD dwInterval = static_cast<DWORD>(settings.nPollingTime) * 60000u;
    Trace("CThreadPolling::waitInterval(), hThread=%u, dwInterval: %u ....\n", HandleOf(*this),
          static_cast<unsigned>(dwInterval));
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(dwInterval);
    bool bWoken = false;
    for (;;) {
        // Rounding up keeps a remaining 0.4 ms as a 1 ms wait instead of ending early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0 || m_bQuit)
            break;
        // A time-out or a failed wait ends the interval.
        if (::WaitForSingleObject(m_hEventWake.get(), static_cast<DWORD>(left)) != WAIT_OBJECT_0)
            break;
        bool bAll = false;
        {
            std::lock_guard<std::mutex> hold(m_lockState);
            bAll = m_bWakeAll;
        }
        // A quit or a whole-cycle wake ends the wait. Otherwise the event meant single printers.
        if (bAll || m_bQuit) {
            bWoken = true;
            break;
        }
        // Printers whose traps came: read now, and the wait goes on.
        pollWoken(static_cast<std::size_t>(settings.nPollParallel), nullptr);
    }
    Trace("CThreadPolling::waitInterval(), hThread=%u, bInterval=%u, end\n", HandleOf(*this), bWoken ? 1u : 0u);
}

bool CThreadPolling::loadStatus(const CPollTarget& a_target, bool a_bBackOff, bool& a_bViaGateway,
                                CAlertTable& a_alerts)
{
    CMibRequest request;
    // An address that cannot be set counts as answered with an empty table, so the printer never
    // enters back-off.
    if (!SetRequestAddress(request, a_target.strAddress)) {
        Trace("CThreadPolling::loadStatus(), end(status unknown)\n");
        return true;
    }
    // Lets PostQuit cancel this request while it waits.
    request.SetCancel(m_pCancel.get());
    // A platform-found printer tries the platform first; any other goes through the gateway.
    MibAccessMode nMode = a_target.bPlatform ? accessPlatformFirst : accessGateway;
    if (a_bBackOff) {
        // The printer is shown as not answering already: a short look.
        request.SetRetries(0);
        // In back-off, a platform printer that the gateway did not answer last time tries only the
        // platform.
        if (a_target.bPlatform && !a_bViaGateway)
            nMode = accessPlatform;
    }
    const CMapwickSettings settings = m_context.core.Settings().Get();
    const CAccessOutcome outcome =
        ReadPrinter(settings.security, m_context.core.Versions(), a_target.strAddress, request, [&](CMibRequest& a_r) {
            a_r.SetAccessMode(nMode);
            return ReadAlertTable(a_r, a_target.nDeviceIndex, rulesMapwick, a_alerts);
        });
    if (!outcome.bAnswered) {
        // Not read: its one alert gets its text, which says whether the
        // printer refused the credentials or did not answer.
        if (outcome.nRefusal) {
            Trace("CThreadPolling::loadStatus(), credentials refused: %s, %s\n", a_target.strAddress.c_str(),
                  MibPlatformErrorText(outcome.nRefusal));
            a_alerts.RemoveAll();
            // A refusal replaces every alert with a single credentials-refused alert at the
            // no-answer index.
            a_alerts.Set(NoAnswerAlertIndex(rulesMapwick), CPrinterAlert::CredentialsRefused());
        }
        a_alerts.ComputeMessages(rulesMapwick, ResourceStrings());
        return false;
    }
    // The next pollPrinter stores this in m_viaGateway.
    a_bViaGateway = request.GetAccessMode() == accessGateway;
    if (m_bQuit) {
        Trace("CThreadPolling::loadStatus(), end(isDone = 1)\n");
        return true;
    }
    CompleteAlerts(request, rulesMapwick, ResourceStrings(), a_alerts);
    return true;
}

void CThreadPolling::postStatus(std::uint32_t a_nObject, std::int32_t a_nDevice, const CAlertTable& a_alerts)
{
    // Only the low 16 bits of map id and object travel: map id 65538 arrives as 2.
    m_context.Post(g_nMsgRequestSearchData, ObjectParam(m_nMapId, a_nObject),
                   ValueParam(CMapwickCore::StatusForAlerts(a_alerts), a_nDevice));
}

void CThreadPolling::postAlerts(std::uint32_t a_nObject, std::int32_t a_nDevice, const CAlertTable& a_alerts)
{
    // An empty table still clears the collector, but then no write message is posted.
    if (m_context.core.CollectPolledAlerts(a_nObject, a_nDevice, a_alerts))
        m_context.Post(g_nMsgRequestWriteAlertMessage, ObjectParam(m_nMapId, a_nObject),
                       ValueParam(a_alerts.GetHighestSeverity(), a_nDevice));
}
