#include "ResourceStringTable.h"

#include "Application.h"

std::string Utf8FromWide(const std::wstring& a_str)
{
    if (a_str.empty() || a_str.size() > 0x7FFFFFFF)
        return {};
    const int nChars = static_cast<int>(a_str.size());
    int nBytes = ::WideCharToMultiByte(CP_UTF8, 0, a_str.data(), nChars, nullptr, 0, nullptr, nullptr);
    if (nBytes <= 0)
        return {};
    std::string text(static_cast<std::size_t>(nBytes), '\0');
    if (::WideCharToMultiByte(CP_UTF8, 0, a_str.data(), nChars, text.data(), nBytes, nullptr, nullptr) != nBytes)
        return {};
    return text;
}

const CResourceStringTable& ResourceStrings()
{
    static const CResourceStringTable s_strings;
    return s_strings;
}

std::string CResourceStringTable::Load(unsigned a_nId) const
{
    return Utf8FromWide(winui::LoadResString(a_nId));
}

std::wstring WideFromUtf8(std::string_view a_str)
{
    if (a_str.empty() || a_str.size() > 0x7FFFFFFF)
        return {};
    const int nBytes = static_cast<int>(a_str.size());
    const int nChars = ::MultiByteToWideChar(CP_UTF8, 0, a_str.data(), nBytes, nullptr, 0);
    if (nChars <= 0)
        return {};
    std::wstring text(static_cast<std::size_t>(nChars), L'\0');
    if (::MultiByteToWideChar(CP_UTF8, 0, a_str.data(), nBytes, text.data(), nChars) != nChars)
        return {};
    return text;
}

std::wstring WideFromPrinterText(std::string_view a_str)
{
    if (a_str.empty() || a_str.size() > 0x7FFFFFFF)
        return {};
    const int nBytes = static_cast<int>(a_str.size());
    for (const UINT nCodePage : {static_cast<UINT>(CP_UTF8), 1252u}) {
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
