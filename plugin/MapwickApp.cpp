/*
 * Runs a plug-in inside a network-map platform. It opens a session with the platform, registers
 * callbacks for session end, map open, submap and symbol changes and the menu actions, and routes
 * each callback to a method here, so InitInstance must finish before any of them can fire. Worker
 * threads (searcher, poller, trap listener, dialogs, message boxes) post registered messages to
 * the hidden main window. OnRegisteredMessage gathers the search and poll results into bursts
 * handled in time-limited turns, while offers and polling requests are fed a slice of symbols at a
 * time through "continue work" messages. Each map's registered-printer database and printer
 * versions are loaded from files when the map opens and saved when it closes or a search ends.
 * State shared with workers is guarded by m_lockPolling, m_lockTrap, m_search.lock and the
 * database's own lock.
 */
#include "MapwickApp.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "AddressNet.h"
#include "Communities.h"
#include "DlgAbout.h"
#include "DlgSecurity.h"
#include "dlg_security.h"
#include "DlgSetup.h"
#include "HelpFile.h"
#include "MapwickMessages.h"
#include "ProductKeys.h"
#include "Registry.h"
#include "Report.h"
#include "ResourceStringTable.h"
#include "ThreadModaless.h"
#include "ThreadSearch.h"
#include "MapwickPolling.h"
#include "MapwickSettings.h"
#include "TrapListener.h"
#include "BrowserCommand.h"
#include "StatusWindowLock.h"
#include "Trace.h"
#include "TraceFiles.h"
#include "res/dlg_about.h"

namespace {

// What a "continue work" message continues: by default the offers and the
// polling request, else the search's or the poller's results left waiting.
constexpr WPARAM kContinueSearchResults = 1;
// Any other wParam, including the 0 that ContinueOffers and ContinuePollingRequest post, falls
// through in OnOneMessage to both of those continuations, so these two values must stay distinct
// from 0.
constexpr WPARAM kContinuePollResults = 2;

// Symbols whose fields are read between two of the main thread's other
// messages (a couple of platform calls); LUMET_MAPWICK_SLICE makes it
// smaller, so that the tests go through many slices with few symbols.
std::size_t SliceSize()
{
    // The variable is read once per process. Unset, non-numeric or out-of-range text falls back to
    // 256: "abc" and "0" parse to 0, "5000" is above 4096, and all three give 256, while "64"
    // gives 64.
    static const std::size_t nSlice = [] {
        const char* pszSlice = std::getenv("LUMET_MAPWICK_SLICE");
        const long n = pszSlice ? std::strtol(pszSlice, nullptr, 10) : 0;
        return n > 0 && n <= 4096 ? static_cast<std::size_t>(n) : std::size_t{256};
    }();
    return nSlice;
}

// Resource string ids passed to CThreadMessage and ShowMessage; kIdsCaption is the caption of
// every box shown here.
constexpr UINT kIdsSearchAlreadyExists = 4;
constexpr UINT kIdsCaption = 5;
constexpr UINT kIdsSearchCanceledByMapChange = 6;
constexpr UINT kHelpFinder = 11;
constexpr UINT kIdsReadOnly = 1004;
constexpr UINT kIdsNoBrowser = 1000;
constexpr UINT kIdsNotAPrinter = 1001;
constexpr UINT kIdsBrowserFails = 1002;
constexpr UINT kIdsNotInstalled = 1003;

// UTF-16 to UTF-8, for trace lines and for the names FindNames returns.
std::string Narrow(const std::wstring& a_str)
{
    return winui::Utf8FromWide(a_str);
}

// Adds a backslash only when one is missing, so applying it twice is harmless: L"C:\\A" and
// L"C:\\A\\" both give L"C:\\A\\".
std::wstring WithSlash(std::wstring a_strPath)
{
    if (a_strPath.empty() || a_strPath.back() != L'\\')
        a_strPath += L'\\';
    return a_strPath;
}

// Reads a string under HKEY_LOCAL_MACHINE; when the key cannot be opened the result is the empty
// string it started as.
std::wstring RegistryText(LPCWSTR a_pszKey, LPCWSTR a_pszValue)
{
    CRegistry reg;
    std::wstring text;
    if (reg.Open(HKEY_LOCAL_MACHINE, a_pszKey))
        reg.QueryString(text, a_pszValue);
    return text;
}

// "Install"\MapInfo
std::wstring MapInfoDirectory()
{
    // The result never ends in a backslash, so callers add one with WithSlash before appending a
    // file name or pattern.
    return WithSlash(RegistryText(kRegProductKey, kRegInstall)) + L"MapInfo";
}

// The names of the entries a_strPattern finds that pass a_keep.
template <class TKeep>
std::vector<std::string> FindNames(const std::wstring& a_strPattern, TKeep a_keep)
{
    // Names come in the order the find functions report them, with "." and ".." always dropped. A
    // pattern that matches nothing, or a folder that does not exist, gives an empty vector with no
    // handle left open.
    std::vector<std::string> names;
    WIN32_FIND_DATAW data;
    HANDLE hFind = ::FindFirstFileW(a_strPattern.c_str(), &data);
    if (hFind == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::wstring name = data.cFileName;
        if (name != L"." && name != L".." && a_keep(data))
            names.push_back(Narrow(name));
    } while (::FindNextFileW(hFind, &data));
    ::FindClose(hFind);
    return names;
}

// The platform's callbacks, handed to the application. They run inside the
// platform library's message dispatch: an exception stops here, is traced,
// and the session goes on.
void SessionEndCB(void*, int, OVwMapInfo*, void*, int)
{
    // When no application object exists, the callback does nothing.
    winui::Guard("Mapwick's session-end callback", [] {
        if (CMapwickApp* pApp = CMapwickApp::Instance())
            pApp->OnSessionEnd();
    });
}

void MapOpenCallback(void*, int, OVwMapInfo* a_pMap, void*, int)
{
    winui::Guard("Mapwick's map-open callback", [&] {
        if (CMapwickApp* pApp = CMapwickApp::Instance())
            pApp->MapOpenCB(a_pMap);
    });
}

// The platform passes the change list untyped; for this event it is read as a submap change list.
void SubmapsChangedCB(void*, int, OVwMapInfo* a_pMap, void* a_pChanges, int a_nQualifier)
{
    winui::Guard("Mapwick's submaps callback", [&] {
        if (CMapwickApp* pApp = CMapwickApp::Instance())
            pApp->OnSubmapsChanged(a_pMap, static_cast<const OVwSubmapChangeList*>(a_pChanges), a_nQualifier);
    });
}

// For this event the untyped change list is read as a symbol change list.
void SymbolsChangedCB(void*, int, OVwMapInfo* a_pMap, void* a_pChanges, int a_nQualifier)
{
    winui::Guard("Mapwick's symbols callback", [&] {
        if (CMapwickApp* pApp = CMapwickApp::Instance())
            pApp->OnSymbolsChanged(a_pMap, static_cast<const OVwSymbolChangeList*>(a_pChanges), a_nQualifier);
    });
}

// Tests prove the stop with a handler that throws: LUMET_MAPWICK_THROW_IN_ACTION
// names an action whose handler throws before it does anything.
void ThrowIfTestAsks(const char* a_pszAction)
{
    // The variable is read once per process and kept for every later call.
    static const std::string s_strAction = [] {
        const char* psz = std::getenv("LUMET_MAPWICK_THROW_IN_ACTION");
        return std::string(psz ? psz : "");
    }();
    // An unset or empty variable never matches, so in normal runs nothing is thrown.
    if (!s_strAction.empty() && a_pszAction && s_strAction == a_pszAction)
        throw std::runtime_error("thrown in the action's handler for a test");
}

void ActionCB(void*, const char* a_pszAction, const char*, OVwObjectIdList* a_pSelection, int, char**,
              OVwMapInfo* a_pMap)
{
    winui::Guard("Mapwick's action callback", [&] {
        ThrowIfTestAsks(a_pszAction);
        if (CMapwickApp* pApp = CMapwickApp::Instance())
            pApp->OnAction(a_pszAction, a_pSelection, a_pMap);
    });
}

} // namespace

// The action names registered in RegisterActions. OnAction compares the action text against the
// same literals, so a renamed action must change in both places.
const char* const CMapwickApp::kActions[10] = {
    "Lumet Settings", "Register Open map", "Register Selected nodes", "Delete Open map", "Delete Selected nodes",
    "Detail",         "Help",              "About",                   "Network Settings", "SNMP Security",
};

// The map adapter is handed a function that finds the session address on first use and yields an
// empty string while it is unknown. The context bundles the main window handle, the core, the
// waiting-thread list, the search state and a callback that wakes the poller for one printer.
CMapwickApp::CMapwickApp()
    : m_mapAdapter([this] {
          FindSessionAddress();
          return HasSessionAddress() ? m_strSessionAddress : std::string();
      }),
      m_core(m_mapAdapter), m_context{m_hMainWindow, m_core, m_waiting, m_search,
                                                [this](std::uint32_t a_nObject) { WakePrinter(a_nObject); }}
{
    SetAppName(L"Mapwick");
}

