/*
 * Builds the browser command by putting the page into the registry's command text, replacing only
 * the first "%1".
 */
#include "BrowserCommand.h"

std::wstring BrowserCommandLine(const std::wstring& a_strBrowser, const std::wstring& a_strPage)
{
    const std::size_t nAt = a_strBrowser.find(L"%1");
    if (nAt == std::wstring::npos)
        return a_strBrowser + L" \"" + a_strPage + L"\"";
    std::wstring strCommand = a_strBrowser;
    strCommand.replace(nAt, 2, a_strPage);
    return strCommand;
}
