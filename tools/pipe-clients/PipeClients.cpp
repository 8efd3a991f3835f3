// pipe-clients: many clients of the map platform's pipe at once, idle or
// stalled in the middle of a message, held until told to let go; for
// tools/pipe-flood.sh, which measures what they cost the platform.
//
//   pipe-clients --pipe NAME --clients N [--announce BYTES] --until FILE
//
// Opens N connections one after another. With --announce each then sends
// the first 10 bytes of a message that announces BYTES in all (at most the
// largest message) and nothing more. Once all are made it prints
//   connected=N refused=N
// (refused: a connection that could not be made, or that the platform
// closed within a second), then holds them until FILE exists (at most
// 10 minutes) and ends. Exit status: 0 done, 2 bad arguments.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "Handle.h"
#include "Pipe.h"
#include "Platform.h"

namespace {

constexpr DWORD kMaxHold = 10 * 60 * 1000;

bool Number(const wchar_t* a_psz, unsigned long& a_n)
{
    wchar_t* pEnd = nullptr;
    a_n = std::wcstoul(a_psz, &pEnd, 10);
    return pEnd != a_psz && *pEnd == 0 && *a_psz != L'-';
}

// The start of a message announcing a_nTotal bytes: its length, a kind and
// a sequence number; the rest never comes.
bool SendPart(HANDLE a_hPipe, std::uint32_t a_nTotal)
{
    const std::uint32_t nLength = a_nTotal - 4;
    const std::uint8_t part[] = {static_cast<std::uint8_t>(nLength), static_cast<std::uint8_t>(nLength >> 8),
                                 static_cast<std::uint8_t>(nLength >> 16), static_cast<std::uint8_t>(nLength >> 24),
                                 static_cast<std::uint8_t>(ovw::opListMaps), 0, 1, 0, 0, 0};
    DWORD dwWritten = 0;
    return ::WriteFile(a_hPipe, part, sizeof part, &dwWritten, nullptr) && dwWritten == sizeof part;
}

bool Closed(HANDLE a_hPipe)
{
    DWORD dwAvailable = 0;
    return !::PeekNamedPipe(a_hPipe, nullptr, 0, nullptr, &dwAvailable, nullptr);
}

const char kUsage[] = "usage: pipe-clients --pipe NAME --clients N [--announce BYTES] --until FILE\n";

} // namespace

int wmain(int a_argc, wchar_t** a_argv)
{
    _setmode(_fileno(stdout), _O_BINARY);
    std::wstring strPipe, strUntil;
    unsigned long nClients = 0, nAnnounce = 0;
    for (int i = 1; i + 1 < a_argc; i += 2) {
        const std::wstring arg = a_argv[i];
        bool bGood = true;
        if (arg == L"--pipe")
            strPipe = a_argv[i + 1];
        else if (arg == L"--until")
            strUntil = a_argv[i + 1];
        else if (arg == L"--clients")
            bGood = Number(a_argv[i + 1], nClients);
        else if (arg == L"--announce")
            bGood = Number(a_argv[i + 1], nAnnounce) && nAnnounce >= 10 && nAnnounce <= ovw::kMaxFrame;
        else
            bGood = false;
        if (!bGood) {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    if (a_argc % 2 == 0 || strPipe.empty() || strUntil.empty() || nClients == 0) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::wstring strPath = ovw::PipePath(strPipe);
    std::vector<winui::UniqueHandle> clients;
    unsigned long nRefused = 0;
    for (unsigned long i = 0; i < nClients; ++i) {
        winui::UniqueHandle hPipe(ovw::ConnectPipe(strPath, 5000));
        if (!hPipe || (nAnnounce > 0 && !SendPart(hPipe.get(), static_cast<std::uint32_t>(nAnnounce))))
            ++nRefused;
        else
            clients.push_back(std::move(hPipe));
    }
    // A refused connection is closed as soon as the platform sees it.
    ::Sleep(1000);
    for (const winui::UniqueHandle& hPipe : clients)
        nRefused += Closed(hPipe.get());
    std::printf("connected=%lu refused=%lu\n", nClients - nRefused, nRefused);
    std::fflush(stdout);
    const DWORD dwStart = ::GetTickCount();
    while (::GetFileAttributesW(strUntil.c_str()) == INVALID_FILE_ATTRIBUTES && ::GetTickCount() - dwStart < kMaxHold)
        ::Sleep(100);
    return 0;
}
