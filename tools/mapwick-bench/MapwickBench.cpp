// mapwick-bench: Mapwick's work on a map of simulated printers against the
// sum of the SNMP exchanges it has to make, each timed alone in the same run
// (benchmark, not a test).
//
//   mapwick-bench search PRINTERS OTHERS SILENT
//   mapwick-bench poll PRINTERS SILENT
//   mapwick-bench calls N      what one platform call costs here
//   mapwick-bench search-list FILE / poll-list FILE
//                              the same over the nodes a list names ("ADDRESS
//                              DEVICE [silent]" lines: tools/snmp-responder.sh's map)
//
// The product is installed in a folder of its own; our map platform serves a
// map on a pipe of its own; Mapwick joins it. Meanwhile a thread measures how
// long Mapwick's main thread takes to answer a message, every few
// milliseconds.
//
// search: the nodes are put on a new submap and published; the search
// starts then, and ends when Mapwick saves the map's file.
// poll: the printers are registered already (in the map's file); after the
// first cycle, OK in the Setup window wakes the poller, and the cycle ends
// with its next interval wait (in its trace).
#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AlertLoader.h"
#include "MapInfoDoc.h"
#include "MapwickStrings.h"
#include "MibRequest.h"
#include "Pipe.h"
#include "Platform.h"
#include "SearchProbe.h"
#include "Setup.h"
#include "WorkPool.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double Ms(Clock::duration a_d)
{
    return std::chrono::duration<double, std::milli>(a_d).count();
}

struct CNode {
    std::string strAddress;
    const char* pszKind;
};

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
        ovw::CMessage request{a_nOp, ++m_nSequence, std::move(a_items)}, answer;
        std::int32_t nResult = -1;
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

template <class TDone>
bool WaitUntil(TDone a_done, double a_msLimit = 600000)
{
    const Clock::time_point tStart = Clock::now();
    while (!a_done()) {
        if (Ms(Clock::now() - tStart) > a_msLimit)
            return false;
        ::Sleep(10);
    }
    return true;
}

int Fail(const char* a_pszWhat)
{
    std::printf("mapwick-bench: %s\n", a_pszWhat);
    return 1;
}

// The product, the platform, a map "Bench" and Mapwick beside it.
class CBench {
public:
    CBench(DWORD a_dwStatusWatch, DWORD a_dwAutoSearch, bool a_bTrace = false)
        : m_install((Prepare(), Options(a_dwStatusWatch, a_dwAutoSearch, a_bTrace)))
    {
    }
    ~CBench()
    {
        m_platform.reset();
        for (PROCESS_INFORMATION* pi : {&m_piMapwick, &m_piPlatform})
            if (pi->hProcess) {
                ::WaitForSingleObject(pi->hProcess, 30000);
                ::CloseHandle(pi->hProcess);
                ::CloseHandle(pi->hThread);
            }
        // The traces outlive the install, for a look at where the time went.
        std::error_code ec;
        const fs::path kept = fs::path(m_strRoot + L"-trace");
        fs::remove_all(kept, ec);
        fs::create_directories(kept, ec);
        for (const auto& entry : fs::directory_iterator(fs::path(m_strRoot + L"\\Lumet"), ec))
            if (entry.path().extension() == L".log")
                fs::copy_file(entry.path(), kept / entry.path().filename(), ec);
    }

    std::wstring MapInfoFile() const { return m_strRoot + L"\\Lumet\\MapInfo\\Bench.map"; }
    // The cycles the poller has ended so far (its interval waits, in its trace).
    std::size_t PollingWaits() const
    {
        std::ifstream in{fs::path(m_strRoot + L"\\Lumet\\MainTrace1.log"), std::ios::binary};
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::size_t n = 0;
        for (std::size_t i = text.find(", dwInterval: "); i != std::string::npos; i = text.find(", dwInterval: ", i + 1))
            ++n;
        return n;
    }

