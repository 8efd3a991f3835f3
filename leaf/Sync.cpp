/*
 * Gives CLock and CCondition their calls: on Windows a system slim reader/writer lock and
 * condition variable kept in place in a pointer-sized member, elsewhere std::mutex and
 * std::condition_variable. A wait works on the lock that the caller's unique_lock holds, reached
 * through CLock's friendship, and that lock must be held when waiting.
 */
#include "Sync.h"

#if defined(_WIN32)

#include <windows.h>

static_assert(sizeof(SRWLOCK) == sizeof(void*) && sizeof(CONDITION_VARIABLE) == sizeof(void*),
              "the lock and the condition are kept as one pointer each");

namespace {

PSRWLOCK Srw(void*& a_p)
{
    return reinterpret_cast<PSRWLOCK>(&a_p);
}

PCONDITION_VARIABLE Cv(void*& a_p)
{
    return reinterpret_cast<PCONDITION_VARIABLE>(&a_p);
}

} // namespace

void CLock::lock()
{
    AcquireSRWLockExclusive(Srw(m_srw));
}

void CLock::unlock()
{
    ReleaseSRWLockExclusive(Srw(m_srw));
}

bool CLock::try_lock()
{
    return TryAcquireSRWLockExclusive(Srw(m_srw)) != 0;
}

void CCondition::wait(std::unique_lock<CLock>& a_hold)
{
    // INFINITE: the only failure is a time-out, which cannot happen.
    SleepConditionVariableSRW(Cv(m_cv), Srw(a_hold.mutex()->m_srw), INFINITE, 0);
}

bool CCondition::wait_for(std::unique_lock<CLock>& a_hold, std::chrono::milliseconds a_time)
{
    // Zero or negative times become 0, a single check that returns at once; times of INFINITE or
    // more are capped one below it, since INFINITE would mean no time-out at all. Example: 5000
    // stays 5000.
    const auto ms = a_time.count() <= 0 ? 0 : a_time.count() >= INFINITE ? INFINITE - 1 : a_time.count();
    return SleepConditionVariableSRW(Cv(m_cv), Srw(a_hold.mutex()->m_srw), static_cast<DWORD>(ms), 0) != 0;
}

void CCondition::notify_one()
{
    WakeConditionVariable(Cv(m_cv));
}

void CCondition::notify_all()
{
    WakeAllConditionVariable(Cv(m_cv));
}

#else

void CLock::lock()
{
    m_mutex.lock();
}

void CLock::unlock()
{
    m_mutex.unlock();
}

bool CLock::try_lock()
{
    return m_mutex.try_lock();
}

void CCondition::wait(std::unique_lock<CLock>& a_hold)
{
    // adopt_lock lets std::condition_variable unlock and relock the std::mutex that a_hold already
    // owns; release() then keeps the inner lock from unlocking it a second time, leaving ownership
    // with a_hold.
    std::unique_lock<std::mutex> inner(a_hold.mutex()->m_mutex, std::adopt_lock);
    m_cv.wait(inner);
    inner.release();
}

bool CCondition::wait_for(std::unique_lock<CLock>& a_hold, std::chrono::milliseconds a_time)
{
    std::unique_lock<std::mutex> inner(a_hold.mutex()->m_mutex, std::adopt_lock);
    const bool bWoken = m_cv.wait_for(inner, a_time) == std::cv_status::no_timeout;
    inner.release();
    return bWoken;
}

void CCondition::notify_one()
{
    m_cv.notify_one();
}

void CCondition::notify_all()
{
    m_cv.notify_all();
}

#endif
