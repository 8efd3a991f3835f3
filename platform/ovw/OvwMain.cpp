// ovw.exe, our map platform's process: serves the platform's calls on its
// named pipe from the maps in its map database folder, delivers the
// sessions' events and actions, starts the registered application, and
// shows the map window and the event browser (unless --headless).
//
//   ovw [--headless] [--mapdb FOLDER] [--pipe NAME] [--map NAME [--ro]]
//       [--app PROGRAM] [--app-name NAME] [--no-app] [--station ADDRESS]
//       [--frame-timeout MS]
//
// The map database folder is the "PathName" of the platform's registry key
// followed by databases\openview\mapdb (the installation step sets it),
// unless --mapdb names one. The registered application is Mapwick.exe in
// the product's install folder unless --app names another; it is started
// once the pipe serves, with the pipe's and the application's names in its
// environment, and told when the session ends. Every client connection is
// served in a thread of its own; the calls take turns on the platform.
// Any program may connect, so what one client can take is bounded: at most
// kMaxClients connections at once (one more is refused: its instance is
// closed at once), a message's memory grows with the bytes that came, and
// a client that stops in the middle of a message for --frame-timeout ms
// (default 10 s) is dropped. A client idle between messages is not: a
// session's connections rightly wait for minutes.
// A session's events are written by a thread of that session's listening
// connection, so that a client that stops reading never holds up the
// platform.
#include <windows.h>

#include <psapi.h>

#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "MapWindow.h"
#include "Pipe.h"
#include "Platform.h"
#include "ProductKeys.h"

namespace {

using ovw::Narrow;
using ovw::Print;

std::wstring RegistryText(const wchar_t* a_pszKey, const wchar_t* a_pszValue)
{
    HKEY hKey = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, a_pszKey, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return {};
    wchar_t value[MAX_PATH] = {};
    DWORD cb = sizeof value - sizeof(wchar_t);
    DWORD dwType = 0;
    const LSTATUS status = ::RegQueryValueExW(hKey, a_pszValue, nullptr, &dwType, reinterpret_cast<BYTE*>(value), &cb);
    ::RegCloseKey(hKey);
    if (status != ERROR_SUCCESS || (dwType != REG_SZ && dwType != REG_EXPAND_SZ))
        return {};
    return value;
}

std::wstring WithSlash(std::wstring a_strPath)
{
    if (!a_strPath.empty() && a_strPath.back() != L'\\')
        a_strPath += L'\\';
    return a_strPath;
}

// The listening connection of one session: its queue of events and the
// thread that writes them.
struct CListener {
    ovw::CServerPipe* pPipe = nullptr;
    std::deque<ovw::CMessage> queue;
    bool bGone = false;
    bool bWriting = false;
};

// A client that lets this many events pile up has stopped reading: it is
// dropped rather than let the platform's memory grow.
constexpr std::size_t kMaxQueued = 20000;

// Client connections served at once. A session takes two (calls and
// events) and a control tool one for a moment; idle clients beyond this
// would cost a thread each for nothing.
constexpr int kMaxClients = 64;
constexpr DWORD kDefaultFrameTimeOut = 10000;

class CServer : public ovw::IMapWindowHost {
public:
    CServer(std::string a_strMapDb, std::wstring a_strPipe, DWORD a_dwFrameTimeOut)
        : m_platform(std::move(a_strMapDb)), m_strPipe(std::move(a_strPipe)), m_dwFrameTimeOut(a_dwFrameTimeOut)
    {
    }

    ovw::CPlatform& Platform() { return m_platform; }
    bool m_bWindows = false;

    // A request from a connection of a_nSession; the events it produced go
    // to the listeners.
    // a_bTellEnd false: the caller tells the session's end itself, once its
    // answer is written (so that the process does not end before).
    ovw::CMessage Handle(const ovw::CMessage& a_request, std::uint32_t a_nSession, bool a_bTellEnd = true)
    {
        if (a_request.nKind == ovw::opProcessStats)
            return ProcessStats(a_request);
        ovw::CMessage answer;
        bool bEnded = false;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            const bool bWasEnded = m_platform.SessionEnded();
            answer = m_platform.Handle(a_request, a_nSession);
            Distribute();
            bEnded = !bWasEnded && m_platform.SessionEnded();
        }
        if (m_bWindows)
            ovw::NotifyMapWindows();
        if (bEnded && a_bTellEnd)
            OnSessionEnded();
        if (bEnded && !a_bTellEnd)
            m_bEndUntold = true;
        return answer;
    }

