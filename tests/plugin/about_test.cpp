// The About box and the version reader behind it. This test program carries
// Mapwick's version resource, so reading its own file reads what Mapwick's
// file holds; small libraries of the build carry unusual version data or
// none.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <cstring>
#include <optional>
#include <string>

#include "DlgAbout.h"
#include "DlgMessageIds.h"
#include "FileVersion.h"
#include "Gdi.h"
#include "MemoryTraceSink.h"
#include "ModalessTestSupport.h"
#include "ThreadModaless.h"
#include "UiDriver.h"
#include "WinTestSupport.h"
#include "dlg_about.h"

using namespace modaless_test;
using namespace uidriver;
using ::testing::HasSubstr;
using ::testing::Not;
using wintest::BinFolder;
using wintest::Narrow;

namespace {

constexpr wchar_t kCopyright[] = L"Copyright (C) 2026 Lumet\r\nAll rights reserved.";

// This test program carries Mapwick's version resource, so its own file stands in for Mapwick's.
std::wstring ThisProgram()
{
    return BinFolder() + L"about_test.exe";
}

// A file of the test's own, removed at the end.
class CTempFile {
public:
    // Writes the content without its terminating null into the temp folder, replacing any file of
    // that name.
    CTempFile(const wchar_t* a_pszName, const char* a_pszContent)
    {
        wchar_t folder[MAX_PATH] = {};
        const DWORD n = ::GetTempPathW(MAX_PATH, folder);
        EXPECT_TRUE(n > 0 && n < MAX_PATH);
        m_strPath = std::wstring(folder) + a_pszName;
        winui::UniqueHandle hFile(::CreateFileW(m_strPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                                FILE_ATTRIBUTE_NORMAL, nullptr));
        DWORD dwWritten = 0;
        // When CreateFileW failed, hFile tests false and WriteFile is not attempted, so the
        // expectation fails instead of writing through a bad handle.
        EXPECT_TRUE(hFile && ::WriteFile(hFile.get(), a_pszContent, static_cast<DWORD>(std::strlen(a_pszContent)),
                                         &dwWritten, nullptr));
    }
    // Deleted whatever the test's outcome.
    ~CTempFile() { ::DeleteFileW(m_strPath.c_str()); }
    CTempFile(const CTempFile&) = delete;
    CTempFile& operator=(const CTempFile&) = delete;
    const std::wstring& Path() const { return m_strPath; }

private:
    std::wstring m_strPath;
};

// The version reader

TEST(FileVersion, ReadsMapwicksVersionResourceInItsTranslation)
{
    CMainTraceCapture trace;
    const CFileVersion version(ThisProgram());
    // Values from this program's own version resource, read through its first translation.
    EXPECT_EQ(version.GetProductVersion(), L"3.0");
    EXPECT_EQ(version.GetProductName(), L"Lumet for OpenView");
    EXPECT_EQ(version.GetLegalCopyright(), kCopyright) << "two lines";
    const std::pair<const wchar_t*, const wchar_t*> strings[] = {
        {L"CompanyName", L"Lumet"},
        {L"FileDescription", L"Lumet for OpenView map plug-in"},
        {L"OriginalFilename", L"Mapwick.exe"},
        {L"ProductVersion", L"3.0"},
        {L"Comments", L""},  // not in the resource
    };
    for (auto [pszName, pszValue] : strings)
        EXPECT_EQ(version.GetString(pszName), pszValue) << Narrow(pszName);
    // The trace names the translation in lower-case hex, language then code page.
    EXPECT_THAT(trace.Stop(), HasSubstr("CFileVersion::CFileVersion(" + Narrow(ThisProgram()) +
                                        "), LangId: 0409, CharId: 04b0\r\n"));
}

TEST(FileVersion, TakesTheFirstTranslationAndTheMostSignificantProductVersionWord)
{
    // The fixture holds more than one translation and different version numbers, so the result
    // shows which translation and which version word the reader takes.
    const std::wstring strFile = BinFolder() + LUMET_VERSION_FIXTURE_FIRST_TRANSLATION;
    CMainTraceCapture trace;
    const CFileVersion version(strFile);
    EXPECT_EQ(version.GetLanguage(), 0x0407);
    EXPECT_EQ(version.GetCharSet(), 0x04E4);
    EXPECT_EQ(version.GetProductName(), L"Lumet Kartenmodul");
    EXPECT_EQ(version.GetLegalCopyright(), L"Alle Rechte vorbehalten.");
    EXPECT_EQ(version.GetProductVersion(), L"12.34") << "not the file version 1.2, nor 56.78";
    // The trace prints the code page in lower case, 04e4, while GetCharSet returns 0x04E4.
    EXPECT_THAT(trace.Stop(),
                HasSubstr("CFileVersion::CFileVersion(" + Narrow(strFile) + "), LangId: 0407, CharId: 04e4\r\n"));
}

// Ways to lack usable version data: no file, a plain text file, a program without a version
// resource, and a resource without a translation.
enum class FileKind { Missing, Text, WithoutVersion, WithoutTranslation };

struct FailureCase {
    const char* m_pszName;
    FileKind m_kind;
    // Failure number the trace must show: 1 when no version data could be read, 2 when the data
    // holds no translation.
    int m_nFailure;
};

class FileVersionFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FileVersionFailure, LeavesEveryTextEmptyAndTracesWhy)
{
    // A name outside ASCII shows that the trace names the file in UTF-8.
    CTempFile text(L"Lumet version-less \u00DC.txt", "No version resource here.\r\n");
    // The text file is created for every case but used only by FileKind::Text.
    std::wstring strFile;
    switch (GetParam().m_kind) {
    case FileKind::Missing: strFile = BinFolder() + L"no-such-program.exe"; break;
    case FileKind::Text: strFile = text.Path(); break;
    case FileKind::WithoutVersion: strFile = BinFolder() + LUMET_VERSION_FIXTURE_BARE; break;
    case FileKind::WithoutTranslation: strFile = BinFolder() + LUMET_VERSION_FIXTURE_NO_TRANSLATION; break;
    }
    CMainTraceCapture trace;
    const CFileVersion version(strFile);
    EXPECT_EQ(version.GetProductName(), L"");
    EXPECT_EQ(version.GetLegalCopyright(), L"");
    // Even the fixed product version, read apart from the strings, is emptied on failure.
    EXPECT_EQ(version.GetProductVersion(), L"") << "the fixed version is dropped with the rest";
    EXPECT_EQ(version.GetString(L"ProductName"), L"");
    EXPECT_EQ(version.GetLanguage(), 0);
    EXPECT_EQ(version.GetCharSet(), 0);
    const std::string strTrace = trace.Stop();
    EXPECT_THAT(strTrace, HasSubstr("CFileVersion::CFileVersion(" + Narrow(strFile) +
                                    "), failure=" + std::to_string(GetParam().m_nFailure) + "\r\n"));
    // A failed read traces no LangId part, so the failure line takes the place of the translation
    // line.
    EXPECT_THAT(strTrace, Not(HasSubstr("LangId")));
}

