// Mapwick's application object, the glue between Win32, the platform and the
// core: joins the platform's map session, makes the hidden main window (the
// Setup dialog), registers the plug-in's event and menu handlers, follows map
// opening and closing, owns the core (database, collector, settings) and the
// worker threads, hands each worker its context, and carries out what the
// workers report through the core. Every platform call runs on the main
// thread; worker threads report by posting registered messages, which carry
// the map-opening counter they were started with.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Application.h"
#include "DlgSetup.h"
#include "Kestrel.h"
#include "MapwickContext.h"
#include "MapwickCore.h"
#include "OVwMap.h"
#include "OVwMapAdapter.h"
#include "WaitingThreads.h"

class CThreadModaless;
class CThreadSearch;
class CThreadPolling;
class CTrapPlugIn;

class CMapwickApp : public winui::Application, public ISetupHost {
public:
    CMapwickApp();
    ~CMapwickApp() override;

    static CMapwickApp* Instance();

    BOOL InitInstance() override;
    int ExitInstance() override;

    // Map opening and closing.
    void OnMapOpen(const COVwMapView& a_map);
    void OnMapClose();
    void OnAddSymbols(const COVwMapView& a_map, const COVwSymbolList& a_symbols);

    // Finished worker threads, deleted once they have ended.
    void AddWaitingThread(std::unique_ptr<CThreadModaless> a_pThread) { m_waiting.Add(std::move(a_pThread)); }
    void DeleteWaitingThread(bool a_bWaitExit) { m_waiting.Delete(a_bWaitExit); }
    std::size_t WaitingThreadCount() const { return m_waiting.Count(); }

    // Starting, feeding, waking and stopping the worker threads.
    bool EnablePolling(bool a_bPolling);
    bool EnableTrap(bool a_bTrap);
    // a_pRest: the symbols still to be listed after a_symbols, read a page
    // at a time as the offer goes on.
    bool StartSearch(COVwSymbolList& a_symbols, bool a_bWholeMap, std::unique_ptr<COVwSymbolPager> a_pRest = nullptr);
    bool StopSearch();
    void AutoRegisterMap(const COVwMapView& a_map);
    void AutoRegisterCurrentMap();
    void OnSubmapChange(const COVwMapView& a_map, const COVwSubmapList& a_submaps);
    void execSearch(COVwSymbolList& a_symbols, bool a_bWholeMap, std::unique_ptr<COVwSymbolPager> a_pRest = nullptr);
    // The submaps' first pages of symbols into a_symbols, the pager of the
    // rest, and (a_nAll) how many there are in all.
    std::unique_ptr<COVwSymbolPager> ListFirstPages(const COVwMapView& a_map, const std::vector<std::uint32_t>& a_submaps,
                                                    COVwSymbolList& a_symbols, std::size_t& a_nAll);
    void ShowMessageSearchAlreadyExist();

    // The registered-printer file of the open map.
    std::wstring GetMapInfoFileName();
    void LoadDoc();
    bool SaveDoc();
    static std::wstring VersionsFileName(const std::wstring& a_strMapInfo);
    void LoadVersions(const std::wstring& a_strMapInfo);
    void SaveVersions(const std::wstring& a_strMapInfo);
    void DeleteOrphanMapInfoFiles();

    // A registered message for the main window; true when it was one of ours.
    bool OnRegisteredMessage(UINT a_msg, WPARAM a_wParam, LPARAM a_lParam);
    // A worker's result and those of its results waiting behind it.
    void OnWorkerResults(UINT a_msg, WPARAM a_wParam, LPARAM a_lParam, bool a_bSearch);
    // One turn of the search's or the poller's results: as many as fit the
    // budget (all those taken when a_bAll), the rest left for a later turn.
    void TakeResults(bool a_bSearch, bool a_bAll);
    bool OnOneMessage(UINT a_msg, WPARAM a_wParam, LPARAM a_lParam);
    // How many results of a worker are taken at once: as many as fit the
    // budget at the time one took of late.
    struct CBurst {
        static constexpr double kBudgetMs = 25.0;
        static constexpr std::size_t kMost = 64;
        double msPerResult = 2.0;
        std::size_t Most() const
        {
            const double n = kBudgetMs / (msPerResult > 0.05 ? msPerResult : 0.05);
            return n < 1.0 ? 1 : n > static_cast<double>(kMost) ? kMost : static_cast<std::size_t>(n);
        }
        void Took(std::size_t a_nResults, double a_ms)
        {
            if (a_nResults > 0)
                msPerResult = (msPerResult + a_ms / static_cast<double>(a_nResults)) / 2;
        }
        // Results taken from the queue and not handled yet, in their order.
        std::deque<MSG> pending;
        bool bContinuePosted = false;
    };
    CBurst m_bursts[2];  // the search's, the poller's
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

    // The Setup window's calls.
    void OnSettingsAccepted(const CMapwickSettings& a_settings) override;
    void OnSetupTimer() override;
    void OnSecurityDialog() override;
    bool OnMainWindowMessage(UINT a_msg, WPARAM a_wParam, LPARAM a_lParam) override
    {
        return OnRegisteredMessage(a_msg, a_wParam, a_lParam);
    }

