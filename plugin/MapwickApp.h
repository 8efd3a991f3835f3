// Mapwick's application object: joins the platform's map session, makes the
// hidden main window (the Setup dialog), registers the plug-in's event and
// menu handlers, follows map opening and closing, owns the registered-
// printer database of the open map and the worker threads, and deletes
// finished threads from its waiting list. Every platform call runs on the
// main thread; worker threads report by posting registered messages, which
// carry the map-opening counter they were started with.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Application.h"
#include "Kestrel.h"
#include "MapInfoDoc.h"
#include "OVwAlert.h"
#include "OVwMap.h"

class CDlgSetup;
class CThreadModaless;
class CThreadSearch;
class CThreadPolling;
class CTrapPlugIn;

class CMapwickApp : public winui::Application {
public:
    CMapwickApp();
    ~CMapwickApp() override;

    static CMapwickApp* Instance();

    BOOL InitInstance() override;
    int ExitInstance() override;

    // Map opening and closing.
    void OnMapOpen(const COVwMap& a_map);
    void OnMapClose();
    void OnAddSymbols(const COVwMap& a_map, const COVwSymbolList& a_symbols);

    // Finished worker threads, deleted once they have ended.
    void AddWaitingThread(CThreadModaless* a_pThread);
    void DeleteWaitingThread(bool a_bWaitExit);
    std::size_t WaitingThreadCount() const { return m_waitingThreads.size(); }

    // Starting, feeding, waking and stopping the worker threads.
    bool EnablePolling(bool a_bPolling);
    bool EnableTrap(bool a_bTrap);
    bool StartSearch(COVwSymbolList& a_symbols, bool a_bWholeMap);
    bool StopSearch();
    void AutoRegisterMap(const COVwMap& a_map);
    void AutoRegisterCurrentMap();
    void OnSubmapChange(const COVwMap& a_map, const COVwSubmapList& a_submaps);
    void execSearch(COVwSymbolList& a_symbols, bool a_bWholeMap);
    void ShowMessageSearchAlreadyExist();

    // The registered-printer file of the open map.
    std::wstring GetMapInfoFileName();
    void LoadDoc();
    bool SaveDoc();
    void DeleteOrphanMapInfoFiles();

    // A registered message for the main window; true when it was one of ours.
    bool OnRegisteredMessage(UINT a_msg, WPARAM a_wParam, LPARAM a_lParam);
    void OnRequestPollingData();
    void OnRequestSearchData(WPARAM a_wParam, LPARAM a_lParam);
    void OnFindOrvanSymbol(WPARAM a_wParam, LPARAM a_lParam);
    void OnResetOrvanSymbol(WPARAM a_wParam, LPARAM a_lParam);
    void OnFinishSearchSymbol(WPARAM a_wParam);
    void OnRequestWriteAlertMessage(WPARAM a_wParam, LPARAM a_lParam);

    // The platform's callbacks, on the main thread.
    void OnSessionEnd();
    void MapOpenCB(OVwMapInfo* a_pMap);
    void OnSubmapsChanged(OVwMapInfo* a_pMap, const OVwSubmapChangeList* a_pChanges, int a_nQualifier);
    void OnSymbolsChanged(OVwMapInfo* a_pMap, const OVwSymbolChangeList* a_pChanges, int a_nQualifier);
    void OnAction(const char* a_pszAction, const OVwObjectIdList* a_pSelection, OVwMapInfo* a_pMap);
    // The About box in a thread of its own.
    void OnAbout();

    CDlgSetup* GetSetup() const { return m_pDlgSetup.get(); }
    // For the worker threads: the window their messages go to, and the
    // map-opening counter.
    HWND GetMainWindow() const { return m_hMainWindow.load(); }
    std::int32_t GetPrivateMapId() const { return m_nPrivateMapId.load(); }

    // The running search, under the search lock.
    std::mutex& SearchLock() { return m_lockSearch; }
    CThreadSearch* GetSearchThread() const { return m_pThreadSearch; }
    void SetSearchThread(CThreadSearch* a_pThread) { m_pThreadSearch = a_pThread; }
    // Offers the symbols to a parked search.
    void FeedSearch(CThreadSearch& a_search, const COVwSymbolList& a_symbols, bool a_bWholeMap);

