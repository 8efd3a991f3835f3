/*
 * CThreadSearch runs a search on its own thread. InitInstance starts a progress dialog thread, and
 * searchObjects hands each queued object to a work pool whose threads call probeObject. Once the
 * pool drains, updateSearchResult writes per-submap states before the finish message is posted.
 * Pausing is a handshake: PostPause sets m_bPause, the loop drains the pool and signals
 * m_hEventPaused, and Restart signals m_hEventRestart. CThreadPauseSearch collects objects, then
 * on its own thread pauses or creates the search for the same map, offers the objects and restarts
 * it.
 */
#include "ThreadSearch.h"

#include <chrono>
#include <memory>

#include "DlgSearch.h"
#include "MapwickMessages.h"
#include "OVsnmp.h"
#include "WorkPool.h"
#include "Trace.h"
#include "res/dlg_search.h"

namespace {

// Gives a number for the thread handle, used only in traces.
unsigned HandleOf(const winui::UiThread& a_thread)
{
    return TraceHandleNumber(a_thread.GetThreadHandle());
}

} // namespace

// --- CThreadSearch -----------------------------------------------------------

CThreadSearch::CThreadSearch(const CMapwickContext& a_context, std::int32_t a_nMapId)
    : m_context(a_context), m_nMapId(a_nMapId), m_hEventPaused(::CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      m_hEventRestart(::CreateEventW(nullptr, FALSE, FALSE, nullptr)), m_pCancel(OVsnmpCreateCancel())
{
}

// Frees the cancel object made in the constructor when m_pCancel is destroyed.
void CThreadSearch::CancelDeleter::operator()(OVsnmpCancel* a_p) const
{
    OVsnmpFreeCancel(a_p);
}

CThreadSearch::~CThreadSearch() = default;

HWND CThreadSearch::GetDialogWindow() const
{
    // Null before the dialog thread has started and after InitInstance has cleared it, so callers
    // get no window then.
    const CDlgSearch* pDlg = m_pDlgSearch.load();
    return pDlg ? pDlg->GetSafeHwnd() : nullptr;
}

// Refuses once searchObjects has cleared m_bSearching, which tells the pause thread to start a
// fresh search. Because m_bSearching starts true, a new search can be paused before its thread
// runs.
BOOL CThreadSearch::PostPause()
{
    Trace("CThreadSearch::PostPause(void), start....\n");
    BOOL bPaused = FALSE;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_bSearching) {
            m_bPause = true;
            bPaused = TRUE;
        }
    }
    Trace("CThreadSearch::PostPause(void), end\n");
    return bPaused;
}

BOOL CThreadSearch::WaitPause(DWORD a_dwTimeOut)
{
    Trace("CThreadSearch::WaitPause(), hThread=%u....\n", HandleOf(*this));
    BOOL bPaused = FALSE;
    // The paused event is auto-reset, so one successful wait consumes the signal of one pause.
    if (IsStillActive())
        bPaused = ::WaitForSingleObject(m_hEventPaused.get(), a_dwTimeOut) == WAIT_OBJECT_0;
    Trace("CThreadSearch::WaitPause(), hThread=%u, bSuccess: %d\n", HandleOf(*this), bPaused);
    return bPaused;
}

void CThreadSearch::Restart()
{
    // m_bPause is cleared before the event is set, so the woken loop does not park again at once.
    m_bPause = false;
    ::SetEvent(m_hEventRestart.get());
}

BOOL CThreadSearch::Add(const std::string& a_strAddress, std::uint32_t a_nObject, std::uint32_t a_nSubmap,
                        bool a_bPlatform, std::int32_t a_nDevice)
{
    // The first offer of an object wins.
    if (a_strAddress.empty() || m_objects.count(a_nObject))
        return FALSE;
    CSearchObject object;
    object.strAddress = a_strAddress;
    object.bPlatform = a_bPlatform;
    object.nSubmap = a_nSubmap;
    object.nDeviceIndex = a_nDevice;
    // The queue keeps the order of offers and the map holds the data, so every queued id has an
    // entry.
    m_queue.push_back(a_nObject);
    m_objects[a_nObject] = object;
    return TRUE;
}

