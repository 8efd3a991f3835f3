// Frames over the platform's named pipe (Windows): the platform process and
// its clients (the control tool, the client library) read and write whole
// messages; a frame that announces more than the limit ends the connection.
// A frame's memory grows with the bytes that came, never to what it
// announces (CFrameBuffer).
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "Handle.h"
#include "Wire.h"

namespace ovw {

// The pipe of a platform: \\.\pipe\lumet-ovw-NAME (NAME from the option, or
// LUMET_OVW_PIPE, or "default").
std::wstring PipePath(const std::wstring& a_strName);

bool WriteMessage(HANDLE a_hPipe, const CMessage& a_message);
// False when the other side went away or sent no well-formed frame.
bool ReadMessage(HANDLE a_hPipe, CMessage& a_message);

// UTF-16 to UTF-8, and a text written and flushed at once (the programs'
// output, read by people and by scripts while they run).
std::string Narrow(const std::wstring& a_str);
void Print(FILE* a_pFile, const std::string& a_strText);

// A connection to a running platform, waiting up to a_dwTimeOut ms for a
// free instance of its pipe; INVALID_HANDLE_VALUE when there is none.
HANDLE ConnectPipe(const std::wstring& a_strPath, DWORD a_dwTimeOut);

// A new instance of the platform's pipe, opened for overlapped I/O (see
// CServerPipe); a_bFirst: only if no process has made the pipe yet.
winui::UniqueHandle CreatePipeInstance(const std::wstring& a_strPath, bool a_bFirst);

// The platform's end of one client connection. Overlapped, so that a read
// can give up on a client that stops in the middle of a message, and a
// write that waits for a client to read can be ended from another thread.
// One thread does the connection's I/O; only Abort comes from others.
class CServerPipe {
public:
    explicit CServerPipe(winui::UniqueHandle a_hPipe);
    CServerPipe(const CServerPipe&) = delete;
    CServerPipe& operator=(const CServerPipe&) = delete;

    bool IsValid() const { return m_hPipe && m_hEvent; }
    HANDLE Handle() const { return m_hPipe.get(); }

    // Waits for a client to connect to this instance.
    bool Connect();

    enum class EReadResult { kMessage, kGone, kStalled };
    // The next message. Waits as long as it takes for one to begin (a
    // client may rightly be idle between messages), then at most a_dwStall
    // ms for each of its next bytes: kStalled when none came. kGone: the
    // client went or sent no well-formed frame.
    EReadResult Read(CMessage& a_message, DWORD a_dwStall);
    // The whole message written; waits as long as the client takes to read
    // it, unless Abort ends the wait.
    bool Write(const CMessage& a_message);
    // From any thread: the connection ends, and with it a write that waits.
    void Abort();

private:
    enum class EIo { kDone, kFailed, kTimedOut };
    EIo ReadSome(std::uint8_t* a_pb, DWORD a_n, DWORD a_dwWait, DWORD& a_dwRead);

    winui::UniqueHandle m_hPipe;
    winui::UniqueHandle m_hEvent;  // manual-reset: the overlapped calls' completion
};

} // namespace ovw