    // The platform with the map made and open; its stamp.
    bool StartPlatform(std::uint32_t& a_nStamp)
    {
        ::SetEnvironmentVariableW(L"LUMET_OVW_PIPE", kPipe);
        std::wstring strCommand = L"\"" + Folder() + L"ovw.exe\" --headless --no-app --pipe " + std::wstring(kPipe) +
                                  L" --mapdb \"" + m_strRoot + L"\\OpenView\\databases\\openview\\mapdb\"";
        STARTUPINFOW si{};
        si.cb = sizeof si;
        if (!::CreateProcessW(nullptr, strCommand.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                              &m_piPlatform))
            return false;
        m_platform = std::make_unique<CPlatformClient>(kPipe);
        ovw::CMessage answer;
        std::int32_t nStamp = 0;
        if (!m_platform->Connected() ||
            !m_platform->Call(ovw::opCreateMap, {std::string("Bench"), std::int32_t{2}}, &answer) ||
            !answer.Int(2, nStamp) || !m_platform->Call(ovw::opOpenMap, {std::string("Bench"), std::int32_t{2}}))
            return false;
        a_nStamp = static_cast<std::uint32_t>(nStamp);
        return true;
    }
    // Mapwick, once its main window is there and a moment later.
    bool StartMapwick()
    {
        // Printers read at once, when the run says (else the default).
        wchar_t parallel[16] = {};
        if (::GetEnvironmentVariableW(L"LUMET_BENCH_PARALLEL", parallel, 16) > 0) {
            const DWORD dw = std::wcstoul(parallel, nullptr, 10);
            ::RegSetKeyValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Lumet\\Lumet for OpenView\\Control", L"Poll_Parallel",
                              REG_DWORD, &dw, sizeof dw);
        }
        std::wstring strCommand = L"\"" + Folder() + L"Mapwick.exe\"";
        STARTUPINFOW si{};
        si.cb = sizeof si;
        if (!::CreateProcessW(nullptr, strCommand.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                              &m_piMapwick))
            return false;
        for (int i = 0; i < 400 && !m_hMapwick; ++i) {
            ::Sleep(25);
            m_hMapwick = FindSetupWindow(m_piMapwick.dwProcessId);
        }
        ::Sleep(500);  // its handlers registered and the map taken up
        return m_hMapwick != nullptr;
    }
    CPlatformClient& Platform() { return *m_platform; }
    HWND MainWindow() const { return m_hMapwick; }

    // Runs a_work, then waits for a_done, probing Mapwick's main thread
    // meanwhile; the time from a_work to a_done.
    template <class TWork, class TDone>
    double Measure(TWork a_work, TDone a_done)
    {
        std::atomic<bool> bDone{false};
        std::thread probe([&] {
            while (!bDone) {
                const Clock::time_point t = Clock::now();
                DWORD_PTR dwResult = 0;
                ::SendMessageTimeoutW(m_hMapwick, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &dwResult);
                m_msLongest = std::max(m_msLongest, Ms(Clock::now() - t));
                ++m_nProbes;
                ::Sleep(5);
            }
        });
        const Clock::time_point tStart = Clock::now();
        m_sMapwickCpuBefore = MapwickCpu();
        a_work();
        while (!a_done() && Ms(Clock::now() - tStart) < 600000)
            ::Sleep(2);
        const double ms = Ms(Clock::now() - tStart);
        bDone = true;
        probe.join();
        return ms;
    }
    void PrintMainThread() const
    {
        std::printf("main thread: longest answer %.1f ms over %zu probes\n", m_msLongest, m_nProbes);
    }
    // The platform's CPU milliseconds so far, and its peak working set in KiB.
    bool PlatformStats(std::int32_t& a_nCpuMs, std::int32_t& a_nPeakKiB)
    {
        ovw::CMessage stats;
        return m_platform->Call(ovw::opProcessStats, {}, &stats) && stats.Int(2, a_nCpuMs) && stats.Int(3, a_nPeakKiB);
    }
    // Mapwick's CPU seconds so far.
    double MapwickCpu() const
    {
        FILETIME created{}, exited{}, kernel{}, user{};
        if (!m_piMapwick.hProcess || !::GetProcessTimes(m_piMapwick.hProcess, &created, &exited, &kernel, &user))
            return 0;
        auto seconds = [](const FILETIME& a_t) {
            return static_cast<double>((static_cast<std::uint64_t>(a_t.dwHighDateTime) << 32) | a_t.dwLowDateTime) / 1e7;
        };
        return seconds(kernel) + seconds(user);
    }
    // The platform's CPU over the measured work, both processes' peak memory.
    void PrintProcesses(std::int32_t a_nCpuMsBefore)
    {
        std::int32_t nCpuMs = 0, nPeakKiB = 0;
        if (PlatformStats(nCpuMs, nPeakKiB))
            std::printf("platform: %.2f s CPU over it, peak working set %.1f MiB\n", (nCpuMs - a_nCpuMsBefore) / 1000.0,
                        nPeakKiB / 1024.0);
        PROCESS_MEMORY_COUNTERS memory{};
        memory.cb = sizeof memory;
        if (m_piMapwick.hProcess && ::GetProcessMemoryInfo(m_piMapwick.hProcess, &memory, sizeof memory))
            std::printf("Mapwick: %.2f s CPU over it, peak working set %.1f MiB\n", MapwickCpu() - m_sMapwickCpuBefore,
                        static_cast<double>(memory.PeakWorkingSetSize) / (1 << 20));
    }
    std::string Dump()
    {
        ovw::CMessage dump;
        std::string strDump;
        if (m_platform->Call(ovw::opDump, {}, &dump))
            dump.Text(2, strDump);
        return strDump;
    }
    // The platform's calls served so far, "NAME COUNT" on one line.
    std::string Calls()
    {
        ovw::CMessage counts;
        std::string strCounts;
        if (m_platform->Call(ovw::opCallCounts, {}, &counts))
            counts.Text(2, strCounts);
        for (char& c : strCounts)
            if (c == '\n')
                c = ',';
        return strCounts;
    }
    void End() { m_platform->Call(ovw::opEndSession, {}); }