    // What the process has used so far, for the benchmarks.
    static ovw::CMessage ProcessStats(const ovw::CMessage& a_request)
    {
        FILETIME created{}, exited{}, kernel{}, user{};
        PROCESS_MEMORY_COUNTERS memory{};
        memory.cb = sizeof memory;
        auto units = [](const FILETIME& a_t) {
            return (static_cast<std::uint64_t>(a_t.dwHighDateTime) << 32) | a_t.dwLowDateTime;
        };
        const bool bRead = ::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user) &&
                           ::GetProcessMemoryInfo(::GetCurrentProcess(), &memory, sizeof memory);
        ovw::CMessage answer;
        answer.nKind = static_cast<std::uint16_t>(a_request.nKind | ovw::kAnswer);
        answer.nSequence = a_request.nSequence;
        answer.items = {std::int32_t{bRead ? 0 : 1}, std::string(bRead ? "" : "the process's figures cannot be read"),
                        static_cast<std::int32_t>((units(kernel) + units(user)) / 10000),
                        static_cast<std::int32_t>(memory.PeakWorkingSetSize >> 10)};
        return answer;
    }

    // Accepts connections for as long as the process runs, from the pipe's
    // first instance on.
    void Accept(std::unique_ptr<ovw::CServerPipe> a_pFirst)
    {
        std::unique_ptr<ovw::CServerPipe> pPipe = std::move(a_pFirst);
        for (;;) {
            if (pPipe->Connect())
                Admit(std::move(pPipe));
            pPipe = std::make_unique<ovw::CServerPipe>(ovw::CreatePipeInstance(m_strPipe, false));
            if (!pPipe->IsValid()) {
                Print(stderr, "ovw: the pipe cannot be made again\n");
                return;
            }
        }
    }

    // Serves one connection until its client goes.
    void Serve(ovw::CServerPipe& a_pipe)
    {
        std::uint32_t nSession = 0;
        ovw::CMessage request;
        ovw::CServerPipe::EReadResult read;
        while ((read = a_pipe.Read(request, m_dwFrameTimeOut)) == ovw::CServerPipe::EReadResult::kMessage) {
            const ovw::CMessage answer = Handle(request, nSession, false);
            std::int32_t nResult = -1, nId = 0;
            answer.Int(0, nResult);
            if (nResult == ovw::errNone && request.nKind == ovw::opJoin && answer.Int(2, nId))
                nSession = static_cast<std::uint32_t>(nId);
            if (nResult == ovw::errNone && request.nKind == ovw::opListen && request.Int(0, nId)) {
                if (a_pipe.Write(answer))
                    WriteEvents(static_cast<std::uint32_t>(nId), a_pipe);
                ::DisconnectNamedPipe(a_pipe.Handle());
                return;
            }
            const bool bWritten = a_pipe.Write(answer);
            if (m_bEndUntold.exchange(false)) {
                ::FlushFileBuffers(a_pipe.Handle());
                OnSessionEnded();
            }
            if (!bWritten)
                break;
        }
        if (read == ovw::CServerPipe::EReadResult::kStalled)
            Print(stderr, "ovw: a client sent part of a message and then nothing for " +
                              std::to_string(m_dwFrameTimeOut) + " ms; it is dropped\n");
        // The client went (left, ended, died or was dropped): its session
        // with it.
        if (nSession != 0)
            Drop(nSession);
        // Answers it has not read yet stay for it to read (flushing waits
        // until it has), but not for a client that stalled: it would keep
        // this thread for as long as it reads nothing.
        if (read != ovw::CServerPipe::EReadResult::kStalled)
            ::FlushFileBuffers(a_pipe.Handle());
        ::DisconnectNamedPipe(a_pipe.Handle());
    }

    // Waits until every queued event is written (or its client is gone),
    // at most a_dwTimeOut ms; then until the clients left, in the rest.
    void WaitClientsGone(DWORD a_dwTimeOut)
    {
        std::unique_lock<std::mutex> hold(m_lock);
        m_changed.wait_for(hold, std::chrono::milliseconds(a_dwTimeOut), [&] {
            return m_platform.Sessions().empty() && m_listeners.empty();
        });
    }

    // The window's side.
    bool SnapshotMap(ovw::CMapStore& a_map) override
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (!m_platform.OpenMap())
            return false;
        a_map = *m_platform.OpenMap();
        return true;
    }
    std::vector<ovw::CAlertLine> SnapshotEvents() override
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_platform.Events();
    }
    std::vector<ovw::CActionEntry> Actions() override
    {
        std::lock_guard<std::mutex> hold(m_lock);
        std::vector<ovw::CActionEntry> actions;
        for (const auto& [nSession, session] : m_platform.Sessions())
            for (const std::string& strAction : session.actions)
                actions.push_back({session.strApp, strAction});
        return actions;
    }
    void InvokeAction(const ovw::CActionEntry& a_action, const std::vector<std::uint32_t>& a_objects) override
    {
        ovw::CMessage request;
        request.nKind = ovw::opInvokeAction;
        request.items = {a_action.strAction, a_objects, a_action.strApp};
        Handle(request, 0);
    }
    void WindowClosed() override
    {
        ovw::CMessage request;
        request.nKind = ovw::opEndSession;
        Handle(request, 0);
    }

    // Set once the session ended; the main thread then lets the clients go.
    HANDLE EndedEvent() const { return m_hEnded; }

