// The reference for tools/bench-mapwick.sh: the exchanges of one polling
// cycle (or of a discovery) over the nodes of a list, with the same number
// in flight as Mapwick, done by a plain client of our request layer
// (natively, where the machine's own limit is). In a cycle, answering
// printers get the alert table and the names its alerts need, through the
// platform library first; silent ones what a printer in back-off gets, one
// try of the first request. In a discovery every node gets what the search
// asks of it.
//
//   poll-reference [search] LIST PARALLEL   (LIST: "address device [silent]" lines)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "AlertLoader.h"
#include "MapwickStrings.h"
#include "MibRequest.h"
#include "PrinterAlert.h"
#include "SearchProbe.h"
#include "WorkPool.h"

int main(int a_argc, char** a_argv)
{
    const bool bSearch = a_argc > 1 && std::string(a_argv[1]) == "search";
    if (bSearch) {
        --a_argc;
        ++a_argv;
    }
    if (a_argc < 3) {
        std::fprintf(stderr, "usage: poll-reference [search] LIST PARALLEL\n");
        return 2;
    }
    std::ifstream in(a_argv[1]);
    if (!in) {
        std::fprintf(stderr, "poll-reference: cannot read %s\n", a_argv[1]);
        return 2;
    }
    struct CPrinter {
        std::string strAddress;
        bool bSilent = false;
    };
    std::vector<CPrinter> printers;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string strAddress, strWord;
        if (!(fields >> strAddress))
            continue;
        CPrinter printer{strAddress, false};
        while (fields >> strWord)
            printer.bSilent = printer.bSilent || strWord == "silent";
        printers.push_back(printer);
    }
    const int nParallel = std::atoi(a_argv[2]);
    std::mutex lock;
    std::size_t nRequests = 0, nAnswered = 0;
    const auto start = std::chrono::steady_clock::now();
    {
        CWorkPool pool(static_cast<std::size_t>(nParallel > 0 ? nParallel : 1));
        for (const CPrinter& printer : printers)
            pool.Submit([&, printer] {
                if (bSearch) {
                    CSearchObject object;
                    object.strAddress = printer.strAddress;
                    object.bPlatform = true;
                    const bool bFound = checkPrinter(object);
                    if (bFound)
                        loadMarkerTech(object);
                    std::lock_guard<std::mutex> hold(lock);
                    nRequests += bFound ? 4 : 1;
                    nAnswered += bFound ? 1 : 0;
                    return;
                }
                CMibRequest request;
                request.SetIpAddress(printer.strAddress);
                request.SetCommunity("vestry");
                request.SetAccessMode(printer.bSilent ? accessPlatform : accessPlatformFirst);
                if (printer.bSilent)
                    request.SetRetries(0);
                CAlertTable alerts;
                const bool bAnswered = LoadAlerts(request, 1, rulesMapwick, MapwickStringTable(), alerts);
                std::size_t n = 1;
                for (const auto& [nIndex, alert] : alerts.Alerts())
                    n += ComponentNameOid(alert).GetCount() > 0 ? 1 : 0;
                std::lock_guard<std::mutex> hold(lock);
                nRequests += n;
                nAnswered += bAnswered ? 1 : 0;
            });
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("native reference, %s: %zu nodes, %zu %s, %zu requests, %d in flight: %.0f ms\n",
                bSearch ? "discovery" : "polling cycle", printers.size(), nAnswered, bSearch ? "printers" : "answered",
                nRequests, nParallel, ms);
    return 0;
}