CMapwickApp::~CMapwickApp() = default;

CMapwickApp* CMapwickApp::Instance()
{
    return static_cast<CMapwickApp*>(winui::Application::Instance());
}

// --- Start and end ---------------------------------------------------------

BOOL CMapwickApp::InitInstance()
{
    // Recorded before any worker thread is created.
    m_waiting.SetMainThread(::GetCurrentThreadId());
    // Released in ExitInstance only when this handle is positive.
    m_hGateway = MIBInitialize();
    OpenMainTrace();
    OpenMibTrace();
    // The session comes first: if it fails, nothing else is made and the application stops.
    if (!StartSession())
        return FALSE;
    SetHelpFilePath(ReadHelpFilePath());
    // Runs once the session is up, so the platform's map folders can be compared with the map
    // files.
    DeleteOrphanMapInfoFiles();

    winui::InitCommonControls();
    m_pDlgSetup = std::make_unique<CDlgSetup>(m_core.Settings(), *this);
    // On failure the pointer is reset, so ExitInstance and the callbacks find no half-made window.
    if (!m_pDlgSetup->Create()) {
        Trace("CMapwickApp::InitInstance(), the main window cannot be made\n");
        m_pDlgSetup.reset();
        return FALSE;
    }
    SetMainWnd(m_pDlgSetup.get());
    // TakeResults pulls queued results only for this window, through PeekMessageW.
    m_hMainWindow = m_pDlgSetup->GetSafeHwnd();
    ::UpdateWindow(m_pDlgSetup->GetSafeHwnd());
    // The window stays hidden until the "Lumet Settings" action shows it.
    m_pDlgSetup->ShowWindow(SW_HIDE);

    // Callbacks are registered only after the main window exists, because their handlers show it
    // and post to it.
    if (!RegisterCallbacks() || !RegisterActions())
        return FALSE;
    // The map already open at start is handled as if it had just opened: its file is loaded and
    // its workers started.
    COVwMap map;
    map.OVwCopyMapInfo();
    OnMapOpen(map);
    return TRUE;
}

int CMapwickApp::ExitInstance()
{
    // Teardown goes in reverse: workers and waiting threads first, then the platform session and
    // the gateway, then the window. The traces close last so every earlier step can still write to
    // them.
    SetHelpFilePath(std::wstring());
    DeleteWaitingThread(true);
    EndSession();
    if (m_hGateway > 0)
        MIBRelease(m_hGateway);
    m_hGateway = 0;
    m_hMainWindow = nullptr;
    SetMainWnd(nullptr);
    m_pDlgSetup.reset();
    CloseMibTrace();
    CloseMainTrace();
    return Application::ExitInstance();
}

bool CMapwickApp::StartSession()
{
    // The flag stays true on every failure, so EndSession skips OVwDbDone and OVwDone.
    m_bNotConnected = true;
    const char* pszFailed = nullptr;
    const char* pszApp = nullptr;
    // The chain stops at the first call that fails, and pszFailed names that call for the trace.
    if (_OVwInit(5) != 0)
        pszFailed = "OVwInit()";
    else if (OVwDbInit() != 0)
        pszFailed = "OVwDbInit()";
    else if (!(pszApp = OVwGetAppName()))
        pszFailed = "OVwGetAppName()";
    if (pszFailed) {
        TraceOVwError(pszFailed);
        m_bNotConnected = true;
        return false;
    }
    SetMapwickAppName(pszApp);
    // With no map passed, the current map's information is copied from the platform.
    UpdateMapName(nullptr);
    FindSessionAddress();
    m_bNotConnected = false;
    return true;
}

void CMapwickApp::EndSession()
{
    // Only a connected session is shut down, but the names and flags are cleared in every case, so
    // the next StartSession looks the address up again.
    if (!m_bNotConnected) {
        OVwDbDone();
        OVwDone();
        m_bNotConnected = true;
    }
    SetMapwickAppName(std::string());
    m_strSessionAddress.clear();
    m_bSessionAddressKnown = false;
    m_strMapName.clear();
    m_bMapNameStored = false;
}

// The name comes from the map the callback received, or else from a fresh copy of the current map.
// When neither is available the name is empty, the stamp 0 and m_bMapWritable keeps its old value.
// The stamp is stored only together with a changed name. For example, with "Net1" and stamp 7
// stored, a callback for "Net1" with stamp 9 leaves 7 in place, while one for "Net2" stores stamp
// 9.
void CMapwickApp::UpdateMapName(OVwMapInfo* a_pMap)
{
    std::string strName;
    std::uint32_t nStamp = 0;
    COVwMap map;
    if (a_pMap) {
        const COVwMapView received(a_pMap);
        strName = received.GetName();
        nStamp = received.GetStamp();
        m_bMapWritable = received.IsWritable();
    } else if (map.OVwCopyMapInfo()) {
        strName = map.GetName();
        nStamp = map.GetStamp();
        m_bMapWritable = map.IsWritable();
    }
    const bool bChanged = !m_bMapNameStored || strName != m_strMapName;
    Trace("Update MapName, old: %s , new: %s, bool=%d\n", m_strMapName.c_str(), strName.c_str(), bChanged ? 1 : 0);
    if (bChanged) {
        m_strMapName = strName;
        m_nMapStamp = nStamp;
        m_bMapNameStored = true;
    }
}

// The result is cached: once found, even as an empty string, the address is not looked up again
// until EndSession clears the flag.
void CMapwickApp::FindSessionAddress()
{
    if (m_bSessionAddressKnown)
        return;
    const char* pszSession = OVwSessionId();
    std::string strStation = pszSession ? pszSession : "";
    const std::size_t nColon = strStation.find(':');
    // Only the text before the first colon names the station: "abc:1" gives "abc", and text with
    // no colon gives an empty station and so an empty address.
    strStation = nColon == std::string::npos ? std::string() : strStation.substr(0, nColon);
    std::string strAddress;
    const CAddressIp ip(strStation);
    const CAddressIpx ipx(strStation);
    // The station is tried first as an IP address, then as an IPX address, then as a host name in
    // the platform's database.
    if (ip.IsValid()) {
        strAddress = ip.Format();
    } else if (ipx.IsValid()) {
        strAddress = ipx.Format();
    } else if (const OVwObjectId nObject = strStation.empty() ? 0 : OVwDbHostnameToObjectId(strStation.c_str())) {
        COVwMap map;
        COVwSymbolList symbols;
        // Only the first symbol of the object on the current map gives the address.
        if (map.OVwCopyMapInfo() && symbols.SetByObject(map, nObject) && symbols.GetCount() > 0)
            strAddress = symbols[0].GetAddress();
    }
    Trace("Session Address: %s\n", strAddress.c_str());
    m_strSessionAddress = strAddress;
    m_bSessionAddressKnown = true;
}

bool CMapwickApp::RegisterCallbacks()
{
    const struct {
        int nEvent;
        OVwCallbackProc proc;
    } callbacks[] = {
        {OVW_EVENT_SESSION_END, SessionEndCB},
        {OVW_EVENT_MAP_OPEN, MapOpenCallback},
        {OVW_EVENT_SUBMAPS_CHANGED, SubmapsChangedCB},
        {OVW_EVENT_SYMBOLS_CHANGED, SymbolsChangedCB},
    };
    // Stops at the first registration that fails; the callbacks registered before it stay
    // registered.
    for (const auto& callback : callbacks)
        if (OVwAddCallback(callback.nEvent, 0, callback.proc, nullptr) != 0) {
            TraceOVwError("OVwAddCallback()");
            return false;
        }
    return true;
}

bool CMapwickApp::RegisterActions()
{
    // Like RegisterCallbacks, the loop stops at the first failure.
    for (const char* pszAction : kActions)
        if (OVwAddActionCallback(pszAction, ActionCB, nullptr) != 0) {
            TraceOVwError("OVwAddActionCallback()");
            return false;
        }
    return true;
}

// --- Map opening and closing -------------------------------------------------

void CMapwickApp::OnSessionEnd()
{
    // The map is closed and saved only while connected. The setup window is asked to close in
    // every case, through a posted WM_CLOSE that is handled after this callback returns.
    if (!m_bNotConnected) {
        if (m_pDlgSetup)
            m_pDlgSetup->ShowWindow(SW_HIDE);
        OnMapClose();
        DeleteOrphanMapInfoFiles();
        DeleteWaitingThread(true);
    }
    if (m_pDlgSetup && m_pDlgSetup->GetSafeHwnd())
        ::PostMessageW(m_pDlgSetup->GetSafeHwnd(), WM_CLOSE, 0, 0);
}

