// The browser command with the printer's page put in: in place of the first
// "%1", or appended quoted; any other "%" sequence passed on as it is.
#include <gtest/gtest.h>

#include "BrowserCommand.h"

namespace {

TEST(BrowserCommand, ThePageGoesInLiterally)
{
    const std::wstring page = L"http://127.0.0.11/";
    const struct {
        const wchar_t* pszBrowser;
        const wchar_t* pszCommand;
    } cases[] = {
        {L"\"C:\\Web\\browser.exe\" \"%1\"", L"\"C:\\Web\\browser.exe\" \"http://127.0.0.11/\""},
        {L"browser.exe", L"browser.exe \"http://127.0.0.11/\""},
        {L"browser.exe -url %1 -other %1", L"browser.exe -url http://127.0.0.11/ -other %1"},
        {L"browser.exe %d %s %n %1", L"browser.exe %d %s %n http://127.0.0.11/"},
        {L"browser.exe %s%s%s%s", L"browser.exe %s%s%s%s \"http://127.0.0.11/\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BrowserCommandLine(c.pszBrowser, page), c.pszCommand) << c.pszBrowser;
}

} // namespace
