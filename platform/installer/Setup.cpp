/*
 * Installs and removes the product's registry keys and folders, and reads the setup command line.
 * InstallProduct deletes the product key tree and writes it again from the options: the install
 * values, the Control settings, one kNoPosition per window position name and an empty Security
 * key. Three values that belong to other software are then either set, after their earlier content
 * is recorded once under kRegSetupRecordKey, or put back from that record. UninstallProduct puts
 * those three back, deletes the product tree and then only files matching what the programs write.
 * ParseSetupCommand fills a CSetupCommand from the arguments.
 */
#include "Setup.h"

#include <cerrno>
#include <cwchar>
#include <cwctype>
#include <vector>

#include "Registry.h"

namespace {

// An owned registry key of the installation (which, unlike the programs,
// creates keys).
class CKey {
public:
    CKey() = default;
    ~CKey()
    {
        if (m_hKey)
            RegCloseKey(m_hKey);
    }
    CKey(const CKey&) = delete;
    CKey& operator=(const CKey&) = delete;

    // RegCreateKeyExW opens the key when it already exists, so Create serves for keys that may be
    // there; KEY_ALL_ACCESS covers the writes, queries and deletes done through the handle.
    LSTATUS Create(HKEY a_hRoot, const std::wstring& a_strPath)
    {
        return RegCreateKeyExW(a_hRoot, a_strPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                               &m_hKey, nullptr);
    }
    LSTATUS Open(HKEY a_hRoot, const std::wstring& a_strPath)
    {
        return RegOpenKeyExW(a_hRoot, a_strPath.c_str(), 0, KEY_ALL_ACCESS, &m_hKey);
    }
    HKEY Get() const { return m_hKey; }

private:
    HKEY m_hKey = nullptr;
};

// Builds "what (error N: system text)", trimming trailing whitespace such as the line break of the
// system's message; when the system has no text for the code the result is "what (error N)".
std::wstring ErrorText(const std::wstring& a_strWhat, DWORD a_dwError)
{
    wchar_t* pszSystem = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, a_dwError, 0, reinterpret_cast<LPWSTR>(&pszSystem), 0, nullptr);
    std::wstring strText = a_strWhat + L" (error " + std::to_wstring(a_dwError);
    if (pszSystem) {
        std::wstring strSystem = pszSystem;
        LocalFree(pszSystem);
        while (!strSystem.empty() && std::iswspace(strSystem.back()))
            strSystem.pop_back();
        strText += L": " + strSystem;
    }
    return strText + L")";
}

bool SetDword(HKEY a_hKey, LPCWSTR a_pszName, DWORD a_dwValue, std::wstring& a_strError)
{
    const LSTATUS status = RegSetValueExW(a_hKey, a_pszName, 0, REG_DWORD,
                                          reinterpret_cast<const BYTE*>(&a_dwValue), sizeof a_dwValue);
    if (status != ERROR_SUCCESS) {
        a_strError = ErrorText(std::wstring(L"cannot write \"") + a_pszName + L"\"", status);
        return false;
    }
    return true;
}

bool SetText(HKEY a_hKey, LPCWSTR a_pszName, const std::wstring& a_strValue, std::wstring& a_strError)
{
    // The byte count includes the terminating null that REG_SZ data carries; a null name writes
    // the key's default value, as kBrowser needs.
    const DWORD cb = static_cast<DWORD>((a_strValue.size() + 1) * sizeof(wchar_t));
    const LSTATUS status = RegSetValueExW(a_hKey, a_pszName, 0, REG_SZ,
                                          reinterpret_cast<const BYTE*>(a_strValue.c_str()), cb);
    if (status != ERROR_SUCCESS) {
        a_strError = ErrorText(std::wstring(L"cannot write \"") + (a_pszName ? a_pszName : L"") + L"\"",
                               status);
        return false;
    }
    return true;
}

bool CreateKey(CKey& a_key, const std::wstring& a_strPath, std::wstring& a_strError)
{
    const LSTATUS status = a_key.Create(HKEY_LOCAL_MACHINE, a_strPath);
    if (status != ERROR_SUCCESS) {
        a_strError = ErrorText(L"cannot create HKLM\\" + a_strPath, status);
        return false;
    }
    return true;
}

// A raw registry value, kept whatever its type so it can be put back as it was.
struct CRawValue {
    DWORD dwType = REG_NONE;
    std::vector<BYTE> data;
};