BOOL CThreadSearch::AddObject(const std::string& a_strAddress, std::uint32_t a_nObject, bool a_bPlatform,
                              std::int32_t a_nDevice)
{
    // An empty address is dropped yet reported as TRUE, and m_bSubmapSearch is left untouched.
    if (a_strAddress.empty())
        return TRUE;
    m_bSubmapSearch = false;
    return Add(a_strAddress, a_nObject, 0, a_bPlatform, a_nDevice);
}

BOOL CThreadSearch::AddSubmapObject(const std::string& a_strAddress, std::uint32_t a_nObject, std::uint32_t a_nSubmap,
                                    bool a_bPlatform, std::int32_t a_nDevice)
{
    // A submap's pending count grows only for objects actually queued. countDone lowers it as each
    // one is tested, and updateSearchResult reads what remains.
    if (Add(a_strAddress, a_nObject, a_nSubmap, a_bPlatform, a_nDevice))
        ++m_pending[a_nSubmap];
    // Returns TRUE even for an empty or duplicate offer.
    m_bSubmapSearch = true;
    return TRUE;
}

void CThreadSearch::PostQuit()
{
    Trace("CThreadSearch::PostQuit (), m_hThread=%u....\n", HandleOf(*this));
    if (CDlgSearch* pDlg = m_pDlgSearch.load()) {
        const HWND hDlg = pDlg->GetSafeHwnd();
        if (hDlg && ::IsWindow(hDlg)) {
            // Sent: the dialog has taken it when this returns.
            ::SendMessageW(hDlg, g_nMsgCancelSearch, 0, 0);
            ::ShowWindow(hDlg, SW_HIDE);
        }
    }
    // What is being read ends now, not at its time-out; only once the
    // dialog has taken the cancel, so that the search ends as cancelled and
    // reports nothing.
    OVsnmpCancelRequests(m_pCancel.get());
    // A parked search is woken so that its loop sees the cancel and leaves.
    if (m_bPause) {
        Trace("CThreadSearch::PostQuit(), m_hThread=%u, restart!\n", HandleOf(*this));
        Restart();
    }
    Trace("CThreadSearch::PostQuit(), m_hThread=%u, end\n", HandleOf(*this));
}

BOOL CThreadSearch::WaitExit(DWORD a_dwTimeOut)
{
    Trace("CThreadSearch::WaitExit(a_dwTimeOut=%u), hThread=%u....\n", static_cast<unsigned>(a_dwTimeOut),
          HandleOf(*this));
    const BOOL bExited = CThreadModaless::WaitExit(a_dwTimeOut);
    Trace("CThreadSearch::WaitExit(), hThread=%u, Success!\n", HandleOf(*this));
    return bExited;
}

BOOL CThreadSearch::InitInstance()
{
    // The dialog runs on its own thread; this one waits for that thread to initialise so the
    // dialog pointer is ready before searching.
    auto pDlgThread = std::make_unique<CThreadDlg>(IDD_DLG_SEARCH, MakeDialog<CDlgSearch>);
    if (pDlgThread->CreateThread()) {
        pDlgThread->WaitInit(INFINITE);
        auto* pDlg = dynamic_cast<CDlgSearch*>(pDlgThread->GetDialog());
        // Null when the dialog is not a CDlgSearch; the search then runs without a progress bar or
        // a user cancel.
        m_pDlgSearch = pDlg;
    }
    // searchObjects returns only after the pool has drained, so every result is recorded before
    // submap states are written.
    searchObjects();
    updateSearchResult();
    CDlgSearch* pDlg = m_pDlgSearch.load();
    // The finish message goes out when there is no dialog or the dialog asks for a report; a
    // cancelled search ends with only a trace.
    if (!pDlg || pDlg->IsReportFinish())
        m_context.Post(g_nMsgFinishSearchSymbol, static_cast<WPARAM>(m_nMapId), 0);
    else
        Trace("***Search Cancel!!!\n");
    // Cleared before the dialog closes, so GetDialogWindow stops returning its window.
    m_pDlgSearch = nullptr;
    if (pDlg && pDlg->GetSafeHwnd())
        ::PostMessageW(pDlg->GetSafeHwnd(), WM_CLOSE, 0, 0);
    pDlgThread->WaitExit(INFINITE);
    pDlgThread.reset();
    CThreadModaless::InitInstance();
    // Returning FALSE ends the thread's run once the one search is done.
    return FALSE;
}

