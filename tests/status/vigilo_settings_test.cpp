// The two dialogs that change the printer, driven as a person does (clicks,
// keys, the focus put into a control) on a real Vigilo process, against the
// simulated laser printer's records served from this process, whose values
// show what was written: the paper feed/eject dialog (lists, defaults, OK,
// a failed side retried alone, Cancel, the read-only layout, the size texts,
// keys inside the pages) and the printer settings dialog (settings read and
// written, stand-by times, a setting the printer does not offer, the
// fallback of the stand-by time, test pages, Cancel).
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ScriptedPrinter.h"
#include "UiDriver.h"
#include "VigiloWindow.h"

using namespace uidriver;
using namespace vigilotest;
using testagent::CScriptedPrinter;
using testagent::Int;

namespace {

const std::wstring kPaper = L"Paper Feed/Eject";
const std::wstring kSettings = L"Printer Settings";
// Control IDs. kIdPageList and kIdInformation share 1015 because one lives on a paper dialog page
// and the other on the printer settings dialog.
constexpr int kIdPaperButton = 1004;
constexpr int kIdTabs = 1042;
constexpr int kIdPageLabel = 1045;
constexpr int kIdPageCombo = 1011;
constexpr int kIdPageList = 1015;
constexpr int kIdInformation = 1015;
constexpr int kIdStandby = 1028;
constexpr int kIdStandbyTime = 1047;
constexpr int kIdTonerSave = 1029;
constexpr int kIdTonerError = 1030;
constexpr int kIdSizeIgnore = 1031;
constexpr int kIdEjectBlank = 1032;
constexpr int kIdFinedge = 1033;
constexpr int kIdAutoContinue = 1035;
constexpr int kIdPageProtect = 1036;
constexpr int kIdStatusSheet = 1040;

// OIDs the tests read and count: the two defaults the paper dialog's OK writes, the private branch
// under which the settings row and command OIDs are built, and the stand-by time.
constexpr char kInputDefault[] = "1.3.6.1.2.1.43.5.1.1.6.1";
constexpr char kOutputDefault[] = "1.3.6.1.2.1.43.5.1.1.7.1";
constexpr char kPrivate[] = "1.3.6.1.4.1.32473.1.2.2";
constexpr char kStandbyTime[] = "1.3.6.1.4.1.32473.1.2.2.3.1.1.3.1";

// An enabled Refresh button means the dialog's reads are done; this returns false if that does not
// happen within kWait.
bool WaitIdle(HWND a_hDlg)
{
    return WaitFor([&] { return ::IsWindowEnabled(::GetDlgItem(a_hDlg, kIdRefresh)) != FALSE; }, kWait);
}

// Copies an entry's text only when its length fits the 256-character buffer with its terminator.
// Otherwise, and for an invalid index where both messages return CB_ERR, the zeroed buffer gives
// an empty string.
std::wstring ComboText(HWND a_hCombo, int a_nIndex)
{
    wchar_t text[256] = {};
    if (::SendMessageW(a_hCombo, CB_GETLBTEXTLEN, static_cast<WPARAM>(a_nIndex), 0) < 255)
        ::SendMessageW(a_hCombo, CB_GETLBTEXT, static_cast<WPARAM>(a_nIndex), reinterpret_cast<LPARAM>(text));
    return text;
}

std::vector<std::wstring> ComboEntries(HWND a_hCombo)
{
    std::vector<std::wstring> entries;
    // One entry per index from 0 up to the count, in list order; an empty combo gives an empty
    // vector.
    const int nCount = static_cast<int>(::SendMessageW(a_hCombo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < nCount; ++i)
        entries.push_back(ComboText(a_hCombo, i));
    return entries;
}

// The item data of the selected entry, or -999 when CB_GETCURSEL returns CB_ERR, so a missing
// selection never matches an expected number.
long long SelectedData(HWND a_hCombo)
{
    const LRESULT nSel = ::SendMessageW(a_hCombo, CB_GETCURSEL, 0, 0);
    return nSel < 0 ? -999 : static_cast<long long>(::SendMessageW(a_hCombo, CB_GETITEMDATA, static_cast<WPARAM>(nSel), 0));
}

bool IsChecked(HWND a_hDlg, int a_nId)
{
    return ::SendMessageW(::GetDlgItem(a_hDlg, a_nId), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

bool IsEnabled(HWND a_hDlg, int a_nId)
{
    return ::IsWindowEnabled(::GetDlgItem(a_hDlg, a_nId)) != FALSE;
}

// The page of the paper dialog whose label reads a_strLabel.
HWND PaperPage(HWND a_hPaper, const std::wstring& a_strLabel)
{
    // Pages are child windows of the tab control, each with a label control. The first page whose
    // label matches is returned, and nullptr when none does.
    HWND hTabs = ::GetDlgItem(a_hPaper, kIdTabs);
    for (HWND hChild = ::GetWindow(hTabs, GW_CHILD); hChild; hChild = ::GetWindow(hChild, GW_HWNDNEXT))
        if (WindowText(::GetDlgItem(hChild, kIdPageLabel)) == a_strLabel)
            return hChild;
    return nullptr;
}

// Each row of a list view as its texts, in row order.
std::vector<std::vector<std::wstring>> Rows(HWND a_hList)
{
    std::vector<std::vector<std::wstring>> rows;
    for (const auto& row : windump::ReadListView(a_hList).rows)
        rows.push_back(row.texts);
    return rows;
}

// Picks the next entry of a drop-down list with the keyboard.
void PickNext(HWND a_hCombo)
{
    // The focus must be in the combo box for Down to move its selection to the next entry. A
    // failed ASSERT here returns from this helper only, and the key is then not pressed.
    ASSERT_TRUE(FocusControl(a_hCombo));
    PressKey(a_hCombo, VK_DOWN);
}

std::int64_t Value(CScriptedPrinter& a_printer, const std::string& a_strOid)
{
    // The printer's current number for the OID, or -999 when it holds none, so an absent value
    // stays distinguishable from values such as -1 or 0 that the tests expect.
    const auto var = a_printer.Find(a_strOid.c_str());
    return var ? var->number : -999;
}

class VigiloSettings : public CVigiloTest {
protected:
    // The status window of a printer of this process, and one of its dialogs.
    HWND Open(CScriptedPrinter& a_printer, std::unique_ptr<CStatusWindow>& a_window, int a_nButton,
              const std::wstring& a_strCaption, const std::wstring& a_strArguments = L"/H 1 127.0.0.1")
    {
        // The port is set before the CStatusWindow is made, and the window must be idle before its
        // device button is pressed. Any failed step yields nullptr, so tests need only assert the
        // handle.
        UsePort(a_printer.Port());
        a_window = std::make_unique<CStatusWindow>(a_strArguments);
        if (!a_window->Dlg() || !a_window->WaitIdle())
            return nullptr;
        HWND hDlg = a_window->OpenDevice(a_nButton, a_strCaption);
        return hDlg && WaitIdle(hDlg) ? hDlg : nullptr;
    }
};

// ---- Paper feed/eject

TEST_F(VigiloSettings, TheLaserPrintersTraysAndBins)
{
    CScriptedPrinter printer(PrinterFile("laser"));
    std::unique_ptr<CStatusWindow> window;
    HWND hDlg = Open(printer, window, kIdPaperButton, kPaper);
    ASSERT_TRUE(hDlg);
    HWND hFeed = PaperPage(hDlg, L"Default feed device");
    HWND hEject = PaperPage(hDlg, L"Default eject device");
    ASSERT_TRUE(hFeed && hEject);
    // The feed page is shown first, and OK starts disabled because nothing has changed yet.
    EXPECT_TRUE(::IsWindowVisible(hFeed));
    EXPECT_FALSE(::IsWindowVisible(hEject));
    EXPECT_FALSE(IsEnabled(hDlg, IDOK));
    // The wait also checks the size column of the last row, so the comparison below sees filled
    // rows.
    ASSERT_TRUE(WaitFor([&] { return Rows(::GetDlgItem(hFeed, kIdPageList)).size() == 3 &&
                                     Rows(::GetDlgItem(hFeed, kIdPageList))[2][4] == L"Letter"; }, kWait));
    const std::vector<std::vector<std::wstring>> feed = {
        {L"MP Tray", L"Sheet feed manual", L"100 sheets", L"at least one unit remain", L"A4"},
        {L"Tray 1", L"Sheet feed auto removable tray", L"250 sheets", L"180 sheets", L"A4"},
        {L"Tray 2", L"Sheet feed auto removable tray", L"500 sheets", L"0 sheets", L"Letter"},
    };
    EXPECT_EQ(Rows(::GetDlgItem(hFeed, kIdPageList)), feed);
    HWND hFeedCombo = ::GetDlgItem(hFeed, kIdPageCombo);
    EXPECT_EQ(ComboEntries(hFeedCombo), (std::vector<std::wstring>{L"MP Tray", L"Tray 1", L"Tray 2"}));
    // Item data 2, the second entry, is the printer's current default.
    EXPECT_EQ(SelectedData(hFeedCombo), 2);
    EXPECT_TRUE(SaveWindowBitmap(hDlg, L"vigilo_paper_feed.bmp"));

    // The Eject tab, clicked.
    RECT rcTab{};
    // Clicks the middle of tab 1's rectangle, as a person would, instead of selecting the tab by
    // message.
    ASSERT_TRUE(windump::TabItemRect(::GetDlgItem(hDlg, kIdTabs), 1, rcTab));
    ClickAt(::GetDlgItem(hDlg, kIdTabs), (rcTab.left + rcTab.right) / 2, (rcTab.top + rcTab.bottom) / 2);
    ASSERT_TRUE(WaitFor([&] { return ::IsWindowVisible(hEject) && !::IsWindowVisible(hFeed); }, kWait));
    const std::vector<std::vector<std::wstring>> eject = {
        {L"Face-down Tray", L"Unremovable bin", L"250 sheets", L"remains capacity for at least one unit"},
        {L"Face-up Tray", L"Removable bin", L"100 sheets", L"100 sheets"},
    };
    EXPECT_EQ(Rows(::GetDlgItem(hEject, kIdPageList)), eject);
    EXPECT_EQ(SelectedData(::GetDlgItem(hEject, kIdPageCombo)), 1);
    ::Sleep(100);
    EXPECT_TRUE(SaveWindowBitmap(hDlg, L"vigilo_paper_eject.bmp"));
    EXPECT_EQ(window->Close(), 0u);
}

TEST_F(VigiloSettings, OkWritesBothDefaultsAndCancelNothing)
{
    CScriptedPrinter printer(PrinterFile("laser"));
    std::unique_ptr<CStatusWindow> window;
    HWND hDlg = Open(printer, window, kIdPaperButton, kPaper);
    ASSERT_TRUE(hDlg);
    HWND hFeedCombo = ::GetDlgItem(PaperPage(hDlg, L"Default feed device"), kIdPageCombo);
    ASSERT_TRUE(WaitFor([&] { return SelectedData(hFeedCombo) == 2; }, kWait));

    // Cancel after a change writes nothing.
    PickNext(hFeedCombo);
    // OK becoming enabled confirms that the dialog registered the change.
    ASSERT_TRUE(WaitFor([&] { return IsEnabled(hDlg, IDOK); }, kWait));
    ClickButton(hDlg, IDCANCEL);
    ASSERT_TRUE(WaitFor([&] { return !::IsWindow(hDlg); }, kWait));
    // Neither default was set, and the printer still holds 2.
    EXPECT_EQ(printer.CountSets(kInputDefault), 0);
    EXPECT_EQ(printer.CountSets(kOutputDefault), 0);
    EXPECT_EQ(Value(printer, kInputDefault), 2);

    // OK after a change writes both, the unchanged one too.
    hDlg = window->OpenDevice(kIdPaperButton, kPaper);
    ASSERT_TRUE(hDlg && WaitIdle(hDlg));
    hFeedCombo = ::GetDlgItem(PaperPage(hDlg, L"Default feed device"), kIdPageCombo);
    ASSERT_TRUE(WaitFor([&] { return SelectedData(hFeedCombo) == 2; }, kWait));
    // Down moves from item data 2 to the next entry, data 3, which the printer holds after OK.
    PickNext(hFeedCombo);
    ASSERT_TRUE(WaitFor([&] { return IsEnabled(hDlg, IDOK); }, kWait));
    ClickButton(hDlg, IDOK);
    ASSERT_TRUE(WaitFor([&] { return !::IsWindow(hDlg); }, kWait));
    EXPECT_EQ(Value(printer, kInputDefault), 3);
    // The eject default was sent unchanged, exactly once.
    EXPECT_EQ(Value(printer, kOutputDefault), 1);
    EXPECT_EQ(printer.CountSets(kInputDefault), 1);
    EXPECT_EQ(printer.CountSets(kOutputDefault), 1);
    EXPECT_EQ(window->Close(), 0u);
}

TEST_F(VigiloSettings, AFailedSideIsToldAndRetriedAlone)
{
    CScriptedPrinter printer(PrinterFile("laser"));
    std::unique_ptr<CStatusWindow> window;
    HWND hDlg = Open(printer, window, kIdPaperButton, kPaper);
    ASSERT_TRUE(hDlg);
    HWND hFeedCombo = ::GetDlgItem(PaperPage(hDlg, L"Default feed device"), kIdPageCombo);
    ASSERT_TRUE(WaitFor([&] { return SelectedData(hFeedCombo) == 2; }, kWait));
    // The printer refuses the eject side.
    printer.Set(Int(kOutputDefault, 1), false);
    PickNext(hFeedCombo);
    ASSERT_TRUE(WaitFor([&] { return IsEnabled(hDlg, IDOK); }, kWait));
    ClickButton(hDlg, IDOK);
    HWND hBox = WaitForMessageBox(hDlg, kWait);
    ASSERT_TRUE(hBox);
    EXPECT_EQ(WindowText(hBox), L"Lumet for OpenView Information");
    EXPECT_NE(MessageBoxText(hBox).find(L"Unable to implement ORVAN printer settings."), std::wstring::npos);
    EXPECT_TRUE(::GetDlgItem(hBox, IDRETRY));
    // Before Retry, the feed side has been written once, with value 3.
    EXPECT_EQ(printer.CountSets(kInputDefault), 1);
    EXPECT_EQ(Value(printer, kInputDefault), 3);
    // Taken again: Retry sends the eject side only.
    printer.Set(Int(kOutputDefault, 1), true);
    ClickButton(hBox, IDRETRY);
    ASSERT_TRUE(WaitFor([&] { return !::IsWindow(hDlg); }, kWait));
    // After Retry, feed still counts 1 set and eject 2: the refused attempt and the accepted
    // retry.
    EXPECT_EQ(printer.CountSets(kInputDefault), 1);
    EXPECT_EQ(printer.CountSets(kOutputDefault), 2);
    EXPECT_EQ(window->Close(), 0u);
}

TEST_F(VigiloSettings, AnEmulatingPrintersPaperDialogOnlyShows)
{
    CScriptedPrinter printer(PrinterFile("emulate"));
    std::unique_ptr<CStatusWindow> window;
    HWND hDlg = Open(printer, window, kIdPaperButton, kPaper);
    ASSERT_TRUE(hDlg);
    // In this read-only layout OK is hidden, Cancel reads Close, and Refresh takes OK's right and
    // top edges.
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(hDlg, IDOK)));
    EXPECT_EQ(WindowText(::GetDlgItem(hDlg, IDCANCEL)), L"Close");
    RECT rcOk{}, rcRefresh{};
    ::GetWindowRect(::GetDlgItem(hDlg, IDOK), &rcOk);
    ::GetWindowRect(::GetDlgItem(hDlg, kIdRefresh), &rcRefresh);
    EXPECT_EQ(rcRefresh.right, rcOk.right);
    EXPECT_EQ(rcRefresh.top, rcOk.top);
    const auto feed = windump::ReadListView(::GetDlgItem(PaperPage(hDlg, L"Default feed device"), kIdPageList));
    // Four columns, without the size column the laser printer's feed list has.
    EXPECT_EQ(feed.columns, (std::vector<std::wstring>{L"Name", L"Type", L"Capacity", L"Remaining"}));
    EXPECT_FALSE(feed.rows.empty());
    // No paper size names are asked for.
    EXPECT_EQ(printer.CountRequests("1.3.6.1.4.1.32473.1.2.2.6.1.1.2"), 0);
    EXPECT_EQ(window->Close(), 0u);
}

TEST_F(VigiloSettings, PaperSizeTextsForMissingUnnamedAndNegativeCodes)
{
    CScriptedPrinter printer(PrinterFile("laser"));
    printer.RemoveSubtree("1.3.6.1.4.1.32473.1.2.2.23.1.1.2.1.1");  // MP Tray: no code
    printer.Set(Int("1.3.6.1.4.1.32473.1.2.2.23.1.1.2.1.2", 99));    // Tray 1: a code without a name
    printer.Set(Int("1.3.6.1.4.1.32473.1.2.2.23.1.1.2.1.3", -5));    // Tray 2: not asked for
    std::unique_ptr<CStatusWindow> window;
    HWND hDlg = Open(printer, window, kIdPaperButton, kPaper);
    ASSERT_TRUE(hDlg);
    HWND hList = ::GetDlgItem(PaperPage(hDlg, L"Default feed device"), kIdPageList);
    std::vector<std::wstring> sizes;
    // Each poll rebuilds the fifth column of every row, and a row without one counts as empty. On
    // failure, the first size found is streamed.
    EXPECT_TRUE(WaitFor(
        [&] {
            sizes.clear();
            for (const auto& row : Rows(hList))
                sizes.push_back(row.size() > 4 ? row[4] : L"");
            return sizes == std::vector<std::wstring>{L"unknown", L"error", L"Unknown"};
        },
        kWait))
        << wintest::Narrow(sizes.empty() ? L"" : sizes[0]);
    EXPECT_EQ(window->Close(), 0u);
}

TEST_F(VigiloSettings, KeysInsideAPageReachTheDialog)
{
    CScriptedPrinter printer(PrinterFile("laser"));
    std::unique_ptr<CStatusWindow> window;
    HWND hDlg = Open(printer, window, kIdPaperButton, kPaper);
    ASSERT_TRUE(hDlg);
    HWND hFeedCombo = ::GetDlgItem(PaperPage(hDlg, L"Default feed device"), kIdPageCombo);
    ASSERT_TRUE(FocusControl(hFeedCombo));
    // Both pages' request counts are taken before F5, so the wait proves that one F5 in the feed
    // page's combo box refreshed both pages.
    const int nFeedWalks = printer.CountRequests("1.3.6.1.2.1.43.8.2.1.13.1");
    const int nEjectWalks = printer.CountRequests("1.3.6.1.2.1.43.9.2.1.7.1");
    PressKey(hFeedCombo, VK_F5);
    EXPECT_TRUE(WaitFor([&] { return printer.CountRequests("1.3.6.1.2.1.43.8.2.1.13.1") > nFeedWalks &&
                                     printer.CountRequests("1.3.6.1.2.1.43.9.2.1.7.1") > nEjectWalks; }, kWait));
    ASSERT_TRUE(WaitIdle(hDlg));
    ASSERT_TRUE(FocusControl(::GetDlgItem(PaperPage(hDlg, L"Default feed device"), kIdPageList)));
    // Escape pressed in a page's list must close the whole dialog.
    PressKey(::GetDlgItem(PaperPage(hDlg, L"Default feed device"), kIdPageList), VK_ESCAPE);
    EXPECT_TRUE(WaitFor([&] { return !::IsWindow(hDlg); }, kWait));
    EXPECT_EQ(window->Close(), 0u);
}

// ---- Printer settings

TEST_F(VigiloSettings, TheLaserPrintersSettingsAreReadAndWritten)
{
    CScriptedPrinter printer(PrinterFile("laser"));
    std::unique_ptr<CStatusWindow> window;
    // 1007 is the Printer Settings button of the status window.
    HWND hDlg = Open(printer, window, 1007, kSettings);
    ASSERT_TRUE(hDlg);
    // Stand-by 15 minutes; row 1 of set 1: toner save off, size ignore off,
    // eject blank off, finedge "not present", auto continue on, page
    // protect off; toner-error notification on.
    EXPECT_TRUE(IsChecked(hDlg, kIdStandby));
    HWND hTimes = ::GetDlgItem(hDlg, kIdStandbyTime);
    EXPECT_EQ(ComboEntries(hTimes),
              (std::vector<std::wstring>{L"5 minutes", L"15 minutes", L"30 minutes", L"60 minutes"}));
    // Item data is the time in minutes.
    EXPECT_EQ(SelectedData(hTimes), 15);
    EXPECT_TRUE(::IsWindowEnabled(hTimes));
    // Each box with its expected check and enabled state; only finedge, which the printer reports
    // as not present, is disabled.
    const struct {
        int nId;
        bool bChecked, bEnabled;
    } boxes[] = {{kIdTonerSave, false, true},  {kIdTonerError, true, true},     {kIdSizeIgnore, false, true},
                 {kIdEjectBlank, false, true}, {kIdFinedge, false, false},      {kIdAutoContinue, true, true},
                 {kIdPageProtect, false, true}};
    for (const auto& box : boxes) {
        EXPECT_EQ(IsChecked(hDlg, box.nId), box.bChecked) << box.nId;
        EXPECT_EQ(IsEnabled(hDlg, box.nId), box.bEnabled) << box.nId;
    }
    EXPECT_EQ(RowsByKey(::GetDlgItem(hDlg, kIdInformation)),
              (std::map<long long, std::wstring>{{0, L"3"}, {1, L"A4"}, {2, L"Plain"}, {3, L"1"}}));
    EXPECT_FALSE(IsEnabled(hDlg, IDOK));
    EXPECT_TRUE(SaveWindowBitmap(hDlg, L"vigilo_printer_settings.bmp"));

    // A test page: the status sheet is command 101, in row 5.
    EXPECT_TRUE(WaitFor([&] { return IsEnabled(hDlg, kIdStatusSheet); }, kWait));
    ClickButton(hDlg, kIdStatusSheet);
    EXPECT_TRUE(WaitFor([&] { return Value(printer, std::string(kPrivate) + ".21.1.1.3.1.5") == 1; }, kWait));

    // Toner save switched on, then OK: every offered setting is written,
    // finedge is not.
    ClickButton(hDlg, kIdTonerSave);
    ASSERT_TRUE(WaitFor([&] { return IsEnabled(hDlg, IDOK); }, kWait));
    ClickButton(hDlg, IDOK);
    ASSERT_TRUE(WaitFor([&] { return !::IsWindow(hDlg); }, kWait));
    // Row 1 of set 1 under the private branch, with column and index appended.
    const std::string row = std::string(kPrivate) + ".5.1.1.";
    EXPECT_EQ(Value(printer, row + "9.1.1"), 3);   // toner save, now on
    EXPECT_EQ(Value(printer, row + "17.1.1"), 4);  // size ignore, off
    EXPECT_EQ(Value(printer, row + "18.1.1"), 3);  // auto continue, on
    EXPECT_EQ(Value(printer, std::string(kPrivate) + ".3.1.1.4.1"), 3);
    EXPECT_EQ(Value(printer, row + "8.1.1"), 5);   // finedge untouched
    // Finedge, disabled in the dialog, got no set, while toner save got exactly one.
    EXPECT_EQ(printer.CountSets((row + "8.1.1").c_str()), 0);
    EXPECT_EQ(printer.CountSets((row + "9.1.1").c_str()), 1);
    // The stand-by time is written once, still 15.
    EXPECT_EQ(printer.CountSets(kStandbyTime), 1);
    EXPECT_EQ(Value(printer, kStandbyTime), 15);
    EXPECT_EQ(window->Close(), 0u);
}

TEST_F(VigiloSettings, CancelWritesNoSetting)
{
    CScriptedPrinter printer(PrinterFile("laser"));
    std::unique_ptr<CStatusWindow> window;
    HWND hDlg = Open(printer, window, 1007, kSettings);
    ASSERT_TRUE(hDlg);
    // Two boxes are toggled so the dialog counts as changed before Cancel.
    ClickButton(hDlg, kIdTonerSave);
    ClickButton(hDlg, kIdPageProtect);
    ASSERT_TRUE(WaitFor([&] { return IsEnabled(hDlg, IDOK); }, kWait));
    ClickButton(hDlg, IDCANCEL);
    ASSERT_TRUE(WaitFor([&] { return !::IsWindow(hDlg); }, kWait));
    // Nothing may have been set on the private OID.
    EXPECT_EQ(printer.CountSets(kPrivate), 0);
    EXPECT_EQ(window->Close(), 0u);
}

TEST_F(VigiloSettings, StandbyOffAndTheFallbackTime)
{
    CScriptedPrinter printer(PrinterFile("laser"));
    // A stand-by time of 0 makes the dialog open with the box unchecked and the times disabled.
    printer.Set(Int(kStandbyTime, 0), true);
    // This printer knows no times: minutes are refused, "no times" taken.
    printer.RefuseSet(kStandbyTime, 5);
    std::unique_ptr<CStatusWindow> window;
    HWND hDlg = Open(printer, window, 1007, kSettings);
    ASSERT_TRUE(hDlg);
    HWND hTimes = ::GetDlgItem(hDlg, kIdStandbyTime);
    EXPECT_FALSE(IsChecked(hDlg, kIdStandby));
    EXPECT_FALSE(::IsWindowEnabled(hTimes));
    EXPECT_EQ(ComboText(hTimes, static_cast<int>(::SendMessageW(hTimes, CB_GETCURSEL, 0, 0))), L"no times");
    // Five entries: the four times plus "no times".
    EXPECT_EQ(ComboEntries(hTimes).size(), 5u);
    // Checking the box offers the times; 5 minutes picked.
    ClickButton(hDlg, kIdStandby);
    ASSERT_TRUE(WaitFor([&] { return ::IsWindowEnabled(hTimes) != FALSE; }, kWait));
    // From "no times", Down reaches the 5 minutes entry, item data 5.
    PickNext(hTimes);
    ASSERT_TRUE(WaitFor([&] { return SelectedData(hTimes) == 5; }, kWait));
    ClickButton(hDlg, IDOK);
    ASSERT_TRUE(WaitFor([&] { return !::IsWindow(hDlg); }, kWait));
    // Two sets: 5, refused by RefuseSet, then the fallback the printer took, which reads -1.
    EXPECT_EQ(printer.CountSets(kStandbyTime), 2);
    EXPECT_EQ(Value(printer, kStandbyTime), -1);
    EXPECT_EQ(window->Close(), 0u);
}

TEST_F(VigiloSettings, ASettingThePrinterDoesNotAnswerStaysOffAndAFailedWriteIsTold)
{
    CScriptedPrinter printer(PrinterFile("laser"));
    const std::string row = std::string(kPrivate) + ".5.1.1.";
    printer.RemoveSubtree((row + "17.1.1").c_str());           // size ignore: no answer
    printer.Set(Int((row + "19.1.1").c_str(), 4), false);      // page protect: refused when written
    std::unique_ptr<CStatusWindow> window;
    HWND hDlg = Open(printer, window, 1007, kSettings);
    ASSERT_TRUE(hDlg);
    // Size ignore is disabled because the printer gives no value for it.
    EXPECT_FALSE(IsEnabled(hDlg, kIdSizeIgnore));
    ClickButton(hDlg, kIdTonerSave);
    ASSERT_TRUE(WaitFor([&] { return IsEnabled(hDlg, IDOK); }, kWait));
    ClickButton(hDlg, IDOK);
    HWND hBox = WaitForMessageBox(hDlg, kWait);
    ASSERT_TRUE(hBox);
    // The refused page protect write is told in a box captioned with the dialog's title; size
    // ignore was never written.
    EXPECT_EQ(WindowText(hBox), L"Printer Settings");
    EXPECT_EQ(printer.CountSets((row + "17.1.1").c_str()), 0);
    // Cancel in the box closes the dialog without a retry.
    ClickButton(hBox, IDCANCEL);
    ASSERT_TRUE(WaitFor([&] { return !::IsWindow(hDlg); }, kWait));
    // What succeeded stays written: the stand-by time.
    EXPECT_EQ(printer.CountSets(kStandbyTime), 1);
    EXPECT_EQ(window->Close(), 0u);
}

} // namespace

namespace {

// The setting row is the row whose set id matches, not the set id itself:
// set 2 sits in row 2 (toner save on, Letter, two copies).
TEST_F(VigiloSettings, TheSettingsComeFromTheRowOfTheSettingSet)
{
    CScriptedPrinter printer(PrinterFile("laser"));
    // Setting the set id to 2 makes the dialog read row 2 of the settings table.
    printer.Set(Int((std::string(kPrivate) + ".3.1.1.1.1").c_str(), 2));
    std::unique_ptr<CStatusWindow> window;
    HWND hDlg = Open(printer, window, 1007, kSettings);
    ASSERT_TRUE(hDlg);
    EXPECT_TRUE(IsChecked(hDlg, kIdTonerSave));
    EXPECT_EQ(RowsByKey(::GetDlgItem(hDlg, kIdInformation)),
              (std::map<long long, std::wstring>{{0, L"3"}, {1, L"Letter"}, {2, L"Plain"}, {3, L"2"}}));
    EXPECT_EQ(window->Close(), 0u);
}

// Closing the status window while OK's set waits for a printer that does not
// answer: the dialog keeps painting meanwhile, closes once the set has ended,
// and the program ends without a message box or another set.
TEST_F(VigiloSettings, ClosingDuringAWriteWaitsForItAndEnds)
{
    // The child's SNMP timeout is 600 ms, so the unanswered set ends well within kWait.
    SetChildEnv(L"LUMET_SNMP_TIMEOUT_MS", L"600");
    CScriptedPrinter printer(PrinterFile("laser"));
    std::unique_ptr<CStatusWindow> window;
    HWND hDlg = Open(printer, window, kIdPaperButton, kPaper);
    ASSERT_TRUE(hDlg);
    HWND hFeedCombo = ::GetDlgItem(PaperPage(hDlg, L"Default feed device"), kIdPageCombo);
    ASSERT_TRUE(WaitFor([&] { return SelectedData(hFeedCombo) == 2; }, kWait));
    // From here the printer answers no set.
    printer.IgnoreSets(true);
    PickNext(hFeedCombo);
    ASSERT_TRUE(WaitFor([&] { return IsEnabled(hDlg, IDOK); }, kWait));
    ClickButton(hDlg, IDOK);
    // The feed side's set has been sent and is now waiting.
    ASSERT_TRUE(WaitFor([&] { return printer.CountSets(kInputDefault) == 1; }, kWait));
    // The dialog answers while the set waits.
    DWORD_PTR result = 0;
    EXPECT_TRUE(::SendMessageTimeoutW(hDlg, WM_NULL, 0, 0, SMTO_BLOCK, 1000, &result));
    // The dialog is disabled during the write yet still handles messages.
    EXPECT_FALSE(::IsWindowEnabled(hDlg));
    ::PostMessageW(window->Dlg(), WM_CLOSE, 0, 0);
    // Closing the status window: the process exits 0 once the set has timed out, and the eject
    // side is never sent.
    EXPECT_EQ(window->Program().Wait(kWait), 0u);
    EXPECT_EQ(printer.CountSets(kOutputDefault), 0);
}

} // namespace
