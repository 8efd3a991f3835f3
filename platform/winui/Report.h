// Where the class layer reports what it stops at a boundary of the system:
// a C++ exception that reached a window procedure or a thread's start. The
// layer never lets one through, and never swallows one unseen: each is
// reported as one line. By default the line goes to the debugger output; a
// program hands it to its own trace (SetReportSink).
#pragma once

namespace winui {

using ReportSink = void (*)(const char* a_pszLine);
// Null puts back the default.
void SetReportSink(ReportSink a_pfnSink);

// Reports the exception being handled: call only inside a catch block.
// a_pszWhere says where it was stopped.
void ReportCaughtException(const char* a_pszWhere);

} // namespace winui
