// The client library (ovw.dll) against the platform process: a session
// joined by this test, its calls and records, the events and actions
// delivered on the joining thread (and a callback calling back), the
// session's end told once when the platform ends it or dies, and clients
// that stop reading or vanish never holding up the platform.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "OVw.h"
#include "Pipe.h"
#include "Platform.h"
#include "PlatformFixture.h"

namespace {

using ovwtest::Numbers;

// Runs this thread's message loop until a_done, at most a_dwTimeOut ms.
bool PumpUntil(const std::function<bool()>& a_done, DWORD a_dwTimeOut = 10000)
{
    // GetTickCount wraps after about 49 days; the unsigned DWORD subtraction in the check below
    // still gives the right elapsed time across the wrap.
    const DWORD dwStart = ::GetTickCount();
    // a_done is tested before any pumping, so a condition that already holds returns true at once.
    while (!a_done()) {
        if (::GetTickCount() - dwStart > a_dwTimeOut)
            return false;
        MSG msg;
        // Every queued message is dispatched before waiting again. The tests rely on their
        // callbacks running on this thread, so they wait here instead of in Sleep.
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    return true;
}

// Pumps a little longer: to see that nothing more arrives.
void PumpFor(DWORD a_dwTime)
{
    // The condition is never true, so PumpUntil always runs the whole a_dwTime; its false result
    // is dropped.
    PumpUntil([] { return false; }, a_dwTime);
}

// One callback call as seen by OnEvent. ids, masks and labels run in parallel: entry i of each
// comes from entry i of the change list. labels is filled only for symbol changes.
struct CEvent {
    DWORD dwThread;
    int nEvent;
    std::string strMap;
    int nQualifier;
    std::vector<unsigned> ids;    // submap or symbol ids
    std::vector<unsigned> masks;
    std::vector<std::string> labels;
};

// All that the callbacks saw, passed to them as the a_pData of their registration. events are kept
// in the order they arrived.
struct CRecorder {
    std::vector<CEvent> events;
    std::vector<std::pair<std::string, std::vector<unsigned>>> actions;
    DWORD dwActionThread = 0;
    std::string strMapInCallback;  // read from the platform inside a callback
    // Stays -1 until the map-open callback lists symbols, so "never read" can be told apart from a
    // count of zero.
    int nSymbolsInCallback = -1;
};

// The real type behind a_pChanges depends on a_nEvent. Only the submap and symbol change events
// cast it; every other event leaves ids, masks and labels empty.
void OnEvent(void* a_pData, int a_nEvent, OVwMapInfo* a_pMap, void* a_pChanges, int a_nQualifier)
{
    auto* pRecorder = static_cast<CRecorder*>(a_pData);
    // A null a_pMap is recorded as an empty map name.
    CEvent event{::GetCurrentThreadId(), a_nEvent, a_pMap ? a_pMap->map_name : "", a_nQualifier, {}, {}, {}};
    if (a_nEvent == OVW_EVENT_SUBMAPS_CHANGED) {
        const auto* pList = static_cast<OVwSubmapChangeList*>(a_pChanges);
        for (int i = 0; i < pList->count; ++i) {
            event.ids.push_back(pList->entries[i].submap.submap_id);
            event.masks.push_back(pList->entries[i].mask);
        }
    } else if (a_nEvent == OVW_EVENT_SYMBOLS_CHANGED) {
        const auto* pList = static_cast<OVwSymbolChangeList*>(a_pChanges);
        for (int i = 0; i < pList->count; ++i) {
            event.ids.push_back(pList->entries[i].symbol.symbol_id);
            event.masks.push_back(pList->entries[i].mask);
            event.labels.push_back(pList->entries[i].symbol.label);
        }
    } else if (a_nEvent == OVW_EVENT_MAP_OPEN) {
        // A callback may call the platform: the open map and its symbols.
        if (OVwMapInfo* pMap = OVwGetMapInfo()) {
            pRecorder->strMapInCallback = pMap->map_name;
            // The same listing call that CallsRecordsAndErrors makes on the root submap.
            if (OVwSymbolList* pSymbols = OVwListSymbols(pMap, 1, 7, nullptr)) {
                pRecorder->nSymbolsInCallback = pSymbols->count;
                OVwFreeSymbolList(pSymbols);
            }
            OVwFreeMapInfo(pMap);
        }
    }
    pRecorder->events.push_back(event);
}

void OnAction(void* a_pData, const char* a_pszAction, const char*, OVwObjectIdList* a_pSelection, int, char**,
              OVwMapInfo* a_pMap)
{
    auto* pRecorder = static_cast<CRecorder*>(a_pData);
    // Copied, so the recorder still holds the ids after the callback returns.
    std::vector<unsigned> selected(a_pSelection->object_ids, a_pSelection->object_ids + a_pSelection->count);
    // Keyed as "<action> on <map>", for example "Detail on Fixture".
    pRecorder->actions.emplace_back(std::string(a_pszAction) + " on " + a_pMap->map_name, selected);
    pRecorder->dwActionThread = ::GetCurrentThreadId();
}

// Each test gets its own platform process, pipe and map database. The member is constructed before
// SetUp runs.
class ClientLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The environment variables set next point the library at this platform's pipe and give it
        // the application name it reports.
        ASSERT_TRUE(m_platform.Started());
        ::SetEnvironmentVariableW(L"LUMET_OVW_PIPE", m_platform.Pipe().c_str());
        ::SetEnvironmentVariableW(L"LUMET_OVW_APP", L"Mapwick-test");
        // Map "Fixture" gets two nodes on submap 1. In add-node the number after the host name is
        // the status: the printer gets 2 and the host gets 7. The quoted argument lists the
        // interfaces, separated by ';'.
        m_platform.CtlOut(L"create Fixture");
        m_platform.CtlOut(L"open Fixture");
        const auto printer = Numbers(m_platform.CtlOut(
            L"add-node 1 laser laser.example 2 \"lan0 up 127.0.0.11;ipx0 up 0 0 1A:00A0C9123456\" ip ipx snmp"));
        const auto host = Numbers(m_platform.CtlOut(L"add-node 1 host host.example 7 \"lan0 up 127.0.0.12\" ip"));
        // add-node answers "object symbol". These checks keep the indexing below within bounds.
        ASSERT_EQ(printer.size(), 2u);
        ASSERT_EQ(host.size(), 2u);
        m_nPrinter = std::stoul(printer[0]);
        m_nPrinterSymbol = std::stoul(printer[1]);
        m_nHost = std::stoul(host[0]);
    }
    void TearDown() override
    {
        // Leaves any session that is still joined, so nothing carries over into the next test. The
        // tests that already left call it a second time here and ignore the result.
        OVwDone();
        ::SetEnvironmentVariableW(L"LUMET_OVW_PIPE", nullptr);
    }

