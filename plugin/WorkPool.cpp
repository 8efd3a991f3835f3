/*
 * Runs tasks on threads made on demand, at most m_nSize at once. Submit waits on m_room while
 * m_nBusy equals the size, then counts and queues the task and wakes one worker. Work takes tasks
 * in order and runs each with the lock released. It then lowers m_nBusy, waking one Submit and, at
 * zero, every Drain.
 */
#include "WorkPool.h"

#include <algorithm>

// A size of 0 becomes 1, the inline path; 5000 becomes kMostThreads.
CWorkPool::CWorkPool(std::size_t a_nSize) : m_nSize(std::clamp<std::size_t>(a_nSize, 1, kMostThreads)) {}

CWorkPool::~CWorkPool()
{
    Drain();
    {
        std::lock_guard<CLock> hold(m_lock);
        m_bEnd = true;
    }
    m_task.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

void CWorkPool::Submit(std::function<void()> a_task)
{
    if (m_nSize == 1) {
        a_task();
        return;
    }
    std::unique_lock<CLock> hold(m_lock);
    m_room.wait(hold, [this] { return m_nBusy < m_nSize; });
    ++m_nBusy;
    m_tasks.push_back(std::move(a_task));
    // Threads are made as they are first needed: a cycle of a few printers
    // makes a few.
    if (m_threads.size() < m_nBusy)
        m_threads.emplace_back([this] { Work(); });
    hold.unlock();
    m_task.notify_one();
}

void CWorkPool::Drain()
{
    std::unique_lock<CLock> hold(m_lock);
    m_idle.wait(hold, [this] { return m_nBusy == 0; });
}

void CWorkPool::Work()
{
    std::unique_lock<CLock> hold(m_lock);
    for (;;) {
        // A worker returns only once m_bEnd is set and the queue is empty.
        m_task.wait(hold, [this] { return m_bEnd || !m_tasks.empty(); });
        if (m_tasks.empty())
            return;
        std::function<void()> task = std::move(m_tasks.front());
        m_tasks.pop_front();
        hold.unlock();
        task();
        hold.lock();
        --m_nBusy;
        m_room.notify_one();
        if (m_nBusy == 0)
            m_idle.notify_all();
    }
}