// The first query gives type and size, the second the data; the vector is then cut to the size the
// second reports. A missing key or value, or a failing second query, gives nullopt.
std::optional<CRawValue> ReadRaw(HKEY a_hRoot, const std::wstring& a_strKey, LPCWSTR a_pszName)
{
    CKey key;
    if (key.Open(a_hRoot, a_strKey) != ERROR_SUCCESS)
        return std::nullopt;
    CRawValue value;
    DWORD cb = 0;
    if (RegQueryValueExW(key.Get(), a_pszName, nullptr, &value.dwType, nullptr, &cb) != ERROR_SUCCESS)
        return std::nullopt;
    value.data.resize(cb);
    if (RegQueryValueExW(key.Get(), a_pszName, nullptr, &value.dwType, value.data.data(), &cb) !=
        ERROR_SUCCESS)
        return std::nullopt;
    value.data.resize(cb);
    return value;
}

// Deletes a_strPath and then each parent that is left empty, up to (not
// including) the first-level key such as SOFTWARE.
void DeleteEmptyKeys(std::wstring a_strPath)
{
    // Example: "SOFTWARE\A\B" checks and deletes B, then A, and stops at "SOFTWARE", which has no
    // backslash. The walk stops at the first key holding any subkey or value; a key that does not
    // open is still passed to the delete, and the walk goes on to its parent.
    for (;;) {
        const std::size_t nSlash = a_strPath.rfind(L'\\');
        if (nSlash == std::wstring::npos)
            return;
        {
            CKey key;
            if (key.Open(HKEY_LOCAL_MACHINE, a_strPath) == ERROR_SUCCESS) {
                DWORD dwSubkeys = 0, dwValues = 0;
                if (RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, &dwSubkeys, nullptr,
                                     nullptr, &dwValues, nullptr, nullptr, nullptr,
                                     nullptr) != ERROR_SUCCESS ||
                    dwSubkeys != 0 || dwValues != 0)
                    return;
            }
        }
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, a_strPath.c_str());
        a_strPath.resize(nSlash);
    }
}

// One platform value that the installation may replace.
struct CPlatformValue {
    // The record values are this tag followed by "_Previous" or "_WasAbsent", e.g.
    // "PathName_Previous".
    LPCWSTR pszTag;   // names its record under kRegSetupRecordKey
    LPCWSTR pszKey;
    LPCWSTR pszName;  // null: the key's default value
};
const CPlatformValue kPathName{L"PathName", kRegPlatformKey, kRegPathName};
const CPlatformValue kBrowser{L"Browser", kRegBrowserCommandKey, nullptr};
const CPlatformValue kQxapiInstallDir{L"QXAPIInstallDir", kRegQxapiKey, kRegQxapiInstallDir};

std::wstring RecordName(const CPlatformValue& a_value, LPCWSTR a_pszSuffix)
{
    return std::wstring(a_value.pszTag) + a_pszSuffix;
}

bool SetPlatformValue(const CPlatformValue& a_value, const std::wstring& a_strText,
                      std::wstring& a_strError)
{
    CKey record;
    if (!CreateKey(record, kRegSetupRecordKey, a_strError))
        return false;
    // Remember what was there before the first install that set it, once.
    const std::wstring strPrevious = RecordName(a_value, L"_Previous");
    const std::wstring strWasAbsent = RecordName(a_value, L"_WasAbsent");
    // Once either record exists, the value seen now may be this installation's own, so recording
    // again would replace the original; a reinstall therefore keeps the first record.
    const bool bRecorded =
        RegQueryValueExW(record.Get(), strPrevious.c_str(), nullptr, nullptr, nullptr, nullptr) ==
            ERROR_SUCCESS ||
        RegQueryValueExW(record.Get(), strWasAbsent.c_str(), nullptr, nullptr, nullptr, nullptr) ==
            ERROR_SUCCESS;
    if (!bRecorded) {
        std::optional<CRawValue> old = ReadRaw(HKEY_LOCAL_MACHINE, a_value.pszKey, a_value.pszName);
        LSTATUS status;
        if (old) {
            // Kept with its own type and bytes, so the restore writes back exactly what was there.
            status = RegSetValueExW(record.Get(), strPrevious.c_str(), 0, old->dwType,
                                    old->data.data(), static_cast<DWORD>(old->data.size()));
        } else {
            const DWORD dwOne = 1;
            status = RegSetValueExW(record.Get(), strWasAbsent.c_str(), 0, REG_DWORD,
                                    reinterpret_cast<const BYTE*>(&dwOne), sizeof dwOne);
        }
        if (status != ERROR_SUCCESS) {
            a_strError = ErrorText(L"cannot record the previous " + std::wstring(a_value.pszTag), status);
            return false;
        }
    }
    CKey key;
    // The key is created if missing; the value is written as REG_SZ text whatever its earlier
    // type.
    return CreateKey(key, a_value.pszKey, a_strError) &&
           SetText(key.Get(), a_value.pszName, a_strText, a_strError);
}

