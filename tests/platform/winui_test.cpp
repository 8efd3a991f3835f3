// The class layer on real windows: thread start and end, the main window's
// destruction ending its thread, control binding with validation, the
// dispatch of commands, help and registered messages, message windows whose
// handler throws or ends its own window, and a wait that keeps the thread's
// messages going.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <mutex>
#include <string>
#include <vector>

#include "Application.h"
#include "ClassWindow.h"
#include "Dialog.h"
#include "Report.h"
#include "RecordingApp.h"
#include "UiDriver.h"
#include "UiThread.h"
#include "winui_test.h"

using namespace uidriver;

namespace {

// Upper bound in milliseconds for every wait on a thread, an event or a window in these tests, so
// a hang fails the test after ten seconds instead of blocking the run.
constexpr DWORD kWait = 10000;

// Starts at 0, so a failed GetExitCodeThread reads as 0. A thread that still runs reports
// STILL_ACTIVE, so callers read the code only after WaitThread succeeded.
DWORD ExitCodeOf(HANDLE a_hThread)
{
    DWORD code = 0;
    ::GetExitCodeThread(a_hThread, &code);
    return code;
}

// True once the thread handle is signalled, that is, the thread has ended, within kWait; a timeout
// or a failed wait gives false.
bool WaitThread(winui::UiThread& a_thread)
{
    return ::WaitForSingleObject(a_thread.GetThreadHandle(), kWait) == WAIT_OBJECT_0;
}

// Built from the IDD_WINUI_TEST template with help context 42, which the help test expects to
// arrive as the data of the help call.
class CTestDlg : public winui::Dialog {
public:
    CTestDlg() : Dialog(IDD_WINUI_TEST) { SetHelpContext(42); }

    // Initial values 5, "init" and TRUE are what the init test reads back from the controls and
    // what a failed validation must leave unchanged.
    int m_nNumber = 5;
    std::wstring m_strName = L"init";
    BOOL m_bFlag = TRUE;
    // Atomic because the handler writes them on the dialog's thread while the test thread polls
    // them.
    std::atomic<UINT> m_nRegistered{0};
    std::atomic<WPARAM> m_wRegistered{0};

protected:
    // Number edit bound to m_nNumber with range 1 to 60, name edit to m_strName with at most 5
    // characters (the init test also finds 5 as the edit's limit), and the check box to m_bFlag;
    // the validation cases give each failure's message.
    void DoDataExchange(winui::DataExchange& a_dx) override
    {
        a_dx.Int(IDC_WINUI_NUMBER, m_nNumber, 1, 60);
        a_dx.Text(IDC_WINUI_NAME, m_strName, 5);
        a_dx.Check(IDC_WINUI_FLAG, m_bFlag);
    }
    bool OnRegisteredMessage(UINT a_msg, WPARAM a_wParam, LPARAM) override
    {
        // The wParam is stored before the message id, so a test that sees m_nRegistered equal to
        // its id can rely on m_wRegistered already holding the posted value; returning true marks
        // the message handled.
        m_wRegistered = a_wParam;
        m_nRegistered = a_msg;
        return true;
    }
};

// Runs one CTestDlg as its main window.
class CDialogThread : public winui::UiThread {
public:
    // The dialog lives in the thread object, so the test can still read its members after the
    // thread has ended.
    CTestDlg m_dlg;
    std::atomic<HWND> m_hDlg{nullptr};
    // Set by ExitInstance, letting the test prove it ran once the main window was gone.
    std::atomic<bool> m_bExited{false};

    // Runs on the new thread. The dialog is made main window before it is created, and a failed
    // Create returns FALSE, so the loop never starts.
    BOOL InitInstance() override
    {
        SetMainWnd(&m_dlg);
        if (!m_dlg.Create())
            return FALSE;
        m_dlg.ShowWindow(SW_SHOW);
        m_hDlg = m_dlg.GetSafeHwnd();
        return TRUE;
    }
    int ExitInstance() override
    {
        m_bExited = true;
        // Becomes the thread's exit code, which DestroyingTheMainWindowEndsTheThread checks.
        return 3;
    }
};

// A thread without window, recording what ran where.
class CPlainThread : public winui::UiThread {
public:
    // a_bInit is what InitInstance returns, so it decides whether the message loop runs at all.
    explicit CPlainThread(BOOL a_bInit) : m_bInit(a_bInit) {}
    std::atomic<bool> m_bCurrentWasSelf{false};
    std::atomic<int> m_nExitCalls{0};