private:
    // A connected client gets a thread of its own, or is refused when
    // kMaxClients are served: its instance is closed at once. One line
    // tells of each run of refusals (until a client leaves), so that a
    // flood of clients does not flood the log too.
    void Admit(std::unique_ptr<ovw::CServerPipe> a_pPipe)
    {
        if (m_nClients.load() < kMaxClients) {
            ++m_nClients;
            try {
                std::thread([this, pPipe = std::move(a_pPipe)]() mutable {
                    Serve(*pPipe);
                    pPipe.reset();
                    ClientLeft();
                }).detach();
            } catch (const std::system_error& e) {
                // The connection went with the thread that was not made.
                ClientLeft();
                Print(stderr, std::string("ovw: a client is refused: no thread for it (") + e.what() + ")\n");
            }
            return;
        }
        ::DisconnectNamedPipe(a_pPipe->Handle());
        if (!m_bRefusing.exchange(true))
            Print(stderr, "ovw: " + std::to_string(kMaxClients) +
                              " clients are connected, the most served at once; more are refused until one leaves\n");
    }

    void ClientLeft()
    {
        --m_nClients;
        m_bRefusing = false;
    }

    void OnSessionEnded()
    {
        ::SetEvent(m_hEnded);
        if (m_bWindows)
            ovw::CloseMapWindows();
    }

    // Under m_lock: the outbox into the listeners' queues.
    void Distribute()
    {
        for (ovw::COutgoing& out : m_platform.TakeOutbox()) {
            const auto it = m_listeners.find(out.nSession);
            if (it == m_listeners.end() || it->second->bGone)
                continue;
            if (it->second->queue.size() >= kMaxQueued) {
                Print(stderr, "ovw: session " + std::to_string(out.nSession) + " reads no events; it is dropped\n");
                it->second->bGone = true;
                // Ends a write that waits for the client to read.
                it->second->pPipe->Abort();
                m_platform.DropSession(out.nSession);
                continue;
            }
            it->second->queue.push_back(std::move(out.message));
        }
        // A session that left (or was dropped) stops its listener.
        for (auto& [nSession, listener] : m_listeners)
            if (!listener->bGone && !m_platform.Sessions().count(nSession) && listener->queue.empty()) {
                listener->bGone = true;
                if (listener->bWriting)
                    listener->pPipe->Abort();
            }
        m_changed.notify_all();
    }

    void Drop(std::uint32_t a_nSession)
    {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_platform.DropSession(a_nSession);
            if (const auto it = m_listeners.find(a_nSession); it != m_listeners.end()) {
                it->second->bGone = true;
                if (it->second->bWriting)
                    it->second->pPipe->Abort();
            }
            m_changed.notify_all();
        }
        if (m_bWindows)
            ovw::NotifyMapWindows();
    }

    // The listening connection's thread: writes the session's events until
    // the session or its client goes.
    void WriteEvents(std::uint32_t a_nSession, ovw::CServerPipe& a_pipe)
    {
        auto listener = std::make_shared<CListener>();
        listener->pPipe = &a_pipe;
        std::unique_lock<std::mutex> hold(m_lock);
        if (!m_platform.Sessions().count(a_nSession) || m_listeners.count(a_nSession))
            return;
        m_listeners[a_nSession] = listener;
        for (;;) {
            m_changed.wait(hold, [&] { return listener->bGone || !listener->queue.empty(); });
            if (listener->bGone)
                break;
            const ovw::CMessage message = std::move(listener->queue.front());
            listener->queue.pop_front();
            listener->bWriting = true;
            hold.unlock();
            const bool bWritten = a_pipe.Write(message);
            hold.lock();
            listener->bWriting = false;
            if (!bWritten) {
                listener->bGone = true;
                break;
            }
            // After the session's end the platform waits for the queues to empty.
            if (listener->queue.empty())
                m_changed.notify_all();
        }
        m_listeners.erase(a_nSession);
        m_changed.notify_all();
    }

    ovw::CPlatform m_platform;
    std::wstring m_strPipe;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::map<std::uint32_t, std::shared_ptr<CListener>> m_listeners;
    HANDLE m_hEnded = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> m_bEndUntold{false};
    const DWORD m_dwFrameTimeOut;
    std::atomic<int> m_nClients{0};
    std::atomic<bool> m_bRefusing{false};  // told since a client last left
};

