// The command that opens a printer's built-in web page in the default web
// browser. Portable.
#pragma once

#include <string>

// a_strBrowser (the registry's command for http addresses) with the page
// put in: in place of the first "%1", or appended as one quoted argument
// when there is none. The command is outside text: nothing else in it is
// interpreted, whatever "%" sequences it holds.
std::wstring BrowserCommandLine(const std::wstring& a_strBrowser, const std::wstring& a_strPage);