    // Default tag "p": the pipe is "test-p-<pid>", and its map database folder is emptied before
    // the platform starts.
    ovwtest::CPlatformProcess m_platform;
    unsigned m_nPrinter = 0, m_nPrinterSymbol = 0, m_nHost = 0;
};

TEST_F(ClientLibrary, CallsRecordsAndErrors)
{
    // Before _OVwInit, calls fail with NOT_JOINED instead of reaching the platform.
    EXPECT_EQ(OVwGetMapInfo(), nullptr);
    EXPECT_EQ(OVwError(), OVW_ERR_NOT_JOINED);
    ASSERT_EQ(_OVwInit(5), 0) << OVwErrorMsg(OVwError());
    // A second join while already joined is refused.
    EXPECT_EQ(_OVwInit(5), -1);
    ASSERT_EQ(OVwDbInit(), 0);
    EXPECT_STREQ(OVwGetAppName(), "Mapwick-test");
    EXPECT_STREQ(OVwSessionId(), "localhost:ovw");

    OVwMapInfo* pMap = OVwGetMapInfo();
    ASSERT_NE(pMap, nullptr);
    EXPECT_STREQ(pMap->map_name, "Fixture");
    EXPECT_EQ(pMap->permissions, OVW_MAP_READ_WRITE);
    EXPECT_NE(pMap->map_stamp, 0u);

    // Only the root submap exists; it has id 1, the submap that add-node was given.
    OVwSubmapList* pSubmaps = OVwListSubmaps(pMap, 0, 0, 0);
    ASSERT_NE(pSubmaps, nullptr);
    ASSERT_EQ(pSubmaps->count, 1);
    EXPECT_EQ(pSubmaps->submaps[0].submap_id, 1u);
    OVwFreeSubmapList(pSubmaps);

    // The two symbols of submap 1 in the order they were added: the printer's first, then the
    // host's with status 7.
    OVwSymbolList* pAll = OVwListSymbols(pMap, 1, 7, nullptr);
    ASSERT_NE(pAll, nullptr);
    ASSERT_EQ(pAll->count, 2);
    EXPECT_STREQ(pAll->symbols[0].label, "laser");
    EXPECT_EQ(pAll->symbols[0].object_id, m_nPrinter);
    EXPECT_EQ(pAll->symbols[1].status, 7);
    // No application has claimed a symbol yet.
    EXPECT_EQ(pAll->symbols[0].apps.count, 0);

    // Symbol changes, seen in the platform's dump.
    EXPECT_EQ(OVwSetSymbolApp(pMap, m_nPrinterSymbol), 0);
    // The dump shows OVW_BEHAVIOR_EXECUTABLE as "behavior 2" and OVW_STATUS_CRITICAL as "status
    // 4". The search below is one substring, so the order of the fields in a dump line matters.
    EXPECT_EQ(OVwSetSymbolBehavior(pMap, m_nPrinterSymbol, OVW_BEHAVIOR_EXECUTABLE, "Mapwick-test", "Detail", nullptr), 0);
    EXPECT_EQ(OVwSetSymbolType(pMap, m_nPrinterSymbol, "Device:OrvanPage", 0), 0);
    EXPECT_EQ(OVwSetStatusOnObject(pMap, m_nPrinter, OVW_STATUS_CRITICAL), 0);
    const std::string dump = m_platform.CtlOut(L"dump");
    EXPECT_NE(dump.find("label \"laser\" type \"Device:OrvanPage\" status 4 apps \"Mapwick-test\" behavior 2 "
                        "\"Mapwick-test\" \"Detail\""),
              std::string::npos)
        << dump;
    // Filtered by application name: only the printer's symbol, since OVwSetSymbolApp claimed it
    // above.
    OVwSymbolList* pOwn = OVwListSymbols(pMap, 1, 7, "Mapwick-test");
    ASSERT_NE(pOwn, nullptr);
    ASSERT_EQ(pOwn->count, 1);
    ASSERT_EQ(pOwn->symbols[0].apps.count, 1);
    EXPECT_STREQ(pOwn->symbols[0].apps.names[0], "Mapwick-test");
    OVwSymbolList* pOfObject = OVwGetSymbolsByObject(pMap, m_nHost);
    ASSERT_NE(pOfObject, nullptr);
    EXPECT_EQ(pOfObject->count, 1);
    {
        // Several objects' symbols at once: a list each, empty for none.
        const OVwObjectId objects[] = {m_nHost, 9999, m_nPrinter};
        // Filled one list per object, in the order of objects. Object 9999 does not exist and gets
        // an empty list, not null: lists[1] is dereferenced below.
        OVwSymbolList* lists[3] = {};
        ASSERT_EQ(OVwGetSymbolsByObjects(pMap, objects, 3, lists), 0) << OVwErrorMsg(OVwError());
        ASSERT_EQ(lists[0]->count, 1);
        EXPECT_STREQ(lists[0]->symbols[0].label, "host");
        EXPECT_EQ(lists[1]->count, 0);
        ASSERT_EQ(lists[2]->count, 1);
        EXPECT_EQ(lists[2]->symbols[0].symbol_id, m_nPrinterSymbol);
        for (OVwSymbolList* p : lists)
            OVwFreeSymbolList(p);
        // A count of zero is refused.
        EXPECT_EQ(OVwGetSymbolsByObjects(pMap, objects, 0, lists), -1);
        EXPECT_EQ(OVwError(), OVW_ERR_BAD_ARGUMENT);
    }

    // Field values of each type, and a missing one.
    const OVwFieldId nList = OVwDbFieldNameToFieldId("TopM Interface List");
    const OVwFieldId nStatus = OVwDbFieldNameToFieldId("IP Status");
    const OVwFieldId nIsIpx = OVwDbFieldNameToFieldId("isIPX");
    const OVwFieldId nHostName = OVwDbFieldNameToFieldId("IP Hostname");
    const OVwFieldId nMissing = OVwDbFieldNameToFieldId("nonesuch");
    ASSERT_NE(nList, 0u);
    // Asking for the same name again gives the same id.
    EXPECT_EQ(OVwDbFieldNameToFieldId("IP Status"), nStatus);
    OVwFieldValue* pValue = OVwDbGetFieldValue(m_nPrinter, nList);
    ASSERT_NE(pValue, nullptr);
    EXPECT_TRUE(pValue->is_list);
    EXPECT_EQ(pValue->type, OVW_FIELD_TEXT);
    // One text per interface, from the two ';'-separated parts of the printer's add-node argument.
    ASSERT_EQ(pValue->text_count, 2);
    EXPECT_STREQ(pValue->texts[1], "ipx0 up 0 0 1A:00A0C9123456");
    OVwDbFreeFieldValue(pValue);
    pValue = OVwDbGetFieldValue(m_nHost, nStatus);
    ASSERT_NE(pValue, nullptr);
    EXPECT_EQ(pValue->type, OVW_FIELD_ENUM);
    EXPECT_EQ(pValue->int_value, 7);
    OVwDbFreeFieldValue(pValue);
    pValue = OVwDbGetFieldValue(m_nHost, nIsIpx);
    ASSERT_NE(pValue, nullptr);
    EXPECT_EQ(pValue->type, OVW_FIELD_BOOLEAN);
    EXPECT_EQ(pValue->int_value, 0);
    OVwDbFreeFieldValue(pValue);
    pValue = OVwDbGetFieldValue(m_nHost, nHostName);
    ASSERT_NE(pValue, nullptr);
    EXPECT_STREQ(pValue->text_value, "host.example");
    OVwDbFreeFieldValue(pValue);
    // The host has no value for this field: the result is null and the error is NO_RECORD.
    EXPECT_EQ(OVwDbGetFieldValue(m_nHost, nMissing), nullptr);
    EXPECT_EQ(OVwError(), OVW_ERR_NO_RECORD);
    // The same values read in one call, object by object; none for a
    // missing field or object; a call beyond the bound or with an unknown
    // field id refused without handing anything out.
    {
        const OVwObjectId objects[] = {m_nPrinter, m_nHost, 9999};
        const OVwFieldId fields[] = {nList, nStatus, nIsIpx, nHostName, nMissing};
        // The values are laid out object by object: slot = object index × 5 + field index. For
        // example slot 6 = 1×5+1 holds the host's IP Status, and slot 8 = 1×5+3 holds the host's
        // hostname.
        OVwFieldValue* values[15] = {};
        ASSERT_EQ(OVwDbGetFieldValues(objects, 3, fields, 5, values), 0) << OVwErrorMsg(OVwError());
        ASSERT_NE(values[0], nullptr);
        EXPECT_TRUE(values[0]->is_list);
        ASSERT_EQ(values[0]->text_count, 2);
        EXPECT_STREQ(values[0]->texts[1], "ipx0 up 0 0 1A:00A0C9123456");
        ASSERT_NE(values[2], nullptr);
        // Slot 2 = 0×5+2 is the printer's isIPX.
        EXPECT_EQ(values[2]->int_value, 1);  // the printer is on IPX
        ASSERT_NE(values[6], nullptr);
        EXPECT_EQ(values[6]->type, OVW_FIELD_ENUM);
        EXPECT_EQ(values[6]->int_value, 7);
        ASSERT_NE(values[8], nullptr);
        EXPECT_STREQ(values[8]->text_value, "host.example");
        // Slot 4 is the printer's missing field, slot 9 is the host's missing field, and slots 10
        // to 14 are all five fields of object 9999.
        for (int i : {4, 9, 10, 11, 12, 13, 14})
            EXPECT_EQ(values[i], nullptr) << i;
        // Every slot is given back, the null ones included.
        for (OVwFieldValue* p : values)
            OVwDbFreeFieldValue(p);
        // 9000 objects × 1 field is over the bound, so the whole call is refused.
        std::vector<OVwObjectId> many(9000, m_nHost);
        std::vector<OVwFieldValue*> out(9000, nullptr);
        EXPECT_EQ(OVwDbGetFieldValues(many.data(), 9000, fields, 1, out.data()), -1);
        EXPECT_EQ(OVwError(), OVW_ERR_BAD_ARGUMENT);
        // Field 777 is unknown. The call is refused as a whole even though nStatus is valid.
        const OVwFieldId unknown[] = {nStatus, 777};
        EXPECT_EQ(OVwDbGetFieldValues(objects, 1, unknown, 2, values), -1);
        EXPECT_EQ(OVwError(), OVW_ERR_BAD_ARGUMENT);
    }
    EXPECT_EQ(OVwDbHostnameToObjectId("host.example"), m_nHost);
    // An unknown host name gives object id 0.
    EXPECT_EQ(OVwDbHostnameToObjectId("nowhere.example"), 0u);

    // A failure made at the platform: -1, its code and its text.
    m_platform.CtlOut(L"fail OVwSetSymbolType \"the map is locked\"");
    EXPECT_EQ(OVwSetSymbolType(pMap, m_nPrinterSymbol, "Computer:Generic", 0), -1);
    EXPECT_EQ(OVwError(), OVW_ERR_INJECTED);
    EXPECT_STREQ(OVwErrorMsg(OVwError()), "the map is locked");
    // The alert lands in the platform's event log together with its severity.
    EXPECT_EQ(OVwAlertMsg(4, "Cover is open."), 0);
    EXPECT_NE(m_platform.CtlOut(L"events").find("severity 4 Cover is open."), std::string::npos);

    // Records given back once each; what is given back wrongly is counted,
    // not freed again.
    int nLive = -1, nBad = -1;
    // The library's counts: records handed out and not yet freed, and frees it rejected. The 4
    // live records are pMap, pAll, pOwn and pOfObject; the per-object lists and the field values
    // were already freed.
    OVwTestRecordCounts(&nLive, &nBad);
    EXPECT_EQ(nLive, 4);  // map, three symbol lists
    // Both this free and the second free of pAll are counted as bad, which makes nBad 2.
    OVwFreeSymbolInfo(&pAll->symbols[0]);  // a record inside a list
    OVwFreeSymbolList(pAll);
    OVwFreeSymbolList(pAll);
    OVwFreeSymbolList(pOwn);
    OVwFreeSymbolList(pOfObject);
    OVwFreeMapInfo(pMap);
    OVwTestRecordCounts(&nLive, &nBad);
    EXPECT_EQ(nLive, 0);
    EXPECT_EQ(nBad, 2);

    // A read-only map refuses changes.
    m_platform.CtlOut(L"open Fixture ro");
    // After the platform reopened the map read-only, the same session sees the new permission.
    pMap = OVwGetMapInfo();
    ASSERT_NE(pMap, nullptr);
    EXPECT_EQ(pMap->permissions, OVW_MAP_READ_ONLY);
    EXPECT_EQ(OVwSetSymbolType(pMap, m_nPrinterSymbol, "Computer:Generic", 0), -1);
    EXPECT_EQ(OVwError(), OVW_ERR_READ_ONLY);
    OVwFreeMapInfo(pMap);
}