void CMapwickApp::MapOpenCB(OVwMapInfo* a_pMap)
{
    Trace("::MapOpenCB(), start....\n");
    // Between a successful begin and the end of this method, every path must call OVwEndMapSync,
    // including the early return for another map.
    if (OVwBeginMapSync(a_pMap) != 0) {
        TraceOVwError("OVwBeginMapSync()");
        Trace("::MapOpenCB(), end\n");
        return;
    }
    if (!IsCurrentMap(a_pMap)) {
        OVwEndMapSync(a_pMap);
        return;
    }
    // Read before OnMapClose, which stops the search.
    const bool bSearching = m_search.pSearch != nullptr;
    OnMapClose();
    if (bSearching) {
        // The user learns that the search stopped before the new map's starts.
        CThreadMessage message(kIdsSearchCanceledByMapChange, kIdsCaption);
        // WaitExit(INFINITE) blocks this callback until the user closes the box, so the message
        // appears before the new map's automatic search can start.
        if (message.CreateThread())
            message.WaitExit(INFINITE);
    }
    // The new name and stamp are stored before OnMapOpen, so LoadDoc builds the new map's file
    // name and checks the file against the new stamp.
    UpdateMapName(a_pMap);
    FindSessionAddress();
    const COVwMapView map(a_pMap);
    OnMapOpen(map);
    OVwEndMapSync(a_pMap);
    Trace("::MapOpenCB(), end\n");
}

void CMapwickApp::OnMapOpen(const COVwMapView& a_map)
{
    const std::int32_t nMapId = m_core.OpenedMap();
    Trace("CMapwickApp::OnMapOpen(), name: %s, map-id: %d, start\n", a_map.GetName().c_str(), static_cast<int>(nMapId));
    // The database is loaded before AutoRegisterMap, so submaps it records as searched are
    // skipped.
    LoadDoc();
    AutoRegisterMap(a_map);
    // With status watching off, any poller is stopped and the alerts it raised are dropped.
    if (Settings().bStatusWatch) {
        EnablePolling(true);
    } else {
        EnablePolling(false);
        m_core.Alerts().RemoveAll();
    }
    // EnableTrap opens a listener only when the settings also accept traps.
    EnableTrap(Settings().bTrapAccept);
    Trace("CMapwickApp::OnMapOpen(), name: %s, Success!\n", a_map.GetName().c_str());
}

void CMapwickApp::OnMapClose()
{
    Trace("CMapwickApp::OnMapClose(), name: %s, map-id: %d, start....\n", m_strMapName.c_str(),
          static_cast<int>(m_core.MapId()));
    // Traps and polling stop first so no new results arrive; then the search stops and the
    // database is saved with what was found.
    EnableTrap(false);
    DeleteWaitingThread(false);
    EnablePolling(false);
    m_core.Alerts().RemoveAll();
    StopSearch();
    SaveDoc();
    Trace("CMapwickApp::OnMapClose(), name: %s, end\n", m_strMapName.c_str());
}

void CMapwickApp::OnAddSymbols(const COVwMapView&, const COVwSymbolList& a_symbols)
{
    // Added symbols are only traced here; a search for new submaps starts from OnSubmapsChanged
    // instead.
    if (Settings().bAutoSearch)
        Trace("OnAddSymbols(), MapName: %s, SymbolList-Count: %d\n", m_strMapName.c_str(),
              static_cast<int>(a_symbols.GetCount()));
}

void CMapwickApp::OnSubmapsChanged(OVwMapInfo* a_pMap, const OVwSubmapChangeList* a_pChanges, int a_nQualifier)
{
    // Only additions on the current map matter, and only submaps with the "added" mask are kept.
    if (a_nQualifier != OVW_QUALIFIER_ADDED || !IsCurrentMap(a_pMap))
        return;
    const COVwMapView map(a_pMap);
    const COVwSubmapList submaps(a_pChanges, OVW_MASK_SUBMAP_ADDED);
    OnSubmapChange(map, submaps);
}

void CMapwickApp::OnSymbolsChanged(OVwMapInfo* a_pMap, const OVwSymbolChangeList* a_pChanges, int a_nQualifier)
{
    // Its own changes come back too: those are already as it wants them.
    if (a_nQualifier == OVW_QUALIFIER_OWN_CHANGE || !IsCurrentMap(a_pMap))
        return;
    const COVwMapView map(a_pMap);
    // Symbols that were only added are traced. Symbols whose type or applications changed and that
    // belong to this plug-in are marked as printers again through the core.
    const COVwSymbolList added(a_pChanges, OVW_MASK_SYMBOL_ADDED);
    if (added.GetCount() > 0)
        OnAddSymbols(map, added);
    const COVwSymbolList changed(a_pChanges, OVW_MASK_SYMBOL_TYPE | OVW_MASK_SYMBOL_APPS);
    for (std::size_t i = 0; i < changed.GetCount(); ++i)
        if (IsOwnSymbol(changed[i])) {
            COVwMapSymbol symbol(map, changed[i]);
            m_core.MarkPrinter(symbol);
        }
}

// --- Worker threads --------------------------------------------------------------

void CMapwickApp::OnSettingsAccepted(const CMapwickSettings& a_settings)
{
    // Both calls check the stored settings again, so these settings must already be saved when
    // this runs.
    EnablePolling(a_settings.bStatusWatch);
    EnableTrap(a_settings.bTrapAccept);
    if (a_settings.bAutoSearch)
        AutoRegisterCurrentMap();
}

// Returns whether a poller existed before the call, which lets the delete actions restore the
// earlier state. Enabling wakes an existing poller or creates one for the current map id, but only
// while the stored settings still ask for status watching. Disabling posts a quit message, hands
// the thread to the waiting list and resets the status of the plug-in's symbols, tracing the first
// step that failed as 1, 2 or 3.
bool CMapwickApp::EnablePolling(bool a_bPolling)
{
    bool bExisted = false;
    {
        std::lock_guard<std::mutex> hold(m_lockPolling);
        bExisted = m_pThreadPolling != nullptr;
        Trace("CMapwickApp::EnablePolling(a_bPolling=%d), pThread: %p\n", a_bPolling ? 1 : 0,
              static_cast<void*>(m_pThreadPolling.get()));
        if (a_bPolling) {
            if (Settings().bStatusWatch) {
                if (m_pThreadPolling) {
                    m_pThreadPolling->WakeUp();
                } else {
                    auto pThread = std::make_unique<CThreadPolling>(m_context, m_core.MapId());
                    // When the thread cannot start, the unique_ptr frees the object and no poller
                    // is left.
                    if (pThread->CreateThread()) {
                        Trace("CMapwickApp::EnablePolling(a_bPolling=%d), Create: %p\n", 1,
                              static_cast<void*>(pThread.get()));
                        m_pThreadPolling = std::move(pThread);
                    }
                }
            }
        } else if (m_pThreadPolling) {
            m_pThreadPolling->PostQuit();
            // The thread object is handed to the waiting list rather than destroyed here, after it
            // has been told to quit.
            AddWaitingThread(std::move(m_pThreadPolling));
            // The printers' symbols show their IP status again.
            int nFailure = 0;
            COVwMap map;
            COVwSymbolList symbols;
            if (!map.OVwCopyMapInfo())
                nFailure = 1;
            else if (!map.ListAppSymbols(symbols, MapwickAppName().c_str()))
                nFailure = 2;
            // The loop stops at the first symbol whose status cannot be reset.
            for (std::size_t i = 0; nFailure == 0 && i < symbols.GetCount(); ++i)
                if (!symbols[i].ResetStatus(map))
                    nFailure = 3;
            if (nFailure != 0)
                Trace("CMapwickApp::EnablePolling(), OVwApi not connect, throw-num=%d\n", nFailure);
        }
    }
    // Runs after m_lockPolling has been released.
    DeleteWaitingThread(false);
    return bExisted;
}

bool CMapwickApp::EnableTrap(bool a_bTrap)
{
    // Returns whether a listener existed before the call.
    std::lock_guard<std::mutex> hold(m_lockTrap);
    const bool bExisted = m_pTrap != nullptr;
    Trace("CMapwickApp::EnableTrap(BOOL=%d), pTrap: %p\n", a_bTrap ? 1 : 0, static_cast<void*>(m_pTrap.get()));
    // A single copy of the settings, so the community and the security settings come from the same
    // version.
    const CMapwickSettings settings = Settings();
    if (a_bTrap) {
        // An existing listener only receives the current credentials; it is not reopened.
        if (m_pTrap) {
            m_pTrap->SetCommunity(settings.strCommunity);
            m_pTrap->SetSecurity(settings.security);
        } else if (settings.bTrapAccept) {
            m_pTrap = std::make_unique<CTrapPlugIn>(m_context);
            m_pTrap->SetCommunity(settings.strCommunity);
            m_pTrap->SetSecurity(settings.security);
            // A listener that cannot open stays, and receives nothing: the
            // trace says so, since nothing else will.
            if (!m_pTrap->Open())
                Trace("CMapwickApp::EnableTrap(), the trap listener cannot open: no trap will be received\n");
        }
    } else if (m_pTrap) {
        // The listener is closed before it is destroyed.
        m_pTrap->Close();
        m_pTrap.reset();
    }
    return bExisted;
}

