// Mapwick.exe for the Wine tests: the product installed in a folder of the
// test's own with its main trace on, our map platform with its map database
// under the installed "PathName", and Mapwick started beside it as a client
// of that platform; what it traces, its windows and its map info files.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "PlatformFixture.h"
#include "Registry.h"
#include "Setup.h"
#include "UiDriver.h"
#include "WinTestSupport.h"

namespace mapwicktest {
namespace fs = std::filesystem;
using ovwtest::Numbers;
using wintest::CRunningProgram;

inline constexpr DWORD kWait = 20000;

// Setup's controls.
constexpr int kIdStatusWatch = 1002;
constexpr int kIdPollingTime = 1003;
constexpr int kIdPollingSpin = 1005;
constexpr int kIdAutoSearch = 1006;
constexpr int kIdTrapAccept = 1007;
constexpr int kIdWriteEvent = 1011;
constexpr int kIdCommunity = 1013;
constexpr int kIdIntervalLabel = 1014;
constexpr int kIdCommunityLabel = 1015;
constexpr int kIdMinutesLabel = 1018;
constexpr int kIdLastCycle = 1030;

inline std::wstring TempFolder(const std::wstring& a_strName)
{
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    return std::wstring(temp) + a_strName;
}

inline std::vector<std::uint8_t> FileBytes(const std::wstring& a_strPath)
{
    const auto text = wintest::ReadWholeFile(a_strPath);
    return text ? std::vector<std::uint8_t>(text->begin(), text->end()) : std::vector<std::uint8_t>{};
}

inline void WriteBytes(const std::wstring& a_strPath, const std::vector<std::uint8_t>& a_bytes)
{
    std::ofstream out(fs::path(a_strPath), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(a_bytes.data()), static_cast<std::streamsize>(a_bytes.size()));
}

inline std::vector<std::uint8_t> Le32(std::uint32_t a_n)
{
    return {static_cast<std::uint8_t>(a_n), static_cast<std::uint8_t>(a_n >> 8), static_cast<std::uint8_t>(a_n >> 16),
            static_cast<std::uint8_t>(a_n >> 24)};
}

// A map info file: version, stamp, one submap searched, no devices.
inline std::vector<std::uint8_t> MapInfoFile(std::uint32_t a_nVersion, std::uint32_t a_nStamp)
{
    std::vector<std::uint8_t> bytes = Le32(a_nVersion);
    for (std::uint8_t b : Le32(a_nStamp))
        bytes.push_back(b);
    for (std::uint8_t b : {1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})
        bytes.push_back(b);
    return bytes;
}

inline std::size_t Count(const std::string& a_strText, const std::string& a_strLine)
{
    std::size_t n = 0;
    for (std::size_t i = a_strText.find(a_strLine); i != std::string::npos; i = a_strText.find(a_strLine, i + 1))
        ++n;
    return n;
}

// A visible top-level window of the plug-in's captioned with its string 5
// that holds control a_nId: the search's progress window holds 1001, a
// message box 1017 (its icon).
inline HWND FindInformationWindow(int a_nId)
{
    struct CFind {
        int nId;
        HWND hFound;
    } find{a_nId, nullptr};
    ::EnumWindows(
        [](HWND a_hWnd, LPARAM a_lParam) -> BOOL {
            auto& f = *reinterpret_cast<CFind*>(a_lParam);
            if (::IsWindowVisible(a_hWnd) && uidriver::WindowText(a_hWnd) == L"Lumet for OpenView Information" &&
                ::GetDlgItem(a_hWnd, f.nId)) {
                f.hFound = a_hWnd;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&find));
    return find.hFound;
}

// Clicks a box's button until the box is gone: a click that reaches a box
// not yet ready for input is lost (seen under load).
inline bool CloseBox(HWND a_hBox, int a_nId = IDOK)
{
    return uidriver::WaitFor(
        [&] {
            if (!::IsWindow(a_hBox))
                return true;
            uidriver::ClickButton(a_hBox, a_nId);
            ::Sleep(200);
            return !::IsWindow(a_hBox);
        },
        kWait);
}

inline HWND Control(HWND a_hDlg, int a_nId)
{
    return ::GetDlgItem(a_hDlg, a_nId);
}

inline bool IsChecked(HWND a_hDlg, int a_nId)
{
    return ::SendMessageW(Control(a_hDlg, a_nId), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

class MapwickTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_strRoot = TempFolder(L"lumet-mapwick-" + std::to_wstring(::GetCurrentProcessId()));
        std::error_code ec;
        fs::remove_all(m_strRoot, ec);
        fs::create_directories(fs::path(m_strRoot) / L"OpenView" / L"databases" / L"openview" / L"mapdb");
        m_options.strInstallDir = m_strRoot + L"\\Lumet";
        m_options.dwMainTrace = 1;
        m_options.strPathName = m_strRoot + L"\\OpenView";
        std::wstring strError;
        ASSERT_TRUE(InstallProduct(m_options, strError)) << wintest::Narrow(strError);
        if (m_dwPollParallel != 0) {
            CRegistry reg;
            ASSERT_TRUE(reg.Open(HKEY_LOCAL_MACHINE, kRegControlKey, CRegistry::kWriteAccess));
            ASSERT_TRUE(reg.SetDWORD(m_dwPollParallel, kRegPollParallel));
        }
        m_platform = std::make_unique<ovwtest::CPlatformProcess>(
            L"mw", m_strRoot + L"\\OpenView\\databases\\openview\\mapdb", m_strPlatformArgs, m_bPlatformWindows);
        ASSERT_TRUE(m_platform->Started());
        ::SetEnvironmentVariableW(L"LUMET_OVW_PIPE", m_platform->Pipe().c_str());
        ::SetEnvironmentVariableW(L"LUMET_OVW_APP", L"Lumet for OpenView");
    }
    void TearDown() override
    {
        m_mapwick.reset();
        m_platform.reset();
        std::wstring strIgnored;
        UninstallProduct(strIgnored);
        ::SetEnvironmentVariableW(L"LUMET_OVW_PIPE", nullptr);
        std::error_code ec;
        fs::remove_all(m_strRoot, ec);
    }

    std::wstring MapInfo(const std::wstring& a_strMap) const { return m_options.strInstallDir + L"\\MapInfo\\" + a_strMap + L".map"; }
    std::string Trace() const { return wintest::ReadWholeFile(m_options.strInstallDir + L"\\MainTrace1.log").value_or(""); }
    bool WaitForTrace(const std::string& a_strLine, DWORD a_dwTimeOut = kWait) const
    {
        return uidriver::WaitFor([&] { return Trace().find(a_strLine) != std::string::npos; }, a_dwTimeOut);
    }
    std::string Ctl(const std::wstring& a_strArgs) const { return m_platform->CtlOut(a_strArgs); }
    // A map made; its stamp.
    std::uint32_t MakeMap(const std::wstring& a_strName)
    {
        return static_cast<std::uint32_t>(std::stoul(Ctl(L"create \"" + a_strName + L"\"")));
    }
    void StartMapwick()
    {
        m_mapwick = std::make_unique<CRunningProgram>(L"Mapwick.exe", L"");
        ASSERT_TRUE(m_mapwick->Started());
    }
    // The session ends: Mapwick saves, cleans up and ends by itself.
    DWORD EndSession()
    {
        Ctl(L"end-session");
        return m_mapwick->Wait(kWait);
    }
    // The Setup window, shown by the platform's action.
    HWND ShowSetup()
    {
        Ctl(L"action \"Lumet Settings\"");
        HWND hSetup = nullptr;
        uidriver::WaitFor([&] {
            hSetup = ::FindWindowW(nullptr, L"Setup");
            return hSetup && ::IsWindowVisible(hSetup);
        });
        return hSetup;
    }

    std::wstring m_strRoot;
    CSetupOptions m_options;
    // More options of the platform (set before SetUp).
    std::wstring m_strPlatformArgs;
    bool m_bPlatformWindows = false;
    // Printers read at once (set before SetUp): one at a time unless a test
    // says otherwise; 0 leaves the value out, so that the default holds.
    DWORD m_dwPollParallel = 1;
    std::unique_ptr<ovwtest::CPlatformProcess> m_platform;
    std::unique_ptr<CRunningProgram> m_mapwick;
};


} // namespace mapwicktest
