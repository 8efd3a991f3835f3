// The event session on Windows: the reader's notifications reach the
// opening thread through a message-only window of its own, a few per
// message, so that a flood never keeps that thread's other messages waiting.
#include <windows.h>

#include <string>

#include "EventSession.h"
#include "Notification.h"
#include "OVsnmp.h"
#include "Pdu.h"
#include "Session.h"

namespace ovsnmp {

namespace {

constexpr UINT kWmNotifications = WM_APP + 0x51;
constexpr UINT kWmLost = WM_APP + 0x52;
constexpr UINT kWmDropped = WM_APP + 0x53;
constexpr wchar_t kWindowClass[] = L"LumetOVsnmpEvents";
// Delivered per message; the rest waits for the next one.
constexpr std::size_t kPerMessage = 16;

HINSTANCE ThisModule();

LRESULT CALLBACK EventWndProc(HWND a_hWnd, UINT a_nMsg, WPARAM a_wParam, LPARAM a_lParam)
{
    if (a_nMsg != kWmNotifications && a_nMsg != kWmLost && a_nMsg != kWmDropped)
        return ::DefWindowProcW(a_hWnd, a_nMsg, a_wParam, a_lParam);
    auto* pSession = reinterpret_cast<OVsnmpSession*>(::GetWindowLongPtrW(a_hWnd, GWLP_USERDATA));
    if (!pSession || !pSession->data || !pSession->data->pEvents)
        return 0;
    OVsnmpSessionData& data = *pSession->data;
    if (a_nMsg == kWmLost) {
        if (data.callback)
            data.callback(OVSNMP_REASON_CLOSE, pSession, nullptr, data.callbackData);
        return 0;
    }
    if (a_nMsg == kWmDropped) {
        if (data.callback)
            data.callback(OVSNMP_REASON_DROPPED, pSession, nullptr, data.callbackData);
        return 0;
    }
    data.bPosted = false;
    // A callback may close the session: the reader is asked again each time.
    for (std::size_t n = 0; n < kPerMessage; ++n) {
        if (!pSession->data || !pSession->data->pEvents)
            return 0;
        std::vector<OVsnmpPdu*> taken = pSession->data->pEvents->Take(1);
        if (taken.empty())
            return 0;
        OVsnmpPdu* pPdu = taken.front();
        const int nReason = pPdu->command == OVSNMP_INFORM_REQ ? OVSNMP_REASON_INFORM : OVSNMP_REASON_TRAP;
        if (data.callback)
            data.callback(nReason, pSession, pPdu, data.callbackData);
        else
            FreePdu(pPdu);
    }
    if (pSession->data && pSession->data->pEvents && pSession->data->pEvents->HasQueued() &&
        !pSession->data->bPosted.exchange(true))
        ::PostMessageW(a_hWnd, kWmNotifications, 0, 0);
    return 0;
}

HINSTANCE ThisModule()
{
    HMODULE hModule = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCWSTR>(&EventWndProc), &hModule);
    return hModule;
}

} // namespace

OVsnmpSession* OpenEventSession(OVsnmpCallback a_callback, void* a_data, const char* a_filter)
{
    std::vector<std::uint32_t> filter;
    if (!a_callback || !a_filter || !ParseFilter(a_filter, filter)) {
        ThreadErrno() = OVSNMP_ERR_BAD_ARGUMENT;
        return nullptr;
    }
    static const ATOM s_class = [] {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = EventWndProc;
        wc.hInstance = ThisModule();
        wc.lpszClassName = kWindowClass;
        return ::RegisterClassW(&wc);
    }();
    if (!s_class) {
        ThreadErrno() = OVSNMP_ERR_NO_MEMORY;
        return nullptr;
    }
    auto* pSession = new OVsnmpSession{};
    pSession->data = new OVsnmpSessionData;
    OVsnmpSessionData& data = *pSession->data;
    data.kind = OVsnmpSessionData::Kind::Event;
    data.callback = a_callback;
    data.callbackData = a_data;
    const HWND hWnd =
        ::CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, ThisModule(), nullptr);
    if (!hWnd) {
        CloseSession(pSession);
        ThreadErrno() = OVSNMP_ERR_NO_MEMORY;
        return nullptr;
    }
    ::SetWindowLongPtrW(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pSession));
    data.hWindow = hWnd;
    data.pEvents = new CEventSession;
    OVsnmpSessionData* pData = &data;
    const bool bStarted = data.pEvents->Start(
        EventListenAddress(), filter,
        [hWnd, pData] {
            if (!pData->bPosted.exchange(true))
                ::PostMessageW(hWnd, kWmNotifications, 0, 0);
        },
        [hWnd] { ::PostMessageW(hWnd, kWmLost, 0, 0); }, [hWnd] { ::PostMessageW(hWnd, kWmDropped, 0, 0); });
    if (!bStarted) {
        CloseSession(pSession);
        ThreadErrno() = OVSNMP_ERR_SOCKET;
        return nullptr;
    }
    ThreadErrno() = OVSNMP_ERR_NONE;
    return pSession;
}

void CloseEventSession(OVsnmpSessionData& a_data)
{
    if (a_data.pEvents) {
        a_data.pEvents->Stop();
        delete a_data.pEvents;
        a_data.pEvents = nullptr;
    }
    if (a_data.hWindow) {
        const HWND hWnd = static_cast<HWND>(a_data.hWindow);
        ::SetWindowLongPtrW(hWnd, GWLP_USERDATA, 0);
        // Notices posted but not taken go with the window.
        MSG msg;
        while (::PeekMessageW(&msg, hWnd, kWmNotifications, kWmDropped, PM_REMOVE)) {
        }
        if (::GetWindowThreadProcessId(hWnd, nullptr) == ::GetCurrentThreadId())
            ::DestroyWindow(hWnd);
        else
            ::PostMessageW(hWnd, WM_CLOSE, 0, 0);
        a_data.hWindow = nullptr;
    }
}

} // namespace ovsnmp
