// The version resource of a program file, read once: its strings in the
// language and code page of the file's first translation entry, and its
// product version. A file without version data, or without a translation
// entry, reads as empty texts; only the main trace tells why.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class CFileVersion {
public:
    explicit CFileVersion(const std::wstring& a_strFileName);

    // The string a_pszName of the StringFileInfo block of the stored
    // translation; empty when it is absent or nothing was read.
    std::wstring GetString(LPCWSTR a_pszName) const;
    std::wstring GetProductName() const { return GetString(L"ProductName"); }
    std::wstring GetLegalCopyright() const { return GetString(L"LegalCopyright"); }
    // "major.minor" of the fixed product version (its most significant
    // word); empty without fixed version information.
    std::wstring GetProductVersion() const;

    WORD GetLanguage() const { return m_wLanguage; }
    WORD GetCharSet() const { return m_wCharSet; }

private:
    // Why nothing was kept, as the trace numbers it.
    enum Failure { failNone = 0, failRead = 1, failTranslation = 2 };
    Failure Load(const std::wstring& a_strFileName);

    std::vector<BYTE> m_data;  // the whole resource; empty after a failure
    WORD m_wLanguage = 0;
    WORD m_wCharSet = 0;
};