private:
    static constexpr const wchar_t* kPipe = L"mapwick-bench";

    void Prepare()
    {
        wchar_t temp[MAX_PATH] = {};
        ::GetTempPathW(MAX_PATH, temp);
        m_strRoot = std::wstring(temp) + L"lumet-mapwick-bench";
        std::error_code ec;
        fs::remove_all(m_strRoot, ec);
        fs::create_directories(fs::path(m_strRoot) / L"OpenView" / L"databases" / L"openview" / L"mapdb");
    }
    CSetupOptions Options(DWORD a_dwStatusWatch, DWORD a_dwAutoSearch, bool a_bTrace) const
    {
        CSetupOptions options;
        if (a_bTrace)
            options.dwMainTrace = 1;
        options.strInstallDir = m_strRoot + L"\\Lumet";
        options.strPathName = m_strRoot + L"\\OpenView";
        options.dwStatusWatch = a_dwStatusWatch;
        options.dwAutoSearch = a_dwAutoSearch;
        return options;
    }

    std::wstring m_strRoot;
    CScopedInstall m_install;
    std::unique_ptr<CPlatformClient> m_platform;
    PROCESS_INFORMATION m_piPlatform{}, m_piMapwick{};
    HWND m_hMapwick = nullptr;
    double m_msLongest = 0;
    double m_sMapwickCpuBefore = 0;
    std::size_t m_nProbes = 0;
};

// The simulated devices: the maker's printers, other devices, nobody.
const char* const kPrinters[] = {"127.0.0.11", "127.0.0.12", "127.0.0.13", "127.0.0.14", "127.0.0.15", "127.0.0.19"};
const char* const kOthers[] = {"127.0.0.16", "127.0.0.17", "127.0.0.18"};

std::size_t CountOf(const std::string& a_strText, const std::string& a_strWhat)
{
    std::size_t n = 0;
    for (std::size_t i = a_strText.find(a_strWhat); i != std::string::npos; i = a_strText.find(a_strWhat, i + 1))
        ++n;
    return n;
}

// Nodes read at once, as Mapwick is told (LUMET_BENCH_PARALLEL; else its
// default).
std::size_t BenchParallel()
{
    wchar_t parallel[16] = {};
    if (::GetEnvironmentVariableW(L"LUMET_BENCH_PARALLEL", parallel, 16) == 0)
        return 64;
    const unsigned long n = std::wcstoul(parallel, nullptr, 10);
    return n == 0 ? 1 : n;
}

// The nodes of a list: "ADDRESS DEVICE [silent]" lines.
std::vector<CNode> LoadNodes(const std::wstring& a_strFile)
{
    std::vector<CNode> nodes;
    std::ifstream in{fs::path(a_strFile)};
    std::string strLine;
    while (std::getline(in, strLine)) {
        const std::size_t nSpace = strLine.find(' ');
        if (strLine.empty() || strLine[0] == '#' || nSpace == std::string::npos)
            continue;
        const bool bSilent = strLine.find(" silent") != std::string::npos;
        nodes.push_back({strLine.substr(0, nSpace), bSilent ? "silent" : "answering"});
    }
    return nodes;
}

