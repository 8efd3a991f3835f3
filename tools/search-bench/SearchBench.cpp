// search-bench: Mapwick's discovery of a map of simulated printers, other
// devices and silent addresses, against the sum of the SNMP exchanges it
// has to make, each timed alone in the same run (benchmark, not a test).
//
//   search-bench PRINTERS OTHERS SILENT
//
// The product is installed in a folder of its own; our map platform serves a
// map on a pipe of its own; Mapwick joins it. The nodes are put on a new
// submap and published: the search starts then, and ends when Mapwick saves
// the map's file. Meanwhile a thread measures how long Mapwick's main thread
// takes to answer a message, every few milliseconds.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Pipe.h"
#include "Platform.h"
#include "SearchProbe.h"
#include "Setup.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Converts a clock duration to fractional milliseconds for the timings and the time limits below.
double Ms(Clock::duration a_d)
{
    return std::chrono::duration<double, std::milli>(a_d).count();
}

// pszKind points to one of the string literals used when the node list is built.
struct CNode {
    std::string strAddress;
    const char* pszKind;
};

// Holds one pipe connection to the platform for wmain's calls, which run one after another; the
// destructor closes the handle if the connection was made.
class CPlatformClient {
public:
    explicit CPlatformClient(const std::wstring& a_strPipe) : m_hPipe(ovw::ConnectPipe(ovw::PipePath(a_strPipe), 10000)) {}
    ~CPlatformClient()
    {
        if (m_hPipe != INVALID_HANDLE_VALUE)
            ::CloseHandle(m_hPipe);
    }
    bool Connected() const { return m_hPipe != INVALID_HANDLE_VALUE; }
    // The answer's values; false when refused.
    bool Call(std::uint16_t a_nOp, std::vector<ovw::CItem> a_items, ovw::CMessage* a_pAnswer = nullptr)
    {
        // Pre-incremented, so the first request carries sequence number 1 and each later one the
        // next number.
        ovw::CMessage request{a_nOp, ++m_nSequence, std::move(a_items)}, answer;
        std::int32_t nResult = -1;
        // The call fails when the write or the read fails, when item 0 of the answer is not an
        // integer, or when that result is not 0; a_pAnswer is written only on success.
        if (!ovw::WriteMessage(m_hPipe, request) || !ovw::ReadMessage(m_hPipe, answer) || !answer.Int(0, nResult) ||
            nResult != 0)
            return false;
        if (a_pAnswer)
            *a_pAnswer = answer;
        return true;
    }

private:
    HANDLE m_hPipe;
    std::uint32_t m_nSequence = 0;
};

// Returns the first top-level window of the process whose title is exactly "Setup", or null;
// returning FALSE from the callback stops the enumeration at that window.
HWND FindSetupWindow(DWORD a_dwPid)
{
    struct CFind {
        DWORD dwPid;
        HWND hFound;
    } find{a_dwPid, nullptr};
    ::EnumWindows(
        [](HWND a_hWnd, LPARAM a_lParam) -> BOOL {
            auto& f = *reinterpret_cast<CFind*>(a_lParam);
            DWORD dwPid = 0;
            ::GetWindowThreadProcessId(a_hWnd, &dwPid);
            wchar_t title[32] = {};
            ::GetWindowTextW(a_hWnd, title, 32);
            if (dwPid == f.dwPid && std::wstring(title) == L"Setup") {
                f.hFound = a_hWnd;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&find));
    return find.hFound;
}

std::wstring Folder()
{
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder = path;
    return folder.substr(0, folder.find_last_of(L"\\/") + 1);
}

// Uses the same exit status, 1, as a search that marks too few printers.
int Fail(const char* a_pszWhat)
{
    std::printf("search-bench: %s\n", a_pszWhat);
    return 1;
}

} // namespace

