/*
 * Implements CRegistry on top of the Win32 registry calls, with one process-wide filter that every
 * Open asks before the system is touched. Each read or write first checks that a key is open and
 * returns FALSE otherwise. Reads write the caller's output only after the query succeeded and the
 * type and length checked out.
 */
#include "Registry.h"

#include <atomic>
#include <cstring>

namespace {

// Atomic: SetOpenFilter writes it and every Open reads it, possibly on different threads.
std::atomic<CRegistry::OpenFilter> g_pfnOpenFilter{nullptr};

} // namespace

void CRegistry::SetOpenFilter(OpenFilter a_pfnFilter)
{
    g_pfnOpenFilter = a_pfnFilter;
}

CRegistry::~CRegistry()
{
    Close();
}

BOOL CRegistry::Open(HKEY a_hRoot, LPCWSTR a_pszPath, REGSAM a_access)
{
    if (a_hRoot == nullptr)
        return FALSE;
    // Runs before the filter and the system call, so with a non-null root a refused or failed open
    // still leaves this object with no key.
    Close();
    if (OpenFilter pfnFilter = g_pfnOpenFilter.load(); pfnFilter && !pfnFilter(a_hRoot, a_pszPath, a_access))
        return FALSE;
    HKEY hKey = nullptr;
    if (RegOpenKeyExW(a_hRoot, a_pszPath, 0, a_access, &hKey) != ERROR_SUCCESS)
        return FALSE;
    m_hKey = hKey;
    return TRUE;
}

BOOL CRegistry::Close()
{
    if (m_hKey == nullptr)
        return FALSE;
    if (RegCloseKey(m_hKey) != ERROR_SUCCESS)
        return FALSE;
    m_hKey = nullptr;
    return TRUE;
}

BOOL CRegistry::QueryDWORD(DWORD& a_dwOut, LPCWSTR a_pszName) const
{
    if (m_hKey == nullptr)
        return FALSE;
    DWORD dwValue = 0;
    DWORD cb = sizeof dwValue;
    // A longer value fails with ERROR_MORE_DATA: it is not a DWORD setting.
    if (RegQueryValueExW(m_hKey, a_pszName, nullptr, nullptr, reinterpret_cast<BYTE*>(&dwValue),
                         &cb) != ERROR_SUCCESS)
        return FALSE;
    a_dwOut = dwValue;
    return TRUE;
}

BOOL CRegistry::QueryString(std::wstring& a_strOut, LPCWSTR a_pszName) const
{
    if (a_pszName == nullptr || m_hKey == nullptr)
        return FALSE;
    // One spare character: the stored text need not end with a zero.
    wchar_t buffer[kStringBuffer + 1] = {};
    DWORD dwType = 0;
    // The spare character is left out of the size, so with kStringBuffer 257 the query takes up to
    // 514 bytes. A 256-character text with its zero fits and reads back as 256 characters. A
    // 257-character text stored without a zero also fits, but is rejected below. Anything longer
    // fails the query itself.
    DWORD cb = kStringBuffer * sizeof(wchar_t);
    if (RegQueryValueExW(m_hKey, a_pszName, nullptr, &dwType, reinterpret_cast<BYTE*>(buffer),
                         &cb) != ERROR_SUCCESS)
        return FALSE;
    if (dwType != REG_SZ && dwType != REG_EXPAND_SZ)
        return FALSE;
    const std::size_t nLen = wcsnlen(buffer, cb / sizeof(wchar_t));
    if (nLen >= kStringBuffer)  // stored without its zero, one character too long
        return FALSE;
    a_strOut.assign(buffer, nLen);
    return TRUE;
}

BOOL CRegistry::SetDWORD(DWORD a_dwValue, LPCWSTR a_pszName)
{
    // Unlike SetString, a null name is refused here, so the key's default value is never written
    // as a DWORD.
    if (a_pszName == nullptr || m_hKey == nullptr)
        return FALSE;
    return RegSetValueExW(m_hKey, a_pszName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&a_dwValue),
                          sizeof a_dwValue) == ERROR_SUCCESS;
}

BOOL CRegistry::SetString(LPCWSTR a_pszText, LPCWSTR a_pszName)
{
    if (a_pszText == nullptr || m_hKey == nullptr)
        return FALSE;
    // The size counts the terminating zero: "abc" is written as 4 characters, 8 bytes.
    const DWORD cb = static_cast<DWORD>((wcslen(a_pszText) + 1) * sizeof(wchar_t));
    return RegSetValueExW(m_hKey, a_pszName, 0, REG_SZ, reinterpret_cast<const BYTE*>(a_pszText),
                          cb) == ERROR_SUCCESS;
}

BOOL CRegistry::QueryBinary(std::string& a_out, LPCWSTR a_pszName) const
{
    if (a_pszName == nullptr || m_hKey == nullptr)
        return FALSE;
    std::string buffer(kBinaryLimit, '\0');
    DWORD dwType = 0;
    // A stored value larger than kBinaryLimit fails the query rather than being cut short.
    DWORD cb = kBinaryLimit;
    if (RegQueryValueExW(m_hKey, a_pszName, nullptr, &dwType, reinterpret_cast<BYTE*>(buffer.data()), &cb) !=
            ERROR_SUCCESS ||
        dwType != REG_BINARY)
        return FALSE;
    // cb now holds the bytes actually read, so the buffer shrinks to the value's real length
    // before it replaces a_out.
    buffer.resize(cb);
    a_out = std::move(buffer);
    return TRUE;
}

BOOL CRegistry::SetBinary(const std::string& a_bytes, LPCWSTR a_pszName)
{
    // Writes above kBinaryLimit are refused, so whatever SetBinary stores, QueryBinary can read
    // back.
    if (a_pszName == nullptr || m_hKey == nullptr || a_bytes.size() > kBinaryLimit)
        return FALSE;
    return RegSetValueExW(m_hKey, a_pszName, 0, REG_BINARY, reinterpret_cast<const BYTE*>(a_bytes.data()),
                          static_cast<DWORD>(a_bytes.size())) == ERROR_SUCCESS;
}

BOOL CRegistry::DeleteValue(LPCWSTR a_pszName)
{
    if (a_pszName == nullptr || m_hKey == nullptr)
        return FALSE;
    return RegDeleteValueW(m_hKey, a_pszName) == ERROR_SUCCESS;
}
