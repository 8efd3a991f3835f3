// The class layer with what the programs' dialogs are made of, on real
// windows under Wine: common controls from a template (version 6, through
// the manifest), a child page in a tab control whose keys reach the
// top-level dialog's accelerators, Enter and Esc kept for a list view's
// label edit and a dropped-down combo box, an owner-drawn button, an owned
// timer, a dialog thread carrying a parameter, and exceptions stopped at the
// window procedure and the thread start, traced and contained.
#include <windows.h>

#include <commctrl.h>

#include <cwctype>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>

#include "DlgModaless.h"
#include "Gdi.h"
#include "MemoryTraceSink.h"
#include "RecordingApp.h"
#include "ThreadModaless.h"
#include "Timer.h"
#include "Trace.h"
#include "UiDriver.h"
#include "dialog_controls_test.h"

using namespace uidriver;

namespace {

constexpr DWORD kWait = 10000;
constexpr COLORREF kDrawnColour = RGB(0, 120, 215);
constexpr UINT_PTR kTimerId = 7;
constexpr UINT kDrawnItemHeight = 30;

const bool g_bAccelerators = (CDlgModaless::SetAccelerators(IDR_ACCEL_CONTROLS), true);

class CControlsDlg : public CDlgModaless {
public:
    // The caption comes in as a parameter: the dialog thread takes the
    // object made.
    CControlsDlg(std::wstring a_strCaption, bool a_bThrowAtInit = false)
        : CDlgModaless(IDD_CONTROLS_TEST, nullptr, L"ControlsTest"), m_strCaption(std::move(a_strCaption)),
          m_bThrowAtInit(a_bThrowAtInit)
    {
    }

    winui::Dialog m_page{IDD_CONTROLS_PAGE};
    std::atomic<int> m_nRefresh{0};
    std::atomic<int> m_nLabelTaken{0};
    std::atomic<int> m_nLabelDropped{0};
    std::atomic<int> m_nDrawn{0};
    std::atomic<int> m_nTicks{0};
    std::atomic<int> m_nMeasuredBeforeInit{0};

protected:
    BOOL OnInitDialog() override
    {
        m_bInitialised = true;
        CDlgModaless::OnInitDialog();
        if (m_bThrowAtInit)
            throw std::runtime_error("init refused");
        SetWindowText(m_strCaption);

        HWND hTab = GetDlgItem(IDC_CT_TAB);
        for (const wchar_t* name : {L"Feed", L"Eject"}) {
            TCITEMW item{};
            item.mask = TCIF_TEXT;
            item.pszText = const_cast<wchar_t*>(name);
            ::SendMessageW(hTab, TCM_INSERTITEMW, ::SendMessageW(hTab, TCM_GETITEMCOUNT, 0, 0),
                           reinterpret_cast<LPARAM>(&item));
        }
        // The page lives in the dialog, over the tab control's display area.
        if (!m_page.Create(IDD_CONTROLS_PAGE, m_hWnd))
            throw std::runtime_error("page not made");
        RECT rc{};
        ::GetWindowRect(hTab, &rc);
        ::SendMessageW(hTab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&rc));
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&rc), 2);
        ::SetWindowPos(m_page.GetSafeHwnd(), HWND_TOP, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                       SWP_SHOWWINDOW);

        HWND hList = GetDlgItem(IDC_CT_LIST);
        LVCOLUMNW col{};
        col.mask = LVCF_TEXT | LVCF_WIDTH;
        col.cx = 150;
        col.pszText = const_cast<wchar_t*>(L"Tray");
        ::SendMessageW(hList, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&col));
        for (const wchar_t* text : {L"Tray 1", L"Tray 2"}) {
            LVITEMW item{};
            item.mask = LVIF_TEXT;
            item.iItem = static_cast<int>(::SendMessageW(hList, LVM_GETITEMCOUNT, 0, 0));
            item.pszText = const_cast<wchar_t*>(text);
            ::SendMessageW(hList, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        }
        HWND hCombo = GetDlgItem(IDC_CT_COMBO);
        for (const wchar_t* text : {L"A4", L"Letter", L"Legal"})
            ::SendMessageW(hCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        ::SendMessageW(hCombo, CB_SETCURSEL, 0, 0);
        ::SendMessageW(GetDlgItem(IDC_CT_PROGRESS), PBM_SETRANGE32, 0, 100);
        ::SendMessageW(GetDlgItem(IDC_CT_PROGRESS), PBM_SETPOS, 40, 0);
        ::SendMessageW(GetDlgItem(IDC_CT_SPIN), UDM_SETRANGE32, 0, 10);
        ::SendMessageW(GetDlgItem(IDC_CT_SPIN), UDM_SETPOS32, 0, 3);
        m_timer.Start(m_hWnd, kTimerId, 50);
        return TRUE;
    }
    bool OnCommand(UINT a_nId, UINT a_nCode, HWND a_hCtl) override
    {
        if (a_nId == ID_CT_REFRESH && a_nCode <= 1) {
            ++m_nRefresh;
            return true;
        }
        if (a_nId == IDC_CT_THROW && a_nCode == BN_CLICKED)
            throw std::runtime_error("handler refused");
        return CDlgModaless::OnCommand(a_nId, a_nCode, a_hCtl);
    }
    bool OnNotify(const NMHDR& a_hdr, LRESULT& a_result) override
    {
        if (a_hdr.idFrom != IDC_CT_LIST || a_hdr.code != LVN_ENDLABELEDITW)
            return false;
        const auto& info = reinterpret_cast<const NMLVDISPINFOW&>(a_hdr);
        ++(info.item.pszText ? m_nLabelTaken : m_nLabelDropped);
        a_result = TRUE;
        return true;
    }
    bool OnDrawItem(UINT a_nIdCtl, const DRAWITEMSTRUCT& a_dis) override
    {
        if (a_nIdCtl != IDC_CT_OWNERDRAW)
            return false;
        winui::Brush brush(::CreateSolidBrush(kDrawnColour));
        ::FillRect(a_dis.hDC, &a_dis.rcItem, brush.get());
        ++m_nDrawn;
        return true;
    }
    bool OnMeasureItem(UINT a_nIdCtl, MEASUREITEMSTRUCT& a_mis) override
    {
        if (a_nIdCtl != IDC_CT_DRAWNLIST)
            return false;
        if (!m_bInitialised)
            ++m_nMeasuredBeforeInit;
        a_mis.itemHeight = kDrawnItemHeight;
        return true;
    }
    bool OnTimer(UINT_PTR a_nIdEvent) override
    {
        if (a_nIdEvent != kTimerId)
            return false;
        // A few ticks, then the owned timer stops itself.
        if (++m_nTicks == 3)
            m_timer.Stop();
        return true;
    }

private:
    std::wstring m_strCaption;
    bool m_bThrowAtInit;
    bool m_bInitialised = false;
    winui::Timer m_timer;
};

