// vigilo-bench.exe: figures of the status window, for tools/bench-vigilo.sh.
//
//   vigilo-bench ROUNDS PRINTER SILENT
//
// For ROUNDS starts of Vigilo.exe (beside this program) on PRINTER: the time
// from the start to the window shown and to the window filled (details,
// alerts, no request running), next to the sum of the same SNMP exchanges
// made one after another by this program. Then the time a click on the
// details list takes to show its selection, on an idle window and on a
// window for SILENT (an address where nothing answers) while its requests
// are pending.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "MibRequest.h"
#include "WinDump.h"

namespace {

// Control ids in the Vigilo window: the details list view, the refresh button whose enabled state
// is read as "no request running", and the alerts list view.
constexpr int kIdDetails = 1000;
constexpr int kIdRefresh = 1043;
constexpr int kIdAlerts = 1054;

// Milliseconds from the performance counter. Only the difference between two calls means anything.
// The frequency is queried once, by the static's initializer on the first call.
double NowMs()
{
    static LARGE_INTEGER s_frequency = [] {
        LARGE_INTEGER f;
        ::QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) * 1000.0 / static_cast<double>(s_frequency.QuadPart);
}

// The folder of this executable with its trailing backslash, e.g. "C:\bin\vigilo-bench.exe" gives
// "C:\bin\". Vigilo.exe is looked for there.
std::wstring BinFolder()
{
    wchar_t path[MAX_PATH] = {};
    const DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring strPath(path, n);
    return strPath.substr(0, strPath.rfind(L'\\') + 1);
}

// One running Vigilo.exe and its status window. Call Started, then WaitWindow, then the rest:
// every other member uses the dialog handle that WaitWindow stores. The destructor ends the
// process, so each round's Vigilo is gone when its object leaves scope.
class CVigilo {
public:
    explicit CVigilo(const std::string& a_strAddress)
    {
        const std::wstring strExe = BinFolder() + L"Vigilo.exe";
        // Argument zero repeats the quoted program path. The address is widened one char per
        // wchar_t, so only ASCII addresses come through unchanged.
        std::wstring strCommand = L"\"" + strExe + L"\" /C vestry /H 1 " +
                                  std::wstring(a_strAddress.begin(), a_strAddress.end());
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        // CreateProcessW may write into the command buffer, hence data() on a non-const string. On
        // failure m_hProcess stays null and Started reports false.
        if (::CreateProcessW(strExe.c_str(), strCommand.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                             &pi)) {
            m_hProcess = pi.hProcess;
            m_dwPid = pi.dwProcessId;
            ::CloseHandle(pi.hThread);
        }
    }
    // The window is asked to close first. If the process has not ended within 30 s it is
    // terminated, so a stuck Vigilo cannot hold up the next round.
    ~CVigilo()
    {
        if (!m_hProcess)
            return;
        if (m_hDlg)
            ::PostMessageW(m_hDlg, WM_CLOSE, 0, 0);
        if (::WaitForSingleObject(m_hProcess, 30000) != WAIT_OBJECT_0)
            ::TerminateProcess(m_hProcess, 1);
        ::CloseHandle(m_hProcess);
    }
    CVigilo(const CVigilo&) = delete;
    CVigilo& operator=(const CVigilo&) = delete;

