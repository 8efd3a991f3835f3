#include "Report.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <exception>
#include <string>

namespace winui {

namespace {

std::atomic<ReportSink> g_pfnSink{nullptr};

// What the exception says of itself; only inside a catch block.
std::string DescribeCurrent()
{
    try {
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "an exception that is no std::exception";
    }
}

} // namespace

void SetReportSink(ReportSink a_pfnSink)
{
    g_pfnSink = a_pfnSink;
}

void ReportCaughtException(const char* a_pszWhere)
{
    // Reporting must not throw in its turn: it runs inside a catch block at
    // the very boundary it protects.
    try {
        const std::string what = DescribeCurrent();
        char line[512];
        std::snprintf(line, sizeof line, "winui: exception stopped in %s: %s\n", a_pszWhere, what.c_str());
        if (ReportSink pfnSink = g_pfnSink.load())
            pfnSink(line);
        else
            ::OutputDebugStringA(line);
    } catch (...) {
        ::OutputDebugStringA("winui: exception stopped, and its report failed\n");
    }
}

} // namespace winui