    // A search's offer: the symbols' fields are read a slice at a time
    // between the main thread's other messages, and what they make of each
    // symbol is handed to the search at the end (to the running search, or
    // to one of its own, a_bOwnSearch). Dropped when another map opens.
    struct COffered {
        std::string strAddress;  // empty: not searched
        std::uint32_t nObject = 0;
        std::uint32_t nSubmap = 0;
        bool bSnmp = false;
    };
    struct COffer {
        std::int32_t nMapId = 0;
        std::unique_ptr<COVwSymbolList> pSymbols;
        std::unique_ptr<COVwSymbolPager> pRest;  // what is still to be listed
        std::size_t nNext = 0;
        bool bWholeMap = true;
        bool bOwnSearch = false;
        std::vector<COffered> offered;
    };
    void Offer(COVwSymbolList& a_symbols, bool a_bWholeMap, bool a_bOwnSearch,
               std::unique_ptr<COVwSymbolPager> a_pRest);
    void ContinueOffers();
    void FinishOffer(const COffer& a_offer);
    // A polling cycle's printers, handed to the poller a slice at a time.
    struct CPollingRequest {
        std::int32_t nMapId = 0;
        COVwSymbolList symbols;
        std::unique_ptr<COVwSymbolPager> pRest;  // the plug-in's symbols still to be listed
        std::size_t nNext = 0;
    };
    void ContinuePollingRequest();

    // The process-wide state of the session.
    bool IsConnected() const { return !m_bNotConnected; }
    const std::string& GetMapName() const { return m_strMapName; }
    std::uint32_t GetMapStamp() const { return m_nMapStamp; }
    bool IsMapWritable() const { return m_bMapWritable; }
    const std::string& GetSessionAddress() const { return m_strSessionAddress; }
    // A station to send events to: an address was found and it is not empty.
    bool HasSessionAddress() const { return m_bSessionAddressKnown && !m_strSessionAddress.empty(); }
    void FindSessionAddress();

    // Wakes the poller, if there is one (a printer just told of an alert).
    void WakePrinter(std::uint32_t a_nObject);

    // The action handlers of the registration searches.
    void OnRegisterOpenMap(OVwMapInfo* a_pMap);
    void OnRegisterSelectedNodes(const OVwObjectIdList* a_pSelection, OVwMapInfo* a_pMap);
    // Message 1004: the map may not be changed.
    void ShowMessageReadOnly();
    // A message box of its own thread (in front of a_hOwner when given), on
    // the waiting list; null when it cannot be shown.
    CThreadModaless* ShowMessage(UINT a_nIdText, HWND a_hOwner = nullptr);
    // Under a_hold (the search's lock): true when no search runs; otherwise
    // the lock is let go, message 4 shown, and false.
    bool NoSearchRunning(std::unique_lock<std::mutex>& a_hold);

    // The other actions' work.
    void OnDeleteOpenMap(const COVwMapView& a_map, const COVwSymbolList& a_symbols);
    void OnDeleteSelectedNodes(const COVwMapView& a_map, const COVwSymbolList& a_symbols);
    void OnExecDetail(const COVwSymbolList& a_symbols);
    void OnExecBrowser(const COVwSymbolList& a_symbols);
    // Starts a program (a_pszProgram or the command line's first word);
    // message a_nIdMessage when it cannot be started.
    bool createNewProcess(const wchar_t* a_pszProgram, const std::wstring& a_strCommandLine,
                          const wchar_t* a_pszDirectory, UINT a_nIdMessage);

    // The nine actions, in the order they are registered.
    static const char* const kActions[10];

private:
    bool StartSession();
    void EndSession();
    void UpdateMapName(OVwMapInfo* a_pMap);
    bool RegisterCallbacks();
    bool RegisterActions();
    // The settings as last accepted.
    CMapwickSettings Settings() const { return m_core.Settings().Get(); }

    // In the order they depend on one another.
    COVwMapAdapter m_mapAdapter;
    CMapwickCore m_core;
    CWaitingThreads m_waiting;
    CSearchSlot m_search;
    std::atomic<HWND> m_hMainWindow{nullptr};
    const CMapwickContext m_context;
    std::unique_ptr<CThreadPolling> m_pThreadPolling;
    std::mutex m_lockPolling;
    std::unique_ptr<CTrapPlugIn> m_pTrap;
    std::mutex m_lockTrap;
    MIBHANDLE m_hGateway = 0;

    std::unique_ptr<CDlgSetup> m_pDlgSetup;
    std::deque<COffer> m_offers;
    std::unique_ptr<CPollingRequest> m_pPollingRequest;

    // Process-wide state.
    bool m_bNotConnected = true;
    std::string m_strMapName;
    bool m_bMapNameStored = false;
    std::uint32_t m_nMapStamp = 0;
    bool m_bMapWritable = false;
    std::string m_strSessionAddress;
    bool m_bSessionAddressKnown = false;
};