// Puts back what the installation replaced, if it replaced anything.
void RestorePlatformValue(const CPlatformValue& a_value)
{
    CKey record;
    if (record.Open(HKEY_LOCAL_MACHINE, kRegSetupRecordKey) != ERROR_SUCCESS)
        return;
    const std::wstring strPrevious = RecordName(a_value, L"_Previous");
    const std::wstring strWasAbsent = RecordName(a_value, L"_WasAbsent");
    // A recorded earlier value wins: it is written back with its type, creating the key if needed.
    // Otherwise, if the value was absent, it is deleted along with the keys it leaves empty. Both
    // record entries are then removed, so a later install records anew.
    if (std::optional<CRawValue> old =
            ReadRaw(HKEY_LOCAL_MACHINE, kRegSetupRecordKey, strPrevious.c_str())) {
        CKey key;
        if (key.Create(HKEY_LOCAL_MACHINE, a_value.pszKey) == ERROR_SUCCESS)
            RegSetValueExW(key.Get(), a_value.pszName, 0, old->dwType, old->data.data(),
                           static_cast<DWORD>(old->data.size()));
    } else if (RegQueryValueExW(record.Get(), strWasAbsent.c_str(), nullptr, nullptr, nullptr,
                                nullptr) == ERROR_SUCCESS) {
        CKey key;
        if (key.Open(HKEY_LOCAL_MACHINE, a_value.pszKey) == ERROR_SUCCESS)
            RegDeleteValueW(key.Get(), a_value.pszName);
        DeleteEmptyKeys(a_value.pszKey);
    }
    RegDeleteValueW(record.Get(), strPrevious.c_str());
    RegDeleteValueW(record.Get(), strWasAbsent.c_str());
}

bool CreateFolders(const std::wstring& a_strPath, std::wstring& a_strError)
{
    // Every prefix that ends before a backslash, then the whole path; a
    // drive ("C:") or an existing folder is fine.
    for (std::size_t n = 0; n <= a_strPath.size(); ++n) {
        if (n != a_strPath.size() && a_strPath[n] != L'\\' && a_strPath[n] != L'/')
            continue;
        const std::wstring strPart = a_strPath.substr(0, n);
        // Example: "C:\A\B" tries "C:\A" then "C:\A\B"; "C:" is skipped by the drive test, and a
        // leading backslash gives an empty first part, also skipped.
        if (strPart.empty() || strPart.back() == L':')
            continue;
        if (!CreateDirectoryW(strPart.c_str(), nullptr)) {
            const DWORD dwError = GetLastError();
            const DWORD dwAttr = GetFileAttributesW(strPart.c_str());
            // A failed creation is fine when a folder is already there; otherwise the error
            // reported is CreateDirectoryW's, read before GetFileAttributesW could change the last
            // error.
            if (dwAttr == INVALID_FILE_ATTRIBUTES || !(dwAttr & FILE_ATTRIBUTE_DIRECTORY)) {
                a_strError = ErrorText(L"cannot create the folder " + strPart, dwError);
                return false;
            }
        }
    }
    return true;
}

// Only files directly in the folder are deleted; subfolders are skipped and not searched. A
// missing folder or no match does nothing.
void DeleteMatching(const std::wstring& a_strFolder, LPCWSTR a_pszPattern)
{
    WIN32_FIND_DATAW found;
    HANDLE hFind = FindFirstFileW((a_strFolder + L"\\" + a_pszPattern).c_str(), &found);
    if (hFind == INVALID_HANDLE_VALUE)
        return;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            DeleteFileW((a_strFolder + L"\\" + found.cFileName).c_str());
    } while (FindNextFileW(hFind, &found));
    FindClose(hFind);
}