int wmain(int a_argc, wchar_t** a_argv)
{
    // Defaults of 100, 80 and 20; _wtoi gives 0 for an argument that is not a number, so that
    // group is left out.
    const int nPrinters = a_argc > 1 ? _wtoi(a_argv[1]) : 100;
    const int nOthers = a_argc > 2 ? _wtoi(a_argv[2]) : 80;
    const int nSilent = a_argc > 3 ? _wtoi(a_argv[3]) : 20;
    // The simulated devices: the maker's printers, other devices, nobody.
    const char* const kPrinters[] = {"127.0.0.11", "127.0.0.12", "127.0.0.13", "127.0.0.14", "127.0.0.15", "127.0.0.19"};
    const char* const kOthers[] = {"127.0.0.16", "127.0.0.17", "127.0.0.18"};
    std::vector<CNode> nodes;
    for (int i = 0; i < nPrinters; ++i)
        nodes.push_back({kPrinters[i % 6], "printer"});
    for (int i = 0; i < nOthers; ++i)
        nodes.push_back({kOthers[i % 3], "other"});
    for (int i = 0; i < nSilent; ++i)
        nodes.push_back({"127.0.0." + std::to_string(100 + i), "silent"});

    // The exchanges alone: what the search asks of each node, one after the other.
    std::size_t nGets = 0;
    const Clock::time_point tAlone = Clock::now();
    // Baseline: the same probe calls the search makes, run one after another; the gets are tallied
    // by the rule 4 per found printer and 1 otherwise, not counted on the wire.
    for (const CNode& node : nodes) {
        CSearchObject object;
        object.strAddress = node.strAddress;
        object.bPlatform = true;
        if (checkPrinter(object)) {
            loadMarkerTech(object);
            nGets += 4;
        } else {
            nGets += 1;
        }
    }
    const double msAlone = Ms(Clock::now() - tAlone);

    // The product, the platform and Mapwick.
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    // A fresh folder for each run; remove_all reports errors through ec, so a missing folder does
    // not stop the run.
    const std::wstring strRoot = std::wstring(temp) + L"lumet-search-bench";
    std::error_code ec;
    fs::remove_all(strRoot, ec);
    // Without an error_code argument, create_directories throws if the folders cannot be made.
    fs::create_directories(fs::path(strRoot) / L"OpenView" / L"databases" / L"openview" / L"mapdb");
    CSetupOptions options;
    options.strInstallDir = strRoot + L"\\Lumet";
    options.strPathName = strRoot + L"\\OpenView";
    options.dwStatusWatch = 0;
    // Stays installed until wmain returns.
    CScopedInstall install(options);
    const std::wstring strPipe = L"search-bench";
    ::SetEnvironmentVariableW(L"LUMET_OVW_PIPE", strPipe.c_str());
    std::wstring strPlatform = L"\"" + Folder() + L"ovw.exe\" --headless --no-app --pipe " + strPipe + L" --mapdb \"" +
                               strRoot + L"\\OpenView\\databases\\openview\\mapdb\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION piPlatform{}, piMapwick{};
    if (!::CreateProcessW(nullptr, strPlatform.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &piPlatform))
        return Fail("ovw.exe does not start");
    // ConnectPipe is given 10000 ms, which lets the platform start its pipe.
    CPlatformClient platform(strPipe);
    if (!platform.Connected() || !platform.Call(ovw::opCreateMap, {std::string("Bench"), std::int32_t{2}}) ||
        !platform.Call(ovw::opOpenMap, {std::string("Bench"), std::int32_t{2}}))
        return Fail("the platform does not make the map");
    std::wstring strMapwick = L"\"" + Folder() + L"Mapwick.exe\"";
    if (!::CreateProcessW(nullptr, strMapwick.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &piMapwick))
        return Fail("Mapwick.exe does not start");
    HWND hMapwick = nullptr;
    // Checks every 25 ms, at most 400 times, so the window has about 10 seconds to appear.
    for (int i = 0; i < 400 && !hMapwick; ++i) {
        ::Sleep(25);
        hMapwick = FindSetupWindow(piMapwick.dwProcessId);
    }
    if (!hMapwick)
        return Fail("Mapwick's main window does not appear");
    ::Sleep(500);  // its handlers registered and the empty map taken up

    ovw::CMessage answer;
    std::int32_t nSubmap = 0;
    // The new submap's number is item 2 of the answer, and every node is added to that submap.
    if (!platform.Call(ovw::opAddSubmap, {std::string("Site"), std::int32_t{0}, std::int32_t{1}}, &answer) ||
        !answer.Int(2, nSubmap))
        return Fail("no submap");
    // The results of these calls are ignored; each node carries its address in the text "lan0 up
    // ADDRESS".
    for (std::size_t i = 0; i < nodes.size(); ++i)
        platform.Call(ovw::opAddNode, {nSubmap, "n" + std::to_string(i), "n" + std::to_string(i), std::int32_t{2},
                                       "lan0 up " + nodes[i].strAddress, std::int32_t{1}, std::int32_t{0},
                                       std::int32_t{1}});
    // Removed before publishing, so the file's appearance marks the end of the search.
    const fs::path file = fs::path(options.strInstallDir) / L"MapInfo" / L"Bench.map";
    fs::remove(file, ec);

    // The main thread's answers while the search runs.
    std::atomic<bool> bDone{false};
    // Written only by the probe thread and read only after join.
    double msLongest = 0;
    std::size_t nProbes = 0;
    // Sends WM_NULL about every 5 ms and keeps the slowest answer; a time-out still counts as a
    // probe, lasting about 60 s.
    std::thread probe([&] {
        while (!bDone) {
            const Clock::time_point t = Clock::now();
            DWORD_PTR dwResult = 0;
            ::SendMessageTimeoutW(hMapwick, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &dwResult);
            msLongest = std::max(msLongest, Ms(Clock::now() - t));
            ++nProbes;
            ::Sleep(5);
        }
    });
    const Clock::time_point tStart = Clock::now();
    // The timing starts just before publishing; the wait polls every 2 ms and gives up after
    // 600000 ms (10 minutes), and that limit then becomes msSearch.
    platform.Call(ovw::opPublishSubmap, {nSubmap});
    while (!fs::exists(file, ec) && Ms(Clock::now() - tStart) < 600000)
        ::Sleep(2);
    const double msSearch = Ms(Clock::now() - tStart);
    bDone = true;
    probe.join();

    // What it found.
    ovw::CMessage dump;
    // The dump's text is item 2; the loop below counts each match of the device marker string,
    // starting each search one character after the last match.
    platform.Call(ovw::opDump, {}, &dump);
    std::string strDump;
    dump.Text(2, strDump);
    std::size_t nMarked = 0;
    for (std::size_t i = strDump.find("Device:Orvan"); i != std::string::npos; i = strDump.find("Device:Orvan", i + 1))
        ++nMarked;

    // Each process gets up to 30 s to exit after the session ends, and its handles are closed
    // either way.
    platform.Call(ovw::opEndSession, {});
    ::WaitForSingleObject(piMapwick.hProcess, 30000);
    ::WaitForSingleObject(piPlatform.hProcess, 30000);
    for (HANDLE h : {piMapwick.hProcess, piMapwick.hThread, piPlatform.hProcess, piPlatform.hThread})
        ::CloseHandle(h);

    // The time-out count printed is nSilent, one per silent node.
    std::printf("nodes: %d printers, %d other devices, %d silent (%zu gets and %d time-outs)\n", nPrinters, nOthers,
                nSilent, nGets, nSilent);
    std::printf("printer symbols after the search: %zu of %d\n", nMarked, nPrinters);
    std::printf("the exchanges alone, one after the other: %.0f ms\n", msAlone);
    std::printf("the search, publish to saved file:        %.0f ms\n", msSearch);
    // Above 1 means the search took longer than the same exchanges made one after another; 0 when
    // the baseline took no measurable time.
    std::printf("ratio: %.3f\n", msAlone > 0 ? msSearch / msAlone : 0.0);
    std::printf("main thread: longest answer %.1f ms over %zu probes\n", msLongest, nProbes);
    // Exits with 0 only when every printer node was marked.
    return nMarked == static_cast<std::size_t>(nPrinters) ? 0 : 1;
}
