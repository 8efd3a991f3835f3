/* The inside of our map platform, without its pipe and windows: the maps in
 * their folders, the open map, the calls of the client library and of the
 * control tool, each answered from the map store and written into the map's
 * journal at once, and the event browser's lines. Portable, so that every
 * call is tested natively; the platform process puts it behind its pipe.
 *
 * A map's folder holds its snapshot (map.store) and the journal of the
 * changes since (map.journal). Opening a map replays the journal onto the
 * snapshot; the journal is folded into the snapshot when it has grown past
 * kJournalFactor times the snapshot's records (or kJournalMaxBytes), when
 * the map is opened, closed or dumped, and when the session ends, so that
 * map.store, which people and scripts read, is whole whenever the platform
 * is idle or has just answered a dump.
 *
 * A request is a message whose kind is the operation; its answer has the
 * same sequence number, the kind with kAnswer added, and the items: the
 * result (0 success, else an error code), the error text (empty on
 * success), then the operation's values. */
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "MapJournal.h"
#include "MapStore.h"
#include "Wire.h"

namespace ovw {

inline constexpr std::uint16_t kAnswer = 0x8000;
// The most field values one opFieldValues reads.
inline constexpr std::size_t kMaxFieldValues = 8192;
// The most objects one opSymbolsByObjects reads.
inline constexpr std::size_t kMaxObjectsAtOnce = 4096;
// The most symbol records one opSymbolInfos reads.
inline constexpr std::size_t kMaxSymbolInfos = 8192;

enum Operation : std::uint16_t {
    // The control tool's.
    opCreateMap = 1,      // name, access → map stamp
    opDeleteMap = 2,      // name
    opOpenMap = 3,        // name, access (1 read-only, 2 read-write)
    opCloseMap = 4,
    opAddSubmap = 5,      // name, flags[, quiet: not told until published] → submap id
    opAddNode = 6,        // submap, label, host name, IP status, interface list, isIP, isIPX, isSNMP → object, symbol
    opSetField = 7,       // object, field name, type (or kFieldTextList), value: int, text, or texts joined by '\n'
    opDump = 8,           // → the dump text
    opEvents = 9,         // → the event browser's lines
    opListMaps = 10,      // → the names, joined by '\n'
    opInvokeAction = 11,  // action, object ids, application or "" → the sessions told
    opSetSubmap = 12,     // submap, flags
    opEndSession = 13,    // the session ends: every client is told
    opAddSymbol = 14,     // submap, object, label → symbol id (another symbol of an object)
    opFailNext = 15,      // call name (as in the client library: "OVwSetSymbolType"), text
    opSetStatusSource = 16,  // symbol, source (1 the object's, 3 the symbol's, other: compound)
    opPublishSubmap = 17,    // submap: told to the sessions as new (one made quietly and filled)
    opCallCounts = 18,       // → the client calls served so far: "NAME COUNT" lines, by name
    opProcessStats = 19,     // → the platform process's CPU milliseconds and peak working set in KiB
    // The client library's (the plug-in's calls).
    opGetMapInfo = 20,    // → name, access, stamp
    opListSubmaps = 21,   // → ids, flags
    opListSymbols = 22,   // submap, application or "" → count, symbol records; with a symbol id
                          // and a most: the page after that id → how many follow it, count, records
    opSymbolsByObject = 23,  // object → count, symbol records
    opSymbolInfo = 24,    // symbol → its symbol record
    opFieldValue = 25,    // object, field name → type, list flag, int value, text ('\n' between list texts)
    opSetSymbolApp = 26,  // symbol, application
    opClearSymbolApp = 27,
    opSetSymbolBehavior = 28,  // symbol, behaviour, application, action
    opSetSymbolType = 29,      // symbol, type
    opSetStatusOnSymbol = 30,  // symbol, status
    opSetStatusOnObject = 31,  // object, status
    opAlertMsg = 32,           // severity, text
    opHostnameToObject = 33,   // host name → object id
    opMapSync = 34,            // begin (1) or end (0) handling a map opening: needs the open map
    opSymbolsByObjects = 37,   // objects → how many symbols each has (a list), then all their records
    opSymbolInfos = 36,        // symbols → count, the records of those that exist, in the order asked
    opFieldValues = 35,        // objects, field names ('\n' between) → per object and field in that
                               // order: types (0: none), list flags, int values, then a text each
    // A client's session.
    opJoin = 40,          // application or "" → session, application, session id text
    opListen = 41,        // session: this connection carries the session's events from now on
    opAddCallback = 42,   // session, event code
    opAddAction = 43,     // session, action name
    opLeave = 44,         // session
};

// Messages the platform sends on a listening connection.
enum EventKind : std::uint16_t {
    // event code, qualifier, map record (name, access, stamp), record ids, change masks
    evEvent = 0x4001,
    // action name, selected object ids, map record (name, access, stamp)
    evAction = 0x4002,
};

// Event codes and what they carry.
enum EventCode : std::int32_t {
    eventSessionEnd = 1,
    eventMapOpen = 3,
    eventSubmapsChanged = 32,  // submap records
    eventSymbolsChanged = 33,  // symbol records
};

// Qualifiers of a change event, and the change masks of its records.
enum : std::int32_t {
    qualAdded = 2,
    qualChanged = 3,
    qualOwnChange = 5,  // the receiving session made the change itself
};
enum : std::uint32_t {
    maskSubmapAdded = 0x40,
    maskSubmapFlags = 0x80,
    maskSymbolApps = 0x200,
    maskSymbolBehavior = 0x400,
    maskSymbolType = 0x800,
    maskSymbolAdded = 0x1000,
};

// The items of one symbol record in an answer: id, submap, object, label,
// status source, status, type, applications joined by '\n'.
inline constexpr std::size_t kSymbolItems = 8;
void AppendSymbolRecord(CMessage& a_message, const CSymbol& a_symbol);
// The record starting at item a_nFirst; false when the items are not one.
bool ReadSymbolRecord(const CMessage& a_message, std::size_t a_nFirst, CSymbol& a_symbol);

// The operation of a client library call's name ("OVwSetSymbolType"), 0 for
// a name the platform does not serve.
std::uint16_t OperationOfCall(const std::string& a_strCall);
// The call's name of a client operation (the first name serving it); empty
// for another operation.
std::string CallOfOperation(std::uint16_t a_nOperation);

// opSetField's type for a list of texts.
inline constexpr std::int32_t kFieldTextList = 103;

// Error codes of an answer.
enum Error : std::int32_t {
    errNone = 0,
    errBadRequest = 1,    // items missing or of the wrong kind
    errNoMap = 2,         // no map open, or no such map
    errReadOnly = 3,      // the open map may not be changed
    errNoRecord = 4,      // no such submap, object, symbol or field
    errStore = 5,         // the store could not be written or read
    errExists = 6,        // a map of that name exists
    errInjected = 7,      // the test seam made the call fail
};

// A message for one session's listening connection.
struct COutgoing {
    std::uint32_t nSession = 0;
    CMessage message;
};

struct CSessionInfo {
    std::uint32_t nId = 0;
    std::string strApp;
    std::set<std::int32_t> events;     // the event codes it asked for
    std::vector<std::string> actions;  // in registration order
};

struct CAlertLine {
    std::string strTime;
    std::int32_t nSeverity = 0;
    std::string strText;
};

class CPlatform {
public:
    // a_strMapDb: the folder holding one folder per map.
    explicit CPlatform(std::string a_strMapDb);

