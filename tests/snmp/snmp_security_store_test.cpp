// The SNMP credentials in the registry: defaults when nothing is set, what
// is written read back, and the pass phrases never in clear in the
// registry.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "OVsnmp.h"
#include "ProductKeys.h"
#include "Registry.h"
#include "SnmpSecurityStore.h"
#include "WinTestSupport.h"

namespace {

// Tests that SNMP security settings load and save through one registry key. The fixture deletes
// and recreates that key around each test, so every test starts from an empty key and leaves none
// behind. One test reads an empty key and expects the fixed communities, version 1 and no profile.
// The other saves a full v3 profile, reads each field back, scans the raw registry bytes for both
// pass phrases, then overwrites the stored auth pass with bytes that cannot be unprotected.
class SnmpSecurityStore : public testing::Test {
protected:
    void SetUp() override
    {
        // Deleting before creating leaves the key present but empty, whatever an earlier run
        // wrote.
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, kRegSecurityKey);
        HKEY hKey = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kRegSecurityKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey,
                                  nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(hKey);
    }
    void TearDown() override { RegDeleteTreeW(HKEY_LOCAL_MACHINE, kRegSecurityKey); }

};

TEST_F(SnmpSecurityStore, NothingSetReadsAsTheFixedCommunities)
{
    const CSnmpSecurity security = LoadSnmpSecurity();
    EXPECT_EQ(security.strReadCommunity, "vestry");
    EXPECT_EQ(security.strStatusCommunity, "rivod");
    EXPECT_EQ(security.nFirstVersion, 1);
    EXPECT_TRUE(security.bAllowV1);
    EXPECT_FALSE(security.HasProfile());
    EXPECT_EQ(security.Versions(0), std::vector<int>{1});
}

TEST_F(SnmpSecurityStore, WrittenReadsBackAndPassPhrasesAreNeverInClear)
{
    CSnmpSecurity security;
    security.strReadCommunity = "site-read";
    security.strStatusCommunity = "site-status";
    security.nFirstVersion = 3;
    security.bAllowV1 = false;
    security.bV3TrapsOnly = true;
    security.usm.user = "printer-admin";
    security.usm.nLevel = OVSNMP_SEC_PRIV;
    security.usm.nAuth = OVSNMP_AUTH_SHA256;
    security.usm.authPass = "auth-pass-phrase-7";
    security.usm.nPriv = OVSNMP_PRIV_AES128;
    security.usm.privPass = "priv-pass-phrase-9";
    security.usm.contextName = "printers";
    ASSERT_TRUE(SaveSnmpSecurity(security));

    const CSnmpSecurity back = LoadSnmpSecurity();
    EXPECT_EQ(back.strReadCommunity, "site-read");
    EXPECT_EQ(back.strStatusCommunity, "site-status");
    EXPECT_EQ(back.nFirstVersion, 3);
    EXPECT_FALSE(back.bAllowV1);
    EXPECT_TRUE(back.bV3TrapsOnly);
    EXPECT_EQ(back.usm.user, "printer-admin");
    EXPECT_EQ(back.usm.nLevel, OVSNMP_SEC_PRIV);
    EXPECT_EQ(back.usm.nAuth, OVSNMP_AUTH_SHA256);
    EXPECT_EQ(back.usm.nPriv, OVSNMP_PRIV_AES128);
    EXPECT_EQ(back.usm.authPass, "auth-pass-phrase-7");
    EXPECT_EQ(back.usm.privPass, "priv-pass-phrase-9");
    EXPECT_EQ(back.usm.contextName, "printers");
    // Here the expected list holds only 3, since the first version is 3 and v1 is not allowed.
    EXPECT_EQ(back.Versions(0), std::vector<int>{3});

    // In the registry neither pass phrase appears, as bytes or as UTF-16.
    const std::string raw = wintest::RegistryValueBytes(kRegSecurityKey);
    ASSERT_FALSE(raw.empty());
    for (const std::string& pass : {security.usm.authPass, security.usm.privPass}) {
        EXPECT_EQ(raw.find(pass), std::string::npos);
        std::string wide;
        // Builds the UTF-16LE form by following each character with a zero byte, so "ab" becomes
        // 'a',0,'b',0; this matches UTF-16 only for ASCII text like these phrases.
        for (char ch : pass)
            wide += std::string{ch, '\0'};
        EXPECT_EQ(raw.find(wide), std::string::npos);
    }

    // A blob that does not unprotect reads as no pass phrase at all.
    CRegistry reg;
    ASSERT_TRUE(reg.Open(HKEY_LOCAL_MACHINE, kRegSecurityKey, CRegistry::kWriteAccess));
    // Sixty-four 'x' bytes are not a protected blob, so loading must treat the value as
    // unreadable.
    ASSERT_TRUE(reg.SetBinary(std::string(64, 'x'), kRegV3AuthPass));
    reg.Close();
    // Loading still succeeds and only the auth pass comes back empty.
    EXPECT_TRUE(LoadSnmpSecurity().usm.authPass.empty());
}

} // namespace