TEST_F(ClientLibrary, EventsAndActionsOnTheJoiningThread)
{
    ASSERT_EQ(_OVwInit(5), 0) << OVwErrorMsg(OVwError());
    CRecorder recorder;
    // All four registrations must succeed; event number 99 is not an event and is refused.
    for (int nEvent : {OVW_EVENT_SESSION_END, OVW_EVENT_MAP_OPEN, OVW_EVENT_SUBMAPS_CHANGED, OVW_EVENT_SYMBOLS_CHANGED})
        ASSERT_EQ(OVwAddCallback(nEvent, 0, OnEvent, &recorder), 0);
    EXPECT_EQ(OVwAddCallback(99, 0, OnEvent, &recorder), -1);
    ASSERT_EQ(OVwAddActionCallback("Detail", OnAction, &recorder), 0);

    // Reopening gives MAP_OPEN first. Then come one event each for the added submap, the added
    // node's symbol, the type change and the flag change: five events in all.
    m_platform.CtlOut(L"open Fixture");
    const std::wstring submap = Numbers(m_platform.CtlOut(L"add-submap \"Floor 2\""))[0];
    const auto node = Numbers(m_platform.CtlOut(L"add-node " + submap + L" inkjet inkjet 2 \"lan0 up 127.0.0.13\" ip"));
    m_platform.CtlOut(L"set-type " + node[1] + L" Device:OrvanPage");
    m_platform.CtlOut(L"set-submap " + submap + L" 0x100");
    // Waits for at least five events, so the exact count check below can catch extra ones.
    ASSERT_TRUE(PumpUntil([&] { return recorder.events.size() >= 5; })) << recorder.events.size();
    const DWORD dwMe = ::GetCurrentThreadId();
    for (const CEvent& event : recorder.events)
        EXPECT_EQ(event.dwThread, dwMe) << event.nEvent;
    const unsigned nSubmap = std::stoul(submap), nSymbol = std::stoul(node[1]);
    ASSERT_EQ(recorder.events.size(), 5u);
    EXPECT_EQ(recorder.events[0].nEvent, OVW_EVENT_MAP_OPEN);
    EXPECT_EQ(recorder.events[0].strMap, "Fixture");
    EXPECT_EQ(recorder.strMapInCallback, "Fixture");
    // The callback saw the two symbols of submap 1. The inkjet goes on the new submap and is added
    // after the map opened.
    EXPECT_EQ(recorder.nSymbolsInCallback, 2);
    EXPECT_EQ(recorder.events[1].nEvent, OVW_EVENT_SUBMAPS_CHANGED);
    EXPECT_EQ(recorder.events[1].nQualifier, OVW_QUALIFIER_ADDED);
    EXPECT_EQ(recorder.events[1].ids, (std::vector<unsigned>{nSubmap}));
    EXPECT_EQ(recorder.events[1].masks, (std::vector<unsigned>{OVW_MASK_SUBMAP_ADDED}));
    EXPECT_EQ(recorder.events[2].nEvent, OVW_EVENT_SYMBOLS_CHANGED);
    EXPECT_EQ(recorder.events[2].ids, (std::vector<unsigned>{nSymbol}));
    EXPECT_EQ(recorder.events[2].masks, (std::vector<unsigned>{OVW_MASK_SYMBOL_ADDED}));
    EXPECT_EQ(recorder.events[2].labels, (std::vector<std::string>{"inkjet"}));
    EXPECT_EQ(recorder.events[3].masks, (std::vector<unsigned>{OVW_MASK_SYMBOL_TYPE}));
    EXPECT_EQ(recorder.events[3].nQualifier, OVW_QUALIFIER_CHANGED);
    EXPECT_EQ(recorder.events[4].masks, (std::vector<unsigned>{OVW_MASK_SUBMAP_FLAGS}));

    // This session's own change comes back marked as its own.
    OVwMapInfo* pMap = OVwGetMapInfo();
    ASSERT_NE(pMap, nullptr);
    ASSERT_EQ(OVwSetSymbolType(pMap, nSymbol, "Device:OrvanInk", 0), 0);
    OVwFreeMapInfo(pMap);
    // Waits for the sixth event, which this session's own OVwSetSymbolType causes.
    ASSERT_TRUE(PumpUntil([&] { return recorder.events.size() == 6; }));
    EXPECT_EQ(recorder.events[5].nQualifier, OVW_QUALIFIER_OWN_CHANGE);
    // The records came with the changes: none was asked for.
    EXPECT_EQ(m_platform.CtlOut(L"calls").find("symbol records of a change"), std::string::npos)
        << m_platform.CtlOut(L"calls");

    // An action with two selected objects.
    m_platform.CtlOut(L"action Detail " + std::to_wstring(m_nPrinter) + L" " + std::to_wstring(m_nHost));
    ASSERT_TRUE(PumpUntil([&] { return !recorder.actions.empty(); }));
    EXPECT_EQ(recorder.actions[0].first, "Detail on Fixture");
    EXPECT_EQ(recorder.actions[0].second, (std::vector<unsigned>{m_nPrinter, m_nHost}));
    EXPECT_EQ(recorder.dwActionThread, dwMe);
    std::string out;
    // No client registered "About", so ovwctl exits with 1.
    EXPECT_EQ(m_platform.Ctl(L"action About", &out), 1u);

    // The session ends: told once; the platform stops once this client left.
    m_platform.CtlOut(L"end-session");
    // back() is safe here: the events already hold five entries.
    ASSERT_TRUE(PumpUntil([&] { return recorder.events.back().nEvent == OVW_EVENT_SESSION_END; }));
    // 300 ms more, to show that no second SESSION_END arrives.
    PumpFor(300);
    int nEnds = 0;
    for (const CEvent& event : recorder.events)
        nEnds += event.nEvent == OVW_EVENT_SESSION_END;
    EXPECT_EQ(nEnds, 1);
    EXPECT_EQ(OVwDone(), 0);
    // Once this client has left, the ended session lets the platform exit with 0.
    EXPECT_EQ(m_platform.Wait(10000), 0u);
}

