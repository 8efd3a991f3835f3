// A second process for the single-instance tests: publishes a window handle
// for a printer (its arguments: address, index, handle as a number) and
// waits to be ended, as a status window that crashes would be.
#include <windows.h>

#include <cstdlib>

#include "StatusWindowLock.h"

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    CStatusWindowLock lock(argv[1], std::atoi(argv[2]));
    if (!lock.Lock())
        return 3;
    const bool bPublished = lock.Publish(reinterpret_cast<HWND>(std::strtoull(argv[3], nullptr, 10)));
    lock.Unlock();
    if (!bPublished)
        return 4;
    ::Sleep(60000);
    return 0;
}
