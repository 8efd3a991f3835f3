/*
 * Serves string resources to the portable code as UTF-8 through one shared table, and decodes
 * printer text as UTF-8 first, then as Windows-1252.
 */
#include "ResourceStringTable.h"

#include "Application.h"

const CResourceStringTable& ResourceStrings()
{
    static const CResourceStringTable s_strings;
    return s_strings;
}

std::string CResourceStringTable::Load(unsigned a_nId) const
{
    return Utf8FromWide(winui::LoadResString(a_nId));
}

std::wstring WideFromPrinterText(std::string_view a_str)
{
    // The length must fit the int that MultiByteToWideChar takes.
    if (a_str.empty() || a_str.size() > 0x7FFFFFFF)
        return {};
    const int nBytes = static_cast<int>(a_str.size());
    for (const UINT nCodePage : {static_cast<UINT>(CP_UTF8), 1252u}) {
        // Strict UTF-8 makes invalid bytes fail instead of becoming U+FFFD, so the loop falls
        // through to 1252.
        const DWORD dwFlags = nCodePage == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
        const int nChars = ::MultiByteToWideChar(nCodePage, dwFlags, a_str.data(), nBytes, nullptr, 0);
        if (nChars <= 0)
            continue;
        std::wstring text(static_cast<std::size_t>(nChars), L'\0');
        if (::MultiByteToWideChar(nCodePage, dwFlags, a_str.data(), nBytes, text.data(), nChars) == nChars)
            return text;
    }
    return {};
}
