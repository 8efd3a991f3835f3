/*
 * Owns threads until they can be deleted. Add on the main thread first sweeps ended threads, then
 * appends; on any other thread it only queues into m_handedOver under the mutex, because only the
 * main thread touches m_threads. Delete pulls the queue into m_threads before sweeping, so a
 * handed-over thread is first looked at by the next Add or Delete on the main thread.
 */
#include "WaitingThreads.h"

#include "Trace.h"

namespace {

// In milliseconds and per thread: three threads still running can hold a waiting Delete for nine
// minutes.
constexpr DWORD kWaitAtShutdown = 180000;

} // namespace

CWaitingThreads::~CWaitingThreads()
{
    // Whatever is left at the very end is still running: it may be inside
    // its object, which therefore stays.
    for (auto& pThread : m_threads)
        static_cast<void>(pThread.release());
    std::lock_guard<std::mutex> hold(m_lockHandedOver);
    for (auto& pThread : m_handedOver)
        static_cast<void>(pThread.release());
}

void CWaitingThreads::Add(std::unique_ptr<CThreadModaless> a_pThread)
{
    if (::GetCurrentThreadId() != m_dwMainThread) {
        std::lock_guard<std::mutex> hold(m_lockHandedOver);
        m_handedOver.push_back(std::move(a_pThread));
        return;
    }
    // The sweep before each push keeps ended threads from piling up between waiting Deletes.
    Delete(false);
    m_threads.push_back(std::move(a_pThread));
}

void CWaitingThreads::Delete(bool a_bWaitExit)
{
    {
        std::lock_guard<std::mutex> hold(m_lockHandedOver);
        for (auto& pThread : m_handedOver)
            m_threads.push_back(std::move(pThread));
        m_handedOver.clear();
    }
    Trace("CMapwickApp::DeleteWaitingThread(a_bWaitExit=%d), count=%d\n", a_bWaitExit ? 1 : 0,
          static_cast<int>(m_threads.size()));
    for (auto it = m_threads.begin(); it != m_threads.end();) {
        // A null pointer handed to Add is dropped here.
        if (!*it) {
            Trace("CMapwickApp::DeleteWaitingThread(), WARNING !, thread is NULL\n");
            it = m_threads.erase(it);
            continue;
        }
        CThreadModaless& thread = **it;
        const unsigned nHandle = TraceHandleNumber(thread.GetThreadHandle());
        if (a_bWaitExit) {
            bool bEnded = true;
            if (thread.IsStillActive()) {
                Trace("CMapwickApp::DeleteWaitingThread(), hThread: %u, Still Active, Waiting....\n", nHandle);
                bEnded = thread.WaitExit(kWaitAtShutdown) != FALSE;
                Trace("CMapwickApp::DeleteWaitingThread(), hThread: %u, Still Active, Waiting, end\n", nHandle);
            }
            // A thread ended by force may still be inside its object: that
            // one is let go without deleting it.
            if (!bEnded)
                static_cast<void>(it->release());
            // Erasing deletes the thread object, unless it was released just above.
            it = m_threads.erase(it);
            continue;
        }
        // Without waiting, a running thread keeps its place and is checked again at the next
        // sweep.
        if (thread.IsStillActive()) {
            Trace("CMapwickApp::DeleteWaitingThread(), hThread=%u, Still Active, skip delete\n", nHandle);
            ++it;
            continue;
        }
        Trace("CMapwickApp::DeleteWaitingThread(), hThread=%u\n", nHandle);
        it = m_threads.erase(it);
    }
}
