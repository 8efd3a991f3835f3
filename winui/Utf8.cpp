/*
 * Converts between UTF-8 and UTF-16 with the Windows code-page calls, each in two passes: one
 * measures the result, the next fills a buffer of exactly that size.
 */
#include "Utf8.h"

#include <windows.h>

namespace winui {

std::string Utf8FromWide(std::wstring_view a_str)
{
    // Empty input gives empty text, and input longer than an int can count is refused, since the
    // calls take int lengths.
    if (a_str.empty() || a_str.size() > 0x7FFFFFFF)
        return {};
    const int nChars = static_cast<int>(a_str.size());
    const int nBytes = ::WideCharToMultiByte(CP_UTF8, 0, a_str.data(), nChars, nullptr, 0, nullptr, nullptr);
    if (nBytes <= 0)
        return {};
    std::string text(static_cast<std::size_t>(nBytes), '\0');
    // A fill pass that writes a different count than the measure pass gives empty text rather than
    // a partial result.
    if (::WideCharToMultiByte(CP_UTF8, 0, a_str.data(), nChars, text.data(), nBytes, nullptr, nullptr) != nBytes)
        return {};
    return text;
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

} // namespace winui