// Starts the registered application with the session's names in its
// environment; false (with a line on stderr) when it cannot be started.
bool StartApplication(const std::wstring& a_strProgram, const std::wstring& a_strAppName, const std::wstring& a_strPipe)
{
    ::SetEnvironmentVariableW(L"LUMET_OVW_PIPE", a_strPipe.c_str());
    ::SetEnvironmentVariableW(L"LUMET_OVW_APP", a_strAppName.c_str());
    std::wstring strCommand = L"\"" + a_strProgram + L"\"";
    const std::size_t nSlash = a_strProgram.find_last_of(L"\\/");
    const std::wstring strFolder = nSlash == std::wstring::npos ? std::wstring() : a_strProgram.substr(0, nSlash);
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!::CreateProcessW(a_strProgram.c_str(), strCommand.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          strFolder.empty() ? nullptr : strFolder.c_str(), &si, &pi)) {
        Print(stderr, "ovw: the application " + Narrow(a_strProgram) + " cannot be started (error " +
                          std::to_string(::GetLastError()) + ")\n");
        return false;
    }
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    Print(stdout, "ovw: started " + Narrow(a_strProgram) + " as \"" + Narrow(a_strAppName) + "\"\n");
    return true;
}

// A time-out option's value: 1 to 2^31 - 1 ms.
bool Milliseconds(const wchar_t* a_psz, DWORD& a_dw)
{
    wchar_t* pEnd = nullptr;
    const unsigned long long n = std::wcstoull(a_psz, &pEnd, 10);
    if (pEnd == a_psz || *pEnd != 0 || *a_psz == L'-' || n == 0 || n > 0x7FFFFFFF)
        return false;
    a_dw = static_cast<DWORD>(n);
    return true;
}

const char kUsage[] =
    "usage: ovw [--headless] [--mapdb FOLDER] [--pipe NAME] [--map NAME [--ro]]\n"
    "           [--app PROGRAM] [--app-name NAME] [--no-app] [--station ADDRESS]\n"
    "           [--frame-timeout MS]\n";

} // namespace

