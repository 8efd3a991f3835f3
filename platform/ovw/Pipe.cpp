/*
 * Carries messages over named pipes for the platform and its clients. The client side uses
 * blocking handles: it connects with retries, writes encoded frames and reads until a whole frame
 * has come. The server side (CServerPipe) uses overlapped instances, so it can connect, read with
 * a time limit once a message has begun, write, and be aborted from another thread. Every
 * overlapped call waits for its own completion on the pipe's one manual-reset event before it
 * returns, because its OVERLAPPED lives on that call's stack. EncodeFrame builds the outgoing
 * bytes, and CFrameBuffer gathers incoming bytes until Whole reports a complete frame.
 */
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
    // A read that reports ERROR_MORE_DATA still delivered dwRead bytes, so they are kept rather
    // than treated as a failure.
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
        // When the buffer is too small, GetEnvironmentVariableW returns the size it needs, which
        // is 128 or more; that case and an unset variable (0) both fall back to "default".
        strName = n > 0 && n < 128 ? value : L"default";
    }
    return L"\\\\.\\pipe\\lumet-ovw-" + strName;
}

bool WriteMessage(HANDLE a_hPipe, const CMessage& a_message)
{
    const std::vector<std::uint8_t> frame = EncodeFrame(a_message);
    // An empty frame is never written; the call reports false instead.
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
        // A zero-byte read means the other side went or the read failed, and bytes the frame
        // buffer refuses end the message too.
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
        // The unsigned subtraction stays right when the tick count wraps: a start of 0xFFFFFF00
        // and a later count of 0x100 give 0x200 ms.
        const DWORD dwWaited = ::GetTickCount() - dwStart;
        if (dwWaited >= a_dwTimeOut || (dwError != ERROR_PIPE_BUSY && dwError != ERROR_FILE_NOT_FOUND))
            return INVALID_HANDLE_VALUE;
        // A busy pipe is waited on for the time that is left; a missing pipe may not have been
        // made yet, so it is tried again every 50 ms.
        if (dwError == ERROR_PIPE_BUSY)
            ::WaitNamedPipeW(a_strPath.c_str(), a_dwTimeOut - dwWaited);
        else
            ::Sleep(50);
    }
}

winui::UniqueHandle CreatePipeInstance(const std::wstring& a_strPath, bool a_bFirst)
{
    // Overlapped I/O is what lets reads time out and Abort cancel a waiting write. The first
    // instance fails if another process already has the name.
    const DWORD dwOpen = PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (a_bFirst ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0);
    return winui::UniqueHandle(::CreateNamedPipeW(a_strPath.c_str(), dwOpen, PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT,
                                                  PIPE_UNLIMITED_INSTANCES, 65536, 65536, 0, nullptr));
}

CServerPipe::CServerPipe(winui::UniqueHandle a_hPipe)
    : m_hPipe(std::move(a_hPipe)), m_hEvent(winui::CreateManualEvent())
{
}

bool CServerPipe::Connect()
{
    OVERLAPPED ov = {};
    ov.hEvent = m_hEvent.get();
    if (::ConnectNamedPipe(m_hPipe.get(), &ov))
        return true;
    switch (::GetLastError()) {
    case ERROR_PIPE_CONNECTED: return true;  // the client came before the call
    case ERROR_IO_PENDING: {
        DWORD dwNone = 0;
        return ::GetOverlappedResult(m_hPipe.get(), &ov, &dwNone, TRUE) != FALSE;
    }
    default: return false;  // ERROR_NO_DATA: it came and went already
    }
}

CServerPipe::EIo CServerPipe::ReadSome(std::uint8_t* a_pb, DWORD a_n, DWORD a_dwWait, DWORD& a_dwRead)
{
    OVERLAPPED ov = {};
    ov.hEvent = m_hEvent.get();
    a_dwRead = 0;
    bool bWaitedOut = false;
    // With overlapped I/O the byte count comes from GetOverlappedResult, not from ReadFile.
    if (!::ReadFile(m_hPipe.get(), a_pb, a_n, nullptr, &ov)) {
        if (::GetLastError() != ERROR_IO_PENDING)
            return EIo::kFailed;
        if (::WaitForSingleObject(ov.hEvent, a_dwWait) != WAIT_OBJECT_0) {
            // The read must be over before its buffer and OVERLAPPED go: it
            // is cancelled and waited for (it may have completed meanwhile,
            // and then the cancel finds nothing, which is fine).
            ::CancelIoEx(m_hPipe.get(), &ov);
            bWaitedOut = true;
        }
    }
    // A completion of zero bytes is no progress: it counts as a failure, or as a time-out when the
    // wait ran out.
    if (::GetOverlappedResult(m_hPipe.get(), &ov, &a_dwRead, TRUE) && a_dwRead > 0)
        return EIo::kDone;
    return bWaitedOut ? EIo::kTimedOut : EIo::kFailed;
}

CServerPipe::EReadResult CServerPipe::Read(CMessage& a_message, DWORD a_dwStall)
{
    CFrameBuffer frame;
    while (!frame.Whole()) {
        std::size_t nSpace = 0;
        std::uint8_t* pb = frame.Space(nSpace);
        DWORD dwRead = 0;
        // Between messages a read has no time limit, so an idle client is kept. Once a frame has
        // begun, each read gets a_dwStall ms.
        switch (ReadSome(pb, static_cast<DWORD>(nSpace), frame.Begun() ? a_dwStall : INFINITE, dwRead)) {
        case EIo::kDone: break;
        case EIo::kTimedOut: return EReadResult::kStalled;
        case EIo::kFailed: return EReadResult::kGone;
        }
        if (!frame.Took(dwRead))
            return EReadResult::kGone;
    }
    return frame.Take(a_message) ? EReadResult::kMessage : EReadResult::kGone;
}

bool CServerPipe::Write(const CMessage& a_message)
{
    const std::vector<std::uint8_t> frame = EncodeFrame(a_message);
    if (frame.empty())
        return false;
    OVERLAPPED ov = {};
    ov.hEvent = m_hEvent.get();
    if (!::WriteFile(m_hPipe.get(), frame.data(), static_cast<DWORD>(frame.size()), nullptr, &ov) &&
        ::GetLastError() != ERROR_IO_PENDING)
        return false;
    DWORD dwWritten = 0;
    // This blocks until the client has taken the bytes; Abort's cancel is what ends a write that
    // waits on a client that no longer reads.
    return ::GetOverlappedResult(m_hPipe.get(), &ov, &dwWritten, TRUE) && dwWritten == frame.size();
}

void CServerPipe::Abort()
{
    // Disconnecting fails every write that starts from now on; cancelling
    // ends the one that may wait now (nothing to cancel is no failure).
    ::DisconnectNamedPipe(m_hPipe.get());
    ::CancelIoEx(m_hPipe.get(), nullptr);
}

} // namespace ovw
