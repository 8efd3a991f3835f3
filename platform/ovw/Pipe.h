// Frames over the platform's named pipe (Windows): the platform process and
// its clients (the control tool, the client library) read and write whole
// messages; a frame that announces more than the limit ends the connection.
// A frame's memory grows with the bytes that came, never to what it
// announces (CFrameBuffer).
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>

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

} // namespace ovw
