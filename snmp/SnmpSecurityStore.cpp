/*
 * Reads and writes the SNMP security settings under one registry key in HKEY_LOCAL_MACHINE,
 * keeping the two pass phrases as DPAPI blobs in machine scope. Loading starts from a default
 * CSnmpSecurity and overwrites each field through small readers that fall back to a default.
 * Saving protects both pass phrases before writing anything, then writes the values in one chain
 * that stops at the first failure. CLocalBlob frees the output buffers that the protect and
 * unprotect calls allocate.
 */
#include "SnmpSecurityStore.h"

#include <windows.h>
// windows.h first: dpapi.h uses its types.
#include <dpapi.h>

#include "ProductKeys.h"
#include "Registry.h"
#include "Utf8.h"

namespace {

// What LocalFree releases, released with it.
struct CLocalBlob {
    // Zero-initialised, so the destructor frees nothing when the Crypt call fails without filling
    // it.
    DATA_BLOB blob{};
    ~CLocalBlob()
    {
        if (blob.pbData)
            LocalFree(blob.pbData);
    }
};

// Names the blob's purpose; the system keeps it beside the data.
const wchar_t kDescription[] = L"Lumet for OpenView SNMPv3 pass phrase";

std::string Text(const CRegistry& a_reg, LPCWSTR a_pszName, const std::string& a_default)
{
    std::wstring text;
    // The registry holds wide strings, while the settings keep UTF-8.
    return a_reg.QueryString(text, a_pszName) ? winui::Utf8FromWide(text) : a_default;
}

int Number(const CRegistry& a_reg, LPCWSTR a_pszName, int a_nDefault)
{
    // dw starts as the default, and whatever QueryDWORD leaves in it is returned.
    DWORD dw = static_cast<DWORD>(a_nDefault);
    a_reg.QueryDWORD(dw, a_pszName);
    return static_cast<int>(dw);
}

std::string PassPhrase(const CRegistry& a_reg, LPCWSTR a_pszName)
{
    std::string blob, plain;
    // A missing value, an empty blob and a blob that does not unprotect all give an empty pass
    // phrase.
    if (!a_reg.QueryBinary(blob, a_pszName) || blob.empty() || !UnprotectForMachine(blob, plain))
        return {};
    return plain;
}

} // namespace

bool ProtectForMachine(const std::string& a_plain, std::string& a_blob)
{
    // DATA_BLOB takes a non-const pointer, hence the const_cast on the input text.
    DATA_BLOB in{static_cast<DWORD>(a_plain.size()),
                 reinterpret_cast<BYTE*>(const_cast<char*>(a_plain.data()))};
    CLocalBlob out;
    // LOCAL_MACHINE lets any account on this machine decrypt the blob, and UI_FORBIDDEN makes the
    // call fail rather than show a prompt.
    if (!CryptProtectData(&in, kDescription, nullptr, nullptr, nullptr,
                          CRYPTPROTECT_LOCAL_MACHINE | CRYPTPROTECT_UI_FORBIDDEN, &out.blob))
        return false;
    a_blob.assign(reinterpret_cast<const char*>(out.blob.pbData), out.blob.cbData);
    return true;
}

bool UnprotectForMachine(const std::string& a_blob, std::string& a_plain)
{
    DATA_BLOB in{static_cast<DWORD>(a_blob.size()), reinterpret_cast<BYTE*>(const_cast<char*>(a_blob.data()))};
    CLocalBlob out;
    // No scope flag is passed here because the blob itself records that it was protected for the
    // machine.
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out.blob))
        return false;
    a_plain.assign(reinterpret_cast<const char*>(out.blob.pbData), out.blob.cbData);
    // The text now lives in a_plain, so the system's copy is wiped before CLocalBlob frees it.
    SecureZeroMemory(out.blob.pbData, out.blob.cbData);
    return true;
}

CSnmpSecurity LoadSnmpSecurity()
{
    CSnmpSecurity security;
    CRegistry reg;
    // Without the key every field keeps the struct's defaults.
    if (!reg.Open(HKEY_LOCAL_MACHINE, kRegSecurityKey))
        return security;
    security.strReadCommunity = Text(reg, kRegReadCommunity, security.strReadCommunity);
    security.strStatusCommunity = Text(reg, kRegStatusCommunity, security.strStatusCommunity);
    // Any stored version other than 3 reads as 1.
    security.nFirstVersion = Number(reg, kRegSnmpVersion, 1) == 3 ? 3 : 1;
    security.bAllowV1 = Number(reg, kRegAllowV1, 1) != 0;
    security.bV3TrapsOnly = Number(reg, kRegV3TrapsOnly, 0) != 0;
    security.usm.user = Text(reg, kRegV3User, "");
    security.usm.nLevel = Number(reg, kRegV3Level, 1);
    security.usm.nAuth = Number(reg, kRegV3AuthProtocol, 0);
    security.usm.nPriv = Number(reg, kRegV3PrivProtocol, 0);
    security.usm.contextName = Text(reg, kRegV3Context, "");
    security.usm.authPass = PassPhrase(reg, kRegV3AuthPass);
    security.usm.privPass = PassPhrase(reg, kRegV3PrivPass);
    return security;
}

bool SaveSnmpSecurity(const CSnmpSecurity& a_security)
{
    CRegistry reg;
    if (!reg.Open(HKEY_LOCAL_MACHINE, kRegSecurityKey, CRegistry::kWriteAccess))
        return false;
    std::string authBlob, privBlob;
    // Both pass phrases are protected before any value is written, so a protection failure leaves
    // the registry as it was.
    if ((!a_security.usm.authPass.empty() && !ProtectForMachine(a_security.usm.authPass, authBlob)) ||
        (!a_security.usm.privPass.empty() && !ProtectForMachine(a_security.usm.privPass, privBlob)))
        return false;
    // The && chain stops at the first failed write: the values before it are written and the rest
    // keep their old contents.
    bool bOk = reg.SetString(winui::WideFromUtf8(a_security.strReadCommunity).c_str(), kRegReadCommunity) &&
               reg.SetString(winui::WideFromUtf8(a_security.strStatusCommunity).c_str(), kRegStatusCommunity) &&
               reg.SetDWORD(static_cast<DWORD>(a_security.nFirstVersion), kRegSnmpVersion) &&
               reg.SetDWORD(a_security.bAllowV1 ? 1 : 0, kRegAllowV1) &&
               reg.SetDWORD(a_security.bV3TrapsOnly ? 1 : 0, kRegV3TrapsOnly) &&
               reg.SetString(winui::WideFromUtf8(a_security.usm.user).c_str(), kRegV3User) &&
               reg.SetDWORD(static_cast<DWORD>(a_security.usm.nLevel), kRegV3Level) &&
               reg.SetDWORD(static_cast<DWORD>(a_security.usm.nAuth), kRegV3AuthProtocol) &&
               reg.SetDWORD(static_cast<DWORD>(a_security.usm.nPriv), kRegV3PrivProtocol) &&
               reg.SetString(winui::WideFromUtf8(a_security.usm.contextName).c_str(), kRegV3Context);
    // An empty pass phrase is no value at all, never a protected empty text.
    bOk = bOk && (authBlob.empty() ? (reg.DeleteValue(kRegV3AuthPass), true) : reg.SetBinary(authBlob, kRegV3AuthPass));
    // The comma expression counts a deletion as success whatever DeleteValue returns.
    bOk = bOk && (privBlob.empty() ? (reg.DeleteValue(kRegV3PrivPass), true) : reg.SetBinary(privBlob, kRegV3PrivPass));
    return bOk;
}