std::wstring WithoutTrailingBackslash(std::wstring a_strPath)
{
    // Example: "C:\dir\\" becomes "C:\dir", while "C:\" keeps its backslash because a colon stands
    // before it, and a one-character path stays as it is.
    while (a_strPath.size() > 1 && (a_strPath.back() == L'\\' || a_strPath.back() == L'/') &&
           a_strPath[a_strPath.size() - 2] != L':')
        a_strPath.pop_back();
    return a_strPath;
}

} // namespace

bool InstallProduct(const CSetupOptions& a_options, std::wstring& a_strError)
{
    // Returns at the first failure with a_strError set, leaving whatever was written until then.
    if (a_options.strInstallDir.empty()) {
        a_strError = L"no install folder given";
        return false;
    }
    // The folder is trimmed only to build paths; kRegInstall below stores the option as given.
    const std::wstring strFolder = WithoutTrailingBackslash(a_options.strInstallDir);
    if (!CreateFolders(strFolder + L"\\MapInfo", a_strError))
        return false;

    // Rebuilt from scratch, so that installing twice gives the same state.
    const LSTATUS status = RegDeleteTreeW(HKEY_LOCAL_MACHINE, kRegProductKey);
    // ERROR_FILE_NOT_FOUND is a first install with nothing to remove.
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
        a_strError = ErrorText(L"cannot remove the old HKLM\\" + std::wstring(kRegProductKey), status);
        return false;
    }
    {
        CKey product;
        if (!CreateKey(product, kRegProductKey, a_strError) ||
            !SetText(product.Get(), kRegInstall, a_options.strInstallDir, a_strError))
            return false;
        // The trace values are written only when given; since the tree was just deleted, leaving
        // them out makes them absent.
        if (a_options.dwMainTrace && !SetDword(product.Get(), kRegMainTrace, *a_options.dwMainTrace, a_strError))
            return false;
        if (a_options.dwMibTrace && !SetDword(product.Get(), kRegMibTrace, *a_options.dwMibTrace, a_strError))
            return false;
    }
    {
        CKey control;
        if (!CreateKey(control, kRegControlKey, a_strError) ||
            !SetDword(control.Get(), kRegStatusWatch, a_options.dwStatusWatch, a_strError) ||
            !SetDword(control.Get(), kRegAutoSearch, a_options.dwAutoSearch, a_strError) ||
            !SetDword(control.Get(), kRegTrapAccept, a_options.dwTrapAccept, a_strError) ||
            !SetDword(control.Get(), kRegWriteEvent, a_options.dwWriteEvent, a_strError) ||
            !SetDword(control.Get(), kRegPollingTime, a_options.dwPollingTime, a_strError) ||
            !SetText(control.Get(), kRegCommunityName, a_options.strCommunityName, a_strError))
            return false;
    }
    {
        CKey wndPos;
        if (!CreateKey(wndPos, std::wstring(kRegControlKey) + L"\\" + kRegWndPosSubkey, a_strError))
            return false;
        // Each name in kAllPositionNames gets kNoPosition; a failure on any one stops the install.
        for (LPCWSTR pszName : kAllPositionNames)
            if (!SetDword(wndPos.Get(), pszName, kNoPosition, a_strError))
                return false;
    }
    {
        // Empty: every SNMP credential reads as its default until the
        // administrator sets one.
        CKey security;
        if (!CreateKey(security, kRegSecurityKey, a_strError))
            return false;
    }

    // Platform values: set when asked, otherwise back to what they were.
    for (auto [pValue, pText] : {std::pair{&kPathName, &a_options.strPathName},
                                 std::pair{&kBrowser, &a_options.strBrowserCommand},
                                 std::pair{&kQxapiInstallDir, &a_options.strQxapiInstallDir}}) {
        // An option that is present, even as empty text, is written; an absent one restores
        // whatever an earlier install replaced.
        if (*pText) {
            if (!SetPlatformValue(*pValue, **pText, a_strError))
                return false;
        } else {
            RestorePlatformValue(*pValue);
        }
    }
    // The record key goes only if no value is recorded in it any more, and then any empty parents
    // too.
    DeleteEmptyKeys(kRegSetupRecordKey);
    return true;
}