void CMapwickApp::OnSetupTimer()
{
    DeleteWaitingThread(false);
    // Credentials saved in the SNMP Security dialog reach the trap listener
    // here (the workers take them at their next read).
    {
        // Same lock as EnableTrap, so the listener cannot be closed and freed while its
        // credentials are being set.
        std::lock_guard<std::mutex> hold(m_lockTrap);
        if (m_pTrap)
            m_pTrap->SetSecurity(Settings().security);
    }
    if (m_pDlgSetup)
        m_pDlgSetup->ShowLastCycle(m_core.LastCycle());
}

// Reached through the context's callback. The lock keeps the poller from being replaced during the
// call, and with no poller the call does nothing.
void CMapwickApp::WakePrinter(std::uint32_t a_nObject)
{
    std::lock_guard<std::mutex> hold(m_lockPolling);
    if (m_pThreadPolling)
        m_pThreadPolling->WakePrinter(a_nObject);
}

// Refuses while a search runs. The lock is released before Offer because Offer can reach
// FinishOffer, which takes the same non-recursive mutex. A true result means only that the symbols
// were queued.
bool CMapwickApp::StartSearch(COVwSymbolList& a_symbols, bool a_bWholeMap, std::unique_ptr<COVwSymbolPager> a_pRest)
{
    {
        std::lock_guard<std::mutex> hold(m_search.lock);
        if (m_search.pSearch) {
            ShowMessageSearchAlreadyExist();
            return false;
        }
    }
    Offer(a_symbols, a_bWholeMap, true, std::move(a_pRest));
    return true;
}

// The symbols are copied into a new offer at the back of the queue. Only an offer that becomes the
// queue's first is started here; a later one waits until ContinueOffers reaches it through posted
// messages. With the queue empty, the new offer gives size 1 and ContinueOffers runs at once; with
// an offer still pending the size is 2 and nothing runs.
void CMapwickApp::Offer(COVwSymbolList& a_symbols, bool a_bWholeMap, bool a_bOwnSearch,
                        std::unique_ptr<COVwSymbolPager> a_pRest)
{
    COffer offer;
    offer.nMapId = m_core.MapId();
    offer.pSymbols = std::make_unique<COVwSymbolList>();
    offer.pSymbols->Append(a_symbols);
    offer.pRest = std::move(a_pRest);
    offer.bWholeMap = a_bWholeMap;
    offer.bOwnSearch = a_bOwnSearch;
    m_offers.push_back(std::move(offer));
    if (m_offers.size() == 1)
        ContinueOffers();
}

void CMapwickApp::ContinueOffers()
{
    // Each call handles one slice of the front offer. An offer made for a map that is no longer
    // current is dropped without being finished. With a slice of 256, 600 symbols and no pager,
    // three calls handle 0–256, 256–512 and 512–600; the first two post a continue message and the
    // third calls FinishOffer.
    const std::size_t kSlice = SliceSize();
    if (m_offers.empty())
        return;
    COffer& offer = m_offers.front();
    if (offer.nMapId == m_core.MapId()) {
        COVwSymbolList& symbols = *offer.pSymbols;
        // When the listed symbols are used up and a pager remains, the next page is appended; if
        // the map cannot be copied, the pager is dropped instead.
        if (offer.nNext == symbols.GetCount() && offer.pRest) {
            COVwMap map;
            if (map.OVwCopyMapInfo())
                offer.pRest->Next(map, symbols, kSlice);
            else
                offer.pRest.reset();
        }
        const std::size_t nEnd = std::min(symbols.GetCount(), offer.nNext + kSlice);
        symbols.ReadFields(offer.nNext, nEnd - offer.nNext);
        // What a search is offered for a symbol: its address and SNMP
        // support, only for a node whose status is normal.
        for (std::size_t i = offer.nNext; i < nEnd; ++i) {
            const COVwSymbol& symbol = symbols[i];
            // By default the address is empty and SNMP is off; such entries are still passed to
            // the search, and with only these FinishOffer starts none.
            COffered offered{{}, symbol.GetObjectId(), symbol.GetSubmapId(), false};
            if (symbol.IsNode() && symbol.GetStatusDefault() == OVW_STATUS_NORMAL) {
                offered.strAddress = symbol.GetAddress();
                offered.bSnmp = symbol.IsSNMPSupported();
            }
            offer.offered.push_back(std::move(offered));
        }
        offer.nNext = nEnd;
        // A finished pager is dropped so the test below can end the offer.
        if (offer.pRest && offer.pRest->Done())
            offer.pRest.reset();
        if (offer.nNext < symbols.GetCount() || offer.pRest) {
            m_context.Post(g_nMsgContinueWork, 0, 0);
            return;
        }
        FinishOffer(offer);
    }
    // Reached after an offer is finished or found stale; the next offer is started by a posted
    // message rather than in this call.
    m_offers.pop_front();
    if (!m_offers.empty())
        m_context.Post(g_nMsgContinueWork, 0, 0);
}

// An offer that does not come from the user's own action feeds a new pause-search thread, even
// while a search runs. An own search starts a new search thread only if some symbol has an
// address; otherwise its submaps are recorded as searched. Whole-map offers pass each symbol's
// submap to the search, and other offers do not.
void CMapwickApp::FinishOffer(const COffer& a_offer)
{
    auto feed = [&](auto& a_search) {
        for (const COffered& offered : a_offer.offered) {
            if (a_offer.bWholeMap)
                a_search.AddSubmapObject(offered.strAddress, offered.nObject, offered.nSubmap, offered.bSnmp, 1);
            else
                a_search.AddObject(offered.strAddress, offered.nObject, offered.bSnmp, 1);
        }
    };
    if (!a_offer.bOwnSearch) {
        // The pause thread is fed before it starts; if it cannot start, the object is freed and
        // nothing is searched.
        auto pPause = std::make_unique<CThreadPauseSearch>(m_context, a_offer.nMapId);
        Trace("CMapwickApp::execSearch(), CreateThreadPauseSearch: %p\n", static_cast<void*>(pPause.get()));
        feed(*pPause);
        if (!pPause->CreateThread())
            return;
        AddWaitingThread(std::move(pPause));
        return;
    }
    // Checked again because another offer may have started a search after StartSearch's check; the
    // lock is held until the method returns.
    std::lock_guard<std::mutex> hold(m_search.lock);
    if (m_search.pSearch) {
        ShowMessageSearchAlreadyExist();
        return;
    }
    const bool bSearchable = std::any_of(a_offer.offered.begin(), a_offer.offered.end(),
                                         [](const COffered& a_offered) { return !a_offered.strAddress.empty(); });
    if (bSearchable) {
        auto pSearch = std::make_unique<CThreadSearch>(m_context, a_offer.nMapId);
        // The thread is asked to pause before it starts, and WaitPause blocks until it has paused.
        // Only then is it fed and restarted, so it starts searching with the full list.
        pSearch->PostPause();
        if (!pSearch->CreateThread())
            return;
        pSearch->WaitPause(INFINITE);
        feed(*pSearch);
        pSearch->Restart();
        m_search.pSearch = std::move(pSearch);
    } else {
        // Nothing here can answer: its submaps count as searched.
        CMapDatabase& database = m_core.Database();
        std::lock_guard<std::mutex> holdDatabase(database.lock);
        for (const COffered& offered : a_offer.offered)
            database.doc.m_submaps.SetState(offered.nSubmap, CSubmapSearch::kSearched);
    }
}

// The quit message and the handover of the thread happen under the search lock.
// DeleteWaitingThread runs only after that lock is released.
bool CMapwickApp::StopSearch()
{
    Trace("CMapwickApp::StopSearch()\n");
    bool bStopped = false;
    {
        std::lock_guard<std::mutex> hold(m_search.lock);
        if (m_search.pSearch) {
            m_search.pSearch->PostQuit();
            AddWaitingThread(std::move(m_search.pSearch));
            bStopped = true;
        }
    }
    DeleteWaitingThread(false);
    Trace("CMapwickApp::StopSearch(), bSuccess: %d\n", bStopped ? 1 : 0);
    return bStopped;
}

// Runs only for a writable current map with automatic search on and no search running. Submaps
// that are excluded, or that the database records as searched, are left out. The search lock is
// released at the end of its block, before StartSearch takes it again.
void CMapwickApp::AutoRegisterMap(const COVwMapView& a_map)
{
    if (!a_map.IsWritable())
        return;
    {
        std::unique_lock<std::mutex> hold(m_search.lock);
        // When a search runs, NoSearchRunning releases the lock and shows the "already exists"
        // message.
        if (!NoSearchRunning(hold))
            return;
    }
    if (!Settings().bAutoSearch || !IsCurrentMap(a_map.GetRecord()))
        return;
    COVwSubmapList submaps;
    if (!a_map.ListSubmaps(submaps))
        return;
    std::vector<std::uint32_t> toSearch;
    for (std::size_t i = 0; i < submaps.GetCount(); ++i) {
        bool bSkip = submaps[i].IsExcludedFromSearch();
        if (!bSkip) {
            // The database lock is held for one submap at a time.
            std::lock_guard<std::mutex> hold(m_core.Database().lock);
            bSkip = m_core.Database().doc.m_submaps.IsSearched(submaps[i].GetId());
        }
        if (!bSkip)
            toSearch.push_back(submaps[i].GetId());
    }
    COVwSymbolList symbols;
    std::size_t nAll = 0;
    auto pRest = ListFirstPages(a_map, toSearch, symbols, nAll);
    // When the first page finds nothing, no search starts.
    if (nAll > 0)
        StartSearch(symbols, true, std::move(pRest));
}