    bool Started() const { return m_hProcess != nullptr; }
    // Polls (1 ms apart) until the window is there; false after 30 s.
    bool WaitWindow()
    {
        // A visible top-level window of the process counts only once it has the refresh control.
        // Other windows of the process are passed over.
        for (const double start = NowMs(); NowMs() - start < 30000; ::Sleep(1)) {
            HWND hWnd = windump::FindTopLevelOfProcess(m_dwPid);
            if (hWnd && ::GetDlgItem(hWnd, kIdRefresh)) {
                m_hDlg = hWnd;
                return true;
            }
        }
        return false;
    }
    // Needs a successful WaitWindow; before that m_hDlg is null.
    bool IsIdle() const { return ::IsWindowEnabled(::GetDlgItem(m_hDlg, kIdRefresh)) != FALSE; }
    // Until no request runs; the time it became so.
    bool WaitIdle(double& a_msIdle)
    {
        // a_msIdle receives the NowMs reading at the moment idle was seen, not a duration. main
        // subtracts its own start.
        for (const double start = NowMs(); NowMs() - start < 30000; ::Sleep(1)) {
            if (IsIdle()) {
                a_msIdle = NowMs();
                return true;
            }
        }
        return false;
    }
    // Filled means three things: the window is idle, the first details row has a non-empty second
    // column, and the alerts list has at least one row. Both lists are read anew from Vigilo's
    // memory on each 1 ms poll.
    bool WaitFilled()
    {
        for (const double start = NowMs(); NowMs() - start < 30000; ::Sleep(1)) {
            if (!IsIdle())
                continue;
            const auto details = windump::ReadListView(::GetDlgItem(m_hDlg, kIdDetails));
            const auto alerts = windump::ReadListView(::GetDlgItem(m_hDlg, kIdAlerts));
            if (!details.rows.empty() && details.rows[0].texts.size() > 1 && !details.rows[0].texts[1].empty() &&
                !alerts.rows.empty())
                return true;
        }
        return false;
    }
    // Clicks row a_nRow of the details list and measures until the list
    // shows it selected; negative when it never does.
    double ClickReaction(int a_nRow) const
    {
        HWND hList = ::GetDlgItem(m_hDlg, kIdDetails);
        HWND hHeader = reinterpret_cast<HWND>(::SendMessageW(hList, LVM_GETHEADER, 0, 0));
        RECT rcHeader{}, rcList{};
        ::GetWindowRect(hHeader, &rcHeader);
        ::GetClientRect(hList, &rcList);
        // The header height comes from its window rect, and the row height is (client bottom −
        // header) / rows per page, with a 14 px fallback when no full row fits. Example: bottom
        // 300, header 24, 23 per page gives 12 px rows. Row 2 is then clicked at x 20, y = 24 + 24
        // + 6 = 54.
        const int nHeader = rcHeader.bottom - rcHeader.top;
        const int nPerPage = static_cast<int>(::SendMessageW(hList, LVM_GETCOUNTPERPAGE, 0, 0));
        const int nRow = nPerPage > 0 ? (rcList.bottom - nHeader) / nPerPage : 14;
        const LPARAM at = MAKELPARAM(20, nHeader + nRow * a_nRow + nRow / 2);
        // The clicks are posted, not sent, so the time covers their wait in Vigilo's message
        // queue. The clock starts before posting.
        const double start = NowMs();
        ::PostMessageW(hList, WM_LBUTTONDOWN, MK_LBUTTON, at);
        ::PostMessageW(hList, WM_LBUTTONUP, 0, at);
        // Sleep(0) only yields, so polling is as fine as the scheduler allows. Each SendMessageW
        // blocks until Vigilo's UI thread answers, so a busy UI thread shows in the time.
        for (; NowMs() - start < 30000; ::Sleep(0)) {
            const LRESULT nSelected = ::SendMessageW(hList, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED);
            if (nSelected == a_nRow)
                return NowMs() - start;
        }
        return -1;
    }

private:
    HANDLE m_hProcess = nullptr;
    DWORD m_dwPid = 0;
    HWND m_hDlg = nullptr;
};

// The window's exchanges, one after another: the identity get, the walks of
// storages, trays, bins and panel commands, the memory, disk and marker
// gets, and the alert walk of the polling thread.
double SumOfExchanges(const std::string& a_strAddress)
{
    // A get of every listed OID in one request (bWalk false), or a walk through LoadEntry from its
    // single OID.
    struct Exchange {
        bool bWalk;
        std::vector<const char*> oids;
    };
    const Exchange exchanges[] = {
        {false,
         {"1.3.6.1.2.1.25.3.2.1.4.1", "1.3.6.1.2.1.25.3.2.1.3.1", "1.3.6.1.2.1.43.5.1.1.4.1",
          "1.3.6.1.4.1.32473.1.1.3.1.1.5.0", "1.3.6.1.4.1.32473.1.1.3.1.1.22.0", "1.3.6.1.4.1.32473.1.1.3.1.4.4.0"}},
        {true, {"1.3.6.1.2.1.25.2.3.1.3"}},
        {true, {"1.3.6.1.2.1.43.8.2.1.13.1"}},
        {true, {"1.3.6.1.2.1.43.9.2.1.7.1"}},
        {false, {"1.3.6.1.2.1.25.2.3.1.5.1"}},
        {false, {"1.3.6.1.2.1.25.2.3.1.5.2"}},
        {false, {"1.3.6.1.2.1.43.5.1.1.8.1"}},
        {false, {"1.3.6.1.2.1.43.10.2.1.2.1.1"}},
        {true, {"1.3.6.1.4.1.32473.1.2.2.21.1.1.2.1"}},
        {true, {"1.3.6.1.2.1.43.18.1.1"}},
    };
    // Each exchange gets a fresh request with the same settings and finishes before the next
    // starts, so the total is the serial time. Results are not checked, so a failed exchange still
    // adds its time.
    const double start = NowMs();
    for (const Exchange& exchange : exchanges) {
        CMibRequest request;
        request.SetAccessMode(accessPlatform);
        request.SetCommunity("vestry");
        request.SetIpAddress(a_strAddress);
        for (const char* oid : exchange.oids)
            request.Values().emplace_back(CObjectId(oid));
        if (exchange.bWalk)
            request.LoadEntry();
        else
            request.Load();
    }
    return NowMs() - start;
}

// Takes a copy because it sorts. An even count averages the middle pair: {3,1,4,2} sorts to
// 1,2,3,4 and gives (2+3)/2 = 2.5. Empty gives −1, printed as -1.0 for "no measurement".
double Median(std::vector<double> a_values)
{
    if (a_values.empty())
        return -1;
    std::sort(a_values.begin(), a_values.end());
    const std::size_t n = a_values.size();
    return n % 2 ? a_values[n / 2] : (a_values[n / 2 - 1] + a_values[n / 2]) / 2;
}

double Max(const std::vector<double>& a_values)
{
    return a_values.empty() ? -1 : *std::max_element(a_values.begin(), a_values.end());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: vigilo-bench ROUNDS PRINTER SILENT\n");
        return 2;
    }
    // atoi returns 0 for a non-number, so that, like any value below 1, becomes one round.
    const int nRounds = std::max(1, std::atoi(argv[1]));
    const std::string strPrinter = argv[2];
    const std::string strSilent = argv[3];