    // a_nSession: the session of the connection the request came on (0: none).
    CMessage Handle(const CMessage& a_request, std::uint32_t a_nSession = 0);

    // The events and actions produced by the calls so far, to be written on
    // the sessions' listening connections (in order); the outbox is emptied.
    std::vector<COutgoing> TakeOutbox();
    // A session whose client went away: forgotten with its actions.
    void DropSession(std::uint32_t a_nSession);
    const std::map<std::uint32_t, CSessionInfo>& Sessions() const { return m_sessions; }
    // True once the session was ended (opEndSession): the process stops.
    bool SessionEnded() const { return m_bEnded; }

    // The session's identity: the management station's address (the part
    // of the session id text before its ':'), and the application name a
    // client gets when it names none.
    void SetStation(std::string a_strStation) { m_strStation = std::move(a_strStation); }
    void SetDefaultApp(std::string a_strApp) { m_strDefaultApp = std::move(a_strApp); }

    // The open map, for the windows; none when no map is open.
    const CMapStore* OpenMap() const { return m_open ? &*m_open : nullptr; }
    const std::vector<CAlertLine>& Events() const { return m_events; }

    // Where the platform tells a person what it could not do or left out
    // (a line without its end); standard error unless set.
    void SetNotice(std::function<void(const std::string&)> a_notice) { m_notice = std::move(a_notice); }

