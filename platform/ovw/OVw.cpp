// The map platform's client library: each call is one request on the
// session's call connection; a reader thread takes the session's events
// from its listening connection and posts them to a message-only window of
// the joining thread, whose message loop delivers them.
#include "OVw.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "ClassWindow.h"
#include "Pipe.h"
#include "Platform.h"

namespace {

// The reader thread posts each message it reads under this code. The window takes ownership of the
// CMessage and deletes it once it has been delivered or merged.
constexpr UINT kWmEvent = WM_APP + 1;  // lParam: a CMessage from the platform
// Posted once by the reader thread after ReadMessage on the listening connection fails, behind
// every event it posted before.
constexpr UINT kWmLost = WM_APP + 2;   // the listening connection closed

// --- The last failure, per thread ---------------------------------------
thread_local int t_nError = OVW_ERR_NONE;
// Each thread sees only the failures of its own calls. Nothing resets these on success, so they
// describe the last failure, not the last call.
thread_local std::string t_strError;

void SetError(int a_nError, std::string a_strText)
{
    t_nError = a_nError;
    t_strError = std::move(a_strText);
}

// --- Records handed out, so that what comes back is checked -------------
std::mutex g_recordLock;
// Addresses of every record handed to the caller and not yet freed. The free functions delete only
// what they find here, so a second or foreign free is counted in g_nBadFrees instead of being
// deleted.
std::set<const void*> g_live;
int g_nBadFrees = 0;

// Registers a_p as live and returns it unchanged, so it can wrap a new-expression.
template <class T>
T* Track(T* a_p)
{
    std::lock_guard<std::mutex> hold(g_recordLock);
    g_live.insert(a_p);
    return a_p;
}

// True when a_p was handed out and not given back yet; it is no longer.
bool Untrack(const void* a_p)
{
    // Null is refused without being counted as a bad free.
    if (!a_p)
        return false;
    std::lock_guard<std::mutex> hold(g_recordLock);
    // erase returns 0 when the address was never handed out or was freed already.
    if (g_live.erase(a_p) == 0) {
        ++g_nBadFrees;
        return false;
    }
    return true;
}

// Copies all characters into a new[] array and adds a terminating NUL; the result is freed with
// delete[]. An embedded NUL is copied too, so a C reader sees the text end there.
char* Dup(const std::string& a_str)
{
    char* p = new char[a_str.size() + 1];
    a_str.copy(p, a_str.size());
    p[a_str.size()] = '\0';
    return p;
}

// The stamp travels as a signed 32-bit item and is reinterpreted as unsigned, so -1 becomes
// 4294967295.
OVwMapInfo* NewMap(const std::string& a_strName, std::int32_t a_nAccess, std::int32_t a_nStamp)
{
    return Track(new OVwMapInfo{Dup(a_strName), a_nAccess, static_cast<unsigned int>(a_nStamp)});
}

// Frees what NewMap allocated without untracking; every caller checks Untrack first.
void DeleteMap(OVwMapInfo* a_p)
{
    delete[] a_p->map_name;
    delete a_p;
}

// The apps' names array gets one more slot than there are names, set to null, so it can be walked
// by count or up to the null. ClearSymbol frees everything allocated here.
void FillSymbol(OVwSymbolInfo& a_info, const ovw::CSymbol& a_symbol)
{
    a_info.symbol_id = a_symbol.nId;
    a_info.submap_id = a_symbol.nSubmap;
    a_info.object_id = a_symbol.nObject;
    a_info.label = Dup(a_symbol.strLabel);
    a_info.status_source = a_symbol.nStatusSource;
    a_info.status = a_symbol.nStatus;
    a_info.symbol_type = Dup(a_symbol.strType);
    a_info.apps.count = static_cast<int>(a_symbol.apps.size());
    a_info.apps.names = new char*[a_symbol.apps.size() + 1];
    int i = 0;
    for (const std::string& app : a_symbol.apps)
        a_info.apps.names[i++] = Dup(app);
    a_info.apps.names[i] = nullptr;
}

// Frees only what FillSymbol allocated and leaves the OVwSymbolInfo itself to its owner. On a
// value-initialised record the pointers are null and the count is 0, so nothing is freed.
void ClearSymbol(OVwSymbolInfo& a_info)
{
    delete[] a_info.label;
    delete[] a_info.symbol_type;
    for (int i = 0; i < a_info.apps.count; ++i)
        delete[] a_info.apps.names[i];
    delete[] a_info.apps.names;
}

// Clears only the first count records. The spare record from the count + 1 allocation was never
// filled, so it holds nulls.
void DeleteSymbolList(OVwSymbolList* a_p)
{
    for (int i = 0; i < a_p->count; ++i)
        ClearSymbol(a_p->symbols[i]);
    delete[] a_p->symbols;
    delete a_p;
}

// --- The session ---------------------------------------------------------
struct CCallback {
    // DeliverEvent compares this with each event's code; several registrations may share one
    // event, and each of them is called.
    int nEvent;
    OVwCallbackProc proc;
    // Passed back unchanged as the callback's first argument.
    void* pData;
};

// An action is matched by exact name against the name the platform sends when the user chooses it.
struct CAction {
    std::string strName;
    OVwActionCallbackProc proc;
    void* pData;
};

// The process's single session, filled by _OVwInit and torn down by CloseSession; a later _OVwInit
// reuses the same object.
struct CSession {
    std::mutex callLock;  // one request at a time on the call connection
    // Each Call writes one request and reads its answer here.
    HANDLE hCall = INVALID_HANDLE_VALUE;
    // After the listen handshake in _OVwInit, only the reader thread reads from this connection.
    HANDLE hListen = INVALID_HANDLE_VALUE;
    // CloseSession waits for this thread before it closes the connections the thread reads.
    HANDLE hReader = nullptr;
    // Delivers the session's events on the thread that joined; the reader
    // posts to hWnd, its handle.
    std::unique_ptr<winui::MessageWindow> pWindow;
    // Copied out of pWindow so that the reader thread can post without touching the window object.
    HWND hWnd = nullptr;
    // The number the platform gave at joining; it is sent again with registrations, the listen
    // request and leaving.
    std::uint32_t nSession = 0;
    // Numbers each request, and the answer must carry the same number. It is reset to 0 at
    // joining, so the join request goes out as 1.
    std::uint32_t nSequence = 0;
    std::string strApp;
    std::string strSessionId;
    // Set before the join request so that Call lets it through, and cleared last by CloseSession.
    std::atomic<bool> bJoined{false};
    // Set when the call connection fails, or when the listening one closes outside OVwDone. While
    // it is set, every Call fails without touching the connection.
    std::atomic<bool> bLost{false};
    // Set by OVwDone, so that the listening connection closing during leaving is not delivered as
    // a session end.
    std::atomic<bool> bLeaving{false};
    // Makes the session end arrive once, and makes Deliver drop every event that comes after it.
    bool bEndDelivered = false;
    std::vector<CCallback> callbacks;
    std::vector<CAction> actions;
    // Ids start at 1 and index fieldNames at id - 1. CloseSession does not clear either map, so
    // ids survive a new join.
    std::map<std::string, OVwFieldId> fieldIds;
    std::vector<std::string> fieldNames;  // by id - 1
};

CSession g_session;
std::mutex g_sessionLock;  // joining and leaving

// One request and its answer; false (with the error set) when the platform
// refused it or is gone.
bool Call(ovw::CMessage& a_request, ovw::CMessage& a_answer)
{
    // Checked before taking callLock, so a program that has not joined fails without waiting
    // behind another call.
    if (!g_session.bJoined) {
        SetError(OVW_ERR_NOT_JOINED, "no map session: _OVwInit was not called");
        return false;
    }
    std::lock_guard<std::mutex> hold(g_session.callLock);
    // Once the platform is lost, only a new _OVwInit clears bLost.
    if (g_session.bLost) {
        SetError(OVW_ERR_NO_PLATFORM, "the map platform has gone away");
        return false;
    }
    // Numbered under callLock, so requests and answers pair up one to one: the fifth request
    // carries 5, and its answer must carry 5 too.
    a_request.nSequence = ++g_session.nSequence;
    // A failed write, a failed read or a mismatched number leaves the stream's position unknown.
    // The session is therefore marked lost and every later call fails.
    if (!ovw::WriteMessage(g_session.hCall, a_request) || !ovw::ReadMessage(g_session.hCall, a_answer) ||
        a_answer.nSequence != a_request.nSequence) {
        g_session.bLost = true;
        SetError(OVW_ERR_NO_PLATFORM, "the map platform has gone away");
        return false;
    }
    // Every answer starts with a result code (item 0) and a text (item 1), which is why callers
    // read their payload from item 2.
    std::int32_t nResult = -1;
    std::string strText;
    if (!a_answer.Int(0, nResult) || !a_answer.Text(1, strText)) {
        SetError(OVW_ERR_BAD_REQUEST, "the map platform gave no answer");
        return false;
    }
    if (nResult != ovw::errNone) {
        // The platform's code becomes this thread's error code, together with the platform's text
        // when it sent one.
        SetError(nResult, strText.empty() ? "the map platform refused the call" : strText);
        return false;
    }
    return true;
}

// Builds a request of kind a_nOp from a_items and runs it through Call.
bool Request(std::uint16_t a_nOp, std::vector<ovw::CItem> a_items, ovw::CMessage& a_answer)
{
    ovw::CMessage request;
    request.nKind = a_nOp;
    request.items = std::move(a_items);
    return Call(request, a_answer);
}

// For calls whose answer carries only the result: returns 0, or -1 with the thread's error set.
int Simple(std::uint16_t a_nOp, std::vector<ovw::CItem> a_items)
{
    ovw::CMessage answer;
    return Request(a_nOp, std::move(a_items), answer) ? 0 : -1;
}

// Only checks that a record was given; none of the calls that take one send any of its fields.
bool NeedMap(const OVwMapInfo* a_pMap)
{
    if (a_pMap)
        return true;
    SetError(OVW_ERR_BAD_ARGUMENT, "no map record was given");
    return false;
}

// A null C string is sent as an empty text.
std::string Text(const char* a_psz)
{
    return a_psz ? a_psz : "";
}

// The symbol records of an answer: a count at a_nFirst, then the records.
OVwSymbolList* SymbolList(const ovw::CMessage& a_answer, std::size_t a_nFirst)
{
    std::int32_t nCount = 0;
    // The item count must match exactly. For example, 3 records with the count at item 2 need
    // exactly 3 + 3 * kSymbolItems items.
    if (!a_answer.Int(a_nFirst, nCount) || nCount < 0 ||
        a_answer.items.size() != a_nFirst + 1 + static_cast<std::size_t>(nCount) * ovw::kSymbolItems) {
        SetError(OVW_ERR_BAD_REQUEST, "the map platform's symbol list is damaged");
        return nullptr;
    }
    // Allocates count + 1 value-initialised records, so an all-null record follows the last real
    // one, and a count of 0 still gets an array.
    auto* pList = new OVwSymbolList{nCount, new OVwSymbolInfo[static_cast<std::size_t>(nCount) + 1]()};
    for (std::int32_t i = 0; i < nCount; ++i) {
        ovw::CSymbol symbol;
        ovw::ReadSymbolRecord(a_answer, a_nFirst + 1 + static_cast<std::size_t>(i) * ovw::kSymbolItems, symbol);
        FillSymbol(pList->symbols[i], symbol);
    }
    // Tracked only once it is complete; the caller frees it with OVwFreeSymbolList.
    return Track(pList);
}

// A value as the client library hands it out: the texts of a list are the
// text split at '\n'.
OVwFieldValue* NewFieldValue(std::int32_t a_nType, bool a_bList, std::int32_t a_nValue, const std::string& a_strText)
{
    // Value-initialised, so text_value and texts stay null wherever this kind of value does not
    // use them, and OVwDbFreeFieldValue can free both unconditionally.
    auto* pValue = new OVwFieldValue{};
    pValue->type = a_nType;
    pValue->is_list = a_bList;
    pValue->int_value = a_nValue;
    // An empty text gives an empty list (text_count 0), not one empty entry. A trailing newline
    // gives a last empty entry: "a\n" yields "a" and "", and "a\n\nb" yields "a", "" and "b".
    if (a_bList) {
        std::vector<std::string> texts;
        std::size_t nStart = 0;
        while (!a_strText.empty() && nStart <= a_strText.size()) {
            const std::size_t nEnd = a_strText.find('\n', nStart);
            texts.push_back(a_strText.substr(nStart, nEnd == std::string::npos ? std::string::npos : nEnd - nStart));
            if (nEnd == std::string::npos)
                break;
            nStart = nEnd + 1;
        }
        pValue->text_count = static_cast<int>(texts.size());
        // One more slot than there are texts, set to null.
        pValue->texts = new char*[texts.size() + 1];
        for (std::size_t i = 0; i < texts.size(); ++i)
            pValue->texts[i] = Dup(texts[i]);
        pValue->texts[texts.size()] = nullptr;
    } else if (a_nType == OVW_FIELD_TEXT) {
        pValue->text_value = Dup(a_strText);
    }
    return pValue;
}

// --- Delivery on the joining thread --------------------------------------
void DeliverEvent(int a_nEvent, OVwMapInfo* a_pMap, void* a_pChanges, int a_nQualifier)
{
    // A callback may register more; deliver to those registered now.
    const std::vector<CCallback> callbacks = g_session.callbacks;
    // Every registration for this event is called in registration order with the same records. The
    // caller of DeliverEvent keeps ownership of those records and frees them afterwards.
    for (const CCallback& callback : callbacks)
        if (callback.nEvent == a_nEvent)
            callback.proc(callback.pData, a_nEvent, a_pMap, a_pChanges, a_nQualifier);
}

// Delivers OVW_EVENT_SESSION_END at most once, with an empty map record (empty name, access 0,
// stamp 0) and no change list.
void DeliverSessionEnd()
{
    if (g_session.bEndDelivered)
        return;
    g_session.bEndDelivered = true;
    OVwMapInfo* pMap = NewMap("", 0, 0);
    DeliverEvent(OVW_EVENT_SESSION_END, pMap, nullptr, 0);
    // A callback may already have freed the record with OVwFreeMapInfo. Untrack then returns false
    // and the delete is skipped.
    if (Untrack(pMap))
        DeleteMap(pMap);
}

// Turns an event's changed ids and masks into the list the callbacks receive. Submap changes are
// looked up in the current submap list, and symbol changes come from the records sent with the
// event or from a request for them.
void DeliverChanges(int a_nEvent, int a_nQualifier, OVwMapInfo* a_pMap, const std::vector<std::uint32_t>& a_ids,
                    const std::vector<std::uint32_t>& a_masks, const ovw::CMessage* a_pRecords)
{
    if (a_nEvent == OVW_EVENT_SUBMAPS_CHANGED) {
        ovw::CMessage answer;
        std::vector<std::uint32_t> ids, flags;
        // Sized for the event's ids plus a zeroed entry. If the lookup fails, the count stays 0
        // and the callbacks still run, with an empty list.
        auto* pList = Track(new OVwSubmapChangeList{0, new OVwSubmapChange[a_ids.size() + 1]()});
        if (Request(ovw::opListSubmaps, {}, answer) && answer.List(2, ids) && answer.List(3, flags) &&
            ids.size() == flags.size()) {
            // Ids and masks are paired by position, and any surplus in the longer list is dropped.
            // An id that is no longer in the submap list gets no entry: changes for submaps 4 and
            // 9 where only 4 remains give one entry.
            for (std::size_t i = 0; i < a_ids.size() && i < a_masks.size(); ++i)
                for (std::size_t j = 0; j < ids.size(); ++j)
                    if (ids[j] == a_ids[i])
                        pList->entries[pList->count++] = {{ids[j], flags[j]}, a_masks[i]};
        }
        DeliverEvent(a_nEvent, a_pMap, pList, a_nQualifier);
        if (Untrack(pList)) {
            delete[] pList->entries;
            delete pList;
        }
        return;
    }
    // Room for one entry per paired change plus a zeroed one; take stops adding at nChanges.
    auto* pList = Track(new OVwSymbolChangeList{0, new OVwSymbolChange[a_ids.size() + 1]()});
    // The records travel with the change (item 7 on: a count, then the
    // records of the symbols still there); without them they are asked for,
    // a slice of symbols a request.
    const std::size_t nChanges = std::min(a_ids.size(), a_masks.size());
    // The masks of a repeated id are ORed together: id 7 changed with 0x1 and then with 0x4 is
    // reported once with 0x5.
    std::map<std::uint32_t, std::uint32_t> masks;
    for (std::size_t i = 0; i < nChanges; ++i)
        masks[a_ids[i]] |= a_masks[i];
    // Reads a count at a_nFirst and then that many records. It returns false, having added
    // nothing, only when the item count does not fit. Records that fail to read, records of ids
    // that were not changed, and records past nChanges entries are skipped.
    auto take = [&](const ovw::CMessage& a_records, std::size_t a_nFirst) {
        std::int32_t nCount = 0;
        if (!a_records.Int(a_nFirst, nCount) || nCount < 0 ||
            a_records.items.size() != a_nFirst + 1 + static_cast<std::size_t>(nCount) * ovw::kSymbolItems)
            return false;
        for (std::int32_t i = 0; i < nCount; ++i) {
            ovw::CSymbol symbol;
            if (!ovw::ReadSymbolRecord(a_records, a_nFirst + 1 + static_cast<std::size_t>(i) * ovw::kSymbolItems,
                                       symbol) ||
                !masks.count(symbol.nId) || static_cast<std::size_t>(pList->count) >= nChanges)
                continue;
            OVwSymbolChange& entry = pList->entries[pList->count++];
            FillSymbol(entry.symbol, symbol);
            // The ORed mask, so a symbol named twice in the ids carries both changes' bits.
            entry.mask = masks[symbol.nId];
        }
        return true;
    };
    // Records sent with the event are used when their shape is right; otherwise the symbols are
    // asked for.
    if (!a_pRecords || !take(*a_pRecords, 7)) {
        // Asks in slices of at most kMaxSymbolInfos ids. If that were 100, 250 changes would make
        // requests for ids 0-99, 100-199 and 200-249. A failed slice only leaves its symbols out.
        for (std::size_t nFirst = 0; nFirst < nChanges; nFirst += ovw::kMaxSymbolInfos) {
            const std::vector<std::uint32_t> slice(
                a_ids.begin() + static_cast<std::ptrdiff_t>(nFirst),
                a_ids.begin() + static_cast<std::ptrdiff_t>(std::min(nChanges, nFirst + ovw::kMaxSymbolInfos)));
            ovw::CMessage answer;
            if (Request(ovw::opSymbolInfos, {slice}, answer))
                take(answer, 2);
        }
    }
    DeliverEvent(a_nEvent, a_pMap, pList, a_nQualifier);
    // Deleted here only while the list is still tracked; its filled entries are cleared first.
    if (Untrack(pList)) {
        for (int i = 0; i < pList->count; ++i)
            ClearSymbol(pList->entries[i].symbol);
        delete[] pList->entries;
        delete pList;
    }
}

// Decodes one platform message on the joining thread. An evEvent holds the event, qualifier, map
// name, access, stamp, ids and masks, optionally followed by records from item 7. An evAction
// holds the action name, the objects, the map name, access and stamp.
void Deliver(const ovw::CMessage& a_message)
{
    // Nothing is delivered after the session end, including events still queued behind it.
    if (g_session.bEndDelivered)
        return;
    std::string strName;
    std::int32_t nAccess = 0, nStamp = 0;
    if (a_message.nKind == ovw::evEvent) {
        std::int32_t nEvent = 0, nQualifier = 0;
        std::vector<std::uint32_t> ids, masks;
        // A message that lacks any of these items is dropped without an error.
        if (!a_message.Int(0, nEvent) || !a_message.Int(1, nQualifier) || !a_message.Text(2, strName) ||
            !a_message.Int(3, nAccess) || !a_message.Int(4, nStamp) || !a_message.List(5, ids) ||
            !a_message.List(6, masks))
            return;
        if (nEvent == OVW_EVENT_SESSION_END) {
            DeliverSessionEnd();
            return;
        }
        OVwMapInfo* pMap = NewMap(strName, nAccess, nStamp);
        // A map open carries no changes; every other event goes through a change list.
        if (nEvent == OVW_EVENT_MAP_OPEN)
            DeliverEvent(nEvent, pMap, nullptr, nQualifier);
        else
            DeliverChanges(nEvent, nQualifier, pMap, ids, masks, a_message.items.size() > 7 ? &a_message : nullptr);
        if (Untrack(pMap))
            DeleteMap(pMap);
    } else if (a_message.nKind == ovw::evAction) {
        std::string strAction;
        std::vector<std::uint32_t> objects;
        if (!a_message.Text(0, strAction) || !a_message.List(1, objects) || !a_message.Text(2, strName) ||
            !a_message.Int(3, nAccess) || !a_message.Int(4, nStamp))
            return;
        OVwMapInfo* pMap = NewMap(strName, nAccess, nStamp);
        // Zero-filled with one spare entry after the objects, which keep the order the platform
        // sent them in.
        auto* pSelection = Track(new OVwObjectIdList{static_cast<int>(objects.size()), new OVwObjectId[objects.size() + 1]()});
        for (std::size_t i = 0; i < objects.size(); ++i)
            pSelection->object_ids[i] = objects[i];
        // Copied so that a callback which registers actions cannot disturb this loop.
        const std::vector<CAction> actions = g_session.actions;
        for (const CAction& action : actions)
            if (action.strName == strAction)
                action.proc(action.pData, strAction.c_str(), g_session.strApp.c_str(), pSelection, 0, nullptr, pMap);
        if (Untrack(pSelection)) {
            delete[] pSelection->object_ids;
            delete pSelection;
        }
        if (Untrack(pMap))
            DeleteMap(pMap);
    }
}

// Symbol changes merged into one change list at most.
constexpr std::size_t kMaxMergedChanges = 4096;
// Events taken from the queue in one go at most.
constexpr int kMaxEventsAtOnce = 256;

// a_next's changes appended to a_into's when both are symbol changes of the
// same kind on the same map, with their records; false (a_into unchanged)
// when they are not.
bool MergeChanges(ovw::CMessage& a_into, const ovw::CMessage& a_next)
{
    std::int32_t nEvent = 0, nNextEvent = 0, nCount = 0, nNextCount = 0;
    std::vector<std::uint32_t> ids, masks, nextIds, nextMasks;
    // Merges only symbol changes whose qualifier, map name, access and stamp are equal, and where
    // both messages carry records whose count matches their item count. Messages without records
    // (7 items) are never merged, and the merged ids may not exceed kMaxMergedChanges.
    if (a_into.nKind != ovw::evEvent || a_next.nKind != ovw::evEvent || !a_into.Int(0, nEvent) ||
        nEvent != OVW_EVENT_SYMBOLS_CHANGED || !a_next.Int(0, nNextEvent) || nNextEvent != nEvent ||
        a_into.items.size() < 8 || a_next.items.size() < 8 || a_into.items[1] != a_next.items[1] ||
        a_into.items[2] != a_next.items[2] || a_into.items[3] != a_next.items[3] ||
        a_into.items[4] != a_next.items[4] || !a_into.List(5, ids) || !a_into.List(6, masks) ||
        !a_next.List(5, nextIds) || !a_next.List(6, nextMasks) || !a_into.Int(7, nCount) ||
        !a_next.Int(7, nNextCount) || nCount < 0 || nNextCount < 0 ||
        a_into.items.size() != 8 + static_cast<std::size_t>(nCount) * ovw::kSymbolItems ||
        a_next.items.size() != 8 + static_cast<std::size_t>(nNextCount) * ovw::kSymbolItems ||
        ids.size() + nextIds.size() > kMaxMergedChanges)
        return false;
    // Ids and masks stay aligned because both lists grow by the next message's lists, in the same
    // order.
    ids.insert(ids.end(), nextIds.begin(), nextIds.end());
    masks.insert(masks.end(), nextMasks.begin(), nextMasks.end());
    a_into.items[5] = std::move(ids);
    a_into.items[6] = std::move(masks);
    // For example, 3 records and 2 records become a count of 5, with the 2 records appended after
    // the 3.
    a_into.items[7] = nCount + nNextCount;
    // Items from 8 on are the records alone, so appending them keeps the layout that the count
    // describes.
    a_into.items.insert(a_into.items.end(), a_next.items.begin() + 8, a_next.items.end());
    return true;
}

// Created by _OVwInit on the joining thread, so every callback runs inside that thread's message
// loop.
class CSessionWindow : public winui::MessageWindow {
public:
    CSessionWindow() : winui::MessageWindow("session window of the map platform's client library") {}

protected:
    // Handles the two posted codes and leaves every other message unhandled.
    bool OnMessage(UINT a_nMsg, WPARAM, LPARAM a_lParam, LRESULT& a_result) override
    {
        a_result = 0;
        if (a_nMsg == kWmEvent) {
            // Symbol changes waiting one behind the other are one change
            // list: a burst of changes (a map being built, a search marking
            // its printers) costs the callbacks one call, not one each.
            std::unique_ptr<ovw::CMessage> pMessage(reinterpret_cast<ovw::CMessage*>(a_lParam));
            MSG next{};
            // Also removes up to kMaxEventsAtOnce further events already queued for this window,
            // which bounds the work done for one message.
            for (int i = 0; i < kMaxEventsAtOnce &&
                            ::PeekMessageW(&next, GetSafeHwnd(), kWmEvent, kWmEvent, PM_REMOVE | PM_NOYIELD);
                 ++i) {
                std::unique_ptr<ovw::CMessage> pNext(reinterpret_cast<ovw::CMessage*>(next.lParam));
                // A merged message leaves pMessage collecting, and pNext is freed at the end of
                // this pass.
                if (MergeChanges(*pMessage, *pNext))
                    continue;
                // A message that does not merge ends the run: the run so far is delivered first
                // and the new message starts collecting, so the order of events is kept.
                Deliver(*pMessage);
                pMessage = std::move(pNext);
            }
            // The message still collecting after the loop is delivered here.
            Deliver(*pMessage);
            return true;
        }
        // The listening connection closed. Unless OVwDone is leaving, the platform is taken as
        // gone: later calls fail, and the session end is delivered once.
        if (a_nMsg == kWmLost) {
            if (!g_session.bLeaving) {
                g_session.bLost = true;
                DeliverSessionEnd();
            }
            return true;
        }
        return false;
    }
};

// The reader thread reads the listening connection until a read fails and posts each message to
// the window. It never calls back itself, so callbacks run only on the joining thread.
DWORD WINAPI ReadEvents(LPVOID)
{
    for (;;) {
        auto* pMessage = new ovw::CMessage;
        if (!ovw::ReadMessage(g_session.hListen, *pMessage)) {
            delete pMessage;
            break;
        }
        // When the post fails, for example because the window is gone or its queue is full, the
        // message is freed here and that event is not delivered.
        if (!::PostMessageW(g_session.hWnd, kWmEvent, 0, reinterpret_cast<LPARAM>(pMessage)))
            delete pMessage;
    }
    ::PostMessageW(g_session.hWnd, kWmLost, 0, 0);
    return 0;
}

// Undoes _OVwInit: it stops the reader thread first, so the reader stops reading before the
// connections close, then closes the connections, then the window, then the registrations. Both
// callers hold g_sessionLock while it runs.
void CloseSession()
{
    if (g_session.hReader) {
        // The platform ends the listening connection once the session left;
        // a platform that does not is not waited for long.
        if (::WaitForSingleObject(g_session.hReader, 2000) != WAIT_OBJECT_0) {
            ::CancelSynchronousIo(g_session.hReader);
            ::WaitForSingleObject(g_session.hReader, 2000);
        }
        ::CloseHandle(g_session.hReader);
        g_session.hReader = nullptr;
    }
    // Each handle is closed once and reset, so a second CloseSession skips it.
    for (HANDLE* ph : {&g_session.hCall, &g_session.hListen})
        if (*ph != INVALID_HANDLE_VALUE) {
            ::CloseHandle(*ph);
            *ph = INVALID_HANDLE_VALUE;
        }
    if (g_session.pWindow) {
        // Events posted but not delivered go with the window.
        g_session.pWindow->DiscardPosted(kWmEvent, kWmEvent, [](const MSG& a_msg) {
            delete reinterpret_cast<ovw::CMessage*>(a_msg.lParam);
        });
        // Destroyed only after the reader thread has been waited for, and hWnd is cleared so that
        // nothing can post to the old handle.
        winui::MessageWindow::Destroy(std::move(g_session.pWindow));
        g_session.hWnd = nullptr;
    }
    // Registrations end with the session; field ids and the application name stay.
    g_session.callbacks.clear();
    g_session.actions.clear();
    g_session.bJoined = false;
}

} // namespace