TEST_F(ClientLibrary, APlatformThatDiesEndsTheSessionOnce)
{
    ASSERT_EQ(_OVwInit(5), 0) << OVwErrorMsg(OVwError());
    CRecorder recorder;
    ASSERT_EQ(OVwAddCallback(OVW_EVENT_SESSION_END, 0, OnEvent, &recorder), 0);
    // Killed as a crash would end it; m_platform is not started again in this test.
    m_platform.Kill();
    ASSERT_TRUE(PumpUntil([&] { return !recorder.events.empty(); }));
    EXPECT_EQ(recorder.events[0].dwThread, ::GetCurrentThreadId());
    // After the end, calls fail with NO_PLATFORM.
    EXPECT_EQ(OVwGetMapInfo(), nullptr);
    EXPECT_EQ(OVwError(), OVW_ERR_NO_PLATFORM);
    EXPECT_STRNE(OVwErrorMsg(OVwError()), "");
    PumpFor(300);
    // Still exactly one event after the extra pumping.
    EXPECT_EQ(recorder.events.size(), 1u);
    EXPECT_EQ(OVwDone(), 0);
    // And no platform at all: joining fails with the reason.
    EXPECT_EQ(_OVwInit(5), -1);
    EXPECT_EQ(OVwError(), OVW_ERR_NO_PLATFORM);
}

