// The status window's request and polling threads, with real threads and
// windows under Wine, against the scriptable agent: a request posts its
// step back to its owner (never to a window that is gone, and also when it
// had nothing to ask), tags come back with the results, and the polling
// hand-over lets exactly one cycle run per SetReceiveData until PostQuit
// ends every wait.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FaultAgent.h"
#include "ResourceStringTable.h"
#include "ThreadMibAccess.h"
#include "ThreadPolling.h"
#include "VigiloMessages.h"
#include "VigiloSettings.h"

using namespace testagent;

namespace {

constexpr DWORD kWait = 10000;

// A message-only window that records the registered messages it gets.
class CRecordingWindow {
public:
    CRecordingWindow()
    {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &Proc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"LumetVigiloThreadsTest";
        ::RegisterClassW(&wc);
        m_hWnd = ::CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance,
                                   nullptr);
        ::SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~CRecordingWindow()
    {
        if (m_hWnd)
            ::DestroyWindow(m_hWnd);
    }
    HWND Get() const { return m_hWnd; }
    void Destroy()
    {
        ::DestroyWindow(m_hWnd);
        m_hWnd = nullptr;
    }

    struct Posted {
        UINT msg;
        WPARAM wParam;
        LPARAM lParam;
    };
    std::vector<Posted> m_posted;

    // Runs this thread's messages until a_pred holds or a_dwTimeOut passes.
    template <class Pred>
    bool PumpUntil(Pred a_pred, DWORD a_dwTimeOut = kWait)
    {
        const DWORD start = ::GetTickCount();
        for (;;) {
            MSG msg;
            while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
                ::DispatchMessageW(&msg);
            if (a_pred())
                return true;
            if (::GetTickCount() - start >= a_dwTimeOut)
                return false;
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        }
    }

private:
    static LRESULT CALLBACK Proc(HWND a_hWnd, UINT a_msg, WPARAM a_wParam, LPARAM a_lParam)
    {
        auto* self = reinterpret_cast<CRecordingWindow*>(::GetWindowLongPtrW(a_hWnd, GWLP_USERDATA));
        if (self && a_msg >= 0xC000 && a_msg <= 0xFFFF) {
            self->m_posted.push_back({a_msg, a_wParam, a_lParam});
            return 0;
        }
        return ::DefWindowProcW(a_hWnd, a_msg, a_wParam, a_lParam);
    }

    HWND m_hWnd = nullptr;
};

class VigiloThreads : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(RegisterVigiloMessages());
        SetEnv("LUMET_SNMP_TIMEOUT_MS", "3000");
        SetEnv("LUMET_SNMP_RETRIES", "1");
        m_mib.Add(Str("1.3.6.1.2.1.1.5.0", "LP9800C"));
        m_mib.Add(Int("1.3.6.1.2.1.1.7.0", 72));
        m_mib.Add(Int("1.3.6.1.2.1.43.18.1.1.2.1.2", 4));
        m_mib.Add(Int("1.3.6.1.2.1.43.18.1.1.2.1.5", 3));
        m_agent = std::make_unique<FaultAgent>([this](const Request& a_r) {
            return std::vector<Datagram>{{m_mib.Answer(a_r)}};
        });
        SetEnv("LUMET_SNMP_PORT", std::to_string(m_agent->Port()));
        m_settings.strAddress = "127.0.0.1";
        m_settings.nAddressKind = addressIp;
        m_settings.strCommunity = "public";
        m_settings.nDeviceIndex = 1;
    }

    CVigiloOptions m_settings;
    MiniMib m_mib;
    std::unique_ptr<FaultAgent> m_agent;
    CRecordingWindow m_window;
};

TEST_F(VigiloThreads, ARequestPostsItsStepWithTheTaggedResults)
{
    CThreadMibAccess thread(m_window.Get(), m_settings);
    // The thread keeps the settings it was made with.
    m_settings.strCommunity = "changed";
    thread.m_nMessage = g_nMsgFinishMibAccess;
    thread.m_wParam = 4;
    thread.m_lParam = 1;
    thread.SetLoad({"1.3.6.1.2.1.1.7.0", "1.3.6.1.2.1.1.9.0", "1.3.6.1.2.1.1.5.0"}, {70, 90, 50});
    ASSERT_TRUE(thread.Start());
    ASSERT_TRUE(m_window.PumpUntil([&] { return !m_window.m_posted.empty(); }));
    thread.WaitExit();
    ASSERT_EQ(m_window.m_posted.size(), 1u);
    EXPECT_EQ(m_window.m_posted[0].msg, g_nMsgFinishMibAccess);
    EXPECT_EQ(m_window.m_posted[0].wParam, 4u);
    EXPECT_EQ(m_window.m_posted[0].lParam, 1);
    // The settings reached the request; each result keeps its tag.
    EXPECT_EQ(thread.m_request.GetCommunity(), "public");
    std::vector<std::int32_t> tags;
    for (const CMibValue& v : thread.m_request.Values())
        tags.push_back(v.GetTag());
    EXPECT_EQ(tags, (std::vector<std::int32_t>{70, 90, 50}));
    auto it = thread.m_request.Values().begin();
    EXPECT_TRUE(it->IsInteger());
    EXPECT_TRUE((++it)->IsUnavailable());
    EXPECT_TRUE((++it)->IsOctetString());
}