    std::vector<double> shown, idle, filled, sums, idleClicks, pendingClicks;
    for (int i = 0; i < nRounds; ++i) {
        // The serial sum runs before this round's Vigilo starts, so its exchanges never overlap
        // the window's.
        sums.push_back(SumOfExchanges(strPrinter));
        const double start = NowMs();
        // start is taken before the process is created, so creation time is part of every start-to
        // measure.
        CVigilo vigilo(strPrinter);
        // Any failure ends the whole run with status 1. The CVigilo destructor still closes or
        // terminates the process.
        if (!vigilo.Started() || !vigilo.WaitWindow()) {
            std::fprintf(stderr, "vigilo-bench: no window for %s\n", strPrinter.c_str());
            return 1;
        }
        shown.push_back(NowMs() - start);
        double msIdle = 0;
        if (!vigilo.WaitIdle(msIdle)) {
            std::fprintf(stderr, "vigilo-bench: the requests for %s do not end\n", strPrinter.c_str());
            return 1;
        }
        idle.push_back(msIdle - start);
        if (!vigilo.WaitFilled()) {
            std::fprintf(stderr, "vigilo-bench: the window for %s is not filled\n", strPrinter.c_str());
            return 1;
        }
        filled.push_back(NowMs() - start);
        // Four clicks alternate rows 2, 1, 2, 1. ClickReaction stops as soon as the row reads
        // selected, so a click on the already selected row would measure nothing; alternating
        // makes each click change the selection.
        for (int nRow = 0; nRow < 4; ++nRow)
            idleClicks.push_back(vigilo.ClickReaction(nRow % 2 ? 1 : 2));
    }
    int nPendingMeasured = 0;
    {
        CVigilo vigilo(strSilent);
        if (!vigilo.Started() || !vigilo.WaitWindow()) {
            std::fprintf(stderr, "vigilo-bench: no window for %s\n", strSilent.c_str());
            return 1;
        }
        // Clicks go to the silent window only while its requests are pending: at most 20, 50 ms
        // apart.
        for (int nClick = 0; nClick < 20 && !vigilo.IsIdle(); ++nClick) {
            const double ms = vigilo.ClickReaction(nClick % 2 ? 1 : 2);
            // Only clicks answered while the requests were still pending.
            if (!vigilo.IsIdle()) {
                pendingClicks.push_back(ms);
                ++nPendingMeasured;
            }
            ::Sleep(50);
        }
    }

    // One line per measure with its median and max; -1.0 marks a series with no values.
    std::printf("rounds: %d, times in ms (median / max)\n", nRounds);
    std::printf("%-58s %9.1f %9.1f\n", "start to window shown", Median(shown), Max(shown));
    std::printf("%-58s %9.1f %9.1f\n", "start to the window's requests done", Median(idle), Max(idle));
    std::printf("%-58s %9.1f %9.1f\n", "start to window filled (details and alerts)", Median(filled), Max(filled));
    std::printf("%-58s %9.1f %9.1f\n", "the same exchanges one after another (this program)", Median(sums),
                Max(sums));
    std::printf("%-58s %9.1f %9.1f\n", "click to selection shown, idle window", Median(idleClicks),
                Max(idleClicks));
    std::printf("%-58s %9.1f %9.1f\n",
                ("click to selection shown, silent printer, requests pending (" + std::to_string(nPendingMeasured) +
                 " clicks)")
                    .c_str(),
                Median(pendingClicks), Max(pendingClicks));
    // The table is printed in any case, but the exit status is 1 when no click fell within the
    // pending period.
    return nPendingMeasured > 0 ? 0 : 1;
}