// The lambda names each case after m_pszName, for example Cases/FileVersionFailure.MissingFile.
INSTANTIATE_TEST_SUITE_P(Cases, FileVersionFailure,
                         ::testing::Values(FailureCase{"MissingFile", FileKind::Missing, 1},
                                           FailureCase{"TextFile", FileKind::Text, 1},
                                           FailureCase{"ProgramWithoutVersion", FileKind::WithoutVersion, 1},
                                           FailureCase{"NoTranslation", FileKind::WithoutTranslation, 2}),
                         [](const auto& a_info) { return std::string(a_info.param.m_pszName); });

// The About box

// An About box in its own thread, the way Mapwick opens one. A box a failed
// test left open is closed, and its thread waited for, at the end.
struct CStartedAbout {
    std::unique_ptr<CThreadDlg> m_pThread;
    HWND m_hDlg = nullptr;

    // Only a thread still active is touched; without a dialog handle it is waited for but nothing
    // is posted.
    ~CStartedAbout()
    {
        if (m_pThread && m_pThread->IsStillActive()) {
            if (m_hDlg)
                ::PostMessageW(m_hDlg, WM_CLOSE, 0, 0);
            m_pThread->WaitExit(kWait);
        }
    }
};

// The default name has no folder; the first About test shows it is found next to the program.
// m_hDlg stays null when the thread fails to start or to finish init within kWait, which every
// caller checks.
std::unique_ptr<CStartedAbout> OpenAbout(const std::wstring& a_strProgramFile = L"about_test.exe")
{
    auto pDlg = std::make_unique<CDlgAbout>();
    pDlg->SetProgramFile(a_strProgramFile);
    auto about = std::make_unique<CStartedAbout>();
    // The dialog's ownership moves into the thread object.
    about->m_pThread = std::make_unique<CThreadDlg>(IDD_ABOUT, std::move(pDlg));
    if (about->m_pThread->CreateThread() && about->m_pThread->WaitInit(kWait))
        about->m_hDlg = WaitForDialogOfThread(about->m_pThread->GetThreadId());
    return about;
}