int Search(const std::vector<CNode>& a_nodes)
{
    const std::vector<CNode>& nodes = a_nodes;
    // The exchanges alone: what the search asks of each node, one after the other.
    // Made before and after Mapwick's run; the shorter counts (the ratio
    // is then the less flattering one).
    std::size_t nGets = 0;
    int nPrinters = 0, nOthers = 0, nSilent = 0;
    auto alone = [&] {
        nGets = 0;
        nPrinters = nOthers = nSilent = 0;
        std::mutex lock;
        const Clock::time_point tAlone = Clock::now();
        {
            CWorkPool pool(BenchParallel());
            for (const CNode& node : nodes)
                pool.Submit([&, node] {
                    CSearchObject object;
                    object.strAddress = node.strAddress;
                    object.bPlatform = true;
                    const bool bFound = checkPrinter(object);
                    if (bFound)
                        loadMarkerTech(object);
                    std::lock_guard<std::mutex> hold(lock);
                    nGets += bFound ? 4 : 1;
                    ++(bFound ? nPrinters : std::string(node.pszKind) == "silent" ? nSilent : nOthers);
                });
        }
        return Ms(Clock::now() - tAlone);
    };
    const double msAloneBefore = alone();

    CBench bench(0, 1);
    std::uint32_t nStamp = 0;
    if (!bench.StartPlatform(nStamp))
        return Fail("the platform does not make the map");
    if (!bench.StartMapwick())
        return Fail("Mapwick's main window does not appear");
    ovw::CMessage answer;
    std::int32_t nSubmap = 0;
    if (!bench.Platform().Call(ovw::opAddSubmap, {std::string("Site"), std::int32_t{0}, std::int32_t{1}}, &answer) ||
        !answer.Int(2, nSubmap))
        return Fail("no submap");
    for (std::size_t i = 0; i < nodes.size(); ++i)
        bench.Platform().Call(ovw::opAddNode, {nSubmap, "n" + std::to_string(i), "n" + std::to_string(i),
                                               std::int32_t{2}, "lan0 up " + nodes[i].strAddress, std::int32_t{1},
                                               std::int32_t{0}, std::int32_t{1}});
    const fs::path file = bench.MapInfoFile();
    std::error_code ec;
    std::int32_t nCpuBefore = 0, nPeak = 0;
    bench.PlatformStats(nCpuBefore, nPeak);
    const double msSearch = bench.Measure([&] { bench.Platform().Call(ovw::opPublishSubmap, {nSubmap}); },
                                          [&] { return fs::exists(file, ec); });
    const std::size_t nMarked = CountOf(bench.Dump(), "Device:Orvan");
    const std::string strCalls = bench.Calls();
    bench.PrintProcesses(nCpuBefore);
    bench.End();

    const double msAloneAfter = alone();
    const double msAlone = std::min(msAloneBefore, msAloneAfter);
    std::printf("nodes: %d printers, %d other devices, %d silent (%zu gets and %d time-outs)\n", nPrinters, nOthers,
                nSilent, nGets, nSilent);
    std::printf("printer symbols after the search: %zu of %d\n", nMarked, nPrinters);
    std::printf("the exchanges alone, %zu at once (Wine):    %.0f ms (%.0f before, %.0f after)\n", BenchParallel(), msAlone,
                msAloneBefore, msAloneAfter);
    std::printf("the search, publish to saved file:        %.0f ms\n", msSearch);
    std::printf("ratio: %.3f\n", msAlone > 0 ? msSearch / msAlone : 0.0);
    std::printf("platform calls: %s\n", strCalls.c_str());
    bench.PrintMainThread();
    return nMarked == static_cast<std::size_t>(nPrinters) ? 0 : 1;
}

int Search(int a_nPrinters, int a_nOthers, int a_nSilent)
{
    std::vector<CNode> nodes;
    for (int i = 0; i < a_nPrinters; ++i)
        nodes.push_back({kPrinters[i % 6], "printer"});
    for (int i = 0; i < a_nOthers; ++i)
        nodes.push_back({kOthers[i % 3], "other"});
    for (int i = 0; i < a_nSilent; ++i)
        nodes.push_back({"127.0.0." + std::to_string(100 + i), "silent"});
    return Search(nodes);
}