std::wstring ClassOf(HWND a_hWnd)
{
    wchar_t cls[64] = {};
    ::GetClassNameW(a_hWnd, cls, 64);
    return cls;
}

// The common controls the process has loaded: with the manifest, version 6
// from its side-by-side assembly, not the version 5 of the system folder.
std::wstring CommonControlsPath()
{
    wchar_t path[MAX_PATH] = {};
    HMODULE h = ::GetModuleHandleW(L"comctl32.dll");
    if (!h || !::GetModuleFileNameW(h, path, MAX_PATH))
        return {};
    std::wstring text(path);
    for (wchar_t& ch : text)
        ch = static_cast<wchar_t>(::towlower(ch));
    return text;
}

COLORREF ScreenPixel(POINT a_pt)
{
    winui::WindowDC screen(nullptr);
    return ::GetPixel(screen.get(), a_pt.x, a_pt.y);
}

// One controls dialog in its own thread, shown, for each test.
class ControlsDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto dlg = std::make_unique<CControlsDlg>(L"Controls of one printer");
        m_pDlg = dlg.get();
        m_thread = std::make_unique<CThreadDlg>(IDD_CONTROLS_TEST, std::move(dlg));
        ASSERT_TRUE(m_thread->CreateThread());
        ASSERT_TRUE(m_thread->WaitInit(kWait));
        m_hDlg = m_pDlg->GetSafeHwnd();
        ASSERT_TRUE(m_hDlg);
        ASSERT_TRUE(WaitFor([&] { return ::IsWindowVisible(m_hDlg) != FALSE; }, kWait));
    }
    void TearDown() override
    {
        if (m_thread->IsStillActive())
            ::PostMessageW(m_hDlg, WM_CLOSE, 0, 0);
        EXPECT_TRUE(m_thread->WaitExit(kWait));
    }
    // Puts the keyboard focus on a control, the way the dialog itself does.
    bool Focus(HWND a_hCtl)
    {
        ::PostMessageW(m_hDlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(a_hCtl), TRUE);
        return WaitFor([&] { return FocusOf(m_hDlg) == a_hCtl; }, kWait);
    }
    bool Gone() { return WaitFor([&] { return !m_thread->IsStillActive(); }, kWait); }

    CTestApp m_app;
    std::unique_ptr<CThreadDlg> m_thread;
    CControlsDlg* m_pDlg = nullptr;
    HWND m_hDlg = nullptr;
};

