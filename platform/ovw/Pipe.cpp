#include "Pipe.h"

#include "Utf8.h"

#include <cstdlib>
#include <vector>

namespace ovw {

namespace {

// Up to a_n bytes of a blocking handle; 0 when the other side went or the
// read failed.
DWORD ReadSome(HANDLE a_hPipe, std::uint8_t* a_pb, DWORD a_n)
{
    DWORD dwRead = 0;
    if (!::ReadFile(a_hPipe, a_pb, a_n, &dwRead, nullptr) && ::GetLastError() != ERROR_MORE_DATA)
        return 0;
    return dwRead;
}

} // namespace

std::string Narrow(const std::wstring& a_str)
{
    return winui::Utf8FromWide(a_str);
}

void Print(FILE* a_pFile, const std::string& a_strText)
{
    std::fputs(a_strText.c_str(), a_pFile);
    std::fflush(a_pFile);
}

std::wstring PipePath(const std::wstring& a_strName)
{
    std::wstring strName = a_strName;
    if (strName.empty()) {
        wchar_t value[128] = {};
        const DWORD n = ::GetEnvironmentVariableW(L"LUMET_OVW_PIPE", value, 128);
        strName = n > 0 && n < 128 ? value : L"default";
    }
    return L"\\\\.\\pipe\\lumet-ovw-" + strName;
}

bool WriteMessage(HANDLE a_hPipe, const CMessage& a_message)
{
    const std::vector<std::uint8_t> frame = EncodeFrame(a_message);
    if (frame.empty())
        return false;
    DWORD dwWritten = 0;
    return ::WriteFile(a_hPipe, frame.data(), static_cast<DWORD>(frame.size()), &dwWritten, nullptr) &&
           dwWritten == frame.size();
}

bool ReadMessage(HANDLE a_hPipe, CMessage& a_message)
{
    CFrameBuffer frame;
    while (!frame.Whole()) {
        std::size_t nSpace = 0;
        std::uint8_t* pb = frame.Space(nSpace);
        const DWORD dwRead = ReadSome(a_hPipe, pb, static_cast<DWORD>(nSpace));
        if (dwRead == 0 || !frame.Took(dwRead))
            return false;
    }
    return frame.Take(a_message);
}

HANDLE ConnectPipe(const std::wstring& a_strPath, DWORD a_dwTimeOut)
{
    const DWORD dwStart = ::GetTickCount();
    for (;;) {
        HANDLE hPipe = ::CreateFileW(a_strPath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (hPipe != INVALID_HANDLE_VALUE) {
            DWORD dwMode = PIPE_READMODE_BYTE;
            ::SetNamedPipeHandleState(hPipe, &dwMode, nullptr, nullptr);
            return hPipe;
        }
        const DWORD dwError = ::GetLastError();
        const DWORD dwWaited = ::GetTickCount() - dwStart;
        if (dwWaited >= a_dwTimeOut || (dwError != ERROR_PIPE_BUSY && dwError != ERROR_FILE_NOT_FOUND))
            return INVALID_HANDLE_VALUE;
        if (dwError == ERROR_PIPE_BUSY)
            ::WaitNamedPipeW(a_strPath.c_str(), a_dwTimeOut - dwWaited);
        else
            ::Sleep(50);
    }
}

} // namespace ovw