int wmain(int a_argc, wchar_t** a_argv)
{
    // Plain line ends, as in a Linux terminal under Wine.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    bool bHeadless = false, bNoApp = false, bReadOnly = false;
    std::wstring strMapDb, strPipe, strMap, strApp, strAppName = L"Lumet for OpenView", strStation = L"localhost";
    DWORD dwFrameTimeOut = kDefaultFrameTimeOut;
    for (int i = 1; i < a_argc; ++i) {
        const std::wstring arg = a_argv[i];
        const bool bValue = i + 1 < a_argc;
        if (arg == L"--headless") {
            bHeadless = true;
        } else if (arg == L"--no-app") {
            bNoApp = true;
        } else if (arg == L"--ro") {
            bReadOnly = true;
        } else if (arg == L"--mapdb" && bValue) {
            strMapDb = a_argv[++i];
        } else if (arg == L"--pipe" && bValue) {
            strPipe = a_argv[++i];
        } else if (arg == L"--map" && bValue) {
            strMap = a_argv[++i];
        } else if (arg == L"--app" && bValue) {
            strApp = a_argv[++i];
        } else if (arg == L"--app-name" && bValue && a_argv[i + 1][0] != 0) {
            strAppName = a_argv[++i];
        } else if (arg == L"--station" && bValue) {
            strStation = a_argv[++i];
        } else if (arg == L"--frame-timeout" && bValue && Milliseconds(a_argv[i + 1], dwFrameTimeOut)) {
            ++i;
        } else {
            Print(stderr, kUsage);
            return 2;
        }
    }
    if (strMapDb.empty()) {
        const std::wstring strPathName = RegistryText(kRegPlatformKey, kRegPathName);
        if (!strPathName.empty())
            strMapDb = WithSlash(strPathName) + L"databases\\openview\\mapdb";
    }
    if (strMapDb.empty()) {
        Print(stderr, "ovw: no map database folder: the platform's \"PathName\" is not set (lumet-setup /pathname:) "
                      "and no --mapdb was given\n");
        return 2;
    }
    ::CreateDirectoryW(strMapDb.c_str(), nullptr);
    const std::wstring strPath = ovw::PipePath(strPipe);
    // One platform per pipe: the first owns the name for as long as it runs
    // (the handle is never closed; the process's end lets it go).
    const std::wstring strMutex = strPath.substr(strPath.rfind(L'\\') + 1);
    HANDLE hOwner = ::CreateMutexW(nullptr, FALSE, strMutex.c_str());
    if (!hOwner || ::GetLastError() == ERROR_ALREADY_EXISTS) {
        Print(stderr, "ovw: another platform serves " + Narrow(strPath) + "\n");
        return 1;
    }
    auto pFirst = std::make_unique<ovw::CServerPipe>(ovw::CreatePipeInstance(strPath, true));
    if (!pFirst->IsValid()) {
        Print(stderr, "ovw: another platform serves " + Narrow(strPath) + "\n");
        return 1;
    }

    // Lives to the process's end: the connection threads use it until then.
    auto* pServer = new CServer(Narrow(strMapDb), strPath, dwFrameTimeOut);
    pServer->Platform().SetStation(Narrow(strStation));
    pServer->Platform().SetDefaultApp(Narrow(strAppName));
    pServer->Platform().SetNotice([](const std::string& a_strText) { Print(stderr, "ovw: " + a_strText + "\n"); });
    pServer->m_bWindows = !bHeadless;
    if (!strMap.empty()) {
        ovw::CMessage open;
        open.nKind = ovw::opOpenMap;
        open.items = {Narrow(strMap), std::int32_t{bReadOnly ? 1 : 2}};
        const ovw::CMessage answer = pServer->Handle(open, 0);
        std::int32_t nResult = -1;
        std::string strError;
        if (!answer.Int(0, nResult) || nResult != ovw::errNone) {
            answer.Text(1, strError);
            Print(stderr, "ovw: the map " + Narrow(strMap) + " cannot be opened: " + strError + "\n");
            return 1;
        }
    }
    Print(stdout, "ovw: serving " + Narrow(strPath) + ", maps in " + Narrow(strMapDb) + "\n");
    std::thread(&CServer::Accept, pServer, std::move(pFirst)).detach();

    if (!bNoApp) {
        if (strApp.empty()) {
            const std::wstring strInstall = RegistryText(kRegProductKey, kRegInstall);
            if (!strInstall.empty())
                strApp = WithSlash(strInstall) + L"Mapwick.exe";
        }
        if (strApp.empty())
            Print(stderr, "ovw: no registered application (the product's \"Install\" is not set); none started\n");
        else
            StartApplication(strApp, strAppName, strPipe.empty() ? strPath.substr(strPath.rfind(L"lumet-ovw-") + 10)
                                                                 : strPipe);
    }

    if (bHeadless) {
        ::WaitForSingleObject(pServer->EndedEvent(), INFINITE);
    } else {
        if (ovw::RunMapWindows(*pServer, ::GetModuleHandleW(nullptr), SW_SHOWNORMAL) < 0) {
            Print(stderr, "ovw: the map window cannot be made (is there a display?); use --headless\n");
            return 1;
        }
        // The windows closed (a person closed the map window, or the session
        // ended): the session ends, if it has not already.
        pServer->WindowClosed();
    }
    // The clients are told; give them a moment to take it and leave.
    pServer->WaitClientsGone(5000);
    Print(stdout, "ovw: the session ended\n");
    std::fflush(stdout);
    ::ExitProcess(0);
}
