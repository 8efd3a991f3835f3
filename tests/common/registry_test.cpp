// CRegistry and CWndPos on the real registry of the test prefix, with the
// product installed by the installation step.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "HelpFile.h"
#include "ProductKeys.h"
#include "Registry.h"
#include "Setup.h"
#include "WinTestSupport.h"
#include "WndPos.h"

namespace {

// Built here rather than taken from CWndPos, so that the raw reads and writes below reach the
// position values' key on their own.
const std::wstring kWndPosKey = std::wstring(kRegControlKey) + L"\\" + kRegWndPosSubkey;

// Opens with read access only, which never creates the key. That is what lets the tests prove that
// a path is still absent.
bool KeyExists(const std::wstring& a_strPath)
{
    HKEY hKey = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, a_strPath.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return false;
    RegCloseKey(hKey);
    return true;
}

// Stores raw bytes of any type under the value name, as a damaged or hand-made
// registry might hold them.
void SetRaw(const std::wstring& a_strKey, LPCWSTR a_pszName, DWORD a_dwType,
            const std::vector<BYTE>& a_data)
{
    // A failed ASSERT here returns from this helper only; the calling test runs on and fails at
    // its own checks.
    HKEY hKey = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, a_strKey.c_str(), 0, KEY_ALL_ACCESS, &hKey),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(hKey, a_pszName, 0, a_dwType, a_data.data(),
                             static_cast<DWORD>(a_data.size())),
              ERROR_SUCCESS);
    RegCloseKey(hKey);
}

// The four bytes in memory order, which is little-endian on Windows: 0x00640032 gives 32 00 64 00.
std::vector<BYTE> Bytes(DWORD a_dw)
{
    const BYTE* p = reinterpret_cast<const BYTE*>(&a_dw);
    return {p, p + sizeof a_dw};
}

// UTF-16 code units, with the terminating zero unless told otherwise. L"1" gives 31 00 00 00,
// which is four bytes.
std::vector<BYTE> Bytes(const std::wstring& a_str, bool a_bWithZero = true)
{
    const BYTE* p = reinterpret_cast<const BYTE*>(a_str.c_str());
    return {p, p + (a_str.size() + (a_bWithZero ? 1 : 0)) * sizeof(wchar_t)};
}

// The raw value, or nothing when it does not exist.
std::optional<std::vector<BYTE>> GetRaw(const std::wstring& a_strKey, LPCWSTR a_pszName,
                                        DWORD* a_pdwType = nullptr)
{
    HKEY hKey = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, a_strKey.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return std::nullopt;
    // 1024 bytes covers every value these tests store (at most 516). A larger value makes
    // RegQueryValueExW fail with ERROR_MORE_DATA and reads as nothing.
    std::vector<BYTE> data(1024);
    DWORD cb = static_cast<DWORD>(data.size());
    const LSTATUS status = RegQueryValueExW(hKey, a_pszName, nullptr, a_pdwType, data.data(), &cb);
    RegCloseKey(hKey);
    if (status != ERROR_SUCCESS)
        return std::nullopt;
    // Cut to the size the registry reports, so that comparisons with Bytes() see exactly the
    // stored bytes.
    data.resize(cb);
    return data;
}

// Each test gets its own installation in a temporary folder. The optional makes it in SetUp and
// destroys it in TearDown, before the next test installs again.
class ProductKey : public ::testing::Test {
protected:
    void SetUp() override
    {
        CSetupOptions options;
        options.strInstallDir = TemporaryInstallDir(L"registry_test");
        m_install.emplace(options);
        ASSERT_TRUE(m_install->Installed()) << wintest::Narrow(m_install->Error());
    }
    void TearDown() override { m_install.reset(); }

    std::optional<CScopedInstall> m_install;
};

// Nothing is open, so every call fails and leaves its output untouched, as the sentinels 7 and
// "unchanged" show. A null root key also makes Open fail.
TEST(Registry, WithoutAnOpenKeyEverythingFails)
{
    CRegistry reg;
    DWORD dw = 7;
    std::wstring str = L"unchanged";
    EXPECT_FALSE(reg.Close());
    EXPECT_FALSE(reg.QueryDWORD(dw, L"Install"));
    EXPECT_FALSE(reg.QueryString(str, L"Install"));
    EXPECT_FALSE(reg.SetDWORD(1, L"x"));
    EXPECT_FALSE(reg.SetString(L"x", L"x"));
    EXPECT_FALSE(reg.DeleteValue(L"x"));
    EXPECT_FALSE(reg.Open(nullptr, kRegProductKey));
    EXPECT_EQ(dw, 7u);
    EXPECT_EQ(str, L"unchanged");
}