TEST_F(VigiloThreads, AWalkAndAnEmptyRequestPostToo)
{
    CThreadMibAccess walk(m_window.Get(), m_settings);
    walk.m_nMessage = g_nMsgFinishMibAccess;
    walk.m_wParam = 2;
    walk.SetLoadEntry("1.3.6.1.2.1.43.18.1.1");
    CThreadMibAccess empty(m_window.Get(), m_settings);
    empty.m_nMessage = g_nMsgFinishMibAccess;
    empty.m_wParam = 3;
    ASSERT_TRUE(walk.Start());
    ASSERT_TRUE(empty.Start());
    ASSERT_TRUE(m_window.PumpUntil([&] { return m_window.m_posted.size() == 2; }));
    walk.WaitExit();
    empty.WaitExit();
    EXPECT_EQ(walk.m_request.Values().size(), 2u);
    EXPECT_TRUE(empty.m_request.Values().empty());
    // Nothing was asked of the printer for the empty one: one walk, 3 requests.
    EXPECT_EQ(m_agent->RequestCount(), 3);
}

TEST_F(VigiloThreads, AWindowThatIsGoneGetsNothing)
{
    CRecordingWindow gone;
    const HWND hGone = gone.Get();
    gone.Destroy();
    CThreadMibAccess thread(hGone, m_settings);
    thread.m_nMessage = g_nMsgFinishMibAccess;
    thread.SetLoad({"1.3.6.1.2.1.1.7.0"});
    ASSERT_TRUE(thread.Start());
    thread.WaitExit();
    EXPECT_TRUE(thread.m_request.Values().front().IsInteger());
    MSG msg;
    EXPECT_FALSE(::PeekMessageW(&msg, nullptr, g_nMsgFinishMibAccess, g_nMsgFinishMibAccess, PM_NOREMOVE));
}

TEST_F(VigiloThreads, OneReceiveLetsExactlyOneCycleRunAndPostQuitEndsEveryWait)
{
    CResourceStringTable strings;
    CThreadPolling polling(strings, m_settings);
    polling.m_hTarget = m_window.Get();
    polling.m_dwInterval = 50;
    ASSERT_TRUE(polling.Start());
    auto alerts = [&] { return m_window.m_posted.size(); };
    // The first cycle runs at once; then the thread waits for the window.
    ASSERT_TRUE(m_window.PumpUntil([&] { return alerts() == 1; }));
    EXPECT_EQ(m_window.m_posted[0].msg, g_nMsgFindAlert);
    EXPECT_EQ(polling.Alerts().GetCount(), 2u);
    EXPECT_FALSE(m_window.PumpUntil([&] { return alerts() > 1; }, 400));
    polling.SetReceiveData();
    ASSERT_TRUE(m_window.PumpUntil([&] { return alerts() == 2; }));
    EXPECT_FALSE(m_window.PumpUntil([&] { return alerts() > 2; }, 400));
    // Waiting for the window: PostQuit ends the wait, no further cycle.
    const int nRequests = m_agent->RequestCount();
    polling.PostQuit();
    polling.WaitExit();
    EXPECT_EQ(m_agent->RequestCount(), nRequests);
    EXPECT_EQ(alerts(), 2u);
}

TEST_F(VigiloThreads, ASilentPrinterGivesTheNoAnswerAlert)
{
    SetEnv("LUMET_SNMP_TIMEOUT_MS", "100");
    SetEnv("LUMET_SNMP_RETRIES", "0");
    m_agent->SetScript([](const Request&) { return std::vector<Datagram>{}; });
    CResourceStringTable strings;
    CThreadPolling polling(strings, m_settings);
    polling.m_hTarget = m_window.Get();
    polling.m_dwInterval = 60000;
    ASSERT_TRUE(polling.Start());
    ASSERT_TRUE(m_window.PumpUntil([&] { return m_window.m_posted.size() == 1; }));
    EXPECT_EQ(polling.Alerts().GetOverallState(), 5);
    // PostQuit ends the interval wait at once.
    polling.PostQuit();
    polling.WaitExit();
}

} // namespace