int CThreadSearch::ExitInstance()
{
    CThreadModaless::ExitInstance();
    // Exit code 10 is returned whatever the base class returned.
    return 10;
}

void CThreadSearch::searchObjects()
{
    CDlgSearch* pDlg = m_pDlgSearch.load();
    // The range covers the objects queued at the start; after a pause it is reset to all known
    // objects.
    if (pDlg)
        pDlg->SetProgressRange(0, static_cast<int>(m_queue.size()), 1);
    // Both clocks start now, so the first bar move and the first trace each wait a full interval.
    m_tShown = m_tTraced = std::chrono::steady_clock::now();
    // Parallelism comes from the settings, read once per search.
    CWorkPool pool(static_cast<std::size_t>(m_context.core.Settings().Get().nPollParallel));
    // The lock stays held while parked, so PostPause from elsewhere blocks until Restart. Offers
    // through Add take no lock and rely on the loop being parked.
    std::unique_lock<std::mutex> hold(m_lock);
    for (;;) {
        if (m_bPause) {
            // Parked only once what is being tested is done.
            pool.Drain();
            waitRestart();
            if (pDlg) {
                // Example: with 10 known objects and 4 still queued after new offers, the bar
                // shows position 6 of 10.
                pDlg->SetProgressRange(0, static_cast<int>(m_objects.size()), 1);
                pDlg->SetProgressPos(static_cast<int>(m_objects.size() - m_queue.size()));
            }
            {
                std::lock_guard<std::mutex> holdDone(m_lockDone);
                // Steps not yet shown are discarded because the position was just set directly.
                m_nUnshown = 0;
            }
            // Unlocking and relocking gives other threads waiting on m_lock a chance before the
            // loop checks again.
            hold.unlock();
            hold.lock();
            continue;
        }
        // Also ends on a user cancel from the dialog or on the program's cancel object; objects
        // still queued are then left untested.
        if ((pDlg && pDlg->IsCancel()) || m_queue.empty() || OVsnmpIsCancelled(m_pCancel.get()))
            break;
        hold.unlock();
        const std::uint32_t nObject = m_queue.front();
        m_queue.pop_front();
        // A copy goes to the pool thread. The cancel pointer is set on each copy because stored
        // objects do not carry it.
        CSearchObject object = m_objects[nObject];
        object.pCancel = m_pCancel.get();
        // Only this thread takes from the queue while it runs.
        pool.Submit([this, nObject, object] { probeObject(nObject, object); });
        hold.lock();
    }
    hold.unlock();
    // m_lock is released while draining so PostPause callers are not blocked meanwhile.
    pool.Drain();
    hold.lock();
    // From here on PostPause refuses, so a pause thread starts a fresh search instead.
    m_bSearching = false;
}

