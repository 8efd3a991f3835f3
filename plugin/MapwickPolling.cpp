#include "MapwickPolling.h"

#include "AlertLoader.h"
#include "Communities.h"
#include "MapwickMessages.h"
#include "MibRequest.h"
#include "ResourceStringTable.h"
#include "Trace.h"

namespace {

unsigned HandleOf(const winui::UiThread& a_thread)
{
    return TraceHandleNumber(a_thread.GetThreadHandle());
}

} // namespace

CThreadPolling::CThreadPolling(const CMapwickContext& a_context, std::int32_t a_nMapId)
    : m_context(a_context), m_nMapId(a_nMapId), m_hEventData(::CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      m_hEventWake(::CreateEventW(nullptr, FALSE, FALSE, nullptr))
{
}

void CThreadPolling::AddTarget(const std::string& a_strAddress, std::uint32_t a_nObject, bool a_bPlatform)
{
    m_targets[a_nObject] = CPollTarget{a_bPlatform, a_strAddress, 1};
}

void CThreadPolling::SetReceiveData()
{
    ::SetEvent(m_hEventData.get());
}

void CThreadPolling::WakeUp()
{
    ::SetEvent(m_hEventWake.get());
}

void CThreadPolling::PostQuit()
{
    Trace("CThreadPolling::PostQuit(), hThread=%u, ....\n", HandleOf(*this));
    m_bQuit = true;
    ::SetEvent(m_hEventWake.get());
    ::SetEvent(m_hEventData.get());
    Trace("CThreadPolling::PostQuit(), hThread=%u, end\n", HandleOf(*this));
}

BOOL CThreadPolling::WaitExit(DWORD a_dwTimeOut)
{
    Trace("CThreadPolling::WaitExit(a_dwTimeOu=%u), hThread=%u....\n", static_cast<unsigned>(a_dwTimeOut),
          HandleOf(*this));
    const BOOL bExited = CThreadModaless::WaitExit(a_dwTimeOut);
    Trace("CThreadPolling::WaitExit(), hThread=%u, Success!\n", HandleOf(*this));
    return bExited;
}

BOOL CThreadPolling::InitInstance()
{
    CThreadModaless::InitInstance();
    while (!m_bQuit) {
        m_targets.clear();
        m_context.Post(g_nMsgRequestPollingData, 0, 0);
        waitReceiveData();
        for (const auto& [nObject, target] : m_targets) {
            if (m_bQuit)
                break;
            m_alerts.RemoveAll();
            Trace("CThreadPolling::loadStatus(), id: %d, address: %s...\n", static_cast<int>(nObject),
                  target.strAddress.c_str());
            loadStatus(target);
            Trace("CThreadPolling::loadStatus(), id: %d, end\n", static_cast<int>(nObject));
            if (m_bQuit)
                break;
            postStatus(nObject, target.nDeviceIndex);
            postAlerts(nObject, target.nDeviceIndex);
        }
        if (!m_bQuit)
            waitInterval();
    }
    return FALSE;
}

int CThreadPolling::ExitInstance()
{
    Trace("CThreadPolling::ExitInstance(), ....\n");
    CThreadModaless::ExitInstance();
    Trace("CThreadPolling::ExitInstance(), end\n");
    return 11;
}

void CThreadPolling::waitReceiveData()
{
    Trace("CThreadPolling::waitReceiveData(), hThread=%u....\n", HandleOf(*this));
    ::WaitForSingleObject(m_hEventData.get(), INFINITE);
    Trace("CThreadPolling::waitReceiveData(), hThread=%u, Success!\n", HandleOf(*this));
}

void CThreadPolling::waitInterval()
{
    // Read anew at every wait: a changed setting applies at the next one.
    const DWORD dwInterval = static_cast<DWORD>(m_context.core.Settings().Get().nPollingTime) * 60000u;
    Trace("CThreadPolling::waitInterval(), hThread=%u, dwInterval: %u ....\n", HandleOf(*this),
          static_cast<unsigned>(dwInterval));
    const bool bWoken = ::WaitForSingleObject(m_hEventWake.get(), dwInterval) == WAIT_OBJECT_0;
    Trace("CThreadPolling::waitInterval(), hThread=%u, bInterval=%u, end\n", HandleOf(*this), bWoken ? 1u : 0u);
}

void CThreadPolling::loadStatus(const CPollTarget& a_target)
{
    CMibRequest request;
    if (!SetRequestAddress(request, a_target.strAddress)) {
        Trace("CThreadPolling::loadStatus(), end(status unknown)\n");
        return;
    }
    request.SetCommunity(kReadCommunity);
    request.SetAccessMode(a_target.bPlatform ? accessPlatformFirst : accessGateway);
    if (!ReadAlertTable(request, a_target.nDeviceIndex, rulesMapwick, m_alerts)) {
        // No answer: its one alert gets its text.
        m_alerts.ComputeMessages(rulesMapwick, ResourceStrings());
        return;
    }
    if (m_bQuit) {
        Trace("CThreadPolling::loadStatus(), end(isDone = 1)\n");
        return;
    }
    CompleteAlerts(request, rulesMapwick, ResourceStrings(), m_alerts);
}

void CThreadPolling::postStatus(std::uint32_t a_nObject, std::int32_t a_nDevice)
{
    m_context.Post(g_nMsgRequestSearchData, ObjectParam(m_nMapId, a_nObject),
                   ValueParam(CMapwickCore::StatusForAlerts(m_alerts), a_nDevice));
}

void CThreadPolling::postAlerts(std::uint32_t a_nObject, std::int32_t a_nDevice)
{
    if (m_context.core.CollectPolledAlerts(a_nObject, a_nDevice, m_alerts))
        m_context.Post(g_nMsgRequestWriteAlertMessage, ObjectParam(m_nMapId, a_nObject),
                       ValueParam(m_alerts.GetHighestSeverity(), a_nDevice));
}