int Poll(const std::vector<std::string>& a_addresses, const std::vector<bool>& a_silent)
{
    const std::vector<std::string>& addresses = a_addresses;
    const int a_nPrinters = static_cast<int>(addresses.size());
    int a_nSilent = 0;
    for (bool bSilent : a_silent)
        a_nSilent += bSilent ? 1 : 0;

    // The exchanges alone: each printer's alert table and the names its
    // alerts need, one printer after the other.
    // Made before and after Mapwick's run; the shorter counts.
    std::size_t nRequests = 0;
    auto alone = [&] {
        nRequests = 0;
        std::mutex lock;
        const std::size_t nParallel = BenchParallel();
        const Clock::time_point tAlone = Clock::now();
        {
            CWorkPool pool(nParallel);
            for (std::size_t i = 0; i < addresses.size(); ++i)
                pool.Submit([&, i] {
                    CMibRequest request;
                    request.SetIpAddress(addresses[i]);
                    request.SetCommunity("vestry");
                    request.SetAccessMode(accessPlatformFirst);
                    // What a printer in back-off gets, when several are read at once.
                    if (nParallel > 1 && a_silent[i]) {
                        request.SetAccessMode(accessPlatform);
                        request.SetRetries(0);
                    }
                    CAlertTable alerts;
                    LoadAlerts(request, 1, rulesMapwick, MapwickStringTable(), alerts);
                    std::size_t n = 1;
                    for (const auto& [nIndex, alert] : alerts.Alerts())
                        n += ComponentNameOid(alert).GetCount() > 0 ? 1 : 0;
                    std::lock_guard<std::mutex> hold(lock);
                    nRequests += n;
                });
        }
        return Ms(Clock::now() - tAlone);
    };
    const double msAloneBefore = alone();

    CBench bench(1, 0, true);
    std::uint32_t nStamp = 0;
    if (!bench.StartPlatform(nStamp))
        return Fail("the platform does not make the map");
    // The printers on the map, registered, and shown undetermined.
    CMapInfoDoc doc;
    doc.m_nStamp = nStamp;
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        ovw::CMessage answer;
        std::int32_t nObject = 0, nSymbol = 0;
        bench.Platform().Call(ovw::opAddNode, {std::int32_t{1}, "p" + std::to_string(i), "p" + std::to_string(i),
                                               std::int32_t{2}, "lan0 up " + addresses[i], std::int32_t{1},
                                               std::int32_t{0}, std::int32_t{1}},
                              &answer);
        answer.Int(2, nObject);
        answer.Int(3, nSymbol);
        bench.Platform().Call(ovw::opSetSymbolApp, {nSymbol, std::string("Lumet for OpenView")});
        doc.m_symbols.AddDevice(static_cast<std::uint32_t>(nObject), 1);
        doc.m_symbols.SetPlatformSnmp(static_cast<std::uint32_t>(nObject), true);
    }
    {
        const std::vector<std::uint8_t> bytes = doc.FileBytes();
        std::ofstream out{fs::path(bench.MapInfoFile()), std::ios::binary};
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    if (!bench.StartMapwick())
        return Fail("Mapwick's main window does not appear");
    // Its first cycle, at the map's first opening, goes by; then OK in the
    // Setup window (after a change and its undoing) wakes the poller, as a
    // person would, and starts the cycle measured.
    if (!WaitUntil([&] { return bench.PollingWaits() >= 1; }))
        return Fail("no first polling cycle");
    const HWND hSetup = bench.MainWindow();
    for (int nId : {1011, 1011})
        ::PostMessageW(::GetDlgItem(hSetup, nId), BM_CLICK, 0, 0);
    WaitUntil([&] { return ::IsWindowEnabled(::GetDlgItem(hSetup, IDOK)) != FALSE; }, 5000);
    std::int32_t nCpuBefore = 0, nPeak = 0;
    bench.PlatformStats(nCpuBefore, nPeak);
    const double msCycle = bench.Measure([&] { ::PostMessageW(::GetDlgItem(hSetup, IDOK), BM_CLICK, 0, 0); },
                                         [&] { return bench.PollingWaits() >= 2; });
    const std::string strDump = bench.Dump();
    const std::size_t nCritical = CountOf(strDump, " status 4 "), nWarning = CountOf(strDump, " status 3 "),
                      nNormal = CountOf(strDump, " status 2 ");
    const std::string strCalls = bench.Calls();
    bench.PrintProcesses(nCpuBefore);
    bench.End();

    const double msAloneAfter = alone();
    const double msAlone = std::min(msAloneBefore, msAloneAfter);
    std::printf("printers: %d answering, %d silent (%zu requests and %d time-outs)\n", a_nPrinters - a_nSilent,
                a_nSilent, nRequests, a_nSilent);
    std::printf("the exchanges alone, %zu at once (Wine):    %.0f ms (%.0f before, %.0f after)\n", BenchParallel(), msAlone,
                msAloneBefore, msAloneAfter);
    std::printf("symbols after the cycle: %zu normal, %zu warning, %zu critical\n", nNormal, nWarning, nCritical);
    std::printf("one cycle, woken to its end:               %.0f ms\n", msCycle);
    std::printf("ratio: %.3f\n", msAlone > 0 ? msCycle / msAlone : 0.0);
    std::printf("platform calls: %s\n", strCalls.c_str());
    bench.PrintMainThread();
    // Every printer shows a colour: its alerts', or a silent one's error.
    return nNormal + nWarning + nCritical == static_cast<std::size_t>(a_nPrinters) ? 0 : 1;
}

