// The event session on Windows: the reader's notifications reach the
// opening thread through a message-only window of its own, a few per
// message, so that a flood never keeps that thread's other messages waiting.
#include <windows.h>

#include <memory>
#include <string>

#include "ClassWindow.h"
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
// Delivered per message; the rest waits for the next one.
constexpr std::size_t kPerMessage = 16;

// The opening thread's side: the reader's notices arrive here.
class CEventWindow : public winui::MessageWindow {
public:
    explicit CEventWindow(OVsnmpSession* a_pSession)
        : winui::MessageWindow("event session window of the platform SNMP library"), m_pSession(a_pSession)
    {
    }
    // The session is closing: nothing is delivered any more.
    void Forget() { m_pSession = nullptr; }

protected:
    bool OnMessage(UINT a_nMsg, WPARAM, LPARAM, LRESULT& a_result) override;

private:
    OVsnmpSession* m_pSession;
};

bool CEventWindow::OnMessage(UINT a_nMsg, WPARAM, LPARAM, LRESULT& a_result)
{
    if (a_nMsg != kWmNotifications && a_nMsg != kWmLost && a_nMsg != kWmDropped)
        return false;
    a_result = 0;
    OVsnmpSession* pSession = m_pSession;
    if (!pSession || !pSession->data || !pSession->data->pEvents)
        return true;
    OVsnmpSessionData& data = *pSession->data;
    if (a_nMsg == kWmLost) {
        if (data.callback)
            data.callback(OVSNMP_REASON_CLOSE, pSession, nullptr, data.callbackData);
        return true;
    }
    if (a_nMsg == kWmDropped) {
        if (data.callback)
            data.callback(OVSNMP_REASON_DROPPED, pSession, nullptr, data.callbackData);
        return true;
    }
    data.bPosted = false;
    // A callback may close the session: the reader is asked again each time.
    for (std::size_t n = 0; n < kPerMessage; ++n) {
        if (!m_pSession || !pSession->data || !pSession->data->pEvents)
            return true;
        std::vector<OVsnmpPdu*> taken = pSession->data->pEvents->Take(1);
        if (taken.empty())
            return true;
        OVsnmpPdu* pPdu = taken.front();
        const int nReason = pPdu->command == OVSNMP_INFORM_REQ ? OVSNMP_REASON_INFORM : OVSNMP_REASON_TRAP;
        if (data.callback)
            data.callback(nReason, pSession, pPdu, data.callbackData);
        else
            FreePdu(pPdu);
    }
    if (m_pSession && pSession->data && pSession->data->pEvents && pSession->data->pEvents->HasQueued() &&
        !pSession->data->bPosted.exchange(true))
        PostMessage(kWmNotifications);
    return true;
}

} // namespace

OVsnmpSession* OpenEventSession(OVsnmpCallback a_callback, void* a_data, const char* a_filter)
{
    std::vector<std::uint32_t> filter;
    if (!a_callback || !a_filter || !ParseFilter(a_filter, filter)) {
        ThreadErrno() = OVSNMP_ERR_BAD_ARGUMENT;
        return nullptr;
    }
    auto* pSession = new OVsnmpSession{};
    pSession->data = new OVsnmpSessionData;
    OVsnmpSessionData& data = *pSession->data;
    data.kind = OVsnmpSessionData::Kind::Event;
    data.callback = a_callback;
    data.callbackData = a_data;
    auto pWindow = std::make_unique<CEventWindow>(pSession);
    if (!pWindow->Create()) {
        CloseSession(pSession);
        ThreadErrno() = OVSNMP_ERR_NO_MEMORY;
        return nullptr;
    }
    const HWND hWnd = pWindow->GetSafeHwnd();
    data.hWindow = pWindow.release();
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
        std::unique_ptr<CEventWindow> pWindow(static_cast<CEventWindow*>(a_data.hWindow));
        a_data.hWindow = nullptr;
        pWindow->Forget();
        // Notices posted but not taken go with the window.
        pWindow->DiscardPosted(kWmNotifications, kWmDropped, [](const MSG&) {});
        winui::MessageWindow::Destroy(std::move(pWindow));
    }
}

} // namespace ovsnmp