TEST_F(ControlsDialog, CommonControlsFromTheTemplateAndAParameter)
{
    EXPECT_EQ(WindowText(m_hDlg), L"Controls of one printer");
    const std::wstring comctl = CommonControlsPath();
    EXPECT_NE(comctl.find(L"microsoft.windows.common-controls_6595b64144ccf1df_6."), std::wstring::npos)
        << std::string(comctl.begin(), comctl.end());
    struct Expect {
        int nId;
        const wchar_t* pszClass;
    } expected[] = {{IDC_CT_TAB, WC_TABCONTROLW},      {IDC_CT_LIST, WC_LISTVIEWW},
                    {IDC_CT_PROGRESS, PROGRESS_CLASSW}, {IDC_CT_SPIN, UPDOWN_CLASSW},
                    {IDC_CT_COMBO, L"ComboBox"}};
    for (const Expect& e : expected) {
        HWND hCtl = ::GetDlgItem(m_hDlg, e.nId);
        ASSERT_TRUE(hCtl) << e.nId;
        EXPECT_EQ(ClassOf(hCtl), e.pszClass);
    }
    EXPECT_EQ(::SendMessageW(::GetDlgItem(m_hDlg, IDC_CT_TAB), TCM_GETITEMCOUNT, 0, 0), 2);
    EXPECT_EQ(::SendMessageW(::GetDlgItem(m_hDlg, IDC_CT_LIST), LVM_GETITEMCOUNT, 0, 0), 2);
    EXPECT_EQ(::SendMessageW(::GetDlgItem(m_hDlg, IDC_CT_PROGRESS), PBM_GETPOS, 0, 0), 40);
    // The up-down control sets its buddy's text.
    EXPECT_EQ(::SendMessageW(::GetDlgItem(m_hDlg, IDC_CT_SPIN), UDM_GETPOS32, 0, 0), 3);
    EXPECT_EQ(WindowText(::GetDlgItem(m_hDlg, IDC_CT_SPIN_EDIT)), L"3");
    // A fixed-height owner-drawn list is measured while the dialog is being
    // made, before its initialisation: the handler was reached all the same.
    EXPECT_GE(m_pDlg->m_nMeasuredBeforeInit, 1);
    EXPECT_EQ(::SendMessageW(::GetDlgItem(m_hDlg, IDC_CT_DRAWNLIST), LB_GETITEMHEIGHT, 0, 0),
              static_cast<LRESULT>(kDrawnItemHeight));
    // The owned timer ticked, then stopped itself.
    EXPECT_TRUE(WaitFor([&] { return m_pDlg->m_nTicks >= 3; }, kWait));
    ::Sleep(200);
    EXPECT_EQ(m_pDlg->m_nTicks, 3);
}