void CThreadSearch::probeObject(std::uint32_t a_nObject, CSearchObject a_object)
{
    Trace("CThreadSearch::searchObjects(), id: %d, address: %s\n", static_cast<int>(a_nObject),
          a_object.strAddress.c_str());
    // Settings are copied once per object, and pSecurity points at this local copy, which lasts
    // for the whole probe.
    const CMapwickSettings settings = m_context.core.Settings().Get();
    a_object.pSecurity = &settings.security;
    a_object.pVersions = &m_context.core.Versions();
    // Only found printers get their marker technology read; the others keep nMarkerTech 0.
    const bool bFound = checkPrinter(a_object);
    if (bFound)
        loadMarkerTech(a_object);
    // A search stopped by the program reports nothing more: what was being
    // read did not get its answer.
    if (OVsnmpIsCancelled(a_object.pCancel)) {
        Trace("CThreadSearch::searchObjects(), id: %d, cancelled\n", static_cast<int>(a_nObject));
        return;
    }
    if (bFound)
        notifyFound(a_nObject, a_object);
    else
        notifyNotFound(a_nObject);
    Trace("CThreadSearch::searchObjects(), id: %d, end\n", static_cast<int>(a_nObject));
    // The bar moves at most ten times a second: each move is a message to
    // the dialog's thread and a repaint, which on some systems cost more
    // than an answering printer's exchanges. The trace tells how far the
    // search is every few seconds.
    constexpr auto kProgressEvery = std::chrono::milliseconds(100);
    constexpr auto kTraceEvery = std::chrono::seconds(2);
    std::lock_guard<std::mutex> hold(m_lockDone);
    // Runs under m_lockDone because several pool threads finish concurrently and share the pending
    // counts.
    countDone(a_object);
    ++m_nDone;
    ++m_nUnshown;
    const auto tNow = std::chrono::steady_clock::now();
    const std::size_t nTotal = m_objects.size();
    // The last object always traces and moves the bar regardless of the timers, so the bar ends
    // full. Example: with 50 objects, the 50th does both.
    if (tNow - m_tTraced >= kTraceEvery || m_nDone == nTotal) {
        m_tTraced = tNow;
        Trace("CThreadSearch::searchObjects(), nodes done: %u / %u\n", static_cast<unsigned>(m_nDone),
              static_cast<unsigned>(nTotal));
    }
    CDlgSearch* pDlg = m_pDlgSearch.load();
    if (pDlg && (tNow - m_tShown >= kProgressEvery || m_nDone == nTotal)) {
        // Advances by every step gathered since the last move, so no step is lost between updates.
        pDlg->AdvanceProgress(m_nUnshown);
        m_nUnshown = 0;
        m_tShown = tNow;
    }
}

void CThreadSearch::waitRestart()
{
    // Signals the pauser, then blocks until Restart; with auto-reset events, each pause needs its
    // own signal.
    Trace("CThreadSearch::waitRestart(), hThread=%u....\n", HandleOf(*this));
    ::SetEvent(m_hEventPaused.get());
    ::WaitForSingleObject(m_hEventRestart.get(), INFINITE);
    Trace("CThreadSearch::waitRestart(), hThread=%u, Success!\n", HandleOf(*this));
}

void CThreadSearch::notifyFound(std::uint32_t a_nObject, const CSearchObject& a_object)
{
    // The core is updated before the main thread is told, so the message never arrives ahead of
    // the record.
    m_context.core.RecordFound(a_nObject, a_object.bPlatform, a_object.nDeviceIndex, a_object.nMarkerTech);
    m_context.Post(g_nMsgFindOrvanSymbol, a_nObject, m_nMapId);
}

void CThreadSearch::notifyNotFound(std::uint32_t a_nObject)
{
    m_context.core.RecordGone(a_nObject);
    m_context.Post(g_nMsgResetOrvanSymbol, a_nObject, m_nMapId);
}

void CThreadSearch::countDone(const CSearchObject& a_object)
{
    // An object with submap 0, or whose submap was never counted, changes nothing.
    const auto it = m_pending.find(a_object.nSubmap);
    if (it != m_pending.end())
        --it->second;
}

void CThreadSearch::updateSearchResult()
{
    // Nothing to write when the search held only whole-map objects.
    if (m_pending.empty())
        return;
    const std::int32_t nCurrent = m_context.core.MapId();
    // If the map was closed or reopened meanwhile, no states are written.
    if (m_nMapId != nCurrent) {
        Trace("CThreadSearch::updateSearchResult(), map-id, this(%d) != app(%d)\n", static_cast<int>(m_nMapId),
              static_cast<int>(nCurrent));
        return;
    }
    CMapDatabase& database = m_context.core.Database();
    std::lock_guard<std::mutex> hold(database.lock);
    for (const auto& [nSubmap, nCount] : m_pending)
        database.doc.m_submaps.SetState(nSubmap, nCount == 0 ? 0 : nCount > 0 ? 2 : 3);
}

// --- CThreadPauseSearch ----------------------------------------------------------

void CThreadPauseSearch::AddSubmapObject(const std::string& a_strAddress, std::uint32_t a_nObject,
                                         std::uint32_t a_nSubmap, bool a_bPlatform, std::int32_t a_nDevice)
{
    CSearchObject object;
    object.strAddress = a_strAddress;
    object.nSubmap = a_nSubmap;
    object.bPlatform = a_bPlatform;
    object.nDeviceIndex = a_nDevice;
    // A repeated object id replaces the earlier entry here, whereas the search itself keeps the
    // first offer.
    m_objects[a_nObject] = object;
}

