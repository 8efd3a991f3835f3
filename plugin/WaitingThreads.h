// The threads Mapwick has let go and deletes once they have ended: message
// boxes, finished searches and pollers, notification loaders. The main
// thread owns the list; other threads hand theirs over, and the main thread
// takes them into the list the next time it looks at it.
#pragma once

#include <windows.h>

#include <memory>
#include <mutex>
#include <vector>

#include "ThreadModaless.h"

class CWaitingThreads {
public:
    CWaitingThreads() = default;
    CWaitingThreads(const CWaitingThreads&) = delete;
    CWaitingThreads& operator=(const CWaitingThreads&) = delete;
    ~CWaitingThreads();

    // The thread that owns the list; set once at start.
    void SetMainThread(DWORD a_dwThreadId) { m_dwMainThread = a_dwThreadId; }
    // Any thread.
    void Add(std::unique_ptr<CThreadModaless> a_pThread);
    // Main thread: deletes the threads that have ended; with a_bWaitExit,
    // waits for each one still running first (up to three minutes each).
    void Delete(bool a_bWaitExit);
    std::size_t Count() const { return m_threads.size(); }

private:
    DWORD m_dwMainThread = 0;
    std::vector<std::unique_ptr<CThreadModaless>> m_threads;
    std::mutex m_lockHandedOver;
    std::vector<std::unique_ptr<CThreadModaless>> m_handedOver;
};
