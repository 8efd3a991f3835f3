// The single-instance record of one printer's status window, shared by both
// programs: a named mutex orders everybody who looks for or publishes the
// window, and a 4-byte named block of shared memory (backed by the paging
// file) holds the window handle of the open window as a 32-bit value. The
// block lives as long as the publishing process holds it, so a window that
// crashed leaves nothing behind once its process is gone.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "Handle.h"

class CStatusWindowLock {
public:
    // Builds both names from the address in its normal form and the device
    // index, and creates (or opens) the mutex, not owned.
    CStatusWindowLock(std::string_view a_address, std::int32_t a_nIndex);
    // Withdraws a published window; the mutex object is released.
    ~CStatusWindowLock();
    CStatusWindowLock(const CStatusWindowLock&) = delete;
    CStatusWindowLock& operator=(const CStatusWindowLock&) = delete;

    // Waits for the mutex without time limit. A mutex left by a process that
    // died holding it is taken over. False only without a mutex.
    bool Lock();
    void Unlock();

    // The window another process (or this one) published; null when none,
    // or when that window is gone already.
    HWND FindWindow() const;
    // Creates the block, keeps it, and stores a_hWnd in it. False when the
    // block cannot be created or written.
    bool Publish(HWND a_hWnd);
    // Lets go of the published block.
    void Withdraw();

    const std::wstring& GetMutexName() const { return m_strMutexName; }
    const std::wstring& GetMapName() const { return m_strMapName; }

private:
    std::wstring m_strMutexName;
    std::wstring m_strMapName;
    winui::UniqueHandle m_hMutex;
    winui::UniqueHandle m_hMap;
    bool m_bLocked = false;
};