extern "C" {

// Joins the session: connects the call connection, sends the join with the name from
// LUMET_OVW_APP, makes the event window, then opens the listening connection, registers it and
// starts the reader. Any failure undoes the steps already done and returns -1 with the thread's
// error set. The argument is unused.
int _OVwInit(int)
{
    std::lock_guard<std::mutex> hold(g_sessionLock);
    // A second join in the same process is refused; joins are not counted.
    if (g_session.bJoined) {
        SetError(OVW_ERR_JOINED, "this program has joined the map session already");
        return -1;
    }
    const std::wstring strPath = ovw::PipePath(L"");
    // Flags and the sequence are reset before connecting, so a session that follows a lost one
    // starts with none of its state.
    g_session.bLost = false;
    g_session.bLeaving = false;
    g_session.bEndDelivered = false;
    g_session.nSequence = 0;
    // The call connection is opened first, and the join request goes out on it.
    g_session.hCall = ovw::ConnectPipe(strPath, 2000);
    if (g_session.hCall == INVALID_HANDLE_VALUE) {
        SetError(OVW_ERR_NO_PLATFORM, "no map platform answers at " + ovw::Narrow(strPath));
        return -1;
    }
    wchar_t app[256] = {};
    // GetEnvironmentVariableW returns 0 when the variable is unset and the size it needs when 256
    // characters are too few. In both of those cases the check below sends an empty name;
    // otherwise it sends the name of up to 255 characters.
    const DWORD n = ::GetEnvironmentVariableW(L"LUMET_OVW_APP", app, 256);
    // Set before the join request, because Call refuses every request while the program has not
    // joined.
    g_session.bJoined = true;
    ovw::CMessage answer;
    std::int32_t nSession = 0;
    // Items 2 to 4 of the answer are the session number, the application name and the session id.
    if (!Request(ovw::opJoin, {ovw::Narrow(n < 256 ? app : L"")}, answer) || !answer.Int(2, nSession) ||
        !answer.Text(3, g_session.strApp) || !answer.Text(4, g_session.strSessionId)) {
        // The failure's code and text are kept across CloseSession and then set again; a zero code
        // becomes OVW_ERR_NO_PLATFORM.
        const int nError = t_nError;
        const std::string strError = t_strError;
        CloseSession();
        SetError(nError ? nError : OVW_ERR_NO_PLATFORM, strError);
        return -1;
    }
    g_session.nSession = static_cast<std::uint32_t>(nSession);
    // Created on the calling thread, so events are delivered through that thread's message loop.
    auto pWindow = std::make_unique<CSessionWindow>();
    // If Create fails, hWnd stays null, and the check below turns that into a failure.
    if (pWindow->Create()) {
        g_session.hWnd = pWindow->GetSafeHwnd();
        g_session.pWindow = std::move(pWindow);
    }
    // A second connection to the same pipe path becomes the listening connection.
    g_session.hListen = ovw::ConnectPipe(strPath, 2000);
    ovw::CMessage listen;
    // Written directly rather than through Call, because it goes on the listening connection; its
    // number 1 is separate from the call connection's numbering.
    listen.nKind = ovw::opListen;
    listen.nSequence = 1;
    listen.items = {nSession};
    ovw::CMessage listening;
    std::int32_t nResult = -1;
    // The reader starts only after the listen answer has been read, so its first read is an event.
    // A failure at this point sends opLeave for the session the join created.
    if (!g_session.hWnd || g_session.hListen == INVALID_HANDLE_VALUE || !ovw::WriteMessage(g_session.hListen, listen) ||
        !ovw::ReadMessage(g_session.hListen, listening) || !listening.Int(0, nResult) || nResult != ovw::errNone ||
        !(g_session.hReader = ::CreateThread(nullptr, 0, ReadEvents, nullptr, 0, nullptr))) {
        Simple(ovw::opLeave, {nSession});
        CloseSession();
        SetError(OVW_ERR_NO_PLATFORM, "the map platform's events cannot be received");
        return -1;
    }
    return 0;
}

// Only checks that a session is joined; it opens nothing.
int OVwDbInit(void)
{
    if (!g_session.bJoined) {
        SetError(OVW_ERR_NOT_JOINED, "no map session: _OVwInit was not called");
        return -1;
    }
    return 0;
}

// The same check as OVwDbInit; it closes nothing.
int OVwDbDone(void)
{
    return OVwDbInit();
}

// Leaves and tears the session down. bLeaving is set first, so the listening connection closing is
// not reported as a session end.
int OVwDone(void)
{
    std::lock_guard<std::mutex> hold(g_sessionLock);
    if (!g_session.bJoined) {
        SetError(OVW_ERR_NOT_JOINED, "no map session: _OVwInit was not called");
        return -1;
    }
    g_session.bLeaving = true;
    // A lost platform is not sent the leave request. The teardown runs either way, and the result
    // is 0 even when the leave request failed.
    if (!g_session.bLost)
        Simple(ovw::opLeave, {static_cast<std::int32_t>(g_session.nSession)});
    CloseSession();
    return 0;
}

// Points into the session's string, whose text is replaced at the next join.
const char* OVwGetAppName(void)
{
    if (!g_session.bJoined) {
        SetError(OVW_ERR_NOT_JOINED, "no map session: _OVwInit was not called");
        return nullptr;
    }
    return g_session.strApp.c_str();
}

const char* OVwSessionId(void)
{
    if (!g_session.bJoined) {
        SetError(OVW_ERR_NOT_JOINED, "no map session: _OVwInit was not called");
        return nullptr;
    }
    return g_session.strSessionId.c_str();
}

// Not reset by successful calls, so it only means something right after a call has reported
// failure.
int OVwError(void)
{
    return t_nError;
}

// The stored text is returned only for this thread's last error code with a text. Other codes get
// a fixed description, and any code outside this list reads "unknown error".
const char* OVwErrorMsg(int a_nError)
{
    if (a_nError == t_nError && !t_strError.empty())
        return t_strError.c_str();
    switch (a_nError) {
    case OVW_ERR_NONE: return "no error";
    case OVW_ERR_BAD_REQUEST: return "the map platform did not understand the call";
    case OVW_ERR_NO_MAP: return "no map is open";
    case OVW_ERR_READ_ONLY: return "the map is open read-only";
    case OVW_ERR_NO_RECORD: return "no such record";
    case OVW_ERR_STORE: return "the map store cannot be written";
    case OVW_ERR_EXISTS: return "the map exists";
    case OVW_ERR_INJECTED: return "the call was made to fail";
    case OVW_ERR_NOT_JOINED: return "no map session";
    case OVW_ERR_NO_PLATFORM: return "the map platform is not running";
    case OVW_ERR_BAD_ARGUMENT: return "a bad argument";
    case OVW_ERR_JOINED: return "the map session is joined already";
    default: return "unknown error";
    }
}

// The platform is told first, and the callback is kept only when the platform agreed, so a refusal
// registers nothing. The second argument is unused.
int OVwAddCallback(int a_nEvent, int, OVwCallbackProc a_proc, void* a_pData)
{
    if (!a_proc) {
        SetError(OVW_ERR_BAD_ARGUMENT, "no callback was given");
        return -1;
    }
    if (Simple(ovw::opAddCallback, {static_cast<std::int32_t>(g_session.nSession), a_nEvent}) != 0)
        return -1;
    g_session.callbacks.push_back({a_nEvent, a_proc, a_pData});
    return 0;
}

// The platform must accept the name before the callback is kept. A name registered again here adds
// another registration, and each one is called.
int OVwAddActionCallback(const char* a_pszAction, OVwActionCallbackProc a_proc, void* a_pData)
{
    if (!a_proc || !a_pszAction || !*a_pszAction) {
        SetError(OVW_ERR_BAD_ARGUMENT, "an action needs a name and a callback");
        return -1;
    }
    if (Simple(ovw::opAddAction, {static_cast<std::int32_t>(g_session.nSession), std::string(a_pszAction)}) != 0)
        return -1;
    g_session.actions.push_back({a_pszAction, a_proc, a_pData});
    return 0;
}

// Returns a new tracked record of the platform's open map, to be freed with OVwFreeMapInfo, or
// null with the error set.
OVwMapInfo* OVwGetMapInfo(void)
{
    ovw::CMessage answer;
    std::string strName;
    std::int32_t nAccess = 0, nStamp = 0;
    if (!Request(ovw::opGetMapInfo, {}, answer))
        return nullptr;
    if (!answer.Text(2, strName) || !answer.Int(3, nAccess) || !answer.Int(4, nStamp)) {
        SetError(OVW_ERR_BAD_REQUEST, "the map platform's map record is damaged");
        return nullptr;
    }
    return NewMap(strName, nAccess, nStamp);
}

// Deletes only a record that was handed out and not yet freed. Null is ignored, and any other
// pointer is counted as a bad free and left alone.
void OVwFreeMapInfo(OVwMapInfo* a_pMap)
{
    if (Untrack(a_pMap))
        DeleteMap(a_pMap);
}

// The record is only checked for presence. This sends opMapSync with 1, and OVwEndMapSync sends it
// with 0.
int OVwBeginMapSync(OVwMapInfo* a_pMap)
{
    return NeedMap(a_pMap) ? Simple(ovw::opMapSync, {std::int32_t{1}}) : -1;
}

int OVwEndMapSync(OVwMapInfo* a_pMap)
{
    return NeedMap(a_pMap) ? Simple(ovw::opMapSync, {std::int32_t{0}}) : -1;
}

// The three int arguments are unused, and the whole submap list comes back as items 2 and 3,
// parallel lists of ids and flags.
OVwSubmapList* OVwListSubmaps(OVwMapInfo* a_pMap, int, int, int)
{
    ovw::CMessage answer;
    std::vector<std::uint32_t> ids, flags;
    if (!NeedMap(a_pMap) || !Request(ovw::opListSubmaps, {}, answer))
        return nullptr;
    if (!answer.List(2, ids) || !answer.List(3, flags) || ids.size() != flags.size()) {
        SetError(OVW_ERR_BAD_REQUEST, "the map platform's submap list is damaged");
        return nullptr;
    }
    // Count + 1 entries, the last one zeroed.
    auto* pList = new OVwSubmapList{static_cast<int>(ids.size()), new OVwSubmapInfo[ids.size() + 1]()};
    for (std::size_t i = 0; i < ids.size(); ++i)
        pList->submaps[i] = {ids[i], flags[i]};
    return Track(pList);
}

// Fetches the whole submap list and copies the match into a tracked record of its own, freed with
// OVwFreeSubmapInfo; the list is freed before returning.
OVwSubmapInfo* OVwGetSubmapInfo(OVwMapInfo* a_pMap, OVwSubmapId a_nSubmap)
{
    OVwSubmapList* pList = OVwListSubmaps(a_pMap, 0, 0, 0);
    if (!pList)
        return nullptr;
    OVwSubmapInfo* pFound = nullptr;
    for (int i = 0; i < pList->count && !pFound; ++i)
        if (pList->submaps[i].submap_id == a_nSubmap)
            pFound = Track(new OVwSubmapInfo(pList->submaps[i]));
    OVwFreeSubmapList(pList);
    // A submap that is not found sets OVW_ERR_NO_RECORD, while a failed list keeps the error the
    // list call set.
    if (!pFound)
        SetError(OVW_ERR_NO_RECORD, "no submap " + std::to_string(a_nSubmap));
    return pFound;
}

void OVwFreeSubmapList(OVwSubmapList* a_pList)
{
    if (Untrack(a_pList)) {
        delete[] a_pList->submaps;
        delete a_pList;
    }
}

void OVwFreeSubmapInfo(OVwSubmapInfo* a_pSubmap)
{
    if (Untrack(a_pSubmap))
        delete a_pSubmap;
}

// Filters by a_pszApp, sent empty when null; the int argument is unused.
OVwSymbolList* OVwListSymbols(OVwMapInfo* a_pMap, OVwSubmapId a_nSubmap, int, const char* a_pszApp)
{
    ovw::CMessage answer;
    if (!NeedMap(a_pMap) || !Request(ovw::opListSymbols, {static_cast<std::int32_t>(a_nSubmap), Text(a_pszApp)}, answer))
        return nullptr;
    return SymbolList(answer, 2);
}

// Returns one page of 1 to kMaxSymbolInfos symbols after a_nAfter. *a_pnLeft receives the count
// the platform reports as remaining, and is written only on success. A_nMost of 0, or above the
// limit, fails before any request.
OVwSymbolList* OVwListSymbolsAfter(OVwMapInfo* a_pMap, OVwSubmapId a_nSubmap, const char* a_pszApp,
                                   OVwSymbolId a_nAfter, int a_nMost, int* a_pnLeft)
{
    if (!a_pnLeft || a_nMost < 1 || static_cast<std::size_t>(a_nMost) > ovw::kMaxSymbolInfos) {
        SetError(OVW_ERR_BAD_ARGUMENT, "a page is 1 to " + std::to_string(ovw::kMaxSymbolInfos) + " symbols");
        return nullptr;
    }
    ovw::CMessage answer;
    std::int32_t nLeft = 0;
    if (!NeedMap(a_pMap) ||
        !Request(ovw::opListSymbols,
                 {static_cast<std::int32_t>(a_nSubmap), Text(a_pszApp), static_cast<std::int32_t>(a_nAfter), a_nMost},
                 answer))
        return nullptr;
    // The remaining count takes item 2, so the records' count is read from item 3 here, not item
    // 2.
    if (!answer.Int(2, nLeft) || nLeft < 0) {
        SetError(OVW_ERR_BAD_REQUEST, "the map platform's symbol list is damaged");
        return nullptr;
    }
    OVwSymbolList* pList = SymbolList(answer, 3);
    if (pList)
        *a_pnLeft = nLeft;
    return pList;
}

OVwSymbolList* OVwGetSymbolsByObject(OVwMapInfo* a_pMap, OVwObjectId a_nObject)
{
    ovw::CMessage answer;
    if (!NeedMap(a_pMap) || !Request(ovw::opSymbolsByObject, {static_cast<std::int32_t>(a_nObject)}, answer))
        return nullptr;
    return SymbolList(answer, 2);
}

// Fills a_pLists with one tracked list per object, in the order given, each freed with
// OVwFreeSymbolList; returns 0 or -1.
int OVwGetSymbolsByObjects(OVwMapInfo* a_pMap, const OVwObjectId* a_pObjects, int a_nObjects, OVwSymbolList** a_pLists)
{
    if (!a_pObjects || !a_pLists || a_nObjects <= 0 || static_cast<std::size_t>(a_nObjects) > ovw::kMaxObjectsAtOnce) {
        SetError(OVW_ERR_BAD_ARGUMENT, "1 to " + std::to_string(ovw::kMaxObjectsAtOnce) + " objects are read at a time");
        return -1;
    }
    ovw::CMessage answer;
    std::vector<std::uint32_t> counts;
    if (!NeedMap(a_pMap) ||
        !Request(ovw::opSymbolsByObjects, {std::vector<std::uint32_t>(a_pObjects, a_pObjects + a_nObjects)}, answer))
        return -1;
    std::size_t nTotal = 0;
    // Counts has one entry per object, and the records follow one after another from item 3. For
    // example, counts 2, 0, 1 mean two records for the first object, an empty list for the second
    // and one record for the third.
    bool bWhole = answer.List(2, counts) && counts.size() == static_cast<std::size_t>(a_nObjects);
    for (std::size_t i = 0; bWhole && i < counts.size(); ++i)
        nTotal += counts[i];
    // The total item count is checked before any list is made, so a damaged answer leaves a_pLists
    // unwritten.
    if (!bWhole || answer.items.size() != 3 + nTotal * ovw::kSymbolItems) {
        SetError(OVW_ERR_BAD_REQUEST, "the map platform's symbol lists are damaged");
        return -1;
    }
    std::size_t nItem = 3;
    for (int i = 0; i < a_nObjects; ++i) {
        auto* pList = new OVwSymbolList{static_cast<int>(counts[i]), new OVwSymbolInfo[counts[i] + 1]()};
        for (std::uint32_t j = 0; j < counts[i]; ++j, nItem += ovw::kSymbolItems) {
            ovw::CSymbol symbol;
            ovw::ReadSymbolRecord(answer, nItem, symbol);
            FillSymbol(pList->symbols[j], symbol);
        }
        a_pLists[i] = Track(pList);
    }
    return 0;
}

// The record starts at item 2 and is returned tracked, to be freed with OVwFreeSymbolInfo.
OVwSymbolInfo* OVwGetSymbolInfo(OVwMapInfo* a_pMap, OVwSymbolId a_nSymbol)
{
    ovw::CMessage answer;
    ovw::CSymbol symbol;
    if (!NeedMap(a_pMap) || !Request(ovw::opSymbolInfo, {static_cast<std::int32_t>(a_nSymbol)}, answer))
        return nullptr;
    if (!ovw::ReadSymbolRecord(answer, 2, symbol)) {
        SetError(OVW_ERR_BAD_REQUEST, "the map platform's symbol record is damaged");
        return nullptr;
    }
    auto* pInfo = new OVwSymbolInfo{};
    FillSymbol(*pInfo, symbol);
    return Track(pInfo);
}

void OVwFreeSymbolList(OVwSymbolList* a_pList)
{
    if (Untrack(a_pList))
        DeleteSymbolList(a_pList);
}

// ClearSymbol frees the strings and names, then the record itself is deleted.
void OVwFreeSymbolInfo(OVwSymbolInfo* a_pSymbol)
{
    if (Untrack(a_pSymbol)) {
        ClearSymbol(*a_pSymbol);
        delete a_pSymbol;
    }
}

// Returns 0 on any failure. A successful call whose answer lacks item 2 also gives 0, and in that
// case no error is set.
OVwObjectId OVwDbHostnameToObjectId(const char* a_pszHost)
{
    ovw::CMessage answer;
    std::int32_t nObject = 0;
    if (!Request(ovw::opHostnameToObject, {Text(a_pszHost)}, answer) || !answer.Int(2, nObject))
        return 0;
    return static_cast<OVwObjectId>(nObject);
}

// Field names are the platform's; their ids are this library's, stable for
// the process.
OVwFieldId OVwDbFieldNameToFieldId(const char* a_pszName)
{
    if (!a_pszName || !*a_pszName) {
        SetError(OVW_ERR_BAD_ARGUMENT, "a field name is needed");
        return 0;
    }
    // Taken under g_sessionLock so that names from several threads get distinct ids. Ids are
    // issued in first-seen order, the first name getting 1 and the second 2, and a repeated name
    // gets its old id back because emplace keeps the existing entry.
    std::lock_guard<std::mutex> hold(g_sessionLock);
    const auto [it, bNew] = g_session.fieldIds.emplace(a_pszName, static_cast<OVwFieldId>(g_session.fieldNames.size() + 1));
    if (bNew)
        g_session.fieldNames.push_back(a_pszName);
    return it->second;
}

// The id is turned back into its name under the lock, and the platform receives the name, not the
// id.
OVwFieldValue* OVwDbGetFieldValue(OVwObjectId a_nObject, OVwFieldId a_nField)
{
    std::string strName;
    {
        std::lock_guard<std::mutex> hold(g_sessionLock);
        // Ids start at 1, so 0 and ids never issued are refused before any request.
        if (a_nField == 0 || a_nField > g_session.fieldNames.size()) {
            SetError(OVW_ERR_BAD_ARGUMENT, "no field id " + std::to_string(a_nField));
            return nullptr;
        }
        strName = g_session.fieldNames[a_nField - 1];
    }
    ovw::CMessage answer;
    std::int32_t nType = 0, nList = 0, nValue = 0;
    std::string strText;
    if (!Request(ovw::opFieldValue, {static_cast<std::int32_t>(a_nObject), strName}, answer))
        return nullptr;
    if (!answer.Int(2, nType) || !answer.Int(3, nList) || !answer.Int(4, nValue) || !answer.Text(5, strText)) {
        SetError(OVW_ERR_BAD_REQUEST, "the map platform's field value is damaged");
        return nullptr;
    }
    // Items 2 to 5 are the type, the list flag, the integer value and the text; a list's texts
    // arrive joined with '\n'.
    return Track(NewFieldValue(nType, nList != 0, nValue, strText));
}

// A_pValues must have room for a_nObjects * a_nFields slots. For example, 10 objects and 5 fields
// need 50 slots, and that product may not exceed kMaxFieldValues; it is computed in size_t.
int OVwDbGetFieldValues(const OVwObjectId* a_pObjects, int a_nObjects, const OVwFieldId* a_pFields, int a_nFields,
                        OVwFieldValue** a_pValues)
{
    if (!a_pObjects || !a_pFields || !a_pValues || a_nObjects <= 0 || a_nFields <= 0 ||
        static_cast<std::size_t>(a_nObjects) * static_cast<std::size_t>(a_nFields) > ovw::kMaxFieldValues) {
        SetError(OVW_ERR_BAD_ARGUMENT,
                 "1 to " + std::to_string(ovw::kMaxFieldValues) + " values of objects and fields are read at a time");
        return -1;
    }
    std::string strNames;
    {
        std::lock_guard<std::mutex> hold(g_sessionLock);
        for (int i = 0; i < a_nFields; ++i) {
            if (a_pFields[i] == 0 || a_pFields[i] > g_session.fieldNames.size()) {
                SetError(OVW_ERR_BAD_ARGUMENT, "no field id " + std::to_string(a_pFields[i]));
                return -1;
            }
            // The names are joined with '\n' in the order of a_pFields: ids 2 and 1 send
            // fieldNames[1], then a newline, then fieldNames[0].
            strNames += (i ? "\n" : "") + g_session.fieldNames[a_pFields[i] - 1];
        }
    }
    const std::vector<std::uint32_t> objects(a_pObjects, a_pObjects + a_nObjects);
    ovw::CMessage answer;
    if (!Request(ovw::opFieldValues, {objects, strNames}, answer))
        return -1;
    const std::size_t nValues = static_cast<std::size_t>(a_nObjects) * static_cast<std::size_t>(a_nFields);
    std::vector<std::uint32_t> types, lists, values;
    // Three parallel lists of nValues entries, followed by one text item per value from item 5.
    if (!answer.List(2, types) || !answer.List(3, lists) || !answer.List(4, values) || types.size() != nValues ||
        lists.size() != nValues || values.size() != nValues || answer.items.size() != 5 + nValues) {
        SetError(OVW_ERR_BAD_REQUEST, "the map platform's field values are damaged");
        return -1;
    }
    for (std::size_t i = 0; i < nValues; ++i) {
        std::string strText;
        // The result is not checked, because the item count above already matched.
        answer.Text(5 + i, strText);
        // A type of 0 gives a null slot, with no record to free.
        a_pValues[i] = types[i] == 0 ? nullptr
                                     : Track(NewFieldValue(static_cast<std::int32_t>(types[i]), lists[i] != 0,
                                                           static_cast<std::int32_t>(values[i]), strText));
    }
    return 0;
}

// Frees text_value, the list texts and their array. NewFieldValue left null whatever this value's
// kind does not use.
void OVwDbFreeFieldValue(OVwFieldValue* a_pValue)
{
    if (!Untrack(a_pValue))
        return;
    delete[] a_pValue->text_value;
    for (int i = 0; i < a_pValue->text_count; ++i)
        delete[] a_pValue->texts[i];
    delete[] a_pValue->texts;
    delete a_pValue;
}

// Sends the symbol together with this program's application name from the join.
int OVwSetSymbolApp(OVwMapInfo* a_pMap, OVwSymbolId a_nSymbol)
{
    return NeedMap(a_pMap) ? Simple(ovw::opSetSymbolApp, {static_cast<std::int32_t>(a_nSymbol), g_session.strApp}) : -1;
}

int OVwClearSymbolApp(OVwMapInfo* a_pMap, OVwSymbolId a_nSymbol)
{
    return NeedMap(a_pMap) ? Simple(ovw::opClearSymbolApp, {static_cast<std::int32_t>(a_nSymbol), g_session.strApp})
                           : -1;
}

// The behaviour is checked before any request. Null app and action texts are sent empty, and the
// id-list argument is unused.
int OVwSetSymbolBehavior(OVwMapInfo* a_pMap, OVwSymbolId a_nSymbol, int a_nBehavior, const char* a_pszApp,
                         const char* a_pszAction, OVwObjectIdList*)
{
    if (!NeedMap(a_pMap))
        return -1;
    if (a_nBehavior != OVW_BEHAVIOR_EXPLODABLE && a_nBehavior != OVW_BEHAVIOR_EXECUTABLE) {
        SetError(OVW_ERR_BAD_ARGUMENT, "a behaviour is explodable (1) or executable (2)");
        return -1;
    }
    return Simple(ovw::opSetSymbolBehavior,
                  {static_cast<std::int32_t>(a_nSymbol), a_nBehavior, Text(a_pszApp), Text(a_pszAction)});
}

// A null type is sent as an empty text; the last argument is unused.
int OVwSetSymbolType(OVwMapInfo* a_pMap, OVwSymbolId a_nSymbol, const char* a_pszType, int)
{
    return NeedMap(a_pMap) ? Simple(ovw::opSetSymbolType, {static_cast<std::int32_t>(a_nSymbol), Text(a_pszType)}) : -1;
}

int OVwSetStatusOnObject(OVwMapInfo* a_pMap, OVwObjectId a_nObject, int a_nStatus)
{
    return NeedMap(a_pMap) ? Simple(ovw::opSetStatusOnObject, {static_cast<std::int32_t>(a_nObject), a_nStatus}) : -1;
}

int OVwSetStatusOnSymbol(OVwMapInfo* a_pMap, OVwSymbolId a_nSymbol, int a_nStatus)
{
    return NeedMap(a_pMap) ? Simple(ovw::opSetStatusOnSymbol, {static_cast<std::int32_t>(a_nSymbol), a_nStatus}) : -1;
}

// Needs a joined session like every request, but takes no map record.
int OVwAlertMsg(int a_nSeverity, const char* a_pszText)
{
    return Simple(ovw::opAlertMsg, {a_nSeverity, Text(a_pszText)});
}

// Reports the records still handed out and the frees of records that were not; either pointer may
// be null.
void OVwTestRecordCounts(int* a_pnLive, int* a_pnBadFrees)
{
    std::lock_guard<std::mutex> hold(g_recordLock);
    if (a_pnLive)
        *a_pnLive = static_cast<int>(g_live.size());
    if (a_pnBadFrees)
        *a_pnBadFrees = g_nBadFrees;
}

} // extern "C"