void CThreadPauseSearch::AddObject(const std::string& a_strAddress, std::uint32_t a_nObject, bool a_bPlatform,
                                   std::int32_t a_nDevice)
{
    // Submap 0 marks a whole-map object, which InitInstance later passes on through AddObject.
    AddSubmapObject(a_strAddress, a_nObject, 0, a_bPlatform, a_nDevice);
}

BOOL CThreadPauseSearch::InitInstance()
{
    Trace("CThreadPauseSearch::InitInstance(), start....\n");
    CThreadModaless::InitInstance();
    CMapwickCore& core = m_context.core;
    // Does nothing if another map was opened since this thread was made.
    if (m_nMapId != core.MapId())
        return FALSE;
    {
        // The shared search slot stays locked for the whole handover, so no other thread can
        // replace the search meanwhile.
        std::lock_guard<std::mutex> hold(m_context.search.lock);
        std::unique_ptr<CThreadSearch>& pSearch = m_context.search.pSearch;
        bool bFinished = false;
        if (pSearch) {
            if (pSearch->GetMapId() != m_nMapId) {
                Trace("CThreadPauseSearch::InitInstance(), MapId(%u) != AppMapId(%u)\n",
                      static_cast<unsigned>(pSearch->GetMapId()), static_cast<unsigned>(m_nMapId));
                bFinished = true;
            } else {
                Trace("CThreadPauseSearch::InitInstance(), PostPause(), hThread=%u....\n", HandleOf(*pSearch));
                if (pSearch->PostPause()) {
                    Trace("CThreadPauseSearch::InitInstance(), PostPause(), hThread=%u, success\n", HandleOf(*pSearch));
                    // Waits in one-second steps so that a change of map can abandon the handover.
                    while (!pSearch->WaitPause(1000)) {
                        if (core.MapId() != m_nMapId) {
                            Trace("CThreadPauseSearch::InitInstance(), pApp->MapId(%u) != MapId(%u)\n",
                                  static_cast<unsigned>(core.MapId()), static_cast<unsigned>(m_nMapId));
                            bFinished = true;
                            break;
                        }
                    }
                } else {
                    // It has left its loop: a fresh search takes the objects.
                    Trace("CThreadPauseSearch::InitInstance(), PostPause(), hThread=%u, failure\n", HandleOf(*pSearch));
                    // The old thread is cancelled and moved to the waiting list. That leaves
                    // pSearch empty, so a new search is created below.
                    pSearch->PostQuit();
                    m_context.waiting.Add(std::move(pSearch));
                }
            }
        }
        if (!bFinished && !pSearch) {
            pSearch = std::make_unique<CThreadSearch>(m_context, m_nMapId);
            Trace("CThreadPauseSearch::InitInstance(), CreateSearchThread: %p\n", static_cast<void*>(pSearch.get()));
            // Paused before it starts, so its loop parks at once and the objects can be added
            // before any testing.
            pSearch->PostPause();
            pSearch->CreateThread();
            pSearch->WaitPause(INFINITE);
        }
        if (!bFinished) {
            // Objects are offered only while the search is parked; otherwise they are dropped with
            // a trace.
            if (!pSearch->IsPaused()) {
                Trace("CThreadPauseSearch::InitInstance(), SearchThread is not pause, hThread=%u\n", HandleOf(*pSearch));
            } else {
                for (const auto& [nObject, object] : m_objects) {
                    if (object.nSubmap != 0)
                        pSearch->AddSubmapObject(object.strAddress, nObject, object.nSubmap, object.bPlatform,
                                                 object.nDeviceIndex);
                    else
                        pSearch->AddObject(object.strAddress, nObject, object.bPlatform, object.nDeviceIndex);
                }
                // Restarting wakes the loop, which resizes the bar to all objects and continues
                // with the new queue.
                pSearch->Restart();
            }
        }
    }
    Trace("CThreadPauseSearch::InitInstance(), end\n");
    // The thread ends after its single handover.
    return FALSE;
}