    BOOL InitInstance() override
    {
        // Records whether Current() already yields this object while InitInstance runs on the new
        // thread.
        m_bCurrentWasSelf = Current() == this;
        return m_bInit;
    }
    int ExitInstance() override
    {
        ++m_nExitCalls;
        // After a failed init it returns 7, the exit code the init test expects; otherwise the
        // base result is used, which QueueExistsAsSoonAsCreated expects to be the quit's wParam.
        return m_bInit ? UiThread::ExitInstance() : 7;
    }

private:
    BOOL m_bInit;
};

// Even when InitInstance returns FALSE, ExitInstance runs exactly once and its value becomes the
// exit code; a second CreateThread on the same object must fail.
TEST(UiThread, InitFailureEndsAtOnceWithExitInstanceCode)
{
    CPlainThread thread(FALSE);
    ASSERT_TRUE(thread.CreateThread());
    ASSERT_TRUE(WaitThread(thread));
    EXPECT_TRUE(thread.m_bCurrentWasSelf);
    EXPECT_EQ(thread.m_nExitCalls, 1);
    EXPECT_EQ(ExitCodeOf(thread.GetThreadHandle()), 7u);
    EXPECT_FALSE(thread.CreateThread()) << "one thread per object";
}

TEST(UiThread, QueueExistsAsSoonAsCreated)
{
    // A quit posted right after the start must not be lost.
    CPlainThread thread(TRUE);
    ASSERT_TRUE(thread.CreateThread());
    // WM_QUIT may be posted before the new thread reaches its loop; its wParam 5 is expected as
    // the exit code.
    ASSERT_TRUE(thread.PostThreadMessage(WM_QUIT, 5));
    ASSERT_TRUE(WaitThread(thread));
    EXPECT_EQ(thread.m_nExitCalls, 1);
    EXPECT_EQ(ExitCodeOf(thread.GetThreadHandle()), 5u);
}

TEST(UiThread, DestroyingTheMainWindowEndsTheThread)
{
    CDialogThread thread;
    ASSERT_TRUE(thread.CreateThread());
    HWND hDlg = WaitForDialogOfThread(thread.GetThreadId());
    ASSERT_NE(hDlg, nullptr);
    // Cancel ends the dialog. As main window, its end must stop the loop, run ExitInstance (code
    // 3) and detach the handle from the object, so GetSafeHwnd returns null.
    ClickButton(hDlg, IDCANCEL);
    ASSERT_TRUE(WaitThread(thread));
    EXPECT_TRUE(thread.m_bExited);
    EXPECT_EQ(ExitCodeOf(thread.GetThreadHandle()), 3u);
    EXPECT_FALSE(::IsWindow(hDlg));
    EXPECT_EQ(thread.m_dlg.GetSafeHwnd(), nullptr);
}

TEST(Dialog, MembersReachTheControlsAtInit)
{
    CDialogThread thread;
    ASSERT_TRUE(thread.CreateThread());
    HWND hDlg = WaitForDialogOfThread(thread.GetThreadId());
    ASSERT_NE(hDlg, nullptr);
    // The first exchange writes the members into the controls: the integer 5 as the text "5", the
    // name, the check state and the name's length limit.
    EXPECT_EQ(WindowText(::GetDlgItem(hDlg, IDC_WINUI_NUMBER)), L"5");
    EXPECT_EQ(WindowText(::GetDlgItem(hDlg, IDC_WINUI_NAME)), L"init");
    EXPECT_EQ(::SendMessageW(::GetDlgItem(hDlg, IDC_WINUI_FLAG), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(::SendMessageW(::GetDlgItem(hDlg, IDC_WINUI_NAME), EM_GETLIMITTEXT, 0, 0), 5);
    ClickButton(hDlg, IDCANCEL);
    ASSERT_TRUE(WaitThread(thread));
}

// Text pasted into the two edits, the expected message box text, and the control that must have
// focus once the box is dismissed.
struct ValidationCase {
    const wchar_t* m_pszNumber;
    const wchar_t* m_pszName;
    const wchar_t* m_pszMessage;  // null: valid, the dialog closes
    int m_nFocusId;
};

// Lets gtest name the case in failure output. Each wide character is cut to a char, which keeps
// ASCII as it is; a null pointer gives an empty string.
void PrintTo(const ValidationCase& a_case, std::ostream* a_os)
{
    auto narrow = [](const wchar_t* a_psz) {
        std::string s;
        for (; a_psz && *a_psz; ++a_psz)
            s += static_cast<char>(*a_psz);
        return s;
    };
    *a_os << "number \"" << narrow(a_case.m_pszNumber) << "\", name \"" << narrow(a_case.m_pszName)
          << "\"";
}

class DialogValidation : public ::testing::TestWithParam<ValidationCase> {};

TEST_P(DialogValidation, OkValidatesTellsAndFocusesTheFailingField)
{
    const ValidationCase& c = GetParam();
    CDialogThread thread;
    ASSERT_TRUE(thread.CreateThread());
    HWND hDlg = WaitForDialogOfThread(thread.GetThreadId());
    ASSERT_NE(hDlg, nullptr);
    // Pasted text, which the edit's length limit does not stop.
    ::SendMessageW(::GetDlgItem(hDlg, IDC_WINUI_NUMBER), WM_SETTEXT, 0,
                   reinterpret_cast<LPARAM>(c.m_pszNumber));
    ::SendMessageW(::GetDlgItem(hDlg, IDC_WINUI_NAME), WM_SETTEXT, 0,
                   reinterpret_cast<LPARAM>(c.m_pszName));
    // The flag starts ticked, so one click leaves it unticked: a valid case must then store FALSE,
    // a failing one must keep TRUE.
    ClickButton(hDlg, IDC_WINUI_FLAG);  // unticks
    ClickButton(hDlg, IDOK);

    // Valid input closes the dialog, which ends the thread. For " 60 ", _wtoi skips the leading
    // blank and stops at the trailing one, so the expected member is 60.
    if (!c.m_pszMessage) {
        ASSERT_TRUE(WaitThread(thread));
        EXPECT_EQ(thread.m_dlg.m_nNumber, _wtoi(c.m_pszNumber));
        EXPECT_EQ(thread.m_dlg.m_strName, c.m_pszName);
        EXPECT_FALSE(thread.m_dlg.m_bFlag);
        return;
    }
    // The box must carry the text of the first failing field; its OK is clicked so that focus can
    // return to the dialog.
    HWND hBox = WaitForMessageBox(hDlg);
    ASSERT_NE(hBox, nullptr) << "no validation message";
    EXPECT_EQ(MessageBoxText(hBox), c.m_pszMessage);
    ClickButton(hBox, IDOK);
    HWND hField = ::GetDlgItem(hDlg, c.m_nFocusId);
    // Focus is polled because it moves to the failing field only after the box has gone.
    EXPECT_TRUE(WaitFor([&] { return FocusOf(hDlg) == hField; }));
    EXPECT_TRUE(::IsWindow(hDlg)) << "a failed validation keeps the dialog open";
    // In the case "7" with "abcdef" the number passes but the name fails, and m_nNumber must still
    // be 5: no member is written unless every field passes.
    EXPECT_EQ(thread.m_dlg.m_nNumber, 5) << "members stay as they were";
    EXPECT_EQ(thread.m_dlg.m_strName, L"init");
    EXPECT_TRUE(thread.m_dlg.m_bFlag);
    ClickButton(hDlg, IDCANCEL);
    ASSERT_TRUE(WaitThread(thread));
}

// 61 and 0 lie just outside 1 to 60, "1x" and "" are not integers, "abcdef" has 6 characters
// against the limit 5; " 60 " and an empty name pass, so 60 is inside the range and the name has
// no minimum length.
INSTANTIATE_TEST_SUITE_P(
    Cases, DialogValidation,
    ::testing::Values(
        ValidationCase{L"61", L"abc", L"Please enter an integer between 1 and 60.", IDC_WINUI_NUMBER},
        ValidationCase{L"0", L"abc", L"Please enter an integer between 1 and 60.", IDC_WINUI_NUMBER},
        ValidationCase{L"1x", L"abc", L"Please enter an integer.", IDC_WINUI_NUMBER},
        ValidationCase{L"", L"abc", L"Please enter an integer.", IDC_WINUI_NUMBER},
        ValidationCase{L"7", L"abcdef", L"Please enter no more than 5 characters.", IDC_WINUI_NAME},
        ValidationCase{L" 60 ", L"abcde", nullptr, 0},
        ValidationCase{L"1", L"", nullptr, 0}));

TEST(Dialog, HelpAndRegisteredMessagesReachTheirHandlers)
{
    // Collects the help calls made while it lives; the first one must carry the dialog's context
    // 42 with HELP_CONTEXT.
    CTestApp app;
    CDialogThread thread;
    ASSERT_TRUE(thread.CreateThread());
    HWND hDlg = WaitForDialogOfThread(thread.GetThreadId());
    ASSERT_NE(hDlg, nullptr);

    ClickButton(hDlg, winui::kIdHelp);
    ASSERT_TRUE(WaitFor([&] { return !app.Helps().empty(); }));
    EXPECT_EQ(app.Helps()[0], std::make_pair(DWORD_PTR{42}, UINT{HELP_CONTEXT}));

    // A name registered with RegisterWindowMessageW gives the same id in every thread, so the
    // dialog's thread sees the id posted here and passes it to OnRegisteredMessage with wParam 77.
    UINT msg = ::RegisterWindowMessageW(L"Lumet:WinUiTest:FromWorker");
    ASSERT_TRUE(::PostMessageW(hDlg, msg, 77, 0));
    EXPECT_TRUE(WaitFor([&] { return thread.m_dlg.m_nRegistered == msg; }));
    EXPECT_EQ(thread.m_dlg.m_wRegistered, 77u);

    ClickButton(hDlg, IDCANCEL);
    ASSERT_TRUE(WaitThread(thread));
}

TEST(Application, StandsForTheMainThreadAndLoadsStrings)
{
    // With no app object, Current() is null on this thread. A CTestApp becomes both
    // Application::Instance and this thread's current UiThread, and both return to null when it is
    // destroyed.
    EXPECT_EQ(winui::UiThread::Current(), nullptr);
    {
        CTestApp app;
        EXPECT_EQ(winui::Application::Instance(), &app);
        EXPECT_EQ(winui::UiThread::Current(), &app);
        EXPECT_EQ(app.GetThreadId(), ::GetCurrentThreadId());
        // The handle stands for the calling thread, which is running, so a zero wait times out.
        EXPECT_EQ(::WaitForSingleObject(app.GetThreadHandle(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
        EXPECT_EQ(app.GetAppName(), L"winui_test");
        EXPECT_EQ(app.LoadString(IDS_WINUI_TEXT), L"Text from the table");
        // An id with no string in the table yields an empty string.
        EXPECT_EQ(app.LoadString(IDS_WINUI_TEXT + 1), L"");
    }
    EXPECT_EQ(winui::Application::Instance(), nullptr);
    EXPECT_EQ(winui::UiThread::Current(), nullptr);
}

// What the layer reported while a test ran.
std::mutex g_reportLock;
// Reports may come from any UI thread, so every addition and copy goes through g_reportLock.
std::vector<std::string> g_reports;
void RecordReport(const char* a_pszLine)
{
    std::lock_guard<std::mutex> hold(g_reportLock);
    g_reports.emplace_back(a_pszLine);
}
// Returns a copy, so the caller inspects it without holding the lock.
std::vector<std::string> Reports()
{
    std::lock_guard<std::mutex> hold(g_reportLock);
    return g_reports;
}

// Private ids from the WM_APP range, one per handler action of CDeliveryWindow.
constexpr UINT kMsgThrow = WM_APP + 1;
constexpr UINT kMsgCount = WM_APP + 2;
constexpr UINT kMsgEndSelf = WM_APP + 3;

// A delivery window whose handler throws, counts, or ends its own window.
class CDeliveryWindow : public winui::MessageWindow {
public:
    // Constructor and destructor count live objects in the thread's m_nAlive, so tests can see
    // when the object itself has been deleted and not only its window. The name appears in
    // reports, as the expected report line shows.
    explicit CDeliveryWindow(std::atomic<int>& a_nAlive) : winui::MessageWindow("test delivery window"), m_nAlive(a_nAlive)
    {
        ++m_nAlive;
    }
    ~CDeliveryWindow() override { --m_nAlive; }

    std::atomic<int> m_nCounted{0};
    // Points at the unique_ptr that owns this object, so the handler can hand its own ownership to
    // Destroy.
    std::unique_ptr<winui::MessageWindow>* m_pOwner = nullptr;

protected:
    bool OnMessage(UINT a_msg, WPARAM, LPARAM, LRESULT& a_result) override
    {
        // Set before any branch, so the throwing path leaves a defined result too; messages other
        // than the three return false, that is, not handled.
        a_result = 0;
        if (a_msg == kMsgThrow)
            throw std::runtime_error("delivery refused");
        if (a_msg == kMsgCount) {
            ++m_nCounted;
            return true;
        }
        if (a_msg == kMsgEndSelf) {
            // The handler ends the window it runs in; the object must
            // outlive this handler, and go afterwards.
            winui::MessageWindow::Destroy(std::move(*m_pOwner));
            // The member is still touched after Destroy, which needs the deletion to wait until
            // the handler returns; the test checks that the object is gone afterwards.
            ++m_nCounted;
            return true;
        }
        return false;
    }

private:
    std::atomic<int>& m_nAlive;
};

// A thread that runs one delivery window.
class CDeliveryThread : public winui::UiThread {
public:
    // Runs on the new thread. The back pointer is set before Create, and the raw pointer and
    // handle are published before ownership moves into m_pWindow; only then is m_hReady set, so a
    // test that waited on it finds all three filled in.
    BOOL InitInstance() override
    {
        auto pWindow = std::make_unique<CDeliveryWindow>(m_nAlive);
        pWindow->m_pOwner = &m_pWindow;
        if (!pWindow->Create())
            return FALSE;
        m_pDelivery = pWindow.get();
        m_hWnd = pWindow->GetSafeHwnd();
        m_pWindow = std::move(pWindow);
        ::SetEvent(m_hReady.get());
        return TRUE;
    }

    // Manual reset and initially unset, so once set it stays set for every later wait.
    winui::UniqueHandle m_hReady{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    std::unique_ptr<winui::MessageWindow> m_pWindow;
    // Read by the test thread for the counter; valid only while the object lives.
    CDeliveryWindow* m_pDelivery = nullptr;
    std::atomic<HWND> m_hWnd{nullptr};
    std::atomic<int> m_nAlive{0};
};

TEST(MessageWindow, AThrowingHandlerIsReportedAndTheLoopGoesOn)
{
    // Routes the layer's reports into g_reports; reset to null at the end of the test.
    winui::SetReportSink(RecordReport);
    CDeliveryThread thread;
    ASSERT_TRUE(thread.CreateThread());
    ASSERT_EQ(::WaitForSingleObject(thread.m_hReady.get(), kWait), WAIT_OBJECT_0);
    const HWND hWnd = thread.m_hWnd;
    // The throwing message is posted before the counting one; the count reaching 1 shows the loop
    // went on after the exception, and by then exactly one report must exist.
    ASSERT_TRUE(::PostMessageW(hWnd, kMsgThrow, 0, 0));
    ASSERT_TRUE(::PostMessageW(hWnd, kMsgCount, 0, 0));
    EXPECT_TRUE(WaitFor([&] { return thread.m_pDelivery->m_nCounted == 1; }));
    const std::vector<std::string> reports = Reports();
    ASSERT_EQ(reports.size(), 1u);
    // 0x8001 is kMsgThrow (WM_APP + 1) in hex, followed by the exception's what() text.
    EXPECT_EQ(reports[0], "winui: exception stopped in test delivery window, message 0x8001: delivery refused\n");

    // Ended from another thread: the window goes on its own thread, and
    // its object with it.
    winui::MessageWindow::Destroy(std::move(thread.m_pWindow));
    // The destructor bringing m_nAlive to 0 shows the object was deleted, not only its window.
    EXPECT_TRUE(WaitFor([&] { return thread.m_nAlive == 0; }));
    EXPECT_FALSE(::IsWindow(hWnd));
    // The thread has no main window whose end would stop its loop, so a quit is posted.
    thread.PostThreadMessage(WM_QUIT);
    ASSERT_TRUE(WaitThread(thread));
    winui::SetReportSink(nullptr);
}

TEST(MessageWindow, AHandlerMayEndItsOwnWindow)
{
    CDeliveryThread thread;
    ASSERT_TRUE(thread.CreateThread());
    ASSERT_EQ(::WaitForSingleObject(thread.m_hReady.get(), kWait), WAIT_OBJECT_0);
    const HWND hWnd = thread.m_hWnd;
    // The handler destroys its own window; m_nAlive reaching 0 and the thread still answering the
    // quit show the object went after the handler without harm to the thread.
    ASSERT_TRUE(::PostMessageW(hWnd, kMsgEndSelf, 0, 0));
    EXPECT_TRUE(WaitFor([&] { return thread.m_nAlive == 0; }));
    EXPECT_FALSE(::IsWindow(hWnd));
    thread.PostThreadMessage(WM_QUIT);
    ASSERT_TRUE(WaitThread(thread));
}

// While a thread waits for work of another with PumpUntil, its windows keep
// their messages, and a quit that came meanwhile still ends its loop.
TEST(UiThread, PumpUntilKeepsTheMessagesGoingAndTheQuit)
{
    // Waits inside InitInstance, after the delivery window exists and m_hReady is set, so the
    // thread's main loop has not yet started.
    class CWaitingThread : public CDeliveryThread {
    public:
        BOOL InitInstance() override
        {
            if (!CDeliveryThread::InitInstance())
                return FALSE;
            // Stored so the test can check that the wait ended by the handle being signalled.
            m_bSignalled = winui::UiThread::PumpUntil(m_hWork.get());
            return TRUE;
        }
        winui::UniqueHandle m_hWork{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
        std::atomic<bool> m_bSignalled{false};
    } thread;
    ASSERT_TRUE(thread.CreateThread());
    ASSERT_EQ(::WaitForSingleObject(thread.m_hReady.get(), kWait), WAIT_OBJECT_0);
    // With the main loop not running, only PumpUntil's pumping can deliver this message.
    ASSERT_TRUE(::PostMessageW(thread.m_hWnd, kMsgCount, 0, 0));
    EXPECT_TRUE(WaitFor([&] { return thread.m_pDelivery->m_nCounted == 1; }));
    // The quit arrives during the wait; 100 ms later the thread must still run, so the quit does
    // not end PumpUntil. After the event is set the thread ends with exit code 9, showing the quit
    // was kept for the loop.
    thread.PostThreadMessage(WM_QUIT, 9);
    ::Sleep(100);
    EXPECT_EQ(::WaitForSingleObject(thread.GetThreadHandle(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
    ::SetEvent(thread.m_hWork.get());
    ASSERT_TRUE(WaitThread(thread));
    EXPECT_TRUE(thread.m_bSignalled);
    EXPECT_EQ(ExitCodeOf(thread.GetThreadHandle()), 9u);
}

} // namespace