// When a submap search already runs, nothing happens. Any other running search makes
// AutoRegisterMap show the "already exists" message.
void CMapwickApp::AutoRegisterCurrentMap()
{
    {
        std::lock_guard<std::mutex> hold(m_search.lock);
        if (m_search.pSearch && m_search.pSearch->m_bSubmapSearch)
            return;
    }
    COVwMap map;
    if (map.OVwCopyMapInfo())
        AutoRegisterMap(map);
}

// Uses the same filter as AutoRegisterMap but goes through execSearch, so the new submaps are
// given to a pause-search thread instead of being refused while a search runs.
void CMapwickApp::OnSubmapChange(const COVwMapView& a_map, const COVwSubmapList& a_submaps)
{
    if (!Settings().bAutoSearch)
        return;
    std::vector<std::uint32_t> toSearch;
    for (std::size_t i = 0; i < a_submaps.GetCount(); ++i) {
        if (a_submaps[i].IsExcludedFromSearch())
            continue;
        {
            std::lock_guard<std::mutex> hold(m_core.Database().lock);
            if (m_core.Database().doc.m_submaps.IsSearched(a_submaps[i].GetId()))
                continue;
        }
        toSearch.push_back(a_submaps[i].GetId());
    }
    COVwSymbolList symbols;
    std::size_t nAll = 0;
    auto pRest = ListFirstPages(a_map, toSearch, symbols, nAll);
    if (nAll == 0)
        return;
    Trace("CMapwickApp::OnSubmapChange(), execSearch(list-count: %d)\n", static_cast<int>(nAll));
    execSearch(symbols, true, std::move(pRest));
}

// Builds a pager over the given submaps with no application filter and fills the first slice into
// a_symbols. a_nAll is Prime's result, which callers test for zero. A pager that is already done
// is dropped, so a null result means there are no more pages.
std::unique_ptr<COVwSymbolPager> CMapwickApp::ListFirstPages(const COVwMapView& a_map,
                                                             const std::vector<std::uint32_t>& a_submaps,
                                                             COVwSymbolList& a_symbols, std::size_t& a_nAll)
{
    auto pPager = std::make_unique<COVwSymbolPager>(a_submaps, std::string());
    a_nAll = pPager->Prime(a_map, a_symbols, SliceSize());
    if (pPager->Done())
        pPager.reset();
    return pPager;
}

void CMapwickApp::execSearch(COVwSymbolList& a_symbols, bool a_bWholeMap, std::unique_ptr<COVwSymbolPager> a_pRest)
{
    // An empty first page queues nothing, even when a pager was made.
    if (a_symbols.GetCount() == 0)
        return;
    Offer(a_symbols, a_bWholeMap, false, std::move(a_pRest));
}

void CMapwickApp::ShowMessageSearchAlreadyExist()
{
    // In front of the running search's progress window.
    if (CThreadModaless* pBox =
            ShowMessage(kIdsSearchAlreadyExists, m_search.pSearch ? m_search.pSearch->GetDialogWindow() : nullptr))
        Trace("CMapwickApp::ShowMessageSearchAlreadyExist(), CreateThread, m_hThread: %u\n",
              TraceHandleNumber(pBox->GetThreadHandle()));
}

// --- The registered-printer file -------------------------------------------------

std::wstring CMapwickApp::GetMapInfoFileName()
{
    // A read-only map has no file; LoadDoc and SaveDoc treat the empty name as "nothing to do".
    if (!m_bMapWritable) {
        Trace("CMapwickApp::GetMapInfoFileName(), map is ReadOnly\n");
        return {};
    }
    // The file is named after the map in the install folder's MapInfo folder: a map named
    // "Default" gives "<install>\MapInfo\Default.map".
    const std::wstring strName = WithSlash(MapInfoDirectory()) + winui::WideFromUtf8(m_strMapName) + L".map";
    Trace("CMapwickApp::GetMapInfoFileName(), FileName: %s\n", Narrow(strName).c_str());
    return strName;
}

void CMapwickApp::LoadDoc()
{
    CMapDatabase& database = m_core.Database();
    // The whole load runs under the database lock, and the database is emptied first, so a file
    // that fails leaves it empty rather than half read.
    std::lock_guard<std::mutex> hold(database.lock);
    database.doc.RemoveAll();
    const std::wstring strName = GetMapInfoFileName();
    if (strName.empty())
        return;
    // A file that cannot be used leaves the database empty, and the trace
    // says which file and why; a map without a file yet is no news.
    auto unused = [&](const std::string& a_strWhy) {
        Trace("CMapwickApp::LoadDoc(), map info file not used: %s: %s\n", Narrow(strName).c_str(), a_strWhy.c_str());
    };
    HANDLE hFile = ::CreateFileW(strName.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) {
        const DWORD dwError = ::GetLastError();
        // A missing file or folder is not traced.
        if (dwError != ERROR_FILE_NOT_FOUND && dwError != ERROR_PATH_NOT_FOUND)
            unused("cannot be opened, error " + std::to_string(dwError));
        return;
    }
    std::vector<std::uint8_t> bytes;
    LARGE_INTEGER size{};
    // Files of 0x40000000 bytes (1 GiB) or more are refused as unreadable.
    bool bRead = ::GetFileSizeEx(hFile, &size) && size.QuadPart < 0x40000000;
    if (bRead) {
        bytes.resize(static_cast<std::size_t>(size.QuadPart));
        DWORD dwRead = 0;
        // An empty file counts as read and is passed on as zero bytes.
        bRead = bytes.empty() || (::ReadFile(hFile, bytes.data(), static_cast<DWORD>(bytes.size()), &dwRead, nullptr) &&
                                  dwRead == bytes.size());
    }
    const DWORD dwError = bRead ? 0 : ::GetLastError();
    ::CloseHandle(hFile);
    std::string strWhy;
    if (!bRead)
        unused("cannot be read, error " + std::to_string(dwError));
    else if (!database.doc.ReadFile(bytes, m_nMapStamp, &strWhy))
        unused(strWhy);
    // Reached only when the map file could be opened, whether or not its contents were used.
    LoadVersions(strName);
}

// The versions printers answered, in "<map>.snmp" beside "<map>.map".
std::wstring CMapwickApp::VersionsFileName(const std::wstring& a_strMapInfo)
{
    // Drops the last four characters, the ".map" that GetMapInfoFileName always appends:
    // "...\Net.map" gives "...\Net.snmp".
    return a_strMapInfo.substr(0, a_strMapInfo.size() - 4) + L".snmp";
}

