/*
 * Reads a file's version resource into memory once, in the constructor, and answers string and
 * product-version queries from that copy. Load fills m_data and the first translation's language
 * and code page. On any failure the constructor traces the reason and empties the data, so each
 * getter then returns an empty string.
 */
#include "FileVersion.h"

#include <cstdio>
#include <cwchar>

#include "Trace.h"
#include "Utf8.h"

CFileVersion::CFileVersion(const std::wstring& a_strFileName)
{
    const std::string strName = winui::Utf8FromWide(a_strFileName);
    const Failure failure = Load(a_strFileName);
    if (failure == failNone) {
        Trace("CFileVersion::CFileVersion(%s), LangId: %04x, CharId: %04x\n", strName.c_str(),
              static_cast<unsigned>(m_wLanguage), static_cast<unsigned>(m_wCharSet));
        return;
    }
    Trace("CFileVersion::CFileVersion(%s), failure=%d\n", strName.c_str(), static_cast<int>(failure));
    // Swapping with an empty vector releases the buffer; the getters test for empty data.
    std::vector<BYTE>().swap(m_data);
    m_wLanguage = 0;
    m_wCharSet = 0;
}

CFileVersion::Failure CFileVersion::Load(const std::wstring& a_strFileName)
{
    DWORD dwIgnored = 0;
    const DWORD dwSize = ::GetFileVersionInfoSizeW(a_strFileName.c_str(), &dwIgnored);
    if (dwSize == 0)
        return failRead;
    m_data.resize(dwSize);
    if (!::GetFileVersionInfoW(a_strFileName.c_str(), 0, dwSize, m_data.data()))
        return failRead;

    void* pTranslation = nullptr;
    UINT cbTranslation = 0;
    // A translation entry is two WORDs, language then code page, and only the first entry is used.
    if (!::VerQueryValueW(m_data.data(), L"\\VarFileInfo\\Translation", &pTranslation, &cbTranslation) ||
        !pTranslation || cbTranslation < 2 * sizeof(WORD))
        return failTranslation;
    const WORD* pwEntry = static_cast<const WORD*>(pTranslation);
    m_wLanguage = pwEntry[0];
    m_wCharSet = pwEntry[1];
    return failNone;
}

std::wstring CFileVersion::GetString(LPCWSTR a_pszName) const
{
    if (m_data.empty() || !a_pszName)
        return {};
    wchar_t szBlock[32] = {};
    // With language 0x0409 and code page 0x04b0, the block is "\StringFileInfo\040904b0\", which
    // fits easily in 32 characters.
    if (std::swprintf(szBlock, sizeof szBlock / sizeof szBlock[0], L"\\StringFileInfo\\%04x%04x\\",
                      static_cast<unsigned>(m_wLanguage), static_cast<unsigned>(m_wCharSet)) < 0)
        return {};
    const std::wstring strPath = szBlock + std::wstring(a_pszName);
    void* pValue = nullptr;
    UINT nChars = 0;
    if (!::VerQueryValueW(m_data.data(), strPath.c_str(), &pValue, &nChars) || !pValue)
        return {};
    // The length counts the terminating zero; stop at the first one either way.
    const auto* pszValue = static_cast<const wchar_t*>(pValue);
    return std::wstring(pszValue, ::wcsnlen(pszValue, nChars));
}

std::wstring CFileVersion::GetProductVersion() const
{
    if (m_data.empty())
        return {};
    void* pValue = nullptr;
    UINT cbValue = 0;
    if (!::VerQueryValueW(m_data.data(), L"\\", &pValue, &cbValue) || !pValue ||
        cbValue < sizeof(VS_FIXEDFILEINFO))
        return {};
    const auto* pFixed = static_cast<const VS_FIXEDFILEINFO*>(pValue);
    // Only the most significant dword is used: 0x00030002 gives "3.2".
    return std::to_wstring(HIWORD(pFixed->dwProductVersionMS)) + L"." +
           std::to_wstring(LOWORD(pFixed->dwProductVersionMS));
}