    // The database and its lock, for the worker threads and the map code.
    std::mutex& DatabaseLock() { return m_lockDatabase; }
    CMapInfoDoc& Database() { return m_doc; }

    // The process-wide state of the session.
    bool IsConnected() const { return !m_bNotConnected; }
    const std::string& GetMapName() const { return m_strMapName; }
    std::uint32_t GetMapStamp() const { return m_nMapStamp; }
    bool IsMapWritable() const { return m_bMapWritable; }
    const std::string& GetSessionAddress() const { return m_strSessionAddress; }
    // A station to send events to: an address was found and it is not empty.
    bool HasSessionAddress() const { return m_bSessionAddressKnown && !m_strSessionAddress.empty(); }
    void FindSessionAddress();
    COVwAlert& Alerts() { return m_alerts; }

    // Wakes the poller, if there is one (a printer just told of an alert).
    void WakePolling();

    // The action handlers of the registration searches.
    void OnRegisterOpenMap(OVwMapInfo* a_pMap);
    void OnRegisterSelectedNodes(const OVwObjectIdList* a_pSelection, OVwMapInfo* a_pMap);
    // Message 1004: the map may not be changed.
    void ShowMessageReadOnly();
    // A message box of its own thread (in front of a_hOwner when given), on
    // the waiting list; null when it cannot be shown.
    CThreadModaless* ShowMessage(UINT a_nIdText, HWND a_hOwner = nullptr);
    // Under a_hold (the search lock): true when no search runs; otherwise
    // the lock is let go, message 4 shown, and false.
    bool NoSearchRunning(std::unique_lock<std::mutex>& a_hold);

    // The other actions' work.
    void OnDeleteOpenMap(const COVwMap& a_map, const COVwSymbolList& a_symbols);
    void OnDeleteSelectedNodes(const COVwMap& a_map, const COVwSymbolList& a_symbols);
    void OnExecDetail(const COVwSymbolList& a_symbols);
    void OnExecBrowser(const COVwSymbolList& a_symbols);
    // Starts a program (a_pszProgram or the command line's first word);
    // message a_nIdMessage when it cannot be started.
    bool createNewProcess(const wchar_t* a_pszProgram, const std::wstring& a_strCommandLine,
                          const wchar_t* a_pszDirectory, UINT a_nIdMessage);

    // The nine actions, in the order they are registered.
    static const char* const kActions[9];

private:
    bool StartSession();
    void EndSession();
    void UpdateMapName(OVwMapInfo* a_pMap);
    bool RegisterCallbacks();
    bool RegisterActions();
    // The settings the core reads; off (and empty) without the main window.
    bool IsStatusWatch() const;
    bool IsAutoSearch() const;
    bool IsTrapAccept() const;
    // The symbols of an object on the open map; false without a map record.
    template <class TEach>
    void ForSymbolsOfObject(std::uint32_t a_nObject, TEach a_each);

    // In the order of the application's members.
    CThreadSearch* m_pThreadSearch = nullptr;
    std::mutex m_lockSearch;
    CThreadPolling* m_pThreadPolling = nullptr;
    std::mutex m_lockPolling;
    CTrapPlugIn* m_pTrap = nullptr;
    std::mutex m_lockTrap;
    std::mutex m_lockDatabase;
    CMapInfoDoc m_doc;
    COVwAlert m_alerts;
    std::atomic<std::int32_t> m_nPrivateMapId{0};
    std::vector<CThreadModaless*> m_waitingThreads;
    // Threads handed over by worker threads, taken into the list by the
    // main thread, which alone owns it.
    std::mutex m_lockHandedOver;
    std::vector<CThreadModaless*> m_handedOver;
    DWORD m_dwMainThread = 0;
    std::atomic<HWND> m_hMainWindow{nullptr};
    MIBHANDLE m_hGateway = 0;

    std::unique_ptr<CDlgSetup> m_pDlgSetup;

    // Process-wide state.
    bool m_bNotConnected = true;
    std::string m_strMapName;
    bool m_bMapNameStored = false;
    std::uint32_t m_nMapStamp = 0;
    bool m_bMapWritable = false;
    std::string m_strSessionAddress;
    bool m_bSessionAddressKnown = false;
};