void CMapwickApp::LoadVersions(const std::wstring& a_strMapInfo)
{
    // Cleared first, so a missing file leaves no versions at all.
    m_core.Versions().Clear();
    HANDLE hFile = ::CreateFileW(VersionsFileName(a_strMapInfo).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return;
    std::string text(65536, '\0');
    std::string all;
    DWORD dwRead = 0;
    // Reads in 64 KiB chunks until end of file or an error. A new chunk is read only while less
    // than 16 MiB (1 << 24) has been gathered, so the total can exceed that by less than one
    // chunk.
    while (all.size() < (1u << 24) && ::ReadFile(hFile, text.data(), static_cast<DWORD>(text.size()), &dwRead, nullptr) &&
           dwRead)
        all.append(text.data(), dwRead);
    ::CloseHandle(hFile);
    m_core.Versions().Read(all);
}

void CMapwickApp::SaveVersions(const std::wstring& a_strMapInfo)
{
    const std::wstring strName = VersionsFileName(a_strMapInfo);
    const std::string text = m_core.Versions().Text();
    // With nothing to save, the old file is removed.
    if (text.empty()) {
        ::DeleteFileW(strName.c_str());
        return;
    }
    HANDLE hFile = ::CreateFileW(strName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                 nullptr);
    if (hFile == INVALID_HANDLE_VALUE) {
        Trace("CMapwickApp::SaveVersions(), file open error: %s\n", Narrow(strName).c_str());
        return;
    }
    DWORD dwWritten = 0;
    if (!::WriteFile(hFile, text.data(), static_cast<DWORD>(text.size()), &dwWritten, nullptr) ||
        dwWritten != text.size())
        Trace("CMapwickApp::SaveVersions(), write error: %s\n", Narrow(strName).c_str());
    ::CloseHandle(hFile);
}

// Returns false only when the map has no file name; open and write errors are only traced. The
// stamp is stored and the bytes built under the database lock, and the write happens after that
// lock is released.
bool CMapwickApp::SaveDoc()
{
    Trace("CMapwickApp::SaveDoc(), start....\n");
    const std::wstring strName = GetMapInfoFileName();
    if (strName.empty()) {
        Trace("CMapwickApp::SaveDoc(), MapInfoFile is Empty\n");
        return false;
    }
    // DeleteOrphanMapInfoFiles lists only .map files with the archive attribute, so this attribute
    // makes the file one it can remove.
    HANDLE hFile = ::CreateFileW(strName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_ARCHIVE,
                                 nullptr);
    if (hFile == INVALID_HANDLE_VALUE) {
        Trace("CMapwickApp::SaveDoc(), file open error: %s\n", Narrow(strName).c_str());
    } else {
        std::vector<std::uint8_t> bytes;
        {
            CMapDatabase& database = m_core.Database();
            std::lock_guard<std::mutex> hold(database.lock);
            database.doc.m_nStamp = m_nMapStamp;
            bytes = database.doc.FileBytes();
        }
        DWORD dwWritten = 0;
        if (!::WriteFile(hFile, bytes.data(), static_cast<DWORD>(bytes.size()), &dwWritten, nullptr) ||
            dwWritten != bytes.size())
            Trace("CMapwickApp::SaveDoc(), archive error: %s\n", Narrow(strName).c_str());
        ::CloseHandle(hFile);
    }
    // The versions file is saved even when the map file could not be written.
    SaveVersions(strName);
    Trace("CMapwickApp::SaveDoc(), end\n");
    return true;
}

// The platform's map folders and this plug-in's .map files are both listed, and the files that
// OrphanMapInfoFiles picks from those two lists are deleted from the MapInfo folder.
void CMapwickApp::DeleteOrphanMapInfoFiles()
{
    const std::wstring strMapDb = WithSlash(RegistryText(kRegPlatformKey, kRegPathName)) + L"databases\\openview\\mapdb\\";
    const std::vector<std::string> maps =
        FindNames(strMapDb + L"*", [](const WIN32_FIND_DATAW& a_data) {
            return (a_data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        });
    const std::wstring strDir = WithSlash(MapInfoDirectory());
    const std::vector<std::string> files = FindNames(strDir + L"*.map", [](const WIN32_FIND_DATAW& a_data) {
        return (a_data.dwFileAttributes & FILE_ATTRIBUTE_ARCHIVE) != 0;
    });
    for (const std::string& file : OrphanMapInfoFiles(maps, files))
        ::DeleteFileW((strDir + winui::WideFromUtf8(file)).c_str());
}

// --- Registered messages -----------------------------------------------------------

bool CMapwickApp::OnRegisteredMessage(UINT a_msg, WPARAM a_wParam, LPARAM a_lParam)
{
    // Search results and poll results are handled in bursts; every other registered message is
    // handled on its own.
    const bool bSearch = a_msg == g_nMsgFindOrvanSymbol || a_msg == g_nMsgResetOrvanSymbol;
    const bool bPolling = a_msg == g_nMsgRequestSearchData || a_msg == g_nMsgRequestWriteAlertMessage;
    if (bSearch || bPolling) {
        OnWorkerResults(a_msg, a_wParam, a_lParam, bSearch);
        return true;
    }
    return OnOneMessage(a_msg, a_wParam, a_lParam);
}

void CMapwickApp::OnWorkerResults(UINT a_msg, WPARAM a_wParam, LPARAM a_lParam, bool a_bSearch)
{
    MSG result{};
    result.message = a_msg;
    result.wParam = a_wParam;
    result.lParam = a_lParam;
    // Burst 0 holds search results and burst 1 poll results.
    m_bursts[a_bSearch ? 0 : 1].pending.push_back(result);
    TakeResults(a_bSearch, false);
}

void CMapwickApp::TakeResults(bool a_bSearch, bool a_bAll)
{
    // The worker's results waiting behind this one are handled with it: their
    // objects' symbols are looked up in a few requests instead of a few for
    // each. The search's findings, or the poller's statuses and then its
    // alert lines, each kind in the order posted: a printer's status still
    // comes before its alert lines. As many are looked up as took about
    // 25 ms the times before (marking a found printer takes three platform
    // calls, a steady poll result none, and a call takes longer on a busy
    // machine), and once 25 ms are over the rest wait for the next turn, so
    // that the main thread is soon back to its other messages.
    CBurst& burst = m_bursts[a_bSearch ? 0 : 1];
    // A full drain uses the fixed cap; otherwise the size comes from the timings the burst
    // recorded on earlier turns.
    const std::size_t nMost = a_bAll ? CBurst::kMost : burst.Most();
    const auto tStart = std::chrono::steady_clock::now();
    auto elapsed = [&] { return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - tStart).count(); };
    const UINT kinds[2] = {a_bSearch ? g_nMsgFindOrvanSymbol : g_nMsgRequestSearchData,
                           a_bSearch ? g_nMsgResetOrvanSymbol : g_nMsgRequestWriteAlertMessage};
    MSG next{};
    // Pulls more queued results of the same two kinds for the main window, first kind before
    // second, until the turn is full. A full drain takes only what is already pending.
    for (const UINT nKind : kinds)
        while (!a_bAll && burst.pending.size() < nMost &&
               ::PeekMessageW(&next, m_hMainWindow, nKind, nKind, PM_REMOVE | PM_NOYIELD))
            burst.pending.push_back(next);
    const std::size_t nTurn = std::min(nMost, burst.pending.size());
    // A single result needs no batched lookup; for several, all their objects are looked up in one
    // go.
    if (nTurn > 1) {
        std::vector<std::uint32_t> objects;
        for (std::size_t i = 0; i < nTurn; ++i)
            objects.push_back(ParamObject(burst.pending[i].wParam));
        m_mapAdapter.LookUp(objects);
    }
    std::size_t nDone = 0;
    // At least one result is handled each turn, even past the budget, and a full drain handles the
    // whole turn. For example, with 40 in the turn and the budget spent after 12, 28 stay pending
    // and a continue message is posted.
    while (nDone < nTurn && (a_bAll || nDone == 0 || elapsed() < CBurst::kBudgetMs)) {
        const MSG result = burst.pending.front();
        burst.pending.pop_front();
        OnOneMessage(result.message, result.wParam, result.lParam);
        ++nDone;
    }
    // The batched lookup is dropped after the turn, before any other map changes are handled.
    m_mapAdapter.Forget();
    // The count and time recorded here size the next turn.
    burst.Took(nDone, elapsed());
    // At most one continue message per burst is pending; OnOneMessage clears the flag when it
    // arrives.
    if (!burst.pending.empty() && !burst.bContinuePosted) {
        burst.bContinuePosted = true;
        m_context.Post(g_nMsgContinueWork, a_bSearch ? kContinueSearchResults : kContinuePollResults, 0);
    }
}

// Returns false for a message it does not handle.
bool CMapwickApp::OnOneMessage(UINT a_msg, WPARAM a_wParam, LPARAM a_lParam)
{
    if (a_msg == g_nMsgRequestPollingData)
        OnRequestPollingData();
    else if (a_msg == g_nMsgRequestSearchData)
        OnRequestSearchData(a_wParam, a_lParam);
    else if (a_msg == g_nMsgFindOrvanSymbol)
        OnFindOrvanSymbol(a_wParam, a_lParam);
    else if (a_msg == g_nMsgResetOrvanSymbol)
        OnResetOrvanSymbol(a_wParam, a_lParam);
    else if (a_msg == g_nMsgFinishSearchSymbol) {
        // What the search found before it ended is on the map before the
        // map's file is saved.
        while (!m_bursts[0].pending.empty())
            TakeResults(true, true);
        OnFinishSearchSymbol(a_wParam);
    }
    else if (a_msg == g_nMsgRequestWriteAlertMessage)
        OnRequestWriteAlertMessage(a_wParam, a_lParam);
    else if (a_msg == g_nMsgContinueWork && (a_wParam == kContinueSearchResults || a_wParam == kContinuePollResults)) {
        const bool bSearch = a_wParam == kContinueSearchResults;
        // The flag is cleared before the turn so that the turn can post again if results remain.
        m_bursts[bSearch ? 0 : 1].bContinuePosted = false;
        TakeResults(bSearch, false);
    } else if (a_msg == g_nMsgContinueWork) {
        ContinueOffers();
        ContinuePollingRequest();
    }
    else
        return false;
    return true;
}

void CMapwickApp::OnRequestPollingData()
{
    DeleteWaitingThread(false);
    // A request still being answered was a poller's that is gone.
    m_pPollingRequest = std::make_unique<CPollingRequest>();
    m_pPollingRequest->nMapId = m_core.MapId();
    // The plug-in's symbols a page at a time, each page handed on with the
    // next slice.
    COVwMap map;
    COVwSubmapList submaps;
    // The pager lists only this application's symbols over every submap; without a map or submaps
    // the request has no pager and ends after its first call.
    if (map.OVwCopyMapInfo() && map.ListSubmaps(submaps))
        m_pPollingRequest->pRest = std::make_unique<COVwSymbolPager>(submaps.GetIds(), MapwickAppName());
    ContinuePollingRequest();
}

void CMapwickApp::ContinuePollingRequest()
{
    // Each call adds one slice of printers to the poller. The request is dropped when the map has
    // changed or when no poller remains. The targets are computed before m_lockPolling is taken.
    const std::size_t kSlice = SliceSize();
    if (!m_pPollingRequest)
        return;
    CPollingRequest& request = *m_pPollingRequest;
    if (request.nMapId != m_core.MapId()) {
        m_pPollingRequest.reset();
        return;
    }
    if (request.nNext == request.symbols.GetCount() && request.pRest) {
        COVwMap map;
        if (map.OVwCopyMapInfo())
            request.pRest->Next(map, request.symbols, kSlice);
        // A map that could not be copied also drops the pager.
        if (!map.GetRecord() || request.pRest->Done())
            request.pRest.reset();
    }
    const auto targets = m_core.PollTargets(COVwMapAdapter::Printers(request.symbols, request.nNext, kSlice));
    std::lock_guard<std::mutex> hold(m_lockPolling);
    if (!m_pThreadPolling) {
        m_pPollingRequest.reset();
        return;
    }
    for (const auto& [nObject, target] : targets)
        m_pThreadPolling->AddTarget(target.strAddress, nObject, target.bPlatform);
    // With a slice of 256 and 300 symbols, nNext goes from 0 to 256 and then to 300.
    request.nNext = std::min(request.symbols.GetCount(), request.nNext + kSlice);
    if (request.nNext < request.symbols.GetCount() || request.pRest) {
        m_context.Post(g_nMsgContinueWork, 0, 0);
        return;
    }
    // Called only after every slice's targets have been added.
    m_pThreadPolling->SetReceiveData();
    m_pPollingRequest.reset();
}

void CMapwickApp::OnRequestSearchData(WPARAM a_wParam, LPARAM a_lParam)
{
    m_core.OnStatus(ParamMapId(a_wParam), ParamObject(a_wParam), ParamValue(a_lParam));
}

void CMapwickApp::OnFindOrvanSymbol(WPARAM a_wParam, LPARAM a_lParam)
{
    // The object id travels in 16 bits.
    m_core.OnPrinterFound(static_cast<std::int32_t>(a_lParam), static_cast<std::uint32_t>(a_wParam & 0xFFFF));
}

void CMapwickApp::OnResetOrvanSymbol(WPARAM a_wParam, LPARAM a_lParam)
{
    m_core.OnPrinterGone(static_cast<std::int32_t>(a_lParam), static_cast<std::uint32_t>(a_wParam & 0xFFFF));
}

void CMapwickApp::OnFinishSearchSymbol(WPARAM a_wParam)
{
    // When the core does not accept the end of the search, nothing else happens.
    if (!m_core.OnSearchFinished(static_cast<std::int32_t>(a_wParam)))
        return;
    std::lock_guard<std::mutex> hold(m_search.lock);
    // The ended search's thread goes to the waiting list, and the database is saved while the
    // search lock is held. This takes the search lock before the database lock, the same order
    // OnDeleteOpenMap uses.
    if (m_search.pSearch)
        AddWaitingThread(std::move(m_search.pSearch));
    SaveDoc();
}

void CMapwickApp::OnRequestWriteAlertMessage(WPARAM a_wParam, LPARAM a_lParam)
{
    m_core.OnWriteAlerts(ParamMapId(a_wParam), ParamObject(a_wParam), ParamDevice(a_lParam), ParamValue(a_lParam));
}

// --- Actions -----------------------------------------------------------------------

void CMapwickApp::OnAction(const char* a_pszAction, const OVwObjectIdList* a_pSelection, OVwMapInfo* a_pMap)
{
    // A null action becomes an empty string, which matches no action.
    const std::string strAction = a_pszAction ? a_pszAction : "";
    if (strAction == "Lumet Settings") {
        // The settings window is shown only for the current map.
        if (!IsCurrentMap(a_pMap) || !m_pDlgSetup)
            return;
        const HWND hWnd = m_pDlgSetup->GetSafeHwnd();
        m_pDlgSetup->ShowLastCycle(m_core.LastCycle());
        ::ShowWindow(hWnd, SW_SHOWNORMAL);
        ::SetForegroundWindow(hWnd);
    } else if (strAction == "Help") {
        WinHelp(0, kHelpFinder);
    } else if (strAction == "About") {
        OnAbout();
    } else if (strAction == "SNMP Security") {
        OnSecurityDialog();
    } else if (strAction == "Register Open map") {
        OnRegisterOpenMap(a_pMap);
    } else if (strAction == "Register Selected nodes") {
        OnRegisterSelectedNodes(a_pSelection, a_pMap);
    } else if (strAction == "Delete Open map" || strAction == "Delete Selected nodes" || strAction == "Detail" ||
               strAction == "Network Settings") {
        if (!IsCurrentMap(a_pMap))
            return;
        const COVwMapView map(a_pMap);
        // A prefix test: true for both "Delete" actions.
        const bool bDelete = strAction.rfind("Delete", 0) == 0;
        if (bDelete && !map.IsWritable()) {
            ShowMessageReadOnly();
            return;
        }
        COVwSymbolList symbols;
        if (strAction == "Delete Open map") {
            // Uses every symbol of this application on the map and ignores the selection.
            map.ListAppSymbols(symbols, MapwickAppName().c_str());
            OnDeleteOpenMap(map, symbols);
            return;
        }
        std::vector<std::uint32_t> objects;
        // A null selection gives an empty object list.
        for (int i = 0; a_pSelection && i < a_pSelection->count; ++i)
            objects.push_back(a_pSelection->object_ids[i]);
        symbols.SetBySelection(map, objects);
        if (strAction == "Delete Selected nodes")
            OnDeleteSelectedNodes(map, symbols);
        else if (strAction == "Detail")
            OnExecDetail(symbols);
        else
            OnExecBrowser(symbols);
    }
}

// Ownership of the box's thread passes to the waiting list. The pointer returned is used by
// callers only at once, for a trace, and is null when the thread cannot start.
CThreadModaless* CMapwickApp::ShowMessage(UINT a_nIdText, HWND a_hOwner)
{
    auto pMessage = std::make_unique<CThreadMessage>(a_nIdText, kIdsCaption);
    if (a_hOwner)
        pMessage->SetOwnerWnd(a_hOwner);
    if (!pMessage->CreateThread())
        return nullptr;
    CThreadModaless* pShown = pMessage.get();
    AddWaitingThread(std::move(pMessage));
    return pShown;
}

void CMapwickApp::ShowMessageReadOnly()
{
    ShowMessage(kIdsReadOnly);
}

// The caller must hold m_search.lock through a_hold. A true result leaves the lock held; a false
// result releases it before showing the message.
bool CMapwickApp::NoSearchRunning(std::unique_lock<std::mutex>& a_hold)
{
    if (!m_search.pSearch)
        return true;
    a_hold.unlock();
    ShowMessageSearchAlreadyExist();
    return false;
}

void CMapwickApp::OnDeleteOpenMap(const COVwMapView& a_map, const COVwSymbolList& a_symbols)
{
    // The search lock is held while printer symbols are reset and the database is emptied, so no
    // search can start in the meantime. EnablePolling takes m_lockPolling inside it.
    std::unique_lock<std::mutex> hold(m_search.lock);
    if (!NoSearchRunning(hold))
        return;
    const bool bWasPolling = EnablePolling(false);
    for (std::size_t i = 0; i < a_symbols.GetCount(); ++i)
        ResetPrinterSymbol(a_map, a_symbols[i]);
    {
        CMapDatabase& database = m_core.Database();
        std::lock_guard<std::mutex> holdDatabase(database.lock);
        database.doc.m_submaps.RemoveAll();
        database.doc.m_symbols.RemoveAll();
    }
    hold.unlock();
    m_core.Alerts().RemoveAll();
    // Restores the poller only if one ran before the delete.
    EnablePolling(bWasPolling);
}

void CMapwickApp::OnDeleteSelectedNodes(const COVwMapView& a_map, const COVwSymbolList& a_symbols)
{
    std::unique_lock<std::mutex> hold(m_search.lock);
    if (!NoSearchRunning(hold))
        return;
    const bool bWasPolling = EnablePolling(false);
    for (std::size_t i = 0; i < a_symbols.GetCount(); ++i) {
        // Symbols not owned by this plug-in are skipped.
        if (!IsOwnSymbol(a_symbols[i]))
            continue;
        ResetPrinterSymbol(a_map, a_symbols[i]);
        m_core.Alerts().Remove(a_symbols[i].GetObjectId(), 0);
    }
    hold.unlock();
    EnablePolling(bWasPolling);
}

void CMapwickApp::OnExecDetail(const COVwSymbolList& a_symbols)
{
    // An object with several selected symbols is handled once. The device index is the object's
    // first recorded device, or 1 when it has none.
    std::vector<std::uint32_t> handled;
    const std::wstring strInstall = RegistryText(kRegProductKey, kRegInstall);
    for (std::size_t i = 0; i < a_symbols.GetCount(); ++i) {
        const COVwSymbol& symbol = a_symbols[i];
        const std::uint32_t nObject = symbol.GetObjectId();
        if (std::find(handled.begin(), handled.end(), nObject) != handled.end())
            continue;
        handled.push_back(nObject);
        const std::string strAddress = symbol.GetAddress();
        bool bPlatform = false;
        std::int32_t nIndex = 1;
        {
            CMapDatabase& database = m_core.Database();
            std::lock_guard<std::mutex> hold(database.lock);
            bPlatform = database.doc.m_symbols.IsPlatformSnmp(nObject);
            std::vector<std::int32_t> devices;
            database.doc.m_symbols.GetDevices(nObject, devices);
            if (!devices.empty())
                nIndex = devices.front();
        }
        CStatusWindowLock lock(strAddress, nIndex);
        lock.Lock();
        // An already open status window for this address and device is brought to the front
        // instead of starting another.
        if (const HWND hWnd = lock.FindWindow()) {
            ::ShowWindow(hWnd, SW_SHOWNORMAL);
            ::SetForegroundWindow(hWnd);
            lock.Unlock();
            continue;
        }
        lock.Unlock();
        // A printer that answered SNMPv3 gets the stored profile (never on
        // the command line); the others the status window's community.
        const CMapwickSettings settings = m_core.Settings().Get();
        char command[512] = {};
        // For a non-platform printer with community c, index 2 and address <address>, the line
        // reads " /G /C c /H 2 /AD <address>". The v3 line leaves out /C and the community. The
        // buffer holds 512 characters, and snprintf truncates anything longer.
        if (bPlatform && settings.security.HasProfile() && m_core.Versions().Get(strAddress) == 3)
            std::snprintf(command, sizeof command, " %s %s %s %d %s %s", "", "/V3", "/H", static_cast<int>(nIndex),
                          "/AD", strAddress.c_str());
        else
            std::snprintf(command, sizeof command, " %s %s %s %s %d %s %s", bPlatform ? "" : "/G", "/C",
                          settings.security.strStatusCommunity.c_str(), "/H", static_cast<int>(nIndex), "/AD",
                          strAddress.c_str());
        // Credentials other than a community never go on a command line.
        Trace("CMapwickApp::OnExecDetail(), command line:%s\n", command);
        // With no install folder, the directory is null and the program name is used as given.
        createNewProcess(L"Vigilo.exe", winui::WideFromUtf8(command), strInstall.empty() ? nullptr : strInstall.c_str(),
                         kIdsNotInstalled);
    }
}

void CMapwickApp::OnExecBrowser(const COVwSymbolList& a_symbols)
{
    std::wstring strBrowser;
    {
        CRegistry reg;
        // The browser command is the default value of a registry key; without one, a message is
        // shown and nothing is opened.
        if (reg.Open(HKEY_LOCAL_MACHINE, kRegBrowserCommandKey))
            reg.QueryString(strBrowser, L"");  // the key's default value
    }
    Trace("CMapwickApp::OnExecBrowser(), browser: %s\n", Narrow(strBrowser).c_str());
    if (strBrowser.empty()) {
        if (CThreadModaless* pBox = ShowMessage(kIdsNoBrowser))
            Trace("CMapwickApp::OnExecBrowser(), CreateThread, m_hThread: %u\n", TraceHandleNumber(pBox->GetThreadHandle()));
        return;
    }
    std::vector<std::uint32_t> handled;
    for (std::size_t i = 0; i < a_symbols.GetCount(); ++i) {
        const COVwSymbol& symbol = a_symbols[i];
        const std::uint32_t nObject = symbol.GetObjectId();
        if (std::find(handled.begin(), handled.end(), nObject) != handled.end())
            continue;
        handled.push_back(nObject);
        // Each selected object that is not this plug-in's symbol gets its own message box.
        if (!IsOwnSymbol(symbol)) {
            if (CThreadModaless* pBox = ShowMessage(kIdsNotAPrinter))
                Trace("CMapwickApp::OnExecBrowser(), CreateThread, m_hThread: %u\n",
                      TraceHandleNumber(pBox->GetThreadHandle()));
            continue;
        }
        const std::wstring strUrl = L"http://" + winui::WideFromUtf8(symbol.GetAddress()) + L"/";
        const std::wstring strCommand = BrowserCommandLine(strBrowser, strUrl);
        Trace("CMapwickApp::OnExecBrowser(), create process: %s\n", Narrow(strCommand).c_str());
        createNewProcess(nullptr, strCommand, nullptr, kIdsBrowserFails);
    }
}

bool CMapwickApp::createNewProcess(const wchar_t* a_pszProgram, const std::wstring& a_strCommandLine,
                                   const wchar_t* a_pszDirectory, UINT a_nIdMessage)
{
    // A writable copy, since CreateProcessW may modify the command-line buffer.
    std::wstring strCommand = a_strCommandLine;
    // A program named without a folder is the one in the working directory.
    std::wstring strProgram;
    if (a_pszProgram) {
        strProgram = a_pszProgram;
        if (a_pszDirectory && strProgram.find_first_of(L"\\/") == std::wstring::npos)
            strProgram = WithSlash(a_pszDirectory) + strProgram;
    }
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION pi = {};
    // With no program, the command line alone names what runs. Both handles are closed at once,
    // and the new process is not waited for.
    if (::CreateProcessW(a_pszProgram ? strProgram.c_str() : nullptr, strCommand.data(), nullptr, nullptr, FALSE,
                         CREATE_NEW_CONSOLE | CREATE_NEW_PROCESS_GROUP, nullptr, a_pszDirectory, &si, &pi)) {
        ::CloseHandle(pi.hThread);
        ::CloseHandle(pi.hProcess);
        return true;
    }
    // The message id chosen by the caller is shown when the process cannot start.
    if (CThreadModaless* pBox = ShowMessage(a_nIdMessage))
        Trace("CMapwickApp::createNewProcess(), CreateThread, m_hThread: %u\n", TraceHandleNumber(pBox->GetThreadHandle()));
    return false;
}

void CMapwickApp::OnRegisterOpenMap(OVwMapInfo* a_pMap)
{
    // Only the current, writable map is searched.
    if (!IsCurrentMap(a_pMap))
        return;
    const COVwMapView map(a_pMap);
    if (!map.IsWritable()) {
        ShowMessageReadOnly();
        return;
    }
    COVwSubmapList submaps;
    map.ListSubmaps(submaps);
    COVwSymbolList symbols;
    std::size_t nAll = 0;
    // Every submap is listed, including those already searched. An empty map still queues an
    // offer, but that offer has no symbols and starts no search.
    auto pRest = ListFirstPages(map, submaps.GetIds(), symbols, nAll);
    StartSearch(symbols, true, std::move(pRest));
}

void CMapwickApp::OnRegisterSelectedNodes(const OVwObjectIdList* a_pSelection, OVwMapInfo* a_pMap)
{
    if (!IsCurrentMap(a_pMap))
        return;
    const COVwMapView map(a_pMap);
    if (!map.IsWritable()) {
        ShowMessageReadOnly();
        return;
    }
    std::vector<std::uint32_t> objects;
    for (int i = 0; a_pSelection && i < a_pSelection->count; ++i)
        objects.push_back(a_pSelection->object_ids[i]);
    COVwSymbolList symbols;
    symbols.SetBySelection(map, objects);
    // Only the selected objects' symbols, without submaps or a pager.
    StartSearch(symbols, false);
}

void CMapwickApp::OnSecurityDialog()
{
    // Saved credentials apply from the next read on (the workers take a
    // copy of the settings for each printer), and a cycle starts at once.
    CMapwickSettingsSource& settings = m_core.Settings();
    // The dialog runs on its own thread. The callback it receives stores the new security settings
    // in the core's settings and wakes the poller under m_lockPolling.
    auto pThread = std::make_unique<CThreadDlg>(IDD_DLG_SECURITY, [this, &settings] {
        return std::make_unique<CDlgSecurity>([this, &settings](const CSnmpSecurity& a_security) {
            CMapwickSettings current = settings.Get();
            current.security = a_security;
            settings.Set(current);
            // The printers are read again at once, with what was saved.
            std::lock_guard<std::mutex> hold(m_lockPolling);
            if (m_pThreadPolling)
                m_pThreadPolling->WakeUp();
        });
    });
    if (!pThread->CreateThread())
        return;
    Trace("CMapwickApp::OnSecurityDialog(), CreateThread, m_hThread: %u\n",
          TraceHandleNumber(pThread->GetThreadHandle()));
    AddWaitingThread(std::move(pThread));
}

void CMapwickApp::OnAbout()
{
    // The About dialog also runs on its own thread, which is handed to the waiting list once
    // started.
    auto pThread = std::make_unique<CThreadDlg>(IDD_ABOUT, MakeDialog<CDlgAbout>);
    if (!pThread->CreateThread())
        return;
    Trace("CMapwickApp::OnAbout(), CreateThread, m_hThread: %u\n", TraceHandleNumber(pThread->GetThreadHandle()));
    AddWaitingThread(std::move(pThread));
}
