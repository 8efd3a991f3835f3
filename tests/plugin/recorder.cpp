// A stand-in for a web browser in the tests: writes the command line it was
// started with to the file LUMET_RECORDER_OUT names (appending one line).
#include <windows.h>

#include <cstdio>
#include <string>

int wmain()
{
    wchar_t path[MAX_PATH] = {};
    const DWORD n = ::GetEnvironmentVariableW(L"LUMET_RECORDER_OUT", path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return 1;
    const std::wstring line = std::wstring(::GetCommandLineW()) + L"\n";
    const int nBytes = ::WideCharToMultiByte(CP_UTF8, 0, line.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(nBytes > 0 ? nBytes : 1), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, line.c_str(), -1, text.data(), nBytes, nullptr, nullptr);
    text.resize(text.size() - 1);
    HANDLE hFile = ::CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, 0,
                                 nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return 1;
    DWORD dwWritten = 0;
    ::WriteFile(hFile, text.data(), static_cast<DWORD>(text.size()), &dwWritten, nullptr);
    ::CloseHandle(hFile);
    return 0;
}