// Clients of the wire itself: one that joins and listens but never reads
// its events, and one that vanishes. Neither holds up the platform or the
// other clients.
TEST_F(ClientLibrary, AClientThatStopsReadingOrVanishesNeverHoldsUpThePlatform)
{
    const std::wstring strPath = ovw::PipePath(m_platform.Pipe());
    // Writes one request with sequence 1 and reads its answer. A failed write or read only fails
    // an EXPECT and returns an empty answer.
    auto call = [](HANDLE a_h, std::uint16_t a_nOp, std::vector<ovw::CItem> a_items) {
        ovw::CMessage request{a_nOp, 1, std::move(a_items)}, answer;
        EXPECT_TRUE(ovw::WriteMessage(a_h, request) && ovw::ReadMessage(a_h, answer));
        return answer;
    };
    // Two connections for one session: hCall carries requests, and hListen becomes its event
    // stream after opListen. The test never reads from hListen.
    HANDLE hCall = ovw::ConnectPipe(strPath, 5000);
    HANDLE hListen = ovw::ConnectPipe(strPath, 5000);
    ASSERT_NE(hCall, INVALID_HANDLE_VALUE);
    std::int32_t nSession = 0;
    // In a join answer, item 2 holds the session id.
    ASSERT_TRUE(call(hCall, ovw::opJoin, {std::string("Stuck")}).Int(2, nSession));
    call(hCall, ovw::opAddCallback, {nSession, std::int32_t{ovw::eventSymbolsChanged}});
    call(hCall, ovw::opAddAction, {nSession, std::string("Stuck action")});
    call(hListen, ovw::opListen, {nSession});

    // The library's session hears the same changes and keeps hearing them.
    ASSERT_EQ(_OVwInit(5), 0);
    CRecorder recorder;
    ASSERT_EQ(OVwAddCallback(OVW_EVENT_SYMBOLS_CHANGED, 0, OnEvent, &recorder), 0);
    // Far more events than a pipe holds, none of them read by the stuck one.
    HANDLE hChanger = ovw::ConnectPipe(strPath, 5000);
    // The type alternates between "A" and "B", so every call changes the current type. This sends
    // 3000 symbol changes through the platform while hListen fills up unread.
    for (int i = 0; i < 3000; ++i)
        call(hChanger, ovw::opSetSymbolType, {static_cast<std::int32_t>(m_nPrinterSymbol), std::string(i % 2 ? "A" : "B")});
    std::string out;
    // The platform still answers other clients while the stuck client's pipe is full.
    EXPECT_EQ(m_platform.Ctl(L"dump", &out), 0u);
    // Changes waiting one behind the other come as one change list.
    auto changes = [&] {
        std::size_t n = 0;
        for (const CEvent& event : recorder.events)
            n += event.ids.size();
        return n;
    };
    ASSERT_TRUE(PumpUntil([&] { return changes() >= 3000; }, 30000)) << changes();
    // Exactly 3000 entries: none lost and none counted twice. Having fewer events than changes
    // shows that they were merged.
    EXPECT_EQ(changes(), 3000u);
    EXPECT_LT(recorder.events.size(), 3000u);

    // The stuck client vanishes: its session and actions go with it.
    EXPECT_EQ(m_platform.Ctl(L"action \"Stuck action\"", &out), 0u);
    ::CloseHandle(hListen);
    ::CloseHandle(hCall);
    ::CloseHandle(hChanger);
    // Polls up to 50 times, 100 ms apart, until ovwctl exits with 1, as it does for an action
    // nobody registered.
    bool bGone = false;
    for (int i = 0; i < 50 && !bGone; ++i) {
        bGone = m_platform.Ctl(L"action \"Stuck action\"", &out) == 1;
        ::Sleep(100);
    }
    EXPECT_TRUE(bGone);
    // The platform still serves after the clients left.
    EXPECT_EQ(m_platform.Ctl(L"dump", &out), 0u);
}

} // namespace

