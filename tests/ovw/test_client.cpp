// A small plug-in for the platform's tests: started by the platform as its
// registered application, it joins the session, answers its action "Ping"
// with an event line naming its application, and on the session's end
// makes the file named by LUMET_TEST_CLIENT_ENDED (which reaches it through
// the platform's environment) and ends.
#include <windows.h>

#include <cstdio>
#include <string>

#include "OVw.h"

namespace {

bool g_bEnded = false;

void OnEnd(void*, int, OVwMapInfo*, void*, int)
{
    g_bEnded = true;
    ::PostQuitMessage(0);
}

void OnPing(void*, const char*, const char* a_pszApp, OVwObjectIdList* a_pSelection, int, char**, OVwMapInfo*)
{
    OVwAlertMsg(2, (std::string("pong from ") + a_pszApp + " with " + std::to_string(a_pSelection->count) +
                    " selected").c_str());
}

} // namespace

int wmain()
{
    if (_OVwInit(5) != 0 || OVwAddCallback(OVW_EVENT_SESSION_END, 0, OnEnd, nullptr) != 0 ||
        OVwAddActionCallback("Ping", OnPing, nullptr) != 0) {
        std::fprintf(stderr, "test_client: %s\n", OVwErrorMsg(OVwError()));
        return 1;
    }
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    OVwDone();
    wchar_t ended[MAX_PATH] = {};
    const DWORD n = ::GetEnvironmentVariableW(L"LUMET_TEST_CLIENT_ENDED", ended, MAX_PATH);
    if (g_bEnded && n > 0 && n < MAX_PATH) {
        HANDLE hFile = ::CreateFileW(ended, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (hFile != INVALID_HANDLE_VALUE)
            ::CloseHandle(hFile);
    }
    return g_bEnded ? 0 : 2;
}