int Poll(int a_nPrinters, int a_nSilent)
{
    std::vector<std::string> addresses;
    std::vector<bool> silent;
    for (int i = 0; i < a_nPrinters; ++i) {
        addresses.push_back(i < a_nSilent ? "127.0.0." + std::to_string(100 + i) : kPrinters[i % 6]);
        silent.push_back(i < a_nSilent);
    }
    return Poll(addresses, silent);
}

// The printers of a list, the silent ones among them.
int PollList(const std::vector<CNode>& a_nodes)
{
    std::vector<std::string> addresses;
    std::vector<bool> silent;
    for (const CNode& node : a_nodes) {
        addresses.push_back(node.strAddress);
        silent.push_back(std::string(node.pszKind) == "silent");
    }
    return Poll(addresses, silent);
}

// What one call to the platform costs: a request and its answer on the pipe.
int Calls(int a_nCalls)
{
    CBench bench(0, 0);
    std::uint32_t nStamp = 0;
    if (!bench.StartPlatform(nStamp))
        return Fail("the platform does not make the map");
    ovw::CMessage answer;
    std::int32_t nObject = 0;
    bench.Platform().Call(ovw::opAddNode, {std::int32_t{1}, std::string("p"), std::string("p"), std::int32_t{2},
                                           std::string("lan0 up 127.0.0.11"), std::int32_t{1}, std::int32_t{0},
                                           std::int32_t{1}},
                          &answer);
    answer.Int(2, nObject);
    const Clock::time_point tStart = Clock::now();
    for (int i = 0; i < a_nCalls; ++i)
        bench.Platform().Call(ovw::opFieldValue, {nObject, std::string("IP Status")});
    const double ms = Ms(Clock::now() - tStart);
    bench.End();
    std::printf("platform calls: %d field reads, %.1f us each\n", a_nCalls, 1000.0 * ms / a_nCalls);
    return 0;
}

} // namespace

int wmain(int a_argc, wchar_t** a_argv)
{
    const std::wstring strMode = a_argc > 1 ? a_argv[1] : L"";
    auto arg = [&](int a_n, int a_nDefault) { return a_argc > a_n ? _wtoi(a_argv[a_n]) : a_nDefault; };
    if (strMode == L"search")
        return Search(arg(2, 100), arg(3, 80), arg(4, 20));
    if ((strMode == L"search-list" || strMode == L"poll-list") && a_argc > 2) {
        const std::vector<CNode> nodes = LoadNodes(a_argv[2]);
        if (nodes.empty())
            return Fail("no nodes in the list");
        return strMode == L"search-list" ? Search(nodes) : PollList(nodes);
    }
    if (strMode == L"calls")
        return Calls(arg(2, 2000));
    if (strMode == L"poll")
        return Poll(arg(2, 100), arg(3, 5));
    std::printf("usage: mapwick-bench search [PRINTERS OTHERS SILENT] | poll [PRINTERS SILENT]\n");
    return 2;
}
