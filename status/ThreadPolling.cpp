/*
 * Runs the alert poll: each cycle reads the alert table into m_alerts, posts the FindAlert message
 * to the target window, then waits up to m_dwInterval on the wake event and without limit on the
 * receive event. Both are auto-reset, so each SetEvent releases one wait; PostQuit sets both, so
 * the loop leaves at its next check.
 */
#include "ThreadPolling.h"

#include "AlertLoader.h"
#include "Application.h"
#include "MibRequest.h"
#include "ThreadMibAccess.h"
#include "VigiloMessages.h"
#include "Window.h"

namespace {

winui::UniqueHandle CreateAutoEvent()
{
    return winui::UniqueHandle(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
}

} // namespace

CThreadPolling::CThreadPolling(const IStringTable& a_strings, const CVigiloOptions& a_settings)
    : m_strings(a_strings), m_settings(a_settings), m_hEventWake(CreateAutoEvent()),
      m_hEventExit(winui::CreateManualEvent()), m_hEventReceive(CreateAutoEvent())
{
}

void CThreadPolling::PostQuit()
{
    m_bQuit = true;
    ::SetEvent(m_hEventWake.get());
    ::SetEvent(m_hEventReceive.get());
}

void CThreadPolling::WaitExit()
{
    WaitThreadEnd(m_hEventExit.get(), GetThreadHandle());
}

void CThreadPolling::loadAlert()
{
    // A new request each cycle, so no request state carries over between reads.
    CMibRequest request;
    ApplyVigiloSettings(m_settings, request);
    // The no-answer alert stands in the table when the printer is silent.
    LoadAlerts(request, m_settings.nDeviceIndex, rulesVigilo, m_strings, m_alerts);
}

BOOL CThreadPolling::InitInstance()
{
    HWND hTarget = m_hTarget;
    if (!hTarget) {
        winui::Application* app = winui::Application::Instance();
        winui::Window* main = app ? app->GetMainWnd() : nullptr;
        hTarget = main ? main->GetSafeHwnd() : nullptr;
    }
    while (!m_bQuit) {
        loadAlert();
        // When no target window exists nobody calls SetReceiveData, so the loop halts at the
        // receive wait until PostQuit.
        if (hTarget && ::IsWindow(hTarget))
            ::PostMessageW(hTarget, g_nMsgFindAlert, 0, 0);
        ::WaitForSingleObject(m_hEventWake.get(), m_dwInterval);
        ::WaitForSingleObject(m_hEventReceive.get(), INFINITE);
    }
    return FALSE;
}

int CThreadPolling::ExitInstance()
{
    const int nCode = UiThread::ExitInstance();
    ::SetEvent(m_hEventExit.get());
    return nCode;
}
