// A lock and a condition for the threads of the portable core, with the
// interfaces of std::mutex and std::condition_variable that we use. On
// Windows they are the system's slim reader/writer lock and condition
// variable: our toolchain's C++ library builds its condition variable on
// kernel semaphores, so that each wait and each wake is a system call (and
// under Wine a round trip to its server: about 70 to 400 µs a wake against
// 5 to 10 µs), which an engine waking thousands of waiters a second cannot
// afford. Elsewhere they are the C++ library's.
#pragma once

#include <chrono>
#include <mutex>
#if !defined(_WIN32)
#include <condition_variable>
#endif

class CLock {
public:
    CLock() = default;
    CLock(const CLock&) = delete;
    CLock& operator=(const CLock&) = delete;

    void lock();
    void unlock();
    bool try_lock();

private:
    friend class CCondition;
#if defined(_WIN32)
    void* m_srw = nullptr;  // an SRWLOCK: one pointer, zero when free
#else
    std::mutex m_mutex;
#endif
};

class CCondition {
public:
    CCondition() = default;
    CCondition(const CCondition&) = delete;
    CCondition& operator=(const CCondition&) = delete;

    void wait(std::unique_lock<CLock>& a_hold);
    template <class Predicate>
    void wait(std::unique_lock<CLock>& a_hold, Predicate a_done)
    {
        while (!a_done())
            wait(a_hold);
    }
    // False when the time ran out (a wake may still have come at its end).
    bool wait_for(std::unique_lock<CLock>& a_hold, std::chrono::milliseconds a_time);
    void notify_one();
    void notify_all();

private:
#if defined(_WIN32)
    void* m_cv = nullptr;  // a CONDITION_VARIABLE: one pointer, zero at rest
#else
    std::condition_variable m_cv;
#endif
};