bool UninstallProduct(std::wstring& a_strError)
{
    // The folder is read before the product key is deleted below; when it cannot be read, no file
    // or folder is touched.
    std::wstring strFolder;
    {
        CRegistry reg;
        if (reg.Open(HKEY_LOCAL_MACHINE, kRegProductKey) && reg.QueryString(strFolder, kRegInstall))
            strFolder = WithoutTrailingBackslash(strFolder);
    }

    // Platform values are put back before the tree goes; a failure there is ignored, and only the
    // tree deletion can make the uninstall fail.
    RestorePlatformValue(kPathName);
    RestorePlatformValue(kBrowser);
    RestorePlatformValue(kQxapiInstallDir);
    DeleteEmptyKeys(kRegSetupRecordKey);

    const LSTATUS status = RegDeleteTreeW(HKEY_LOCAL_MACHINE, kRegProductKey);
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
        a_strError = ErrorText(L"cannot remove HKLM\\" + std::wstring(kRegProductKey), status);
        return false;
    }
    // The product key is gone by now; this removes its parents if they are left empty.
    DeleteEmptyKeys(kRegProductKey);

    // Only the files the programs write, then the folders if nothing else
    // was left in them: a folder given by mistake loses nothing of its own.
    if (!strFolder.empty()) {
        const std::wstring strMapInfo = strFolder + L"\\MapInfo";
        DeleteMatching(strMapInfo, L"*.map");
        // RemoveDirectoryW fails on a folder that still holds anything, so a folder with other
        // content stays.
        RemoveDirectoryW(strMapInfo.c_str());
        DeleteMatching(strFolder, L"MainTrace*.log");
        DeleteMatching(strFolder, L"MibTrace*.log");
        RemoveDirectoryW(strFolder.c_str());
    }
    return true;
}

std::wstring TemporaryInstallDir(LPCWSTR a_pszTag)
{
    wchar_t temp[MAX_PATH + 1] = {};
    const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    // GetTempPathW returns the length without the null, 0 on failure, or the needed size when it
    // exceeds the buffer; both failures fall back to "C:\". The result is that folder, a fixed
    // prefix and a_pszTag.
    std::wstring strFolder = (n == 0 || n > MAX_PATH) ? std::wstring(L"C:\\") : std::wstring(temp, n);
    if (strFolder.back() != L'\\')
        strFolder += L'\\';
    return strFolder + L"Lumet-" + a_pszTag;
}

// ---- command line ---------------------------------------------------------

const wchar_t kSetupUsage[] =
    L"usage: lumet-setup [options]       install (again) with these options\n"
    L"       lumet-setup /uninstall      remove what an install created\n"
    L"options:\n"
    L"  /dir:FOLDER            install folder (default C:\\Program Files\\Lumet\\Lumet for OpenView)\n"
    L"  /maintrace[:N]         \"Main_Trace\" = N (1 when no N); absent otherwise\n"
    L"  /mibtrace[:N]          \"Mib_Trace\" = N (1 when no N); absent otherwise\n"
    L"  /control:NAME=VALUE    a plug-in setting under \"Control\" instead of its default:\n"
    L"                         Status_Watch, Auto_Search, Trap_Accept, Write_Event,\n"
    L"                         Polling_Time (numbers), Community_Name (text)\n"
    L"  /pathname:FOLDER       the map platform's \"PathName\"\n"
    L"  /browser:COMMAND       the web browser command (http\\shell\\open\\command)\n"
    L"  /qxapidir:FOLDER       the maker's installer library folder (QXAPIInfo \"InstallDir\")\n";

namespace {

bool ParseNumber(const std::wstring& a_strText, DWORD& a_dwOut)
{
    if (a_strText.empty())
        return false;
    wchar_t* pEnd = nullptr;
    errno = 0;
    // Base 0 takes "0x10" as 16, "010" as 8 and "10" as 10.
    const unsigned long long n = std::wcstoull(a_strText.c_str(), &pEnd, 0);
    // A leading '-' is refused since wcstoull would accept it and wrap the value; trailing
    // characters, out-of-range input and numbers above 32 bits fail too.
    if (errno != 0 || *pEnd != L'\0' || n > 0xFFFFFFFFull || a_strText[0] == L'-')
        return false;
    a_dwOut = static_cast<DWORD>(n);
    return true;
}

bool SameName(const std::wstring& a_a, LPCWSTR a_pszB)
{
    // Option and setting names match without regard to case, so "/DIR:x" equals "/dir:x".
    return _wcsicmp(a_a.c_str(), a_pszB) == 0;
}

} // namespace