TEST_F(ProductKey, OpenNeverCreatesAKey)
{
    const std::wstring strMissing = std::wstring(kRegProductKey) + L"\\NotThere";
    CRegistry reg;
    EXPECT_FALSE(reg.Open(HKEY_LOCAL_MACHINE, strMissing.c_str()));
    EXPECT_FALSE(reg.IsOpen());
    EXPECT_FALSE(KeyExists(strMissing));

    ASSERT_TRUE(reg.Open(HKEY_LOCAL_MACHINE, kRegProductKey));
    // Opening another key replaces the first; a failed open leaves none.
    ASSERT_TRUE(reg.Open(HKEY_LOCAL_MACHINE, kRegControlKey));
    DWORD dw = 0;
    EXPECT_TRUE(reg.QueryDWORD(dw, kRegPollingTime));
    // The control key already holds the default polling time, which the installation wrote.
    EXPECT_EQ(dw, kDefaultPollingTime);
    EXPECT_FALSE(reg.Open(HKEY_LOCAL_MACHINE, strMissing.c_str()));
    EXPECT_FALSE(reg.IsOpen());
    EXPECT_FALSE(reg.Close());
}

TEST_F(ProductKey, QueryDwordReadsAnyValueOfAtMostFourBytes)
{
    struct Case {
        const char* what;
        DWORD dwType;
        std::vector<BYTE> data;
        bool bRead;
        DWORD dwExpected;
    };
    // Any type with at most four bytes is read, zero-extended from little-endian. {0x34, 0x12}
    // gives 0x1234, an empty value gives 0, and L"1" with its zero gives 0x31. Eight or more bytes
    // are refused.
    const std::vector<Case> cases = {
        {"REG_DWORD", REG_DWORD, Bytes(0x12345678u), true, 0x12345678u},
        {"2-byte binary", REG_BINARY, {0x34, 0x12}, true, 0x1234u},
        {"empty binary", REG_BINARY, {}, true, 0u},
        {"text of 4 bytes", REG_SZ, Bytes(L"1"), true, 0x31u},
        {"8-byte binary", REG_BINARY, std::vector<BYTE>(8, 1), false, 0},
        {"REG_QWORD", REG_QWORD, std::vector<BYTE>(8, 0), false, 0},
        {"longer text", REG_SZ, Bytes(L"12345"), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetRaw(kRegControlKey, L"Probe", c.dwType, c.data);
        CRegistry reg;
        ASSERT_TRUE(reg.Open(HKEY_LOCAL_MACHINE, kRegControlKey));
        // A sentinel that shows a refused read leaves the output as it was.
        DWORD dw = 0xDEADBEEF;
        EXPECT_EQ(reg.QueryDWORD(dw, L"Probe"), c.bRead ? TRUE : FALSE);
        EXPECT_EQ(dw, c.bRead ? c.dwExpected : 0xDEADBEEF);
    }
    CRegistry reg;
    // Write access, because DeleteValue needs it.
    ASSERT_TRUE(reg.Open(HKEY_LOCAL_MACHINE, kRegControlKey, CRegistry::kWriteAccess));
    ASSERT_TRUE(reg.DeleteValue(L"Probe"));
    DWORD dw = 3;
    EXPECT_FALSE(reg.QueryDWORD(dw, L"Probe"));
    EXPECT_EQ(dw, 3u);
    // A second delete fails: the value is already gone.
    EXPECT_FALSE(reg.DeleteValue(L"Probe"));
}

TEST_F(ProductKey, QueryStringLengthLimits)
{
    struct Case {
        const char* what;
        DWORD dwType;
        std::vector<BYTE> data;
        bool bRead;
        std::wstring strExpected;
    };
    // The limit lies between 256 and 257 characters. 256 with a zero and 257 without both fill 514
    // bytes, yet only the first is read. The check is on characters up to the first zero, not on
    // the byte count.
    const std::wstring s255(255, L'a'), s256(256, L'b'), s257(257, L'c');
    const std::vector<Case> cases = {
        {"empty", REG_SZ, Bytes(L""), true, L""},
        {"255 characters", REG_SZ, Bytes(s255), true, s255},
        {"256 characters", REG_SZ, Bytes(s256), true, s256},
        {"256 characters without zero", REG_SZ, Bytes(s256, false), true, s256},
        {"257 characters", REG_SZ, Bytes(s257), false, L""},
        {"257 characters without zero", REG_SZ, Bytes(s257, false), false, L""},
        {"text ends at the first zero", REG_SZ, Bytes(std::wstring(L"ab\0cd", 5)), true, L"ab"},
        {"REG_EXPAND_SZ is not expanded", REG_EXPAND_SZ, Bytes(L"%TEMP%"), true, L"%TEMP%"},
        {"a number is no text", REG_DWORD, Bytes(0x41u), false, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetRaw(kRegControlKey, L"Probe", c.dwType, c.data);
        CRegistry reg;
        ASSERT_TRUE(reg.Open(HKEY_LOCAL_MACHINE, kRegControlKey));
        std::wstring str = L"unchanged";
        EXPECT_EQ(reg.QueryString(str, L"Probe"), c.bRead ? TRUE : FALSE);
        EXPECT_EQ(str, c.bRead ? c.strExpected : L"unchanged");
    }
    CRegistry reg;
    ASSERT_TRUE(reg.Open(HKEY_LOCAL_MACHINE, kRegControlKey));
    std::wstring str = L"unchanged";
    // A null value name is refused, and so is a missing value; neither writes the output.
    EXPECT_FALSE(reg.QueryString(str, nullptr));
    EXPECT_FALSE(reg.QueryString(str, L"Missing"));
    EXPECT_EQ(str, L"unchanged");
}

TEST_F(ProductKey, WritesHaveTheStoredTypesAndSizes)
{
    CRegistry reg;
    ASSERT_TRUE(reg.Open(HKEY_LOCAL_MACHINE, kRegControlKey, CRegistry::kWriteAccess));
    // Null text or a null name is refused, and the valid writes above are kept.
    EXPECT_TRUE(reg.SetString(L"public", kRegCommunityName));
    EXPECT_TRUE(reg.SetDWORD(42, kRegPollingTime));
    EXPECT_FALSE(reg.SetString(nullptr, kRegCommunityName));
    EXPECT_FALSE(reg.SetDWORD(1, nullptr));
    EXPECT_FALSE(reg.DeleteValue(nullptr));
    // Closed before the raw reads, which open the key on their own.
    reg.Close();

    DWORD dwType = 0;
    // Strings are stored as REG_SZ with their terminating zero, and numbers as REG_DWORD of four
    // bytes.
    auto community = GetRaw(kRegControlKey, kRegCommunityName, &dwType);
    ASSERT_TRUE(community);
    EXPECT_EQ(dwType, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(*community, Bytes(L"public"));
    auto polling = GetRaw(kRegControlKey, kRegPollingTime, &dwType);
    ASSERT_TRUE(polling);
    EXPECT_EQ(dwType, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(*polling, Bytes(42u));
}

TEST(WndPos, KeyPathJoinsPartsWithOneBackslash)
{
    EXPECT_EQ(CWndPos(kPosMessage).KeyPath(),
              L"SOFTWARE\\Lumet\\Lumet for OpenView\\Control\\WndPos");
    // A part that already ends in a backslash gets no second one.
    EXPECT_EQ(JoinKeyPath({L"A\\", L"B", L"C"}), L"A\\B\\C");
    EXPECT_EQ(JoinKeyPath({L"A", L"B\\", L"C"}), L"A\\B\\C");
}

TEST_F(ProductKey, LoadPosByStoredValue)
{
    struct Case {
        const char* what;
        std::optional<std::pair<DWORD, std::vector<BYTE>>> stored;  // nothing: value absent
        BOOL bResult;
        POINT pt;              // expected point
        bool bValueRemains;
    };
    // A point LoadPos leaves alone keeps -77, which tells "not written" apart from "written as 0".
    const POINT kUntouched{-77, -77};
    // The low word is the left and the high word the top: 0x00640032 gives left 0x32 = 50 and top
    // 0x64 = 100. 0xFFFF in either word makes the load fail. The point is then set to 0,0 and the
    // value kept. A value of the wrong size is deleted, and the point is left untouched.
    const std::vector<Case> cases = {
        {"left 50, top 100", {{REG_DWORD, Bytes(0x00640032u)}}, TRUE, {50, 100}, true},
        {"origin", {{REG_DWORD, Bytes(0u)}}, TRUE, {0, 0}, true},
        {"highest top", {{REG_DWORD, Bytes(0xFFFE0001u)}}, TRUE, {1, 0xFFFE}, true},
        {"all ones", {{REG_DWORD, Bytes(0xFFFFFFFFu)}}, FALSE, {0, 0}, true},
        {"left 0xFFFF", {{REG_DWORD, Bytes(0x0064FFFFu)}}, FALSE, {0, 0}, true},
        {"top 0xFFFF", {{REG_DWORD, Bytes(0xFFFF0032u)}}, FALSE, {0, 0}, true},
        {"8-byte value is deleted", {{REG_BINARY, std::vector<BYTE>(8, 0)}}, FALSE, kUntouched, false},
        {"absent", std::nullopt, FALSE, kUntouched, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HKEY hKey = nullptr;
        ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kWndPosKey.c_str(), 0, KEY_ALL_ACCESS, &hKey),
                  ERROR_SUCCESS);
        // Each case starts without the value. Its result is ignored because an absent value is
        // fine here.
        RegDeleteValueW(hKey, kPosStatusPaper);
        RegCloseKey(hKey);
        if (c.stored)
            SetRaw(kWndPosKey, kPosStatusPaper, c.stored->first, c.stored->second);

        POINT pt = kUntouched;
        EXPECT_EQ(CWndPos(kPosStatusPaper).LoadPos(pt), c.bResult);
        EXPECT_EQ(pt.x, c.pt.x);
        EXPECT_EQ(pt.y, c.pt.y);
        EXPECT_EQ(GetRaw(kWndPosKey, kPosStatusPaper).has_value(), c.bValueRemains);
    }
}

TEST_F(ProductKey, SavePosWritesOnlyIntoAnExistingValue)
{
    struct Case {
        const char* what;
        std::optional<std::vector<BYTE>> stored;  // REG_BINARY bytes; nothing: absent
        RECT rc;
        BOOL bResult;
        std::optional<DWORD> after;               // nothing: value absent afterwards
    };
    // The mark the installation stores in each position value, as the starting content.
    const std::vector<BYTE> kMark = Bytes(kNoPosition);
    // A negative coordinate is stored as 1. {-20, 35} gives top 0x23 in the high word and left 1
    // in the low: 0x00230001. SavePos never creates a value, and it deletes one of the wrong size.
    const std::vector<Case> cases = {
        {"negative left is stored as 1", kMark, {-20, 35, 300, 400}, TRUE, 0x00230001u},
        {"negative top is stored as 1", kMark, {10, -5, 300, 400}, TRUE, 0x0001000Au},
        {"left 50, top 100", kMark, {50, 100, 60, 110}, TRUE, 0x00640032u},
        {"origin", kMark, {0, 0, 10, 10}, TRUE, 0u},
        {"absent value is not created", std::nullopt, {50, 100, 60, 110}, FALSE, std::nullopt},
        {"8-byte value is deleted", std::vector<BYTE>(8, 0), {50, 100, 60, 110}, FALSE, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HKEY hKey = nullptr;
        ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kWndPosKey.c_str(), 0, KEY_ALL_ACCESS, &hKey),
                  ERROR_SUCCESS);
        RegDeleteValueW(hKey, kPosMessage);
        RegCloseKey(hKey);
        if (c.stored)
            SetRaw(kWndPosKey, kPosMessage, REG_DWORD, *c.stored);

        EXPECT_EQ(CWndPos(kPosMessage).SavePos(c.rc), c.bResult);
        DWORD dwType = 0;
        auto after = GetRaw(kWndPosKey, kPosMessage, &dwType);
        ASSERT_EQ(after.has_value(), c.after.has_value());
        if (after) {
            EXPECT_EQ(dwType, static_cast<DWORD>(REG_DWORD));
            EXPECT_EQ(*after, Bytes(*c.after));
            POINT pt{};
            // Round trip: LoadPos gives back the stored coordinates, with negatives already raised
            // to 1.
            EXPECT_TRUE(CWndPos(kPosMessage).LoadPos(pt));
            EXPECT_EQ(pt.x, c.rc.left < 0 ? 1 : c.rc.left);
            EXPECT_EQ(pt.y, c.rc.top < 0 ? 1 : c.rc.top);
        }
    }
}

TEST_F(ProductKey, MissingKeyReadsAsNothingAndCreatesNothing)
{
    // Removes the whole control key with its WndPos subkey. Load, save and remove must then all
    // fail or do nothing, and none of them may make the key again.
    ASSERT_EQ(RegDeleteTreeW(HKEY_LOCAL_MACHINE, kRegControlKey), ERROR_SUCCESS);
    POINT pt{-3, -3};
    CWndPos pos(kPosStatusMain);
    EXPECT_FALSE(pos.LoadPos(pt));
    EXPECT_EQ(pt.x, -3);
    EXPECT_FALSE(pos.SavePos(RECT{10, 20, 30, 40}));
    pos.RemovePos();
    EXPECT_FALSE(KeyExists(kRegControlKey));

    CRegistry reg;
    EXPECT_FALSE(reg.Open(HKEY_LOCAL_MACHINE, kRegControlKey));
    DWORD dw = 9;
    EXPECT_FALSE(reg.QueryDWORD(dw, kRegPollingTime));
    EXPECT_EQ(dw, 9u);
}

} // namespace

namespace {

// What a standard user gets below HKEY_LOCAL_MACHINE on a current Windows:
// read access, nothing more. Wine does not enforce key permissions, so the
// layer's seam plays the system; every open is recorded.
std::vector<REGSAM> g_asked;
// The open filter: it records each requested access mask, and it passes an open only if the mask
// holds no right beyond KEY_READ.
bool StandardUser(HKEY, LPCWSTR, REGSAM a_access)
{
    g_asked.push_back(a_access);
    return (a_access & ~static_cast<REGSAM>(KEY_READ)) == 0;
}

// Installs the filter for its lifetime and removes it on destruction, so later tests open keys
// normally. The record is cleared at the start, so it counts only this scope's opens.
struct CStandardUser {
    CStandardUser()
    {
        g_asked.clear();
        CRegistry::SetOpenFilter(&StandardUser);
    }
    ~CStandardUser() { CRegistry::SetOpenFilter(nullptr); }
};

} // namespace

// Every read asks for read access only, so that a standard user still gets
// the settings and positions; only a write asks for more, and fails there
// without harm.
TEST_F(ProductKey, ReadsAskForReadAccessOnly)
{
    CWndPos pos(kPosMessage);
    {
        // The position is written before the filter is in place, with full write access.
        CRegistry reg;
        ASSERT_TRUE(reg.Open(HKEY_LOCAL_MACHINE, pos.KeyPath().c_str(), CRegistry::kWriteAccess));
        ASSERT_TRUE(reg.SetDWORD(0x00640032u, kPosMessage));
    }
    CStandardUser user;
    CRegistry reg;
    ASSERT_TRUE(reg.Open(HKEY_LOCAL_MACHINE, kRegControlKey));
    DWORD dw = 0;
    EXPECT_TRUE(reg.QueryDWORD(dw, kRegPollingTime));
    reg.Close();
    POINT pt{};
    EXPECT_TRUE(pos.LoadPos(pt));
    EXPECT_EQ(pt.x, 50);
    EXPECT_EQ(pt.y, 100);
    // Exactly two opens, one by reg.Open and one by LoadPos: a load opens the key just once, and
    // for reading.
    ASSERT_EQ(g_asked.size(), 2u);
    for (REGSAM access : g_asked)
        EXPECT_EQ(access, static_cast<REGSAM>(KEY_READ));

    // A write asks for the right to set values, and is refused here.
    const RECT rc{10, 20, 30, 40};
    EXPECT_FALSE(pos.SavePos(rc));
    // The third open is SavePos asking for kWriteAccess. The filter refuses it, so the save fails.
    ASSERT_GE(g_asked.size(), 3u);
    EXPECT_EQ(g_asked[2], CRegistry::kWriteAccess);
}

// Both programs' help file: "Mapwick.hlp" in the install folder, which may
// end in a backslash or not; without a readable folder, in the root.
TEST_F(ProductKey, HelpFileLiesInTheInstallFolder)
{
    // A trailing backslash on the folder is not doubled. An empty folder puts the file in the
    // root.
    EXPECT_EQ(HelpFilePathIn(L"C:\\Lumet"), L"C:\\Lumet\\Mapwick.hlp");
    EXPECT_EQ(HelpFilePathIn(L"C:\\Lumet\\"), L"C:\\Lumet\\Mapwick.hlp");
    EXPECT_EQ(HelpFilePathIn(L""), L"\\Mapwick.hlp");

    CRegistry reg;
    ASSERT_TRUE(reg.Open(HKEY_LOCAL_MACHINE, kRegProductKey, CRegistry::kWriteAccess));
    // ReadHelpFilePath takes the folder from the install value under the product key. Once that
    // value is deleted, it falls back to the root.
    ASSERT_TRUE(reg.SetString(L"D:\\Apps\\Lumet\\", kRegInstall));
    EXPECT_EQ(ReadHelpFilePath(), L"D:\\Apps\\Lumet\\Mapwick.hlp");
    ASSERT_TRUE(reg.DeleteValue(kRegInstall));
    EXPECT_EQ(ReadHelpFilePath(), L"\\Mapwick.hlp");
}
