#include "DlgAbout.h"

#include "Application.h"
#include "DlgMessageIds.h"
#include "FileVersion.h"
#include "ProductKeys.h"
#include "Trace.h"
#include "dlg_about.h"

namespace {

constexpr UINT kIdsCaption = 5;  // "Lumet for OpenView Information"

// The folder of the running program, with its final backslash; empty when
// the system does not tell.
std::wstring ProgramFolder()
{
    std::wstring strPath(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, strPath.data(), static_cast<DWORD>(strPath.size()));
        if (n == 0) {
            Trace("CDlgAbout::ProgramFolder(), GetModuleFileName failed, error: %lu\n", ::GetLastError());
            return {};
        }
        // A path that filled the buffer may have been cut: try a larger one.
        if (n < strPath.size()) {
            strPath.resize(n);
            break;
        }
        // Doubling from MAX_PATH, the buffer stops once it holds 32768 characters or more (33280
        // after seven doublings); a path that still fills it gives an empty folder.
        if (strPath.size() >= 32768)
            return {};
        strPath.resize(strPath.size() * 2);
    }
    // Either separator counts, and the folder keeps its final one, e.g. C:\App\Mapwick.exe gives
    // C:\App\.
    const std::size_t nSlash = strPath.find_last_of(L"\\/");
    return nSlash == std::wstring::npos ? std::wstring() : strPath.substr(0, nSlash + 1);
}

} // namespace

CDlgAbout::CDlgAbout() : CDlgModaless(IDD_ABOUT, nullptr, kPosPlugInAbout)
{
}

std::wstring CDlgAbout::ProgramFilePath() const
{
    // A slash, backslash or drive colon anywhere means the name carries its own folder.
    if (m_strProgramFile.find_first_of(L"\\/:") != std::wstring::npos)
        return m_strProgramFile;
    return ProgramFolder() + m_strProgramFile;
}

void CDlgAbout::DoDataExchange(winui::DataExchange& a_dx)
{
    CDlgModaless::DoDataExchange(a_dx);
    a_dx.Text(IDC_ABOUT_PRODUCT, m_strProductLine);
    a_dx.Text(IDC_ABOUT_COPYRIGHT, m_strCopyright);
}

BOOL CDlgAbout::OnInitDialog()
{
    CDlgModaless::OnInitDialog();

    // Shared icons are the system's to free.
    if (HANDLE hSmall = ::LoadImageW(winui::ResourceModule(), MAKEINTRESOURCEW(IDI_PROGRAM_SMALL), IMAGE_ICON,
                                     ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON), LR_SHARED))
        SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(hSmall));
    else
        Trace("CDlgAbout::OnInitDialog(), no small icon, error: %lu\n", ::GetLastError());
    if (!SetWindowText(winui::LoadResString(kIdsCaption)))
        Trace("CDlgAbout::OnInitDialog(), caption not set, error: %lu\n", ::GetLastError());

    // Read each time the box opens, so the text follows the file on disk; the strings reach the
    // controls only through UpdateData(false).
    const CFileVersion version(ProgramFilePath());
    m_strProductLine = version.GetProductName() + L" " + version.GetProductVersion();
    m_strCopyright = version.GetLegalCopyright();
    UpdateData(false);
    return TRUE;
}