    // The journal is folded into the snapshot once it holds more records
    // than this many times the snapshot's (at least kJournalMinRecords'
    // worth), or more bytes than kJournalMaxBytes: a change then costs
    // what it changed plus, spread over the changes, a few writes of it.
    static constexpr std::size_t kJournalFactor = 4;
    static constexpr std::size_t kJournalMinRecords = 256;
    static constexpr std::uint64_t kJournalMaxBytes = 32u << 20;

    // The test seam: the next call of a_nOperation fails with a_strText.
    void FailNext(std::uint16_t a_nOperation, std::string a_strText);

    // A map's file, and whether a name may name a map folder (no path
    // separators, no "." or "..", printable).
    std::string MapFile(const std::string& a_strName) const;
    std::string JournalFile(const std::string& a_strName) const;
    static bool IsMapName(const std::string& a_strName);

private:
    CMessage Answer(const CMessage& a_request, std::int32_t a_nError, std::string a_strText = {});
    // The open map's changes into its journal, folded into the snapshot
    // when the journal has grown past its bound; false (with why) when
    // they could be written nowhere.
    bool Commit(std::string& a_strError);
    // The open map whole into its snapshot; the journal starts again empty.
    bool Compact(std::string& a_strError);
    // Folds the open map's journal into its snapshot, if it holds anything;
    // a failure is told (the journal still holds the changes).
    void CompactIfJournaled();
    // Reads a map: its snapshot with its journal replayed; a_strError and
    // false when there is no such map or its journal cannot be read.
    bool ReadMap(const std::string& a_strName, CMapStore& a_map, std::string& a_strError);
    // The open map folded and closed, or just closed (a_bFold false: it is
    // being deleted).
    void CloseMap(bool a_bFold);
    bool MapExists(const std::string& a_strName) const;
    CMessage HandleControl(const CMessage& a_request);
    CMessage HandleClient(const CMessage& a_request, std::uint32_t a_nSession);
    CMessage HandleSession(const CMessage& a_request, std::uint32_t a_nSession);
    // Queues an event for every session that asked for it; a_nOrigin (the
    // session that made the change) gets it with the own-change qualifier.
    void Broadcast(std::int32_t a_nEvent, std::int32_t a_nQualifier, std::vector<std::uint32_t> a_ids,
                   std::vector<std::uint32_t> a_masks, std::uint32_t a_nOrigin = 0);
    void AppendMapRecord(CMessage& a_message) const;

    std::string m_strMapDb;
    std::optional<CMapStore> m_open;
    CMapJournal m_journal;
    std::size_t m_nSnapshotRecords = 0;  // the open map's when its snapshot was last written
    // Changes taken from the open map that reached neither file: the next
    // commit writes the snapshot whole.
    bool m_bUnwritten = false;
    bool m_bCompactFailed = false;  // told once until a fold works again
    std::function<void(const std::string&)> m_notice;
    std::vector<CAlertLine> m_events;
    std::map<std::uint16_t, std::string> m_failures;
    // The client calls served, by operation: what a test counts to see that
    // a plug-in makes no call it does not need.
    std::map<std::uint16_t, std::uint64_t> m_calls;
    std::map<std::uint32_t, CSessionInfo> m_sessions;
    std::uint32_t m_nNextSession = 1;
    std::vector<COutgoing> m_outbox;
    bool m_bEnded = false;
    std::string m_strStation = "127.0.0.1";
    std::string m_strDefaultApp = "Lumet for OpenView";
};

} // namespace ovw
