// procstat: what running programs hold, for long runs by hand: per process
// whose program file has one of the given names, its handles, threads,
// private bytes, and how long its windows take to answer a message (a
// window that does not answer within 5 s counts as hung).
//
//   procstat NAME.exe ...
//
// One line per process:
//   NAME pid=N handles=N threads=N private_kb=N windows=N answer_ms=N hung=N
// A figure the system does not give is "?" (under Wine, private bytes of
// another process: take them from the Linux process instead).
// Exit status: 0 done, 1 no such process, 2 bad arguments.
#include <windows.h>

#include <psapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr UINT kAnswerTimeoutMs = 5000;

struct CWindows {
    DWORD dwProcessId;
    std::vector<HWND> windows;
};

BOOL CALLBACK CollectWindow(HWND a_hWnd, LPARAM a_lParam)
{
    auto* pFind = reinterpret_cast<CWindows*>(a_lParam);
    DWORD dwProcessId = 0;
    ::GetWindowThreadProcessId(a_hWnd, &dwProcessId);
    if (dwProcessId == pFind->dwProcessId)
        pFind->windows.push_back(a_hWnd);
    return TRUE;
}

class CHandle {
public:
    explicit CHandle(HANDLE a_h) : m_h(a_h) {}
    ~CHandle()
    {
        if (m_h && m_h != INVALID_HANDLE_VALUE)
            ::CloseHandle(m_h);
    }
    CHandle(const CHandle&) = delete;
    CHandle& operator=(const CHandle&) = delete;
    HANDLE Get() const { return m_h; }
    bool IsValid() const { return m_h && m_h != INVALID_HANDLE_VALUE; }

private:
    HANDLE m_h;
};

// Where GetProcessHandleCount answers nothing for another process (Wine
// answers 0), the handles are counted one by one: every value a handle can
// have is duplicated into this process, and each that can be exists. Its
// count stops after a long run of values that are none.
bool CountHandlesByProbing(DWORD a_dwProcessId, DWORD& a_dwCount)
{
    const CHandle process(::OpenProcess(PROCESS_DUP_HANDLE, FALSE, a_dwProcessId));
    if (!process.IsValid())
        return false;
    constexpr std::uintptr_t kStep = 4, kLimit = 0x100000, kGiveUpAfter = 0x4000;
    a_dwCount = 0;
    std::uintptr_t nLastFound = 0;
    for (std::uintptr_t n = kStep; n < kLimit && n - nLastFound <= kGiveUpAfter; n += kStep) {
        HANDLE hCopy = nullptr;
        if (::DuplicateHandle(process.Get(), reinterpret_cast<HANDLE>(n), ::GetCurrentProcess(), &hCopy, 0, FALSE,
                              DUPLICATE_SAME_ACCESS)) {
            ::CloseHandle(hCopy);
            ++a_dwCount;
            nLastFound = n;
        }
    }
    return true;
}

void Report(const PROCESSENTRY32W& a_entry)
{
    std::string strLine = "pid=" + std::to_string(a_entry.th32ProcessID);
    const CHandle process(::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, a_entry.th32ProcessID));
    DWORD dwHandles = 0;
    if ((process.IsValid() && ::GetProcessHandleCount(process.Get(), &dwHandles) && dwHandles > 0) ||
        CountHandlesByProbing(a_entry.th32ProcessID, dwHandles))
        strLine += " handles=" + std::to_string(dwHandles);
    else
        strLine += " handles=?";
    strLine += " threads=" + std::to_string(a_entry.cntThreads);
    PROCESS_MEMORY_COUNTERS_EX memory{};
    memory.cb = sizeof memory;
    if (process.IsValid() &&
        ::GetProcessMemoryInfo(process.Get(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof memory) &&
        memory.PrivateUsage > 0)
        strLine += " private_kb=" + std::to_string(memory.PrivateUsage / 1024);
    else
        strLine += " private_kb=?";

    CWindows found{a_entry.th32ProcessID, {}};
    ::EnumWindows(&CollectWindow, reinterpret_cast<LPARAM>(&found));
    long long nLongest = 0;
    int nHung = 0;
    for (HWND hWnd : found.windows) {
        DWORD_PTR result = 0;
        const auto start = std::chrono::steady_clock::now();
        if (!::SendMessageTimeoutW(hWnd, WM_NULL, 0, 0, SMTO_BLOCK, kAnswerTimeoutMs, &result)) {
            if (::IsWindow(hWnd))
                ++nHung;
            continue;
        }
        nLongest = std::max<long long>(
            nLongest, std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                          .count());
    }
    strLine += " windows=" + std::to_string(found.windows.size()) + " answer_ms=" + std::to_string(nLongest) +
               " hung=" + std::to_string(nHung);
    std::wprintf(L"%ls ", a_entry.szExeFile);
    std::printf("%s\n", strLine.c_str());
}

} // namespace

int wmain(int a_argc, wchar_t** a_argv)
{
    if (a_argc < 2) {
        std::fprintf(stderr, "usage: procstat NAME.exe ...\n");
        return 2;
    }
    const CHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot.IsValid()) {
        std::fprintf(stderr, "procstat: no process list (error %lu)\n", ::GetLastError());
        return 1;
    }
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    int nFound = 0;
    for (BOOL bMore = ::Process32FirstW(snapshot.Get(), &entry); bMore; bMore = ::Process32NextW(snapshot.Get(), &entry)) {
        for (int i = 1; i < a_argc; ++i) {
            if (::lstrcmpiW(entry.szExeFile, a_argv[i]) == 0) {
                Report(entry);
                ++nFound;
                break;
            }
        }
    }
    if (nFound == 0) {
        std::fprintf(stderr, "procstat: no such process\n");
        return 1;
    }
    return 0;
}
