// ovwctl: the command-line client of our map platform, for tests, the demo
// and a person. One command per run; it prints what the platform answers.
// Exit codes: 0 done, 1 the platform refused (its text is printed), 2 bad
// command line, 3 no platform answers.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Pipe.h"
#include "Platform.h"

namespace {

using ovw::Narrow;
using ovw::Print;

// Printed to stderr, with exit code 2, whenever Request refuses the command line.
const char kUsage[] =
    "usage: ovwctl [--pipe NAME] COMMAND ...\n"
    "  create MAP [ro]            make a map (read-write, or read-only)\n"
    "  delete MAP                 delete a map\n"
    "  maps                       list the maps\n"
    "  open MAP [ro]              open a map\n"
    "  close                      close the open map\n"
    "  add-submap NAME [FLAGS [quiet]]  add a submap; prints its id (quiet: the\n"
    "                             applications hear of it only when published)\n"
    "  publish-submap SUBMAP      tell the applications of a new submap, with its nodes\n"
    "  add-node SUBMAP LABEL HOST IPSTATUS INTERFACES [ip] [ipx] [snmp]\n"
    "                             add a node (interfaces separated by ';');\n"
    "                             prints its object and symbol ids\n"
    "  set-field OBJECT NAME bool|enum|text|list VALUE   (list: values separated by ';')\n"
    "  set-type SYMBOL TYPE | set-status SYMBOL N | set-app SYMBOL APP | clear-app SYMBOL APP\n"
    "  add-symbol SUBMAP OBJECT LABEL   another symbol of an object; prints its id\n"
    "  set-submap SUBMAP FLAGS    change a submap's flags\n"
    "  set-source SYMBOL N        a symbol's status source (1 its object's, 3 its own, other: compound)\n"
    "  action NAME [OBJECT ...]   invoke an application's action with the selected objects\n"
    "                             (--app APP before NAME: only that application's)\n"
    "  end-session                end the session: the applications are told, the platform stops\n"
    "  fail CALL TEXT             the next client call CALL (e.g. OVwSetSymbolType) fails with TEXT\n"
    "  calls                      the client calls served so far, one \"NAME COUNT\" line each\n"
    "  alert SEVERITY TEXT        a line in the event browser\n"
    "  dump                       the open map's symbols, one line each (map.store then\n"
    "                             holds every change: the journal is folded into it)\n"
    "  events                     the event browser's lines\n";

// Parses with strtoll base 0, so "0x1A" is hex, "010" is octal (8) and "26" is decimal. Values
// from -2147483648 up to 0xFFFFFFFF pass, and those above 2147483647 wrap into negative int32:
// "4294967295" is stored as -1 and later recovered as an unsigned id.
bool Number(const std::string& a_text, std::int32_t& a_n)
{
    // Refused first because strtoll on an empty text leaves pEnd on the terminator, and the check
    // below would then accept it as 0.
    if (a_text.empty())
        return false;
    char* pEnd = nullptr;
    const long long n = std::strtoll(a_text.c_str(), &pEnd, 0);
    // Trailing characters such as "12x" stop pEnd short of the end. An overflowing text is clamped
    // by strtoll to LLONG_MAX, which falls outside the range and is refused.
    if (*pEnd != '\0' || n < -2147483648LL || n > 0xFFFFFFFFLL)
        return false;
    a_n = static_cast<std::int32_t>(n);
    return true;
}

// Used for interfaces and list values. For example, "a;b;c" becomes "a\nb\nc".
std::string Lines(std::string a_text)
{
    for (char& ch : a_text)
        if (ch == ';')
            ch = '\n';
    return a_text;
}

// The request of a command line; false for a bad one.
bool Request(const std::vector<std::string>& a_args, ovw::CMessage& a_request)
{
    if (a_args.empty())
        return false;
    const std::string& cmd = a_args[0];
    const std::size_t n = a_args.size();
    std::int32_t a = 0, b = 0;
    // Only the exact word "ro" gives 1 (read-only). An absent argument, or any other word, gives 2
    // (read-write).
    auto access = [&](std::size_t i) { return std::int32_t{n > i && a_args[i] == "ro" ? 1 : 2}; };
    auto& items = a_request.items;
    // Each branch checks its argument count, and any numbers, in its condition. A known command
    // with the wrong count or a bad number falls through to the last else and is refused.
    if (cmd == "create" && (n == 2 || n == 3)) {
        a_request.nKind = ovw::opCreateMap;
        items = {a_args[1], access(2)};
    } else if (cmd == "delete" && n == 2) {
        a_request.nKind = ovw::opDeleteMap;
        items = {a_args[1]};
    } else if (cmd == "maps" && n == 1) {
        a_request.nKind = ovw::opListMaps;
    } else if (cmd == "open" && (n == 2 || n == 3)) {
        a_request.nKind = ovw::opOpenMap;
        items = {a_args[1], access(2)};
    } else if (cmd == "close" && n == 1) {
        a_request.nKind = ovw::opCloseMap;
    } else if (cmd == "add-submap" && n >= 2 && n <= 4) {
        a_request.nKind = ovw::opAddSubmap;
        // FLAGS is optional; when it is absent, a stays 0.
        if (n >= 3 && !Number(a_args[2], a))
            return false;
        if (n == 4 && a_args[3] != "quiet")
            return false;
        items = {a_args[1], a, std::int32_t{n == 4 ? 1 : 0}};
    } else if (cmd == "publish-submap" && n == 2 && Number(a_args[1], a)) {
        a_request.nKind = ovw::opPublishSubmap;
        items = {a};
    } else if (cmd == "add-node" && n >= 6 && Number(a_args[1], a) && Number(a_args[4], b)) {
        a_request.nKind = ovw::opAddNode;
        std::int32_t bIp = 0, bIpx = 0, bSnmp = 0;
        for (std::size_t i = 6; i < n; ++i) {
            if (a_args[i] == "ip")
                bIp = 1;
            else if (a_args[i] == "ipx")
                bIpx = 1;
            else if (a_args[i] == "snmp")
                bSnmp = 1;
            else
                return false;
        }
        // The items are submap, label, host, ip status, interfaces (one per line), then the three
        // protocol flags as 1 or 0.
        items = {a, a_args[2], a_args[3], b, Lines(a_args[5]), bIp, bIpx, bSnmp};
    } else if (cmd == "set-field" && n == 5 && Number(a_args[1], a)) {
        a_request.nKind = ovw::opSetField;
        const std::string& type = a_args[3];
        // A bool takes a number rather than true or false, e.g. "set-field 7 up bool 1".
        if ((type == "bool" || type == "enum") && Number(a_args[4], b))
            items = {a, a_args[2], std::int32_t{type == "bool" ? ovw::fieldBoolean : ovw::fieldEnumeration}, b};
        else if (type == "text")
            items = {a, a_args[2], std::int32_t{ovw::fieldText}, a_args[4]};
        else if (type == "list")
            items = {a, a_args[2], ovw::kFieldTextList, Lines(a_args[4])};
        else
            return false;
    } else if ((cmd == "set-type" || cmd == "set-app" || cmd == "clear-app") && n == 3 && Number(a_args[1], a)) {
        a_request.nKind = cmd == "set-type" ? ovw::opSetSymbolType
                          : cmd == "set-app" ? ovw::opSetSymbolApp
                                             : ovw::opClearSymbolApp;
        items = {a, a_args[2]};
    } else if (cmd == "set-status" && n == 3 && Number(a_args[1], a) && Number(a_args[2], b)) {
        a_request.nKind = ovw::opSetStatusOnSymbol;
        items = {a, b};
    } else if (cmd == "alert" && n == 3 && Number(a_args[1], a)) {
        a_request.nKind = ovw::opAlertMsg;
        items = {a, a_args[2]};
    } else if (cmd == "add-symbol" && n == 4 && Number(a_args[1], a) && Number(a_args[2], b)) {
        a_request.nKind = ovw::opAddSymbol;
        items = {a, b, a_args[3]};
    } else if (cmd == "set-source" && n == 3 && Number(a_args[1], a) && Number(a_args[2], b)) {
        a_request.nKind = ovw::opSetStatusSource;
        items = {a, b};
    } else if (cmd == "set-submap" && n == 3 && Number(a_args[1], a) && Number(a_args[2], b)) {
        a_request.nKind = ovw::opSetSubmap;
        items = {a, b};
    } else if (cmd == "action" && n >= 2) {
        std::size_t i = 1;
        std::string strApp;
        // With --app, both the application name and the action name must follow, so "action --app
        // X NAME" needs n of at least 4.
        if (a_args[i] == "--app") {
            if (n < 4)
                return false;
            strApp = a_args[i + 1];
            i += 2;
        }
        // Without --app, n >= 2 guarantees a_args[1]; with --app, n >= 4 guarantees a_args[3].
        const std::string strAction = a_args[i++];
        std::vector<std::uint32_t> objects;
        for (; i < n; ++i) {
            if (!Number(a_args[i], a))
                return false;
            // Number stores ids above 2147483647 as negative values, and this cast recovers them:
            // "4294967295" becomes 0xFFFFFFFF.
            objects.push_back(static_cast<std::uint32_t>(a));
        }
        a_request.nKind = ovw::opInvokeAction;
        items = {strAction, objects, strApp};
    } else if (cmd == "end-session" && n == 1) {
        a_request.nKind = ovw::opEndSession;
    } else if (cmd == "fail" && n == 3) {
        a_request.nKind = ovw::opFailNext;
        items = {a_args[1], a_args[2]};
    } else if (cmd == "dump" && n == 1) {
        a_request.nKind = ovw::opDump;
    } else if (cmd == "events" && n == 1) {
        a_request.nKind = ovw::opEvents;
    } else if (cmd == "calls" && n == 1) {
        a_request.nKind = ovw::opCallCounts;
    } else {
        return false;
    }
    return true;
}

} // namespace