bool ParseSetupCommand(int a_argc, const wchar_t* const* a_argv, CSetupCommand& a_command,
                       std::wstring& a_strError)
{
    // Reset first, so every field no argument sets keeps its default; a repeated option simply
    // overwrites, the last one counting.
    a_command = CSetupCommand{};
    CSetupOptions& options = a_command.options;
    for (int i = 0; i < a_argc; ++i) {
        const std::wstring strArg = a_argv[i];
        // Options start with '/' or '-'; a lone "/" is refused.
        if (strArg.size() < 2 || (strArg[0] != L'/' && strArg[0] != L'-')) {
            a_strError = L"unexpected argument: " + strArg;
            return false;
        }
        const std::size_t nColon = strArg.find(L':');
        // Split at the first colon only, so values may hold colons: "/dir:C:\X" gives name "dir"
        // and value "C:\X"; with no colon the name is the rest of the argument.
        const std::wstring strName = strArg.substr(1, nColon == std::wstring::npos ? nColon : nColon - 1);
        const bool bHasValue = nColon != std::wstring::npos;
        const std::wstring strValue = bHasValue ? strArg.substr(nColon + 1) : std::wstring();

        // uninstall and help take no value; "/uninstall:x" falls through to the unknown-option
        // error.
        if (SameName(strName, L"uninstall") && !bHasValue) {
            a_command.bUninstall = true;
        } else if ((SameName(strName, L"?") || SameName(strName, L"help")) && !bHasValue) {
            a_command.bHelp = true;
        } else if (SameName(strName, L"dir") && bHasValue && !strValue.empty()) {
            options.strInstallDir = strValue;
        } else if (SameName(strName, L"maintrace") || SameName(strName, L"mibtrace")) {
            // "/maintrace" gives 1 and "/maintrace:3" gives 3; a given value that is no number
            // fails the whole command.
            DWORD dw = 1;
            if (bHasValue && !ParseNumber(strValue, dw)) {
                a_strError = L"not a number: " + strArg;
                return false;
            }
            (SameName(strName, L"maintrace") ? options.dwMainTrace : options.dwMibTrace) = dw;
        } else if (SameName(strName, L"control") && bHasValue) {
            const std::size_t nEq = strValue.find(L'=');
            const std::wstring strSetting = strValue.substr(0, nEq);
            const std::wstring strSettingValue =
                nEq == std::wstring::npos ? std::wstring() : strValue.substr(nEq + 1);
            // "/control:Polling_Time=10" gives setting "Polling_Time" and value "10"; without '='
            // the argument is refused.
            if (nEq == std::wstring::npos) {
                a_strError = L"expected /control:NAME=VALUE: " + strArg;
                return false;
            }
            if (SameName(strSetting, kRegCommunityName)) {
                options.strCommunityName = strSettingValue;
                // Community_Name is text and may be empty; continue skips the numeric table.
                continue;
            }
            const std::pair<LPCWSTR, DWORD*> numbers[] = {
                {kRegStatusWatch, &options.dwStatusWatch}, {kRegAutoSearch, &options.dwAutoSearch},
                {kRegTrapAccept, &options.dwTrapAccept},   {kRegWriteEvent, &options.dwWriteEvent},
                {kRegPollingTime, &options.dwPollingTime},
            };
            bool bKnown = false;
            for (auto [pszName, pdw] : numbers) {
                if (!SameName(strSetting, pszName))
                    continue;
                bKnown = true;
                // ParseNumber writes the field only on success; an empty value after '=' fails
                // here.
                if (!ParseNumber(strSettingValue, *pdw)) {
                    a_strError = L"not a number: " + strArg;
                    return false;
                }
            }
            if (!bKnown) {
                a_strError = L"unknown setting: " + strSetting;
                return false;
            }
        } else if (SameName(strName, L"pathname") && bHasValue) {
            options.strPathName = strValue;
        } else if (SameName(strName, L"browser") && bHasValue) {
            options.strBrowserCommand = strValue;
        } else if (SameName(strName, L"qxapidir") && bHasValue) {
            options.strQxapiInstallDir = strValue;
        } else {
            // Also reached by known options missing a required value, such as "/pathname" with no
            // colon, and by "/dir:" with empty text.
            a_strError = L"unknown option: " + strArg;
            return false;
        }
    }
    return true;
}