TEST_F(ControlsDialog, AnOwnerDrawnButtonIsDrawnThroughItsHandler)
{
    HWND hButton = ::GetDlgItem(m_hDlg, IDC_CT_OWNERDRAW);
    // Above every other window of the display, then drawn again.
    ::SetWindowPos(m_hDlg, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    const int nDrawn = m_pDlg->m_nDrawn;
    ::RedrawWindow(m_hDlg, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    ASSERT_TRUE(WaitFor([&] { return m_pDlg->m_nDrawn > nDrawn; }, kWait));
    ::Sleep(100);  // what was drawn reaches the display
    RECT rc{};
    ASSERT_TRUE(::GetWindowRect(hButton, &rc));
    EXPECT_EQ(ScreenPixel({(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2}), kDrawnColour);
    EXPECT_EQ(ScreenPixel({rc.left + 2, rc.top + 2}), kDrawnColour);
    // The whole dialog as a person sees it (kept beside the test binary).
    EXPECT_TRUE(SaveWindowBitmap(m_hDlg, L"dialog_controls.bmp"));
}

TEST_F(ControlsDialog, KeysInAChildPageReachTheDialogsAccelerators)
{
    HWND hPageEdit = ::GetDlgItem(m_pDlg->m_page.GetSafeHwnd(), IDC_CT_PAGE_EDIT);
    ASSERT_TRUE(hPageEdit);
    ASSERT_TRUE(Focus(hPageEdit));
    PressKey(m_hDlg, VK_F5);
    EXPECT_TRUE(WaitFor([&] { return m_pDlg->m_nRefresh == 1; }, kWait));
    PressKey(m_hDlg, VK_F1);
    EXPECT_TRUE(WaitFor([&] { return m_app.Helps().size() == 1; }, kWait));
    // Typed text stays the page's.
    ::PostMessageW(hPageEdit, WM_CHAR, 'a', 1);
    EXPECT_TRUE(WaitFor([&] { return WindowText(hPageEdit) == L"a"; }, kWait));
    EXPECT_TRUE(m_thread->IsStillActive());
    // Esc in the page closes the dialog, as anywhere in it.
    PressKey(m_hDlg, VK_ESCAPE);
    EXPECT_TRUE(Gone());
}

TEST_F(ControlsDialog, EnterAndEscGoToALabelEditAndADroppedList)
{
    HWND hList = ::GetDlgItem(m_hDlg, IDC_CT_LIST);
    ASSERT_TRUE(Focus(hList));
    for (UINT vk : {VK_RETURN, VK_ESCAPE}) {
        SCOPED_TRACE(vk);
        const int nTaken = m_pDlg->m_nLabelTaken;
        const int nDropped = m_pDlg->m_nLabelDropped;
        HWND hEdit = reinterpret_cast<HWND>(::SendMessageW(hList, LVM_EDITLABELW, 0, 0));
        ASSERT_TRUE(hEdit);
        ASSERT_TRUE(WaitFor([&] { return FocusOf(m_hDlg) == hEdit; }, kWait));
        // A new label typed over the old one (which the edit selects).
        ::PostMessageW(hEdit, WM_CHAR, 'x', 1);
        ASSERT_TRUE(WaitFor([&] { return WindowText(hEdit) == L"x"; }, kWait));
        PressKey(m_hDlg, vk);
        EXPECT_TRUE(WaitFor(
            [&] { return vk == VK_RETURN ? m_pDlg->m_nLabelTaken == nTaken + 1 : m_pDlg->m_nLabelDropped == nDropped + 1; },
            kWait));
        EXPECT_TRUE(m_thread->IsStillActive());
    }

    HWND hCombo = ::GetDlgItem(m_hDlg, IDC_CT_COMBO);
    ASSERT_TRUE(Focus(hCombo));
    for (UINT vk : {VK_ESCAPE, VK_RETURN}) {
        SCOPED_TRACE(vk);
        ::SendMessageW(hCombo, CB_SHOWDROPDOWN, TRUE, 0);
        ASSERT_TRUE(WaitFor([&] { return ::SendMessageW(hCombo, CB_GETDROPPEDSTATE, 0, 0) != 0; }, kWait));
        PressKey(m_hDlg, vk);
        EXPECT_TRUE(WaitFor([&] { return ::SendMessageW(hCombo, CB_GETDROPPEDSTATE, 0, 0) == 0; }, kWait));
        ::Sleep(100);
        EXPECT_TRUE(m_thread->IsStillActive());
    }
    // Closed, the list leaves Enter to the dialog again: OK closes it.
    PressKey(m_hDlg, VK_RETURN);
    EXPECT_TRUE(Gone());
}

TEST_F(ControlsDialog, AnExceptionFromAHandlerIsTracedAndContained)
{
    CMainTraceCapture trace;
    ClickButton(m_hDlg, IDC_CT_THROW);
    // The dialog still works after it: the key comes after the click.
    PressKey(m_hDlg, VK_F5);
    EXPECT_TRUE(WaitFor([&] { return m_pDlg->m_nRefresh == 1; }, kWait));
    EXPECT_NE(trace.Stop().find("winui: exception stopped in dialog 210, message 0x0111: handler refused"),
              std::string::npos);
}

TEST(ControlsDialogInit, ADialogWhoseInitThrowsIsDestroyedAndItsThreadEnds)
{
    CMainTraceCapture trace;
    CThreadDlg thread(IDD_CONTROLS_TEST, std::make_unique<CControlsDlg>(L"never shown", true));
    ASSERT_TRUE(thread.CreateThread());
    EXPECT_TRUE(thread.WaitInit(kWait));
    EXPECT_TRUE(thread.WaitExit(kWait));
    ASSERT_TRUE(thread.GetDialog());
    EXPECT_EQ(thread.GetDialog()->GetSafeHwnd(), nullptr);
    const std::string text = trace.Stop();
    EXPECT_NE(text.find("winui: exception stopped in dialog 210, message 0x0110: init refused"), std::string::npos)
        << text;
    EXPECT_NE(text.find("CThreadDlg::InitInstance(), create failed"), std::string::npos) << text;
}

class CThrowingThread : public CThreadModaless {
public:
    BOOL InitInstance() override { throw std::runtime_error("start refused"); }
};

TEST(ThreadStart, AnExceptionIsTracedAndTheThreadEnds)
{
    CMainTraceCapture trace;
    CThrowingThread thread;
    ASSERT_TRUE(thread.CreateThread());
    // ExitInstance still runs: whoever waits for the thread is released.
    EXPECT_TRUE(thread.WaitExit(kWait));
    const std::string text = trace.Stop();
    EXPECT_NE(text.find(", start or message loop: start refused"), std::string::npos) << text;
}

} // namespace
