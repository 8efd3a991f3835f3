// The registration search: a thread that tests the queued objects one after
// the other (is it one of the maker's printers, and of which kind), records
// what it found in the application's tables and tells the main thread, one
// object at a time, to give the symbols their printer look or take it away.
// It can be paused, given more objects and resumed (a pause thread does
// that for submaps made while the map is open), cancelled by the user (it
// reports what it found) or by the program (it reports nothing).
#pragma once

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <deque>
#include <map>
#include <mutex>
#include <string>

#include "Handle.h"
#include "MapwickContext.h"
#include "SearchProbe.h"
#include "ThreadModaless.h"

class CDlgSearch;
class CThreadDlg;

class CThreadSearch : public CThreadModaless {
public:
    // Searches for the map opened as a_nMapId.
    CThreadSearch(const CMapwickContext& a_context, std::int32_t a_nMapId);
    ~CThreadSearch() override;

    BOOL PostPause();
    BOOL WaitPause(DWORD a_dwTimeOut);
    void Restart();
    bool IsPaused() const { return m_bPause.load(); }
    // Offers; only while the search is parked (or before it started).
    BOOL AddObject(const std::string& a_strAddress, std::uint32_t a_nObject, bool a_bPlatform, std::int32_t a_nDevice);
    BOOL AddSubmapObject(const std::string& a_strAddress, std::uint32_t a_nObject, std::uint32_t a_nSubmap,
                         bool a_bPlatform, std::int32_t a_nDevice);
    // Cancels on behalf of the program; does not wait for the thread.
    void PostQuit();
    BOOL WaitExit(DWORD a_dwTimeOut) override;

    BOOL InitInstance() override;
    int ExitInstance() override;

    std::int32_t GetMapId() const { return m_nMapId; }
    // The last object offered was offered per submap.
    std::atomic<bool> m_bSubmapSearch{false};
    // The progress window's handle while the search has it.
    HWND GetDialogWindow() const;

private:
    BOOL Add(const std::string& a_strAddress, std::uint32_t a_nObject, std::uint32_t a_nSubmap, bool a_bPlatform,
             std::int32_t a_nDevice);
    void searchObjects();
    void waitRestart();
    void notifyFound(std::uint32_t a_nObject, const CSearchObject& a_object);
    void notifyNotFound(std::uint32_t a_nObject);
    void countDone(const CSearchObject& a_object);
    void updateSearchResult();
    // Tests one object and reports it (on a pool thread).
    void probeObject(std::uint32_t a_nObject, CSearchObject a_object);

    struct CancelDeleter {
        void operator()(OVsnmpCancel* a_p) const;
    };

    const CMapwickContext& m_context;
    const std::int32_t m_nMapId;
    std::deque<std::uint32_t> m_queue;
    std::map<std::uint32_t, CSearchObject> m_objects;
    std::map<std::uint32_t, std::int32_t> m_pending;
    std::atomic<CDlgSearch*> m_pDlgSearch{nullptr};
    std::atomic<bool> m_bPause{false};
    winui::UniqueHandle m_hEventPaused;
    winui::UniqueHandle m_hEventRestart;
    std::mutex m_lock;
    std::atomic<bool> m_bSearching{true};
    std::unique_ptr<OVsnmpCancel, CancelDeleter> m_pCancel;
    // Progress, shared by the pool's threads.
    std::mutex m_lockDone;
    std::size_t m_nDone = 0;
    int m_nUnshown = 0;
    std::chrono::steady_clock::time_point m_tShown;
    std::chrono::steady_clock::time_point m_tTraced;
};

class CThreadPauseSearch : public CThreadModaless {
public:
    // Offers objects to the search of the map opened as a_nMapId.
    CThreadPauseSearch(const CMapwickContext& a_context, std::int32_t a_nMapId)
        : m_context(a_context), m_nMapId(a_nMapId)
    {
    }
    void AddSubmapObject(const std::string& a_strAddress, std::uint32_t a_nObject, std::uint32_t a_nSubmap,
                         bool a_bPlatform, std::int32_t a_nDevice);
    void AddObject(const std::string& a_strAddress, std::uint32_t a_nObject, bool a_bPlatform, std::int32_t a_nDevice);
    BOOL InitInstance() override;

private:
    const CMapwickContext& m_context;
    const std::int32_t m_nMapId;
    std::map<std::uint32_t, CSearchObject> m_objects;
};
