// A window's timer as an owned object: started with an id and a period,
// killed when the object goes (or is stopped), so that no timer outlives
// what it was started for. Its WM_TIMER messages reach the window's
// OnTimer with the id. Not copyable.
#pragma once

#include <windows.h>

namespace winui {

class Timer {
public:
    Timer() = default;
    ~Timer() { Stop(); }
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // (Re)starts the timer on a_hWnd; false when the system refuses.
    bool Start(HWND a_hWnd, UINT_PTR a_nId, UINT a_nMilliseconds)
    {
        Stop();
        if (!a_hWnd || !::SetTimer(a_hWnd, a_nId, a_nMilliseconds, nullptr))
            return false;
        m_hWnd = a_hWnd;
        m_nId = a_nId;
        return true;
    }
    void Stop()
    {
        if (m_hWnd)
            ::KillTimer(m_hWnd, m_nId);
        m_hWnd = nullptr;
    }
    bool IsRunning() const { return m_hWnd != nullptr; }
    UINT_PTR GetId() const { return m_nId; }

private:
    HWND m_hWnd = nullptr;
    UINT_PTR m_nId = 0;
};

} // namespace winui