// Makes another folder current while it lives.
class CCurrentDirectory {
public:
    // Saves the current folder before switching; the destructor switches back.
    explicit CCurrentDirectory(const std::wstring& a_strFolder)
    {
        wchar_t szOld[MAX_PATH] = {};
        const DWORD n = ::GetCurrentDirectoryW(MAX_PATH, szOld);
        EXPECT_TRUE(n > 0 && n < MAX_PATH);
        m_strOld = szOld;
        EXPECT_TRUE(::SetCurrentDirectoryW(a_strFolder.c_str()));
    }
    ~CCurrentDirectory() { ::SetCurrentDirectoryW(m_strOld.c_str()); }
    CCurrentDirectory(const CCurrentDirectory&) = delete;
    CCurrentDirectory& operator=(const CCurrentDirectory&) = delete;

private:
    std::wstring m_strOld;
};

// Falls back to "C:\" when GetTempPathW fails or the path does not fit.
std::wstring TempFolder()
{
    wchar_t folder[MAX_PATH] = {};
    const DWORD n = ::GetTempPathW(MAX_PATH, folder);
    return n > 0 && n < MAX_PATH ? folder : L"C:\\";
}

// The icon static of a dialog (it has no id of its own).
HWND IconControl(HWND a_hDlg)
{
    // Walks the dialog's direct children and takes the first whose static type is SS_ICON; the
    // mask is needed because the type is a value inside the style, not a single bit.
    for (HWND h = ::GetWindow(a_hDlg, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT))
        if ((::GetWindowLongW(h, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
            return h;
    return nullptr;
}

RECT ChildRect(HWND a_hDlg, HWND a_hChild)
{
    // WindowRect is in screen coordinates; a null source makes MapWindowPoints convert both
    // corners into the dialog's client coordinates.
    RECT rc = WindowRect(a_hChild);
    ::MapWindowPoints(nullptr, a_hDlg, reinterpret_cast<POINT*>(&rc), 2);
    return rc;
}

// Where the dialog manager puts a control of the template: corner and size
// are converted each on its own.
RECT DialogRect(HWND a_hDlg, int a_x, int a_y, int a_cx, int a_cy)
{
    // MapDialogRect converts each field on its own, so width and height placed in right and bottom
    // are converted as lengths and then added to the converted corner.
    RECT rc{a_x, a_y, a_cx, a_cy};
    ::MapDialogRect(a_hDlg, &rc);
    return RECT{rc.left, rc.top, rc.left + rc.right, rc.top + rc.bottom};
}

class AboutBox : public ::testing::Test {
protected:
    // Every About test needs the installed product and fails at once without it.
    void SetUp() override { ASSERT_TRUE(m_product.IsInstalled()); }
    CInstalledProduct m_product;
};

TEST_F(AboutBox, ShowsTheProgramFilesProductVersionAndCopyrightWhateverTheCurrentFolder)
{
    CMainTraceCapture trace;
    std::unique_ptr<CStartedAbout> about;
    {
        // The program file is found next to the program, not in the current folder.
        CCurrentDirectory elsewhere(TempFolder());
        // The box opens while the temp folder is current; the old folder returns before the
        // checks.
        about = OpenAbout();
    }
    ASSERT_NE(about->m_hDlg, nullptr);
    const HWND h = about->m_hDlg;

    EXPECT_EQ(WindowText(h), L"Lumet for OpenView Information");
    EXPECT_EQ(WindowText(::GetDlgItem(h, IDC_ABOUT_PRODUCT)), L"Lumet for OpenView 3.0");
    EXPECT_EQ(WindowText(::GetDlgItem(h, IDC_ABOUT_COPYRIGHT)), kCopyright);
    EXPECT_EQ(WindowText(::GetDlgItem(h, IDOK)), L"OK");
    // OK is the default button: its id in the low word, DC_HASDEFID in the high word.
    EXPECT_EQ(::SendMessageW(h, DM_GETDEFID, 0, 0), MAKELRESULT(IDOK, DC_HASDEFID));
    EXPECT_NE(::SendMessageW(h, WM_GETICON, ICON_SMALL, 0), 0) << "the program's small icon";
    const HWND hIcon = IconControl(h);
    ASSERT_NE(hIcon, nullptr);
    const auto hShown = reinterpret_cast<HICON>(::SendMessageW(hIcon, STM_GETICON, 0, 0));
    // The program's 32 by 32 icon; icons are compared by pixels, since the static may hold another
    // handle of the same image.
    const auto hProgram = static_cast<HICON>(
        ::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_PROGRAM), IMAGE_ICON, 32, 32, LR_SHARED));
    ASSERT_NE(hShown, nullptr);
    ASSERT_NE(hProgram, nullptr);
    EXPECT_EQ(wintest::IconPixels(hShown), wintest::IconPixels(hProgram)) << "the program's icon";

    EXPECT_TRUE(::IsWindowVisible(h));
    EXPECT_EQ(::GetForegroundWindow(), h);
    EXPECT_EQ(::GetWindow(h, GW_OWNER), nullptr) << "no parent";
    // The box runs on a thread of its own, not the test's.
    EXPECT_NE(about->m_pThread->GetThreadId(), ::GetCurrentThreadId());

    ClickButton(h, IDOK);
    // OK must end the box's thread without the test's help.
    EXPECT_TRUE(EndsByItself(*about->m_pThread));
    EXPECT_FALSE(::IsWindow(h));
    EXPECT_THAT(trace.Stop(), HasSubstr("CFileVersion::CFileVersion(" + Narrow(ThisProgram()) +
                                        "), LangId: 0409, CharId: 04b0\r\n"));
}

TEST_F(AboutBox, LaysOutItsTemplateAndShowsTheCopyrightOnTwoLines)
{
    std::unique_ptr<CStartedAbout> about = OpenAbout();
    ASSERT_NE(about->m_hDlg, nullptr);
    const HWND h = about->m_hDlg;

    const LONG lStyle = ::GetWindowLongW(h, GWL_STYLE);
    EXPECT_EQ(lStyle & (WS_POPUP | WS_CAPTION | WS_SYSMENU), WS_POPUP | WS_CAPTION | WS_SYSMENU);
    EXPECT_NE(::GetWindowLongW(h, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME, 0) << "modal frame";
    LOGFONTW lf{};
    ASSERT_NE(::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(h, WM_GETFONT, 0, 0)), sizeof lf, &lf), 0);
    EXPECT_EQ(std::wstring(lf.lfFaceName), L"MS Sans Serif");

    const SIZE client = ClientSize(h);
    // 232 by 88 dialog units is the template's client size; converted, it must match the real
    // client size exactly.
    const RECT whole = DialogRect(h, 0, 0, 232, 88);
    EXPECT_EQ(client.cx, whole.right);
    EXPECT_EQ(client.cy, whole.bottom);
    struct {
        const char* pszName;
        HWND hCtl;
        RECT rcExpected;
    } const controls[] = {
        {"product line", ::GetDlgItem(h, IDC_ABOUT_PRODUCT), DialogRect(h, 45, 15, 170, 8)},
        {"copyright", ::GetDlgItem(h, IDC_ABOUT_COPYRIGHT), DialogRect(h, 45, 30, 170, 20)},
        {"OK", ::GetDlgItem(h, IDOK), DialogRect(h, 90, 65, 50, 14)},
    };
    // Each control must sit exactly where its template rectangle, converted, puts it.
    for (const auto& c : controls) {
        ASSERT_NE(c.hCtl, nullptr) << c.pszName;
        const RECT rc = ChildRect(h, c.hCtl);
        EXPECT_TRUE(::EqualRect(&rc, &c.rcExpected))
            << c.pszName << ": " << rc.left << "," << rc.top << " " << rc.right << "," << rc.bottom << " expected "
            << c.rcExpected.left << "," << c.rcExpected.top << " " << c.rcExpected.right << "," << c.rcExpected.bottom;
    }
    // The static takes the icon's own size; its corner is the template's.
    const RECT icon = ChildRect(h, IconControl(h)), iconExpected = DialogRect(h, 13, 15, 20, 20);
    EXPECT_EQ(icon.left, iconExpected.left);
    EXPECT_EQ(icon.top, iconExpected.top);

    // The copyright breaks at its line break, not before, and both lines fit.
    const HWND hCopyright = ::GetDlgItem(h, IDC_ABOUT_COPYRIGHT);
    RECT rcClient{};
    ASSERT_TRUE(::GetClientRect(hCopyright, &rcClient));
    winui::WindowDC dc(hCopyright);
    ASSERT_TRUE(dc);
    winui::SelectObjectGuard font(dc.get(), reinterpret_cast<HFONT>(::SendMessageW(hCopyright, WM_GETFONT, 0, 0)));
    ASSERT_TRUE(font.Selected());
    TEXTMETRICW tm{};
    ASSERT_TRUE(::GetTextMetricsW(dc.get(), &tm));
    // With the control's width and zero height, DT_CALCRECT with DT_WORDBREAK returns the height
    // the wrapped text needs; twice tmHeight means it wraps only at its CRLF.
    RECT rcNeeded{0, 0, rcClient.right, 0};
    ASSERT_NE(::DrawTextW(dc.get(), kCopyright, -1, &rcNeeded, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX), 0);
    EXPECT_EQ(rcNeeded.bottom, 2 * tm.tmHeight) << "two lines";
    EXPECT_LE(rcNeeded.bottom, rcClient.bottom) << "both lines fit";

    ::RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
    EXPECT_TRUE(SaveWindowBitmap(h, L"about.bmp"));
    // Enter triggers the default button, OK.
    PressKey(h, VK_RETURN);
    EXPECT_TRUE(EndsByItself(*about->m_pThread));
}