namespace {

// The platform starts its registered application with the session's names;
// the application's action works, and the session's end reaches it.
TEST(RegisteredApplication, StartedByThePlatformAndToldWhenTheSessionEnds)
{
    // No fixture here: this test uses its own pipe and map folder, and starts the platform with
    // --app instead of --no-app.
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    const std::wstring strPipe = L"test-app-" + std::to_wstring(::GetCurrentProcessId());
    const std::wstring strMapDb = std::wstring(temp) + L"lumet-ovw-" + strPipe;
    // The file the test client writes when it ends. The variable naming it is set before the
    // platform starts.
    const std::wstring strEnded = strMapDb + L".ended";
    ::DeleteFileW(strEnded.c_str());
    ::SetEnvironmentVariableW(L"LUMET_TEST_CLIENT_ENDED", strEnded.c_str());
    wintest::CRunningProgram platform(L"ovw.exe", L"--headless --mapdb \"" + strMapDb + L"\" --pipe " + strPipe +
                                                      L" --app \"" + wintest::BinFolder() + L"ovw_test_client.exe\"" +
                                                      L" --app-name \"Test App\"");
    ASSERT_TRUE(platform.Started());
    std::string out;
    // Like CPlatformProcess::Ctl, but without its retry; the output is left in out.
    auto ctl = [&](const std::wstring& a_strArgs) {
        wintest::CRunningProgram ctl(L"ovwctl.exe", L"--pipe " + strPipe + L" " + a_strArgs, strMapDb + L".out");
        const DWORD dwExit = ctl.Wait(20000);
        out = wintest::ReadWholeFile(strMapDb + L".out").value_or("");
        return dwExit;
    };
    // The application registers its action soon after it starts.
    bool bPinged = false;
    // Tries up to 100 times, 100 ms apart: the action exists once ovwctl exits with 0.
    for (int i = 0; i < 100 && !bPinged; ++i) {
        bPinged = ctl(L"action Ping 7 8") == 0;
        if (!bPinged)
            ::Sleep(100);
    }
    ASSERT_TRUE(bPinged);
    bool bAnswered = false;
    // The application answers with a severity 2 alert, which is read back from the event log until
    // it shows up.
    for (int i = 0; i < 50 && !bAnswered; ++i) {
        ASSERT_EQ(ctl(L"events"), 0u);
        bAnswered = out.find("severity 2 pong from Test App with 2 selected") != std::string::npos;
        if (!bAnswered)
            ::Sleep(100);
    }
    EXPECT_TRUE(bAnswered) << out;
    ASSERT_EQ(ctl(L"end-session"), 0u);
    // The platform exits with 0 after the session's end.
    EXPECT_EQ(platform.Wait(20000), 0u);
    // The application left the session; it ends right after.
    for (int i = 0; i < 100 && !wintest::FileExists(strEnded); ++i)
        ::Sleep(50);
    EXPECT_TRUE(wintest::FileExists(strEnded));
    ::DeleteFileW(strEnded.c_str());
    std::error_code ec;
    // Cleanup errors are caught in ec and ignored.
    std::filesystem::remove_all(strMapDb, ec);
}

} // namespace
