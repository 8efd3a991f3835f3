// A bounded number of printers read at once: the workers' loops hand each
// printer's reading to the pool, which runs at most its size of them at a
// time, each on a thread of its own. A pool of one runs each on the
// handing thread itself, one after the other, as the loops did before
// there was a pool. Portable.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "Sync.h"

class CWorkPool {
public:
    // The most threads a pool makes, whatever it is asked for.
    static constexpr std::size_t kMostThreads = 1024;

    explicit CWorkPool(std::size_t a_nSize);
    // Waits for the tasks handed in, then ends the threads.
    ~CWorkPool();
    CWorkPool(const CWorkPool&) = delete;
    CWorkPool& operator=(const CWorkPool&) = delete;

    std::size_t Size() const { return m_nSize; }
    // Waits until a thread is free, then hands it the task; a pool of one
    // runs it here and returns when it is done.
    void Submit(std::function<void()> a_task);
    // Waits until every task handed in is done.
    void Drain();

private:
    void Work();

    const std::size_t m_nSize;
    CLock m_lock;
    // Each wakes only those who wait for it: a task to take, room for one
    // more, nothing left.
    CCondition m_task;
    CCondition m_room;
    CCondition m_idle;
    std::deque<std::function<void()>> m_tasks;
    std::size_t m_nBusy = 0;  // tasks handed in and not done
    bool m_bEnd = false;
    std::vector<std::thread> m_threads;
};
