// Where the class layer reports what it stops at a boundary of the system:
// a C++ exception that reached a window procedure or a thread's start. The
// layer never lets one through, and never swallows one unseen: each is
// reported as one line. By default the line goes to the debugger output; a
// program hands it to its own trace (SetReportSink).
#pragma once

#include <utility>

namespace winui {

using ReportSink = void (*)(const char* a_pszLine);
// Null puts back the default.
void SetReportSink(ReportSink a_pfnSink);

// Reports the exception being handled: call only inside a catch block.
// a_pszWhere says where it was stopped.
void ReportCaughtException(const char* a_pszWhere);

// Runs a_f; a C++ exception stops here and is reported as stopped in
// a_pszWhere. For code of ours that another library calls from inside a
// message dispatch (a platform's callbacks). False when one did.
template <class TFunction>
bool Guard(const char* a_pszWhere, TFunction&& a_f) noexcept
{
    try {
        std::forward<TFunction>(a_f)();
        return true;
    } catch (...) {
        ReportCaughtException(a_pszWhere);
        return false;
    }
}

} // namespace winui
