// Vigilo.exe started as a person starts it, for the Wine tests: the process,
// its main window, and that window read as a person sees it (through the
// window inspector's code, from this process).
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "UiDriver.h"
#include "WinDump.h"
#include "WinTestSupport.h"

namespace vigilotest {

constexpr DWORD kWait = 20000;

// Controls of the main window.
constexpr int kIdDetails = 1000;
constexpr int kIdOnOffLine = 1001;
constexpr int kIdEject = 1002;
constexpr int kIdClearError = 1003;
constexpr int kIdNetwork = 1006;
constexpr int kIdPrinterSettings = 1007;
constexpr int kIdPicture = 1008;
constexpr int kIdSignal = 1009;
constexpr int kIdRefresh = 1043;
constexpr int kIdAlerts = 1054;
constexpr int kIdOnOffLamp = 1052;

// Sets a variable for the programs this process starts from now on.
inline void SetChildEnv(const wchar_t* a_pszName, const std::wstring& a_strValue)
{
    ::SetEnvironmentVariableW(a_pszName, a_strValue.empty() ? nullptr : a_strValue.c_str());
}

// One of the status window's pictures as drawn for the program.
inline std::wstring ArtFile(unsigned a_nId)
{
    std::wstring strDir = L"Z:" + std::wstring(LUMET_VIGILO_ART_DIR_W);
    return strDir + L"/bmp" + std::to_wstring(a_nId) + L".bmp";
}

// The visible top-level windows of a process with this caption.
inline std::vector<HWND> TopLevelWindows(DWORD a_dwPid, const std::wstring& a_strCaption)
{
    struct CFind {
        DWORD dwPid;
        const std::wstring* pCaption;
        std::vector<HWND> found;
    } find{a_dwPid, &a_strCaption, {}};
    ::EnumWindows(
        [](HWND a_hWnd, LPARAM a_lParam) -> BOOL {
            auto& f = *reinterpret_cast<CFind*>(a_lParam);
            DWORD dwPid = 0;
            ::GetWindowThreadProcessId(a_hWnd, &dwPid);
            if (dwPid == f.dwPid && ::IsWindowVisible(a_hWnd) && uidriver::WindowText(a_hWnd) == *f.pCaption)
                f.found.push_back(a_hWnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&find));
    return find.found;
}

// Clicks entry a_nIndex of a list box as the mouse does.
inline void ClickListBoxEntry(HWND a_hList, int a_nIndex)
{
    const int nHeight = static_cast<int>(::SendMessageW(a_hList, LB_GETITEMHEIGHT, 0, 0));
    const int nTop = static_cast<int>(::SendMessageW(a_hList, LB_GETTOPINDEX, 0, 0));
    const LPARAM at = MAKELPARAM(5, (a_nIndex - nTop) * nHeight + nHeight / 2);
    ::PostMessageW(a_hList, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::PostMessageW(a_hList, WM_LBUTTONUP, 0, at);
}

// A list view's rows: row key to the text of column a_nColumn.
inline std::map<long long, std::wstring> RowsByKey(HWND a_hList, std::size_t a_nColumn = 1)
{
    std::map<long long, std::wstring> rows;
    for (const windump::CListViewRow& row : windump::ReadListView(a_hList).rows)
        rows[static_cast<long long>(row.lParam)] = row.texts.size() > a_nColumn ? row.texts[a_nColumn] : std::wstring();
    return rows;
}

// A started status window: its process and its main dialog.
class CStatusWindow {
public:
    explicit CStatusWindow(const std::wstring& a_strArguments) : m_program(L"Vigilo.exe", a_strArguments)
    {
        if (m_program.Started())
            m_hDlg = uidriver::WaitForDialogOfThread(m_program.ThreadId(), nullptr, kWait);
    }
    HWND Dlg() const { return m_hDlg; }
    HWND Item(int a_nId) const { return ::GetDlgItem(m_hDlg, a_nId); }
    wintest::CRunningProgram& Program() { return m_program; }

    bool IsVisible(int a_nId) const { return ::IsWindowVisible(Item(a_nId)) != FALSE; }
    bool IsEnabled(int a_nId) const { return ::IsWindowEnabled(Item(a_nId)) != FALSE; }
    // No request runs: Refresh is enabled again.
    bool WaitIdle(DWORD a_dwTimeOut = kWait) const
    {
        return uidriver::WaitFor([&] { return IsEnabled(kIdRefresh); }, a_dwTimeOut);
    }
    // The details rows: row key to its value.
    std::map<long long, std::wstring> Details() const { return RowsByKey(Item(kIdDetails)); }
    std::vector<windump::CListViewRow> Alerts() const { return windump::ReadListView(Item(kIdAlerts)).rows; }
    std::vector<long long> AlertKeys() const
    {
        std::vector<long long> keys;
        for (const windump::CListViewRow& row : Alerts())
            keys.push_back(static_cast<long long>(row.lParam));
        return keys;
    }
    // The on/off-line button's lamp.
    HWND OnOffLamp() const
    {
        HWND hFace = ::GetWindow(Item(kIdOnOffLine), GW_CHILD);
        return hFace ? ::GetDlgItem(hFace, kIdOnOffLamp) : nullptr;
    }
    bool WaitShows(HWND a_hCtl, unsigned a_nIdBitmap, DWORD a_dwTimeOut = kWait) const
    {
        return uidriver::WaitFor([&] { return uidriver::ShowsBitmap(a_hCtl, ArtFile(a_nIdBitmap)); }, a_dwTimeOut);
    }
    // Presses a device button and waits for the dialog it opens (by its
    // caption); null when none comes.
    HWND OpenDevice(int a_nIdButton, const std::wstring& a_strCaption)
    {
        uidriver::ClickButton(m_hDlg, a_nIdButton);
        HWND hFound = nullptr;
        uidriver::WaitFor(
            [&] {
                const auto windows = TopLevelWindows(m_program.ProcessId(), a_strCaption);
                hFound = windows.empty() ? nullptr : windows.front();
                return hFound != nullptr;
            },
            kWait);
        return hFound;
    }
    // Closes the window as its close box does; the program's exit code.
    DWORD Close()
    {
        ::PostMessageW(m_hDlg, WM_CLOSE, 0, 0);
        return m_program.Wait(kWait);
    }

private:
    wintest::CRunningProgram m_program;
    HWND m_hDlg = nullptr;
};

// The simulator's data file of a printer, as this test program reads it.
inline std::string PrinterFile(const char* a_pszName)
{
    return std::string("Z:") + LUMET_SOURCE_DIR + "/tests/data/printers/" + a_pszName + ".snmprec";
}

// Tests of Vigilo processes: the simulated printers answer at the agents'
// port; a printer of the test process at its own port, which the windows
// started afterwards are pointed at. A silent printer costs three tries of
// the short time-out per request. Each test leaves the environment as it was.
class CVigiloTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        wchar_t port[16] = {};
        ::GetEnvironmentVariableW(L"LUMET_SNMP_PORT", port, 16);
        m_strAgentsPort = port;
        SetChildEnv(L"LUMET_SNMP_TIMEOUT_MS", L"400");
    }
    void TearDown() override
    {
        SetChildEnv(L"LUMET_SNMP_PORT", m_strAgentsPort);
        SetChildEnv(L"LUMET_SNMP_TIMEOUT_MS", L"");
    }
    static void UsePort(std::uint16_t a_nPort) { SetChildEnv(L"LUMET_SNMP_PORT", std::to_wstring(a_nPort)); }

    std::wstring m_strAgentsPort;
};

} // namespace vigilotest
