// The status window's bitmap controls on a real dialog under Wine: the
// status lamp repaints only when it changes (Reset waits for the next
// repaint), a masked face draws its icon without the icon's rectangular
// background (screen pixels), and a click on a button's face clicks the
// button, the face moving by one pixel while pressed.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "BmpControls.h"
#include "ThreadModaless.h"
#include "UiDriver.h"
#include "bmp_controls_test.h"

using namespace uidriver;

namespace {

constexpr DWORD kWait = 10000;

class CBmpDlg : public winui::Dialog {
public:
    CBmpDlg() : Dialog(IDD_BMP_TEST) {}

    CBmpSignal m_signal;
    CBmpMask m_mask;
    CBmpButton m_button;
    std::atomic<int> m_nClicks{0};

protected:
    BOOL OnInitDialog() override
    {
        Dialog::OnInitDialog();
        m_signal.SubclassWindow(GetDlgItem(IDC_BT_SIGNAL));
        m_mask.SubclassWindow(GetDlgItem(IDC_BT_MASK));
        m_mask.SetImage(164);
        m_mask.SetMask(174);
        m_button.SubclassWindow(GetDlgItem(IDC_BT_BUTTON));
        if (!m_button.CreateFace(166, std::make_unique<CDlgButtonChild>()))
            throw std::runtime_error("no face");
        m_button.SetFaceCaption(3000);
        return TRUE;
    }
    bool OnCommand(UINT a_nId, UINT a_nCode, HWND a_hCtl) override
    {
        if (a_nId == IDC_BT_BUTTON && a_nCode == BN_CLICKED) {
            ++m_nClicks;
            return true;
        }
        return Dialog::OnCommand(a_nId, a_nCode, a_hCtl);
    }
};

COLORREF ScreenPixel(int a_x, int a_y)
{
    HDC hScreen = ::GetDC(nullptr);
    const COLORREF cr = ::GetPixel(hScreen, a_x, a_y);
    ::ReleaseDC(nullptr, hScreen);
    return cr;
}

class BmpControls : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto dlg = std::make_unique<CBmpDlg>();
        m_pDlg = dlg.get();
        m_thread = std::make_unique<CThreadDlg>(std::move(dlg));
        ASSERT_TRUE(m_thread->CreateThread());
        ASSERT_TRUE(m_thread->WaitInit(kWait));
        m_hDlg = m_pDlg->GetSafeHwnd();
        ASSERT_TRUE(m_hDlg);
        ::SetWindowPos(m_hDlg, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        ASSERT_TRUE(WaitFor([&] { return m_pDlg->m_signal.GetPaintCount() > 0 && m_pDlg->m_mask.GetPaintCount() > 0; },
                            kWait));
        ::Sleep(100);
    }
    void TearDown() override
    {
        ::PostMessageW(m_hDlg, WM_CLOSE, 0, 0);
        EXPECT_TRUE(m_thread->WaitExit(kWait));
    }

    std::unique_ptr<CThreadDlg> m_thread;
    CBmpDlg* m_pDlg = nullptr;
    HWND m_hDlg = nullptr;
};

TEST_F(BmpControls, TheLampRepaintsOnlyWhenItChanges)
{
    CBmpSignal& signal = m_pDlg->m_signal;
    const int nPaints = signal.GetPaintCount();
    ::SendMessageW(m_hDlg, WM_NULL, 0, 0);  // the dialog's thread is idle
    // Calls come from the dialog's thread in the program; here the repaint
    // they ask for is what is watched.
    signal.SetGreen();
    EXPECT_EQ(signal.GetBitmapId(), IDB_SIGNAL_GREEN);
    ASSERT_TRUE(WaitFor([&] { return signal.GetPaintCount() == nPaints + 1; }, kWait));
    RECT rc{};
    ::GetWindowRect(signal.GetSafeHwnd(), &rc);
    EXPECT_EQ(ScreenPixel((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2), RGB(0, 220, 0));
    signal.SetGreen();
    ::Sleep(200);
    EXPECT_EQ(signal.GetPaintCount(), nPaints + 1);
    // Reset asks for no repaint: the green light stays until the next one.
    signal.Reset();
    EXPECT_EQ(signal.GetBitmapId(), IDB_SIGNAL_DARK);
    ::Sleep(200);
    EXPECT_EQ(signal.GetPaintCount(), nPaints + 1);
    EXPECT_EQ(ScreenPixel((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2), RGB(0, 220, 0));
    ::InvalidateRect(signal.GetSafeHwnd(), nullptr, FALSE);
    ASSERT_TRUE(WaitFor([&] { return signal.GetPaintCount() == nPaints + 2; }, kWait));
    ::Sleep(100);
    EXPECT_EQ(ScreenPixel((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2), RGB(60, 60, 60));
}

TEST_F(BmpControls, AMaskedImageHasNoRectangularBackground)
{
    RECT rc{};
    ::GetWindowRect(m_pDlg->m_mask.GetSafeHwnd(), &rc);
    // What the dialog shows beside the control is what shows around the icon.
    const COLORREF background = ScreenPixel(rc.right + 3, rc.top + 3);
    EXPECT_EQ(ScreenPixel(rc.left + 1, rc.top + 1), background);
    EXPECT_EQ(ScreenPixel(rc.right - 2, rc.bottom - 2), background);
    EXPECT_EQ(ScreenPixel((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2), RGB(0, 0, 200));
    EXPECT_TRUE(SaveWindowBitmap(m_hDlg, L"bmp_controls.bmp"));
}

TEST_F(BmpControls, AClickOnTheFaceClicksTheButton)
{
    CBmpButtonChild* face = m_pDlg->m_button.GetFace();
    ASSERT_TRUE(face);
    const HWND hFace = face->GetSafeHwnd();
    EXPECT_EQ(WindowText(::GetDlgItem(hFace, 1057)), L"Consumables");
    RECT released{};
    ::GetWindowRect(hFace, &released);
    ::PostMessageW(hFace, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 5));
    ASSERT_TRUE(WaitFor([&] {
        RECT rc{};
        ::GetWindowRect(hFace, &rc);
        return rc.left == released.left + 1 && rc.top == released.top + 1;
    }, kWait));
    ::PostMessageW(hFace, WM_LBUTTONUP, 0, MAKELPARAM(30, 5));
    EXPECT_TRUE(WaitFor([&] { return m_pDlg->m_nClicks == 1; }, kWait));
    EXPECT_TRUE(WaitFor([&] {
        RECT rc{};
        ::GetWindowRect(hFace, &rc);
        return rc.left == released.left && rc.top == released.top;
    }, kWait));
}

} // namespace
