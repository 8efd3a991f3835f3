// Benchmark (not a test) of our map platform's store: what a change costs
// while a map is built through the platform's calls, as a plug-in and the
// control tool build one, and what the map's files hold afterwards.
//
//   map-store-bench [NODES ...]        (default 100 1000 2000 10000)
//
// For each size, in a map database folder of its own under the temporary
// folder: a map made and opened, then per node an added node, its symbol's
// type set and its symbol's status set (three changes). Prints the mean
// cost of a change over the whole build and over its last tenth (what a
// change costs once the map is that big), a change that changes nothing,
// a host name look-up and an object's symbols, both on the full map, the
// sizes of map.store and map.journal after the build, and how long closing
// the map takes (the journal folded into map.store).
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Platform.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Micros(Clock::duration a_d)
{
    return std::chrono::duration<double, std::micro>(a_d).count();
}

struct CFile {
    std::uintmax_t nBytes = 0;
    std::size_t nLines = 0;
};

CFile Measure(const fs::path& a_path)
{
    CFile file;
    std::ifstream in(a_path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        file.nBytes += line.size() + 1;
        ++file.nLines;
    }
    return file;
}

class CBench {
public:
    explicit CBench(const fs::path& a_dir) : m_platform(a_dir.string()) {}

    // The call's answer; stops the benchmark when the platform refuses it.
    ovw::CMessage Call(std::uint16_t a_nOp, std::vector<ovw::CItem> a_items)
    {
        ovw::CMessage request;
        request.nKind = a_nOp;
        request.nSequence = ++m_nSequence;
        request.items = std::move(a_items);
        ovw::CMessage answer = m_platform.Handle(request);
        std::int32_t nResult = -1;
        if (!answer.Int(0, nResult) || nResult != ovw::errNone) {
            std::string strText;
            answer.Text(1, strText);
            std::fprintf(stderr, "map-store-bench: call %u refused (%d): %s\n", a_nOp, nResult, strText.c_str());
            std::exit(1);
        }
        return answer;
    }
    std::int32_t IntAt(const ovw::CMessage& a_answer, std::size_t a_n)
    {
        std::int32_t n = 0;
        a_answer.Int(a_n, n);
        return n;
    }

private:
    ovw::CPlatform m_platform;
    std::uint32_t m_nSequence = 0;
};

std::string Host(int a_n)
{
    return "node-" + std::to_string(a_n) + ".example";
}

void Run(int a_nNodes)
{
    const fs::path dir = fs::temp_directory_path() / ("lumet-map-store-bench-" + std::to_string(a_nNodes));
    fs::remove_all(dir);
    fs::create_directories(dir);
    CBench bench(dir);
    bench.Call(ovw::opCreateMap, {std::string("Bench"), std::int32_t{2}});
    bench.Call(ovw::opOpenMap, {std::string("Bench"), std::int32_t{2}});

    std::vector<std::int32_t> objects, symbols;
    const int nTail = a_nNodes - a_nNodes / 10;
    Clock::time_point tailStart;
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < a_nNodes; ++i) {
        if (i == nTail)
            tailStart = Clock::now();
        const std::string strAddress =
            "lan0 up 10." + std::to_string(i >> 16) + "." + std::to_string((i >> 8) & 255) + "." + std::to_string(i & 255);
        const ovw::CMessage node = bench.Call(ovw::opAddNode, {std::int32_t{1}, "node-" + std::to_string(i), Host(i),
                                                               std::int32_t{2}, strAddress, std::int32_t{1},
                                                               std::int32_t{0}, std::int32_t{1}});
        objects.push_back(bench.IntAt(node, 2));
        symbols.push_back(bench.IntAt(node, 3));
        bench.Call(ovw::opSetSymbolType, {symbols.back(), std::string("Device:Bench")});
        bench.Call(ovw::opSetStatusOnSymbol, {symbols.back(), std::int32_t{4}});
    }
    const Clock::time_point end = Clock::now();
    const double dPerChange = Micros(end - start) / (3.0 * a_nNodes);
    const double dTail = Micros(end - tailStart) / (3.0 * (a_nNodes - nTail));

    // On the full map: the same look again, and the look-ups.
    const int nProbes = a_nNodes < 1000 ? a_nNodes : 1000;
    Clock::time_point t = Clock::now();
    for (int i = 0; i < nProbes; ++i)
        bench.Call(ovw::opSetSymbolType, {symbols[static_cast<std::size_t>(i)], std::string("Device:Bench")});
    const double dNoChange = Micros(Clock::now() - t) / nProbes;
    t = Clock::now();
    for (int i = 0; i < nProbes; ++i)
        bench.Call(ovw::opHostnameToObject, {Host(a_nNodes - 1 - i)});
    const double dHost = Micros(Clock::now() - t) / nProbes;
    t = Clock::now();
    for (int i = 0; i < nProbes; ++i)
        bench.Call(ovw::opSymbolsByObject, {objects[static_cast<std::size_t>(a_nNodes - 1 - i)]});
    const double dByObject = Micros(Clock::now() - t) / nProbes;

    const fs::path folder = dir / "Bench";
    const CFile store = Measure(folder / "map.store");
    const CFile journal = Measure(folder / "map.journal");
    t = Clock::now();
    bench.Call(ovw::opCloseMap, {});
    const double dClose = Micros(Clock::now() - t) / 1000.0;
    const CFile closed = Measure(folder / "map.store");
    const CFile closedJournal = Measure(folder / "map.journal");

    std::printf("%6d %8d %11.1f %11.1f %11.2f %10.2f %10.2f %10ju/%-7zu %9ju/%-6zu %9.1f  %ju/%zu, %ju/%zu\n", a_nNodes,
                3 * a_nNodes, dPerChange, dTail, dNoChange, dHost, dByObject, store.nBytes, store.nLines,
                journal.nBytes, journal.nLines, dClose, closed.nBytes, closed.nLines, closedJournal.nBytes,
                closedJournal.nLines);
    std::fflush(stdout);
    fs::remove_all(dir);
}

} // namespace

int main(int a_argc, char** a_argv)
{
    std::vector<int> sizes;
    for (int i = 1; i < a_argc; ++i) {
        const int n = std::atoi(a_argv[i]);
        if (n <= 0) {
            std::fprintf(stderr, "usage: map-store-bench [NODES ...]\n");
            return 2;
        }
        sizes.push_back(n);
    }
    if (sizes.empty())
        sizes = {100, 1000, 2000, 10000};
    std::printf("times in microseconds (close: milliseconds); files: bytes/lines\n");
    std::printf("%6s %8s %11s %11s %11s %10s %10s %18s %16s %9s  %s\n", "nodes", "changes", "per change", "last tenth",
                "no change", "host", "by object", "map.store", "map.journal", "close", "after close: store, journal");
    for (int n : sizes)
        Run(n);
    return 0;
}
