// The single-instance record of a status window: names, publishing and
// finding a window across objects and processes, the mutex that orders
// them, and a block that disappears with the process that held it.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "StatusWindowLock.h"
#include "UiDriver.h"

namespace {

constexpr DWORD kWait = 10000;

HWND SomeWindow()
{
    return ::GetDesktopWindow();
}

TEST(StatusWindowLock, NamesCarryTheAddressAndIndex)
{
    CStatusWindowLock ip("192.168.1.20", 2);
    EXPECT_EQ(ip.GetMutexName(), L"Vigilo_Mutex_192.168.1.20_2");
    EXPECT_EQ(ip.GetMapName(), L"Vigilo_Hwnd_192.168.1.20_2");
    CStatusWindowLock ipx("1A:00A0C9123456", 1);
    EXPECT_EQ(ipx.GetMapName(), L"Vigilo_Hwnd_1A.00A0C9123456_1");
}

TEST(StatusWindowLock, APublishedWindowIsFoundUntilWithdrawn)
{
    CStatusWindowLock other("10.1.2.3", 1);
    EXPECT_EQ(other.FindWindow(), nullptr);
    {
        CStatusWindowLock publisher("10.1.2.3", 1);
        ASSERT_TRUE(publisher.Lock());
        ASSERT_TRUE(publisher.Publish(SomeWindow()));
        publisher.Unlock();
        EXPECT_EQ(other.FindWindow(), SomeWindow());
        // Another device index of the same printer is another window.
        EXPECT_EQ(CStatusWindowLock("10.1.2.3", 2).FindWindow(), nullptr);
        publisher.Withdraw();
        EXPECT_EQ(other.FindWindow(), nullptr);
        ASSERT_TRUE(publisher.Publish(SomeWindow()));
        EXPECT_EQ(other.FindWindow(), SomeWindow());
    }
    // The publisher's end withdraws its window.
    EXPECT_EQ(other.FindWindow(), nullptr);
}

// A window closed while its process still ends is no open window to show:
// the next start opens its own instead of "raising" a handle that is gone.
TEST(StatusWindowLock, AClosedWindowIsNotFoundWhileStillPublished)
{
    HWND hWnd = ::CreateWindowExW(0, L"STATIC", L"status", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(hWnd);
    CStatusWindowLock publisher("10.1.2.5", 1);
    ASSERT_TRUE(publisher.Publish(hWnd));
    EXPECT_EQ(CStatusWindowLock("10.1.2.5", 1).FindWindow(), hWnd);
    ::DestroyWindow(hWnd);
    EXPECT_EQ(CStatusWindowLock("10.1.2.5", 1).FindWindow(), nullptr);
}

TEST(StatusWindowLock, TheMutexOrdersEveryoneForOnePrinter)
{
    CStatusWindowLock first("10.1.2.4", 1);
    ASSERT_TRUE(first.Lock());
    std::atomic<bool> bSecondHasIt{false};
    std::thread second([&] {
        CStatusWindowLock lock("10.1.2.4", 1);
        if (lock.Lock()) {
            bSecondHasIt = true;
            lock.Unlock();
        }
    });
    EXPECT_FALSE(uidriver::WaitFor([&] { return bSecondHasIt.load(); }, 300));
    first.Unlock();
    EXPECT_TRUE(uidriver::WaitFor([&] { return bSecondHasIt.load(); }, kWait));
    second.join();
}

// A status window that crashed leaves nothing behind once its process is
// gone: the block lives only as long as a process holds it.
TEST(StatusWindowLock, ABlockDisappearsWithItsProcess)
{
    wchar_t exe[MAX_PATH] = {};
    ASSERT_TRUE(::GetModuleFileNameW(nullptr, exe, MAX_PATH));
    std::wstring path(exe);
    path = path.substr(0, path.find_last_of(L"\\/") + 1) + L"status_lock_holder.exe";
    const std::wstring handle = std::to_wstring(reinterpret_cast<std::uintptr_t>(SomeWindow()));
    std::wstring command = L"\"" + path + L"\" 10.1.2.5 3 " + handle;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    winui::UniqueHandle hProcess(pi.hProcess);
    winui::UniqueHandle hThread(pi.hThread);
    CStatusWindowLock lock("10.1.2.5", 3);
    EXPECT_TRUE(uidriver::WaitFor([&] { return lock.FindWindow() == SomeWindow(); }, kWait));
    ::TerminateProcess(hProcess.get(), 9);
    ASSERT_EQ(::WaitForSingleObject(hProcess.get(), kWait), WAIT_OBJECT_0);
    EXPECT_TRUE(uidriver::WaitFor([&] { return lock.FindWindow() == nullptr; }, kWait));
}

} // namespace
