// Our map platform as a process for tests: ovw.exe --headless on a pipe and
// a map database folder of the test's own, without an application, and
// ovwctl runs against it.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "WinTestSupport.h"

namespace ovwtest {

class CPlatformProcess {
public:
    // a_strTag keeps two platforms of one test process apart.
    // a_strMapDb: the map database folder (default: one of its own in the
    // temporary folder, removed at the end).
    // a_bWindows: with the map window and the event browser (a display is needed).
    // a_bKeepOutput: what the platform prints is kept for Output().
    explicit CPlatformProcess(const std::wstring& a_strTag = L"p", const std::wstring& a_strMapDb = {},
                              std::wstring a_strExtraArgs = {}, bool a_bWindows = false, bool a_bKeepOutput = false)
        : m_strExtraArgs(std::move(a_strExtraArgs)), m_bWindows(a_bWindows), m_bKeepOutput(a_bKeepOutput)
    {
        m_strPipe = L"test-" + a_strTag + L"-" + std::to_wstring(::GetCurrentProcessId());
        wchar_t temp[MAX_PATH] = {};
        ::GetTempPathW(MAX_PATH, temp);
        m_strMapDb = a_strMapDb.empty() ? std::wstring(temp) + L"lumet-ovw-" + m_strPipe : a_strMapDb;
        std::error_code ec;
        std::filesystem::remove_all(m_strMapDb, ec);
        Start();
    }
    ~CPlatformProcess()
    {
        m_process.reset();
        std::error_code ec;
        std::filesystem::remove_all(m_strMapDb, ec);
        std::filesystem::remove(OutputFile(), ec);
    }
    CPlatformProcess(const CPlatformProcess&) = delete;
    CPlatformProcess& operator=(const CPlatformProcess&) = delete;

    void Start()
    {
        m_process = std::make_unique<wintest::CRunningProgram>(
            L"ovw.exe", std::wstring(m_bWindows ? L"" : L"--headless ") + L"--no-app --mapdb \"" + m_strMapDb +
                            L"\" --pipe " + m_strPipe + L" " + m_strExtraArgs,
            m_bKeepOutput ? OutputFile() : std::wstring(), true);
    }
    bool Started() const { return m_process && m_process->Started(); }
    DWORD ProcessId() const { return m_process ? m_process->ProcessId() : 0; }
    // Ends the platform as a crash would; Start() starts it again.
    void Kill()
    {
        if (m_process)
            m_process->Kill();
        m_process.reset();
    }
    // Its exit code once it ended by itself (kTimedOut when it did not).
    DWORD Wait(DWORD a_dwTimeOut) { return m_process->Wait(a_dwTimeOut); }

    const std::wstring& Pipe() const { return m_strPipe; }
    // Its standard output and error so far (a_bKeepOutput).
    std::string Output() const { return wintest::ReadWholeFile(OutputFile()).value_or(""); }
    const std::wstring& MapDb() const { return m_strMapDb; }

    // Runs ovwctl with a_strArgs; its output in a_pOut, its exit code.
    DWORD Ctl(const std::wstring& a_strArgs, std::string* a_pOut = nullptr) const
    {
        const std::wstring strOut = m_strMapDb + L".out";
        DWORD dwExit = 0;
        std::string out;
        // Under load Wine now and then fails to start a process at all
        // (ERROR_INTERNAL_ERROR, nothing printed): that one is tried again.
        for (int nTry = 0; nTry < 2; ++nTry) {
            wintest::CRunningProgram ctl(L"ovwctl.exe", L"--pipe " + m_strPipe + L" " + a_strArgs, strOut);
            dwExit = ctl.Wait(20000);
            out = wintest::ReadWholeFile(strOut).value_or("");
            if (dwExit != ERROR_INTERNAL_ERROR || !out.empty())
                break;
        }
        if (a_pOut)
            *a_pOut = out;
        return dwExit;
    }
    // ovwctl's output, which must succeed.
    std::string CtlOut(const std::wstring& a_strArgs) const
    {
        std::string out;
        EXPECT_EQ(Ctl(a_strArgs, &out), 0u) << wintest::Narrow(a_strArgs);
        return out;
    }

private:
    std::wstring OutputFile() const { return m_strMapDb + L".platform.out"; }

    std::wstring m_strPipe;
    std::wstring m_strMapDb;
    std::wstring m_strExtraArgs;
    bool m_bWindows = false;
    bool m_bKeepOutput = false;
    std::unique_ptr<wintest::CRunningProgram> m_process;
};

inline std::wstring Wide(const std::string& a_str)
{
    return std::wstring(a_str.begin(), a_str.end());
}

// The numbers of ovwctl's one-line answer ("7 8\n").
inline std::vector<std::wstring> Numbers(const std::string& a_strOut)
{
    std::vector<std::wstring> numbers;
    std::size_t i = 0;
    while (i < a_strOut.size()) {
        const std::size_t j = a_strOut.find_first_of(" \n", i);
        if (j != i)
            numbers.push_back(Wide(a_strOut.substr(i, j - i)));
        if (j == std::string::npos)
            break;
        i = j + 1;
    }
    return numbers;
}

} // namespace ovwtest