int wmain(int a_argc, wchar_t** a_argv)
{
    // Plain line ends, as in a Linux terminal under Wine.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    std::wstring strPipe;
    std::vector<std::string> args;
    for (int i = 1; i < a_argc; ++i) {
        // --pipe counts only before the command word; after it, "--pipe" is passed on as a command
        // argument. A --pipe with no following name also becomes a command word.
        if (std::wstring(a_argv[i]) == L"--pipe" && i + 1 < a_argc && args.empty())
            strPipe = a_argv[++i];
        else
            args.push_back(Narrow(a_argv[i]));
    }
    ovw::CMessage request;
    // The answer must echo this sequence number to count as the answer to this request.
    request.nSequence = 1;
    if (!Request(args, request)) {
        Print(stderr, kUsage);
        return 2;
    }
    const std::wstring strPath = ovw::PipePath(strPipe);
    HANDLE hPipe = ovw::ConnectPipe(strPath, 5000);
    if (hPipe == INVALID_HANDLE_VALUE) {
        Print(stderr, "ovwctl: no platform answers at " + Narrow(strPath) + "\n");
        return 3;
    }
    ovw::CMessage answer;
    // A failed write or read, another sequence number, or a kind other than the request's kind
    // with kAnswer set all count as no answer, which exits with code 3.
    const bool bAnswered = ovw::WriteMessage(hPipe, request) && ovw::ReadMessage(hPipe, answer) &&
                           answer.nSequence == request.nSequence && answer.nKind == (request.nKind | ovw::kAnswer);
    ::CloseHandle(hPipe);
    std::int32_t nResult = 0;
    std::string strError;
    // Item 0 is the result code and item 1 the error text. The values start at item 2.
    if (!bAnswered || !answer.Int(0, nResult) || !answer.Text(1, strError)) {
        Print(stderr, "ovwctl: the platform gave no answer\n");
        return 3;
    }
    if (nResult != ovw::errNone) {
        Print(stderr, "ovwctl: " + strError + "\n");
        return 1;
    }
    // The values: numbers on one line, texts as they are.
    std::string strNumbers;
    // Texts are printed as they come, but numbers are gathered and printed on one line at the end.
    // For example, items {0, "", 12, "x", 34} print "x", then "12 34".
    for (std::size_t i = 2; i < answer.items.size(); ++i) {
        std::int32_t n = 0;
        std::string text;
        if (answer.Int(i, n)) {
            // Printed as unsigned, so an id stored as -1 shows as 4294967295.
            strNumbers += (strNumbers.empty() ? "" : " ") + std::to_string(static_cast<std::uint32_t>(n));
        } else if (answer.Text(i, text)) {
            // A newline is added unless the text already ends with one. An empty text prints
            // nothing.
            Print(stdout, text.empty() || text.back() == '\n' ? text : text + "\n");
        }
    }
    if (!strNumbers.empty())
        Print(stdout, strNumbers + "\n");
    return 0;
}