TEST_F(AboutBox, WithoutVersionDataShowsASpaceAndNoCopyright)
{
    // A name with a folder is read where it says.
    const std::wstring strFile = BinFolder() + LUMET_VERSION_FIXTURE_NO_TRANSLATION;
    CMainTraceCapture trace;
    std::unique_ptr<CStartedAbout> about = OpenAbout(strFile);
    ASSERT_NE(about->m_hDlg, nullptr);
    EXPECT_EQ(WindowText(about->m_hDlg), L"Lumet for OpenView Information");
    EXPECT_EQ(WindowText(::GetDlgItem(about->m_hDlg, IDC_ABOUT_PRODUCT)), L" ");
    EXPECT_EQ(WindowText(::GetDlgItem(about->m_hDlg, IDC_ABOUT_COPYRIGHT)), L"");
    // Escape closes the box too.
    PressKey(about->m_hDlg, VK_ESCAPE);
    EXPECT_TRUE(EndsByItself(*about->m_pThread));
    // The same failure=2 that the reader's NoTranslation case traces.
    EXPECT_THAT(trace.Stop(), HasSubstr("CFileVersion::CFileVersion(" + Narrow(strFile) + "), failure=2\r\n"));
}

TEST_F(AboutBox, TwoBoxesRunInTwoThreadsAndRememberOnePosition)
{
    std::unique_ptr<CStartedAbout> first = OpenAbout(), second = OpenAbout();
    ASSERT_NE(first->m_hDlg, nullptr);
    ASSERT_NE(second->m_hDlg, nullptr);
    ASSERT_NE(first->m_hDlg, second->m_hDlg);
    EXPECT_NE(first->m_pThread->GetThreadId(), second->m_pThread->GetThreadId());
    EXPECT_NE(first->m_pThread->GetDialog(), second->m_pThread->GetDialog());

    // The user drags them apart.
    ASSERT_TRUE(::SetWindowPos(first->m_hDlg, nullptr, 150, 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE));
    ASSERT_TRUE(::SetWindowPos(second->m_hDlg, nullptr, 300, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE));

    ClickButton(first->m_hDlg, IDOK);
    ASSERT_TRUE(EndsByItself(*first->m_pThread));
    // The saved position packs top into the high word and left into the low: the box at 150,120
    // gives (120 << 16) | 150.
    EXPECT_EQ(GetPosValue(kPosPlugInAbout), std::optional<DWORD>((120u << 16) | 150u));
    EXPECT_TRUE(second->m_pThread->IsStillActive()) << "closing one leaves the other";
    DWORD_PTR result = 0;
    // The second box must still answer within 2 seconds; SMTO_ABORTIFHUNG stops at once if its
    // thread is hung.
    EXPECT_NE(::SendMessageTimeoutW(second->m_hDlg, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &result), 0)
        << "responsive";
    EXPECT_EQ(WindowText(::GetDlgItem(second->m_hDlg, IDC_ABOUT_PRODUCT)), L"Lumet for OpenView 3.0");

    // The caption bar's close box.
    ::PostMessageW(second->m_hDlg, WM_SYSCOMMAND, SC_CLOSE, 0);
    ASSERT_TRUE(EndsByItself(*second->m_pThread));
    // The box closed last overwrites the saved value with 300,200.
    EXPECT_EQ(GetPosValue(kPosPlugInAbout), std::optional<DWORD>((200u << 16) | 300u));

    // A new box opens at the one stored position, the one saved last.
    std::unique_ptr<CStartedAbout> third = OpenAbout();
    ASSERT_NE(third->m_hDlg, nullptr);
    const RECT rc = WindowRect(third->m_hDlg);
    EXPECT_EQ(rc.left, 300);
    EXPECT_EQ(rc.top, 200);
    PressKey(third->m_hDlg, VK_ESCAPE);
    EXPECT_TRUE(EndsByItself(*third->m_pThread));
}

} // namespace
