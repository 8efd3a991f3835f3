/*
 * Builds the help file path from an install folder, either given or read from the registry.
 */
#include "HelpFile.h"

#include "ProductKeys.h"
#include "Registry.h"

std::wstring HelpFilePathIn(const std::wstring& a_strInstall)
{
    std::wstring strPath = a_strInstall;
    if (strPath.empty() || strPath.back() != L'\\')
        strPath += L'\\';
    return strPath + kHelpFileName;
}

std::wstring ReadHelpFilePath()
{
    std::wstring strInstall;
    CRegistry reg;
    // Cleared on failure, so the result is then a backslash and the bare file name.
    if (!reg.Open(HKEY_LOCAL_MACHINE, kRegProductKey) || !reg.QueryString(strInstall, kRegInstall))
        strInstall.clear();
    return HelpFilePathIn(strInstall);
}
