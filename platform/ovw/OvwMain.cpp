// ovw.exe, our map platform's process: serves the platform's calls on its
// named pipe, from the maps in its map database folder.
//
//   ovw --headless [--mapdb FOLDER] [--pipe NAME]
//
// The map database folder is the "PathName" of the platform's registry key
// followed by databases\openview\mapdb (the installation step sets it),
// unless --mapdb names one. Every client connection is served in a thread
// of its own; the calls take turns on the platform.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "Pipe.h"
#include "Platform.h"

namespace {

using ovw::Narrow;
using ovw::Print;

std::wstring MapDbFromRegistry()
{
    HKEY hKey = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Hewlett-Packard\\OpenView\\Network Node Manager", 0, KEY_READ,
                        &hKey) != ERROR_SUCCESS)
        return {};
    wchar_t value[MAX_PATH] = {};
    DWORD cb = sizeof value - sizeof(wchar_t);
    DWORD dwType = 0;
    const LSTATUS status =
        ::RegQueryValueExW(hKey, L"PathName", nullptr, &dwType, reinterpret_cast<BYTE*>(value), &cb);
    ::RegCloseKey(hKey);
    if (status != ERROR_SUCCESS || (dwType != REG_SZ && dwType != REG_EXPAND_SZ) || value[0] == 0)
        return {};
    std::wstring strPath = value;
    if (strPath.back() != L'\\')
        strPath += L'\\';
    return strPath + L"databases\\openview\\mapdb";
}

std::mutex g_lockPlatform;

void Serve(HANDLE a_hPipe, ovw::CPlatform* a_pPlatform)
{
    ovw::CMessage request;
    while (ovw::ReadMessage(a_hPipe, request)) {
        ovw::CMessage answer;
        {
            std::lock_guard<std::mutex> hold(g_lockPlatform);
            answer = a_pPlatform->Handle(request);
        }
        if (!ovw::WriteMessage(a_hPipe, answer))
            break;
    }
    ::FlushFileBuffers(a_hPipe);
    ::DisconnectNamedPipe(a_hPipe);
    ::CloseHandle(a_hPipe);
}

} // namespace

int wmain(int a_argc, wchar_t** a_argv)
{
    // Plain line ends, as in a Linux terminal under Wine.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    bool bHeadless = false;
    std::wstring strMapDb, strPipe;
    for (int i = 1; i < a_argc; ++i) {
        const std::wstring arg = a_argv[i];
        if (arg == L"--headless") {
            bHeadless = true;
        } else if (arg == L"--mapdb" && i + 1 < a_argc) {
            strMapDb = a_argv[++i];
        } else if (arg == L"--pipe" && i + 1 < a_argc) {
            strPipe = a_argv[++i];
        } else {
            Print(stderr, "usage: ovw --headless [--mapdb FOLDER] [--pipe NAME]\n");
            return 2;
        }
    }
    if (!bHeadless) {
        Print(stderr, "ovw: the map window is not part of this build yet; run with --headless\n");
        return 2;
    }
    if (strMapDb.empty())
        strMapDb = MapDbFromRegistry();
    if (strMapDb.empty()) {
        Print(stderr, "ovw: no map database folder: the platform's \"PathName\" is not set (lumet-setup /pathname:) "
                      "and no --mapdb was given\n");
        return 2;
    }
    ::CreateDirectoryW(strMapDb.c_str(), nullptr);
    const std::wstring strPath = ovw::PipePath(strPipe);
    // One platform per pipe: the first owns the name for as long as it runs
    // (the handle is never closed; the process's end lets it go).
    const std::wstring strMutex = strPath.substr(strPath.rfind(L'\\') + 1);
    HANDLE hOwner = ::CreateMutexW(nullptr, FALSE, strMutex.c_str());
    if (!hOwner || ::GetLastError() == ERROR_ALREADY_EXISTS) {
        Print(stderr, "ovw: another platform serves " + Narrow(strPath) + "\n");
        return 1;
    }
    ovw::CPlatform platform(Narrow(strMapDb));
    bool bFirst = true;
    for (;;) {
        HANDLE hPipe = ::CreateNamedPipeW(strPath.c_str(),
                                          PIPE_ACCESS_DUPLEX | (bFirst ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0),
                                          PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, PIPE_UNLIMITED_INSTANCES,
                                          65536, 65536, 0, nullptr);
        if (hPipe == INVALID_HANDLE_VALUE) {
            Print(stderr, bFirst ? "ovw: another platform serves " + Narrow(strPath) + "\n"
                                 : "ovw: the pipe cannot be made again\n");
            return 1;
        }
        if (bFirst)
            Print(stdout, "ovw: serving " + Narrow(strPath) + ", maps in " + Narrow(strMapDb) + "\n");
        bFirst = false;
        if (!::ConnectNamedPipe(hPipe, nullptr) && ::GetLastError() != ERROR_PIPE_CONNECTED) {
            ::CloseHandle(hPipe);
            continue;
        }
        std::thread(Serve, hPipe, &platform).detach();
    }
}
