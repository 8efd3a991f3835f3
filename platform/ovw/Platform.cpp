/*
 * Answers the platform's requests and keeps its open map on disk. CPlatform::Handle takes one
 * request message with the sending connection's session and returns the answer. Kinds from opJoin
 * up go to HandleSession, kinds below opGetMapInfo go to HandleControl, and the rest go to
 * HandleClient. Events and actions meant for sessions are queued in m_outbox, and the caller
 * drains it with TakeOutbox. Each change of the open map goes through Commit, which appends to
 * map.journal and folds the journal into the map.store snapshot (Compact) once it grows too large
 * or cannot be written. ReadMap rebuilds a map from the snapshot plus a replay of its journal.
 */
#include "Platform.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace ovw {

namespace fs = std::filesystem;

namespace {

// Puts "\n" between texts but none after the last: {"a","b"} gives "a\nb". Both an empty list and
// a list holding one empty text give "".
std::string Join(const std::vector<std::string>& a_texts)
{
    std::string joined;
    for (std::size_t i = 0; i < a_texts.size(); ++i)
        joined += (i ? "\n" : "") + a_texts[i];
    return joined;
}

// Splits on "\n" with getline, so it undoes Join: "a\nb" gives {"a","b"}, a trailing "\n" adds no
// empty element, and "" gives an empty list. "a\n\nb" keeps the empty middle text.
std::vector<std::string> Split(const std::string& a_text)
{
    std::vector<std::string> texts;
    std::istringstream in(a_text);
    std::string line;
    while (std::getline(in, line))
        texts.push_back(line);
    return texts;
}

// Local time as "YYYY-MM-DD HH:MM:SS" (19 characters, well inside the 32-byte buffer). If
// localtime fails, the zeroed buffer is returned as an empty text.
std::string Now()
{
    const std::time_t t = std::time(nullptr);
    char text[32] = {};
    if (const std::tm* tm = std::localtime(&t))
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", tm);
    return text;
}

// Any nonzero value is true: 2 and -1 both give a true boolean field.
CField BoolField(std::int32_t a_n)
{
    CField field;
    field.nType = fieldBoolean;
    field.bValue = a_n != 0;
    return field;
}

} // namespace

// A symbol record is eight items in a fixed order: id, submap and object as int32 (the unsigned
// bits kept), label, status source, status, type, and the application names joined by newlines.
// ReadSymbolRecord reads back this exact order, so the two must change together. The behaviour
// fields are not part of the record.
void AppendSymbolRecord(CMessage& a_message, const CSymbol& a_symbol)
{
    auto& items = a_message.items;
    items.emplace_back(static_cast<std::int32_t>(a_symbol.nId));
    items.emplace_back(static_cast<std::int32_t>(a_symbol.nSubmap));
    items.emplace_back(static_cast<std::int32_t>(a_symbol.nObject));
    items.emplace_back(a_symbol.strLabel);
    items.emplace_back(a_symbol.nStatusSource);
    items.emplace_back(a_symbol.nStatus);
    items.emplace_back(a_symbol.strType);
    items.emplace_back(Join({a_symbol.apps.begin(), a_symbol.apps.end()}));
}

// Reads the eight items that start at a_nFirst. It fails as soon as one Int or Text read fails.
// The record is built in a local, so a_symbol is left untouched unless all eight items were read.
bool ReadSymbolRecord(const CMessage& a_message, std::size_t a_nFirst, CSymbol& a_symbol)
{
    std::int32_t nId = 0, nSubmap = 0, nObject = 0;
    std::string strApps;
    CSymbol symbol;
    if (!a_message.Int(a_nFirst, nId) || !a_message.Int(a_nFirst + 1, nSubmap) ||
        !a_message.Int(a_nFirst + 2, nObject) || !a_message.Text(a_nFirst + 3, symbol.strLabel) ||
        !a_message.Int(a_nFirst + 4, symbol.nStatusSource) || !a_message.Int(a_nFirst + 5, symbol.nStatus) ||
        !a_message.Text(a_nFirst + 6, symbol.strType) || !a_message.Text(a_nFirst + 7, strApps))
        return false;
    // Ids travel as int32, and the cast back restores the unsigned value: -1 becomes 0xFFFFFFFF.
    symbol.nId = static_cast<std::uint32_t>(nId);
    symbol.nSubmap = static_cast<std::uint32_t>(nSubmap);
    symbol.nObject = static_cast<std::uint32_t>(nObject);
    // Apps go into a set, so a name that appears twice in the text is kept once.
    for (std::string& app : Split(strApps))
        symbol.apps.insert(std::move(app));
    a_symbol = std::move(symbol);
    return true;
}

namespace {

// Maps the client library's call names to operation numbers, for FailNext and the call counts.
// Some names share one operation: OVwListSymbols and OVwListSymbolsAfter, and OVwBeginMapSync and
// OVwEndMapSync. Naming either of a pair affects the next request of that shared operation.
const std::map<std::string, std::uint16_t>& CallNames()
{
    static const std::map<std::string, std::uint16_t> calls = {
        {"OVwGetMapInfo", opGetMapInfo},
        {"OVwListSubmaps", opListSubmaps},
        {"OVwListSymbols", opListSymbols},
        {"OVwListSymbolsAfter", opListSymbols},
        {"OVwGetSymbolsByObject", opSymbolsByObject},
        {"OVwGetSymbolsByObjects", opSymbolsByObjects},
        {"OVwDbGetFieldValue", opFieldValue},
        {"OVwDbGetFieldValues", opFieldValues},
        {"symbol records of a change", opSymbolInfos},
        {"OVwSetSymbolApp", opSetSymbolApp},
        {"OVwClearSymbolApp", opClearSymbolApp},
        {"OVwSetSymbolBehavior", opSetSymbolBehavior},
        {"OVwSetSymbolType", opSetSymbolType},
        {"OVwSetStatusOnSymbol", opSetStatusOnSymbol},
        {"OVwSetStatusOnObject", opSetStatusOnObject},
        {"OVwAlertMsg", opAlertMsg},
        {"OVwDbHostnameToObjectId", opHostnameToObject},
        {"OVwBeginMapSync", opMapSync},
        {"OVwEndMapSync", opMapSync},
        {"OVwInit", opJoin},
        {"OVwAddCallback", opAddCallback},
        {"OVwAddActionCallback", opAddAction},
    };
    return calls;
}

} // namespace

// Returns 0 for a name not in the table; HandleControl treats 0 as "no such call".
std::uint16_t OperationOfCall(const std::string& a_strCall)
{
    const auto it = CallNames().find(a_strCall);
    return it == CallNames().end() ? 0 : it->second;
}

// Reverse lookup in the map's alphabetical order, so a shared operation gets its first name:
// opMapSync gives "OVwBeginMapSync", and opListSymbols gives "OVwListSymbols" (a prefix sorts
// first). An operation not in the table gives an empty text.
std::string CallOfOperation(std::uint16_t a_nOperation)
{
    for (const auto& [strName, nOp] : CallNames())
        if (nOp == a_nOperation)
            return strName;
    return {};
}

// By default, notices about the map files go to stderr, one line each.
CPlatform::CPlatform(std::string a_strMapDb)
    : m_strMapDb(std::move(a_strMapDb)),
      m_notice([](const std::string& a_strText) { std::fprintf(stderr, "%s\n", a_strText.c_str()); })
{
}

// The swap hands over every queued message and leaves the outbox empty, so each message is taken
// once.
std::vector<COutgoing> CPlatform::TakeOutbox()
{
    std::vector<COutgoing> out;
    out.swap(m_outbox);
    return out;
}

// Erasing an id that has no session does nothing.
void CPlatform::DropSession(std::uint32_t a_nSession)
{
    m_sessions.erase(a_nSession);
}

// Always three items (name, access, stamp); with no map open they are "", 0 and 0. Receivers can
// therefore find what follows at the same positions either way.
void CPlatform::AppendMapRecord(CMessage& a_message) const
{
    a_message.items.emplace_back(m_open ? m_open->strName : std::string());
    a_message.items.emplace_back(m_open ? m_open->nAccess : std::int32_t{0});
    a_message.items.emplace_back(static_cast<std::int32_t>(m_open ? m_open->nStamp : 0));
}

// Queues one evEvent for each session that added a callback for a_nEvent. The items are: the
// event; the qualifier; the map record; the ids; the masks; and, for symbol changes with a map
// open, a count followed by the records. Calls that give no origin use the default declared with
// the method.
void CPlatform::Broadcast(std::int32_t a_nEvent, std::int32_t a_nQualifier, std::vector<std::uint32_t> a_ids,
                          std::vector<std::uint32_t> a_masks, std::uint32_t a_nOrigin)
{
    // The changed symbols' records travel with the change, so that a client
    // need not ask for each of them.
    CMessage records;
    if (a_nEvent == eventSymbolsChanged && m_open) {
        std::int32_t nCount = 0;
        // A placeholder count comes first and is filled in at the end, because ids whose symbol no
        // longer exists are skipped. Ids {5,9} with symbol 9 gone give a count of 1 and one
        // record.
        records.items.emplace_back(nCount);
        for (std::uint32_t nSymbol : a_ids)
            if (const CSymbol* pSymbol = m_open->Symbol(nSymbol)) {
                AppendSymbolRecord(records, *pSymbol);
                ++nCount;
            }
        records.items.front() = nCount;
    }
    for (const auto& [nSession, session] : m_sessions) {
        // A session gets only the events it registered through opAddCallback.
        if (!session.events.count(a_nEvent))
            continue;
        COutgoing out;
        out.nSession = nSession;
        out.message.nKind = evEvent;
        // The session that made the change sees qualOwnChange instead of the qualifier, so it can
        // tell its own changes from those of others.
        out.message.items = {a_nEvent, nSession == a_nOrigin ? std::int32_t{qualOwnChange} : a_nQualifier};
        AppendMapRecord(out.message);
        out.message.items.emplace_back(a_ids);
        out.message.items.emplace_back(a_masks);
        // The same records are copied into each session's message.
        out.message.items.insert(out.message.items.end(), records.items.begin(), records.items.end());
        m_outbox.push_back(std::move(out));
    }
}

// A map name becomes one directory under m_strMapDb. Empty names, names over 100 bytes, "." and
// "..", control characters, and the separators and reserved characters of Windows paths are
// refused, so the name stays one level deep. "a/b" is refused; "site 1" is accepted, and so are
// bytes from 0x80 up.
bool CPlatform::IsMapName(const std::string& a_strName)
{
    if (a_strName.empty() || a_strName.size() > 100 || a_strName == "." || a_strName == "..")
        return false;
    for (unsigned char ch : a_strName)
        if (ch < 0x20 || ch == '/' || ch == '\\' || ch == ':' || ch == '*' || ch == '?' || ch == '"' || ch == '<' ||
            ch == '>' || ch == '|')
            return false;
    return true;
}

// The snapshot lives in the map's own directory: m_strMapDb/NAME/map.store.
std::string CPlatform::MapFile(const std::string& a_strName) const
{
    return (fs::path(m_strMapDb) / a_strName / "map.store").string();
}

// The journal sits next to the snapshot in the same directory.
std::string CPlatform::JournalFile(const std::string& a_strName) const
{
    return (fs::path(m_strMapDb) / a_strName / "map.journal").string();
}

bool CPlatform::MapExists(const std::string& a_strName) const
{
    // A snapshot whose save was cut short between removing the old file
    // and renaming the new one is only there as the new one.
    std::error_code ec;
    // Passing an error_code keeps a filesystem error from throwing; a path that cannot be checked
    // counts as absent.
    return fs::exists(MapFile(a_strName), ec) || fs::exists(MapFile(a_strName) + ".new", ec);
}

// One pending failure per operation: a second call before the first is used replaces its text.
void CPlatform::FailNext(std::uint16_t a_nOperation, std::string a_strText)
{
    m_failures[a_nOperation] = std::move(a_strText);
}

// The answer's kind is the request's kind with kAnswer set, and it keeps the request's sequence so
// the client can match the two. Items 0 and 1 are the error code and the text; callers append
// results after them.
CMessage CPlatform::Answer(const CMessage& a_request, std::int32_t a_nError, std::string a_strText)
{
    CMessage answer;
    answer.nKind = static_cast<std::uint16_t>(a_request.nKind | kAnswer);
    answer.nSequence = a_request.nSequence;
    answer.items = {a_nError, std::move(a_strText)};
    return answer;
}

// Needs an open map. The snapshot written here takes in every change noted in memory, so Compact
// returns true once map.store is saved, even when the journal cannot start again.
bool CPlatform::Compact(std::string& a_strError)
{
    // Whatever is noted as changed is in the snapshot now.
    std::size_t nRecords = 0;
    // Clears the noted changes: they are about to be in the snapshot. The record count is not
    // needed here.
    m_open->TakeChanges(nRecords);
    // On failure, the changes just taken exist only in memory. m_bUnwritten makes the next Commit
    // try the snapshot again, even with no new records.
    if (!m_open->Save(MapFile(m_open->strName), a_strError, &m_nSnapshotRecords)) {
        m_bUnwritten = true;
        return false;
    }
    m_bUnwritten = false;
    // A journal that cannot start again is not appended to: the next
    // change writes the snapshot (m_bUnwritten).
    if (!m_journal.Restart(JournalFile(m_open->strName), a_strError)) {
        std::error_code ec;
        // The snapshot already holds everything, so an old journal that could not be restarted is
        // removed rather than replayed over it on the next read.
        fs::remove(JournalFile(m_open->strName), ec);
        m_notice("map \"" + m_open->strName + "\": " + a_strError + "; each change writes map.store whole");
    }
    return true;
}

// Returns false when no map is open or when a needed snapshot write fails. A change that did reach
// the journal returns true even if the fold after it fails.
bool CPlatform::Commit(std::string& a_strError)
{
    if (!m_open)
        return false;
    std::size_t nRecords = 0;
    const std::string strRecords = m_open->TakeChanges(nRecords);
    // Nothing new and the snapshot is current: nothing is written.
    if (strRecords.empty() && !m_bUnwritten)
        return true;
    // A change that is not in the journal goes into the snapshot, with the
    // ones before it that did not reach a file either.
    if (m_bUnwritten || !m_journal.Append(strRecords, nRecords, a_strError))
        return Compact(a_strError);
    // A fold happens once the journal holds more than kJournalFactor times the snapshot's records
    // (or kJournalMinRecords, whichever is larger), or more than kJournalMaxBytes. With a
    // 1000-record snapshot and a smaller minimum, it folds after kJournalFactor × 1000 journal
    // records.
    if (m_journal.Records() <= kJournalFactor * std::max(m_nSnapshotRecords, kJournalMinRecords) &&
        m_journal.Bytes() <= kJournalMaxBytes)
        return true;
    // The change is in the journal: a fold that fails loses nothing.
    std::string strError;
    // A failed fold also sets m_bUnwritten, so the next Commit writes the snapshot again. The
    // notice is given once per run of failures and is re-armed by a success.
    if (Compact(strError)) {
        m_bCompactFailed = false;
    } else if (!m_bCompactFailed) {
        m_bCompactFailed = true;
        m_notice("map \"" + m_open->strName + "\": " + strError + "; the changes stay in map.journal");
    }
    return true;
}

// Folds only when something is not in the snapshot: journal changes, changes noted in the store,
// or an unwritten snapshot. A failure is only noticed; the caller goes on.
void CPlatform::CompactIfJournaled()
{
    if (!m_open || (m_journal.Changes() == 0 && !m_open->HasChanges() && !m_bUnwritten))
        return;
    std::string strError;
    if (!Compact(strError))
        m_notice("map \"" + m_open->strName + "\": " + strError + "; the changes stay in map.journal");
}

// a_bFold is false when the map is about to be removed, or was folded just before. The flags are
// reset so that the next map starts with none of this one's state.
void CPlatform::CloseMap(bool a_bFold)
{
    if (a_bFold)
        CompactIfJournaled();
    m_journal.Close();
    m_open.reset();
    m_bUnwritten = false;
    m_bCompactFailed = false;
}

// Loads the snapshot into a_map, then replays the journal over it if one exists. A missing journal
// is normal; one that exists but cannot be opened fails the read.
bool CPlatform::ReadMap(const std::string& a_strName, CMapStore& a_map, std::string& a_strError)
{
    if (!CMapStore::Load(MapFile(a_strName), a_map, a_strError))
        return false;
    const std::string strJournal = JournalFile(a_strName);
    std::error_code ec;
    if (!fs::exists(strJournal, ec))
        return true;
    std::ifstream in(strJournal, std::ios::binary);
    if (!in) {
        a_strError = "cannot read " + strJournal;
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    // ReplayJournal gets the whole journal text at once and applies it to a_map.
    const CReplay replay = ReplayJournal(text.str(), a_map);
    if (!replay.strNotice.empty()) {
        std::string strKept;
        // What was left out of a damaged journal stays for a person to see.
        if (!replay.bTorn) {
            fs::copy_file(strJournal, strJournal + ".damaged", fs::copy_options::overwrite_existing, ec);
            if (!ec)
                strKept = " (the journal is kept as map.journal.damaged)";
        }
        m_notice("map \"" + a_strName + "\": " + replay.strNotice + strKept);
    }
    return true;
}

// Request kinds from opGetMapInfo up are counted for opCallCounts; control requests below it are
// not. An injected failure is checked before dispatch and is used up by this request, which is
// then not carried out.
CMessage CPlatform::Handle(const CMessage& a_request, std::uint32_t a_nSession)
{
    if (a_request.nKind >= opGetMapInfo)
        ++m_calls[a_request.nKind];
    if (const auto it = m_failures.find(a_request.nKind); it != m_failures.end()) {
        std::string strText = it->second;
        m_failures.erase(it);
        return Answer(a_request, errInjected, strText);
    }
    if (a_request.nKind >= opJoin)
        return HandleSession(a_request, a_nSession);
    return a_request.nKind < opGetMapInfo ? HandleControl(a_request) : HandleClient(a_request, a_nSession);
}

// opJoin needs item 0 as text; an empty name takes m_strDefaultApp. Joins are refused once the
// session has ended. Every other session operation names its session in item 0.
CMessage CPlatform::HandleSession(const CMessage& a_request, std::uint32_t a_nSession)
{
    std::int32_t nSession = 0;
    if (a_request.nKind == opJoin) {
        std::string strApp;
        if (!a_request.Text(0, strApp))
            return Answer(a_request, errBadRequest, "an application name (or none) is needed");
        if (m_bEnded)
            return Answer(a_request, errNoMap, "the session has ended");
        CSessionInfo session;
        // Session ids come from a counter that only grows, so an id that has left is not given out
        // again in this run.
        session.nId = m_nNextSession++;
        session.strApp = strApp.empty() ? m_strDefaultApp : strApp;
        m_sessions[session.nId] = session;
        CMessage answer = Answer(a_request, errNone);
        answer.items.emplace_back(static_cast<std::int32_t>(session.nId));
        answer.items.emplace_back(session.strApp);
        // The answer carries the new id, the application name in effect, and the station name with
        // ":ovw" appended.
        answer.items.emplace_back(m_strStation + ":ovw");
        return answer;
    }
    if (!a_request.Int(0, nSession))
        return Answer(a_request, errBadRequest, "a session is needed");
    const auto it = m_sessions.find(static_cast<std::uint32_t>(nSession));
    // A connection speaks only for its own session (the listening one names it).
    if (it == m_sessions.end() || (a_request.nKind != opListen && it->first != a_nSession))
        return Answer(a_request, errNoRecord, "no session " + std::to_string(nSession));
    CSessionInfo& session = it->second;
    switch (a_request.nKind) {
    case opListen: return Answer(a_request, errNone);
    case opAddCallback: {
        std::int32_t nEvent = 0;
        if (!a_request.Int(1, nEvent))
            return Answer(a_request, errBadRequest, "an event code is needed");
        // Only these four events can be registered. events is a set, so registering one twice
        // changes nothing.
        if (nEvent != eventSessionEnd && nEvent != eventMapOpen && nEvent != eventSubmapsChanged &&
            nEvent != eventSymbolsChanged)
            return Answer(a_request, errNoRecord, "no event " + std::to_string(nEvent));
        session.events.insert(nEvent);
        return Answer(a_request, errNone);
    }
    case opAddAction: {
        std::string strAction;
        if (!a_request.Text(1, strAction) || strAction.empty())
            return Answer(a_request, errBadRequest, "an action name is needed");
        // An action is kept once, in the order of its first registration.
        if (std::find(session.actions.begin(), session.actions.end(), strAction) == session.actions.end())
            session.actions.push_back(strAction);
        return Answer(a_request, errNone);
    }
    // After this, Broadcast and opInvokeAction no longer find the session.
    case opLeave: m_sessions.erase(it); return Answer(a_request, errNone);
    default: return Answer(a_request, errBadRequest, "unknown operation " + std::to_string(a_request.nKind));
    }
}

// The first switch handles operations that need no open map. Anything it does not return from
// falls through to the second switch, which requires m_open.
CMessage CPlatform::HandleControl(const CMessage& a_request)
{
    std::string strName, strError;
    std::int32_t nAccess = 0;
    switch (a_request.nKind) {
    case opCreateMap: {
        // Only CMapStore::kReadOnly and kReadWrite are accepted as access values.
        if (!a_request.Text(0, strName) || !a_request.Int(1, nAccess) || !IsMapName(strName) ||
            (nAccess != CMapStore::kReadOnly && nAccess != CMapStore::kReadWrite))
            return Answer(a_request, errBadRequest, "a map needs a plain name and an access of 1 or 2");
        std::error_code ec;
        // A map whose snapshot exists only as map.store.new also counts as existing, so it is not
        // overwritten.
        if (MapExists(strName))
            return Answer(a_request, errExists, "a map \"" + strName + "\" exists");
        // A directory that cannot be made is not reported here; the Save below fails and reports
        // it instead.
        fs::create_directories(fs::path(m_strMapDb) / strName, ec);
        // A journal left by an earlier map of this name is not this map's.
        fs::remove(JournalFile(strName), ec);
        CMapStore map;
        map.strName = strName;
        map.nAccess = nAccess;
        // A new stamp for every map made, so that a map made again under an
        // old name is not taken for the old one.
        map.nStamp = static_cast<std::uint32_t>(
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count());
        // Every new map starts with submap 1, named Root.
        map.PutSubmap({1, 0, "Root"});
        if (!map.Save(MapFile(strName), strError))
            return Answer(a_request, errStore, strError);
        CMessage answer = Answer(a_request, errNone);
        answer.items.emplace_back(static_cast<std::int32_t>(map.nStamp));
        return answer;
    }
    case opDeleteMap: {
        if (!a_request.Text(0, strName) || !IsMapName(strName))
            return Answer(a_request, errBadRequest, "a map name is needed");
        // The open map's files are about to go, so it is closed without folding.
        if (m_open && m_open->strName == strName)
            CloseMap(false);
        std::error_code ec;
        // Removing nothing counts as "no map", and so does an error while removing.
        if (fs::remove_all(fs::path(m_strMapDb) / strName, ec) == 0 || ec)
            return Answer(a_request, errNoMap, "no map \"" + strName + "\"");
        return Answer(a_request, errNone);
    }
    case opOpenMap: {
        if (!a_request.Text(0, strName) || !a_request.Int(1, nAccess) || !IsMapName(strName) ||
            (nAccess != CMapStore::kReadOnly && nAccess != CMapStore::kReadWrite))
            return Answer(a_request, errBadRequest, "a map name and an access of 1 or 2 are needed");
        // The open map is folded first: the map read may be the same one.
        // It stays open when the other cannot be read.
        CompactIfJournaled();
        CMapStore map;
        // On failure, the previously open map is still open; nothing has been closed yet.
        if (!ReadMap(strName, map, strError))
            return Answer(a_request, errNoMap, strError);
        // The access comes from the request, not from the file.
        map.nAccess = nAccess;
        // No fold is needed here: CompactIfJournaled just ran.
        CloseMap(false);
        m_open = std::move(map);
        // The snapshot takes the journal and the access it is open with.
        if (!Compact(strError))
            return Answer(a_request, errStore, strError);
        Broadcast(eventMapOpen, 0, {}, {});
        return Answer(a_request, errNone);
    }
    case opCloseMap:
        CloseMap(true);
        return Answer(a_request, errNone);
    case opListMaps: {
        std::vector<std::string> names;
        std::error_code ec;
        // An unreadable map directory leaves the list empty, so the answer's text is "". Only
        // entries that hold a snapshot are listed.
        for (const auto& entry : fs::directory_iterator(m_strMapDb, ec))
            if (MapExists(entry.path().filename().string()))
                names.push_back(entry.path().filename().string());
        CMessage answer = Answer(a_request, errNone);
        answer.items.emplace_back(Join(names));
        return answer;
    }
    case opInvokeAction: {
        std::string strAction, strApp;
        std::vector<std::uint32_t> objects;
        if (!a_request.Text(0, strAction) || !a_request.List(1, objects) || !a_request.Text(2, strApp))
            return Answer(a_request, errBadRequest, "an action, the selected objects and an application are needed");
        std::int32_t nTold = 0;
        // An empty strApp means every session that registered the action. Each matching session
        // gets an evAction with the action, the objects and the map record.
        for (const auto& [nSession, session] : m_sessions) {
            if ((!strApp.empty() && session.strApp != strApp) ||
                std::find(session.actions.begin(), session.actions.end(), strAction) == session.actions.end())
                continue;
            COutgoing out;
            out.nSession = nSession;
            out.message.nKind = evAction;
            out.message.items = {strAction, objects};
            AppendMapRecord(out.message);
            m_outbox.push_back(std::move(out));
            ++nTold;
        }
        // If no session took the action, it is reported as errNoRecord.
        if (nTold == 0)
            return Answer(a_request, errNoRecord, "no application registered the action \"" + strAction + "\"");
        CMessage answer = Answer(a_request, errNone);
        answer.items.emplace_back(nTold);
        return answer;
    }
    case opEndSession: {
        // The session ends once, however many ask.
        if (!m_bEnded)
            Broadcast(eventSessionEnd, 0, {}, {});
        m_bEnded = true;
        // Folds, so the files hold every change once the session is over. Later joins are refused
        // through m_bEnded.
        CompactIfJournaled();
        return Answer(a_request, errNone);
    }
    case opFailNext: {
        std::string strCall, strText;
        if (!a_request.Text(0, strCall) || !a_request.Text(1, strText))
            return Answer(a_request, errBadRequest, "a call name and a text are needed");
        // Names that share an operation arm the same failure, e.g. OVwEndMapSync arms opMapSync.
        const std::uint16_t nOp = OperationOfCall(strCall);
        if (nOp == 0)
            return Answer(a_request, errNoRecord, "no call \"" + strCall + "\"");
        FailNext(nOp, strText);
        return Answer(a_request, errNone);
    }
    case opCallCounts: {
        std::map<std::string, std::uint64_t> byName;
        // Counts are summed under CallOfOperation's name, so the two names of a shared operation
        // appear as one line. Kinds with no name appear as "operation N". The lines come out
        // sorted by name.
        for (const auto& [nOp, nCount] : m_calls) {
            const std::string strName = CallOfOperation(nOp);
            byName[strName.empty() ? "operation " + std::to_string(nOp) : strName] += nCount;
        }
        std::string lines;
        for (const auto& [strName, nCount] : byName)
            lines += strName + " " + std::to_string(nCount) + "\n";
        CMessage answer = Answer(a_request, errNone);
        answer.items.emplace_back(lines);
        return answer;
    }
    case opEvents: {
        std::string lines;
        // One line per alert, in the order the alerts came.
        for (const CAlertLine& line : m_events)
            lines += line.strTime + " severity " + std::to_string(line.nSeverity) + " " + line.strText + "\n";
        CMessage answer = Answer(a_request, errNone);
        answer.items.emplace_back(lines);
        return answer;
    }
    default: break;
    }
    // The rest needs the open map.
    if (!m_open)
        return Answer(a_request, errNoMap, "no map is open");
    switch (a_request.nKind) {
    case opDump: {
        // Whoever asks for a dump may read map.store next.
        CompactIfJournaled();
        CMessage answer = Answer(a_request, errNone);
        answer.items.emplace_back(m_open->Dump());
        return answer;
    }
    // Item 2 is optional: if it is missing, Int fails and leaves nQuiet at 0, so the event is
    // sent. A nonzero value keeps the submap quiet until opPublishSubmap.
    case opAddSubmap: {
        std::int32_t nFlags = 0;
        if (!a_request.Text(0, strName) || !a_request.Int(1, nFlags))
            return Answer(a_request, errBadRequest, "a submap needs a name and flags");
        const std::uint32_t nId = m_open->NextId();
        // NextId returns 0 when no id is left.
        if (nId == 0)
            return Answer(a_request, errStore, "no id left");
        m_open->PutSubmap({nId, static_cast<std::uint32_t>(nFlags), strName});
        if (!Commit(strError))
            return Answer(a_request, errStore, strError);
        std::int32_t nQuiet = 0;
        a_request.Int(2, nQuiet);
        if (nQuiet == 0)
            Broadcast(eventSubmapsChanged, qualAdded, {nId}, {maskSubmapAdded});
        CMessage answer = Answer(a_request, errNone);
        answer.items.emplace_back(static_cast<std::int32_t>(nId));
        return answer;
    }
    // Makes an object and one symbol for it on the given submap. The symbol's id is the object's
    // plus one, so an object id of 0xFFFFFFFF (plus one would wrap to 0) is refused.
    case opAddNode: {
        std::int32_t nSubmap = 0, nIpStatus = 0, bIp = 0, bIpx = 0, bSnmp = 0;
        std::string strLabel, strHost, strInterfaces;
        if (!a_request.Int(0, nSubmap) || !a_request.Text(1, strLabel) || !a_request.Text(2, strHost) ||
            !a_request.Int(3, nIpStatus) || !a_request.Text(4, strInterfaces) || !a_request.Int(5, bIp) ||
            !a_request.Int(6, bIpx) || !a_request.Int(7, bSnmp))
            return Answer(a_request, errBadRequest, "a node needs submap, label, host, IP status, interfaces and flags");
        if (!m_open->Submap(static_cast<std::uint32_t>(nSubmap)))
            return Answer(a_request, errNoRecord, "no submap " + std::to_string(nSubmap));
        const std::uint32_t nObject = m_open->NextId();
        if (nObject == 0 || nObject == 0xFFFFFFFFu)
            return Answer(a_request, errStore, "no id left");
        CObject object{nObject, {}};
        // isNode is always true. The other flags follow items 5 to 7, with any nonzero value
        // meaning true.
        object.fields["isNode"] = BoolField(1);
        object.fields["isIP"] = BoolField(bIp);
        object.fields["isIPX"] = BoolField(bIpx);
        object.fields["isSNMPSupported"] = BoolField(bSnmp);
        CField status;
        status.nType = fieldEnumeration;
        status.nValue = nIpStatus;
        object.fields["IP Status"] = status;
        CField host;
        host.texts = {strHost};
        object.fields[kHostNameField] = host;
        CField interfaces;
        interfaces.bList = true;
        // The interfaces come as one newline-separated text: "eth0\neth1" becomes a list of two.
        interfaces.texts = Split(strInterfaces);
        object.fields["TopM Interface List"] = interfaces;
        m_open->PutObject(object);
        CSymbol symbol;
        symbol.nId = nObject + 1;
        symbol.nSubmap = static_cast<std::uint32_t>(nSubmap);
        symbol.nObject = nObject;
        symbol.strLabel = strLabel;
        // The symbol starts with the node's IP status.
        symbol.nStatus = nIpStatus;
        m_open->PutSymbol(symbol);
        if (!Commit(strError))
            return Answer(a_request, errStore, strError);
        // The event goes out only after Commit succeeded, so sessions hear only of changes that
        // are on disk.
        Broadcast(eventSymbolsChanged, qualAdded, {symbol.nId}, {maskSymbolAdded});
        CMessage answer = Answer(a_request, errNone);
        answer.items.emplace_back(static_cast<std::int32_t>(nObject));
        answer.items.emplace_back(static_cast<std::int32_t>(symbol.nId));
        return answer;
    }
    case opAddSymbol: {
        std::int32_t nSubmap = 0, nObject = 0;
        std::string strLabel;
        if (!a_request.Int(0, nSubmap) || !a_request.Int(1, nObject) || !a_request.Text(2, strLabel))
            return Answer(a_request, errBadRequest, "a symbol needs a submap, an object and a label");
        if (!m_open->Submap(static_cast<std::uint32_t>(nSubmap)))
            return Answer(a_request, errNoRecord, "no submap " + std::to_string(nSubmap));
        // The symbol stores pObject->nId, the object's own id.
        const CObject* pObject = m_open->Object(static_cast<std::uint32_t>(nObject));
        if (!pObject)
            return Answer(a_request, errNoRecord, "no object " + std::to_string(nObject));
        CSymbol symbol;
        symbol.nId = m_open->NextId();
        if (symbol.nId == 0)
            return Answer(a_request, errStore, "no id left");
        symbol.nSubmap = static_cast<std::uint32_t>(nSubmap);
        symbol.nObject = pObject->nId;
        symbol.strLabel = strLabel;
        // A new symbol shows its object's status, as the object's other symbols do.
        for (std::uint32_t nOther : m_open->SymbolsOfObject(symbol.nObject))
            if (const CSymbol* pOther = m_open->Symbol(nOther); pOther->nStatusSource == 1) {
                // The first symbol in SymbolsOfObject's order whose status source is 1 decides. If
                // there is none, the status keeps CSymbol's default.
                symbol.nStatus = pOther->nStatus;
                break;
            }
        m_open->PutSymbol(symbol);
        if (!Commit(strError))
            return Answer(a_request, errStore, strError);
        Broadcast(eventSymbolsChanged, qualAdded, {symbol.nId}, {maskSymbolAdded});
        CMessage answer = Answer(a_request, errNone);
        answer.items.emplace_back(static_cast<std::int32_t>(symbol.nId));
        return answer;
    }
    // The status source decides whether opSetStatusOnObject reaches this symbol (only 1 does).
    // Nothing is broadcast for this change.
    case opSetStatusSource: {
        std::int32_t nSymbol = 0, nSource = 0;
        if (!a_request.Int(0, nSymbol) || !a_request.Int(1, nSource))
            return Answer(a_request, errBadRequest, "a symbol and a status source are needed");
        const CSymbol* pSymbol = m_open->Symbol(static_cast<std::uint32_t>(nSymbol));
        if (!pSymbol)
            return Answer(a_request, errNoRecord, "no symbol " + std::to_string(nSymbol));
        CSymbol symbol = *pSymbol;
        symbol.nStatusSource = nSource;
        m_open->PutSymbol(symbol);
        if (!Commit(strError))
            return Answer(a_request, errStore, strError);
        return Answer(a_request, errNone);
    }
    // Writes nothing: it only tells sessions about a submap that was added quietly.
    case opPublishSubmap: {
        std::int32_t nSubmap = 0;
        if (!a_request.Int(0, nSubmap))
            return Answer(a_request, errBadRequest, "a submap is needed");
        if (!m_open->Submap(static_cast<std::uint32_t>(nSubmap)))
            return Answer(a_request, errNoRecord, "no submap " + std::to_string(nSubmap));
        Broadcast(eventSubmapsChanged, qualAdded, {static_cast<std::uint32_t>(nSubmap)}, {maskSubmapAdded});
        return Answer(a_request, errNone);
    }
    case opSetSubmap: {
        std::int32_t nSubmap = 0, nFlags = 0;
        if (!a_request.Int(0, nSubmap) || !a_request.Int(1, nFlags))
            return Answer(a_request, errBadRequest, "a submap and its flags are needed");
        const CSubmap* pSubmap = m_open->Submap(static_cast<std::uint32_t>(nSubmap));
        if (!pSubmap)
            return Answer(a_request, errNoRecord, "no submap " + std::to_string(nSubmap));
        // The lookup happens before the access check, so on a read-only map a missing submap is
        // reported as errNoRecord.
        if (m_open->nAccess != CMapStore::kReadWrite)
            return Answer(a_request, errReadOnly, "the map is open read-only");
        CSubmap submap = *pSubmap;
        submap.nFlags = static_cast<std::uint32_t>(nFlags);
        m_open->PutSubmap(submap);
        if (!Commit(strError))
            return Answer(a_request, errStore, strError);
        Broadcast(eventSubmapsChanged, qualChanged, {submap.nId}, {maskSubmapFlags});
        return Answer(a_request, errNone);
    }
    case opSetField: {
        std::int32_t nObject = 0, nType = 0;
        std::string strField;
        if (!a_request.Int(0, nObject) || !a_request.Text(1, strField) || !a_request.Int(2, nType))
            return Answer(a_request, errBadRequest, "a field needs an object, a name and a type");
        if (!m_open->Object(static_cast<std::uint32_t>(nObject)))
            return Answer(a_request, errNoRecord, "no object " + std::to_string(nObject));
        CField field;
        std::int32_t nValue = 0;
        std::string strValue;
        // Item 3 must match the type: an int for booleans and enumerations, a text for the other
        // two. A fieldText type with an int in item 3 falls to the refusal below.
        if (nType == fieldBoolean && a_request.Int(3, nValue)) {
            field = BoolField(nValue);
        } else if (nType == fieldEnumeration && a_request.Int(3, nValue)) {
            field.nType = fieldEnumeration;
            field.nValue = nValue;
        } else if (nType == fieldText && a_request.Text(3, strValue)) {
            field.texts = {strValue};
        } else if (nType == kFieldTextList && a_request.Text(3, strValue)) {
            field.bList = true;
            field.texts = Split(strValue);
        } else {
            return Answer(a_request, errBadRequest, "a field's value does not fit its type");
        }
        m_open->PutField(static_cast<std::uint32_t>(nObject), strField, field);
        if (!Commit(strError))
            return Answer(a_request, errStore, strError);
        return Answer(a_request, errNone);
    }
    default: return Answer(a_request, errBadRequest, "unknown operation " + std::to_string(a_request.nKind));
    }
}

// Alerts need no open map; they are kept in m_events for opEvents. Every other call works on the
// open map.
CMessage CPlatform::HandleClient(const CMessage& a_request, std::uint32_t a_nSession)
{
    std::string strError;
    if (a_request.nKind == opAlertMsg) {
        std::int32_t nSeverity = 0;
        std::string strText;
        if (!a_request.Int(0, nSeverity) || !a_request.Text(1, strText))
            return Answer(a_request, errBadRequest, "an alert needs a severity and a text");
        m_events.push_back({Now(), nSeverity, strText});
        return Answer(a_request, errNone);
    }
    if (!m_open)
        return Answer(a_request, errNoMap, "no map is open");
    CMapStore& map = *m_open;
    std::int32_t nId = 0;
    // Leaves the id read in nId, so a "no symbol" text can name it even when the lookup fails.
    auto symbolOf = [&](std::size_t a_nItem) -> const CSymbol* {
        if (!a_request.Int(a_nItem, nId))
            return nullptr;
        return map.Symbol(static_cast<std::uint32_t>(nId));
    };
    switch (a_request.nKind) {
    case opSymbolInfo:
    case opSetSymbolApp:
    case opClearSymbolApp:
    case opSetSymbolBehavior:
    case opSetSymbolType:
    case opSetStatusOnSymbol:
        // These operations all name a symbol in item 0. Reading it here sets nId before
        // changeSymbol uses it.
        if (!a_request.Int(0, nId))
            return Answer(a_request, errBadRequest, "a symbol id is needed");
        break;
    default: break;
    }
    // Every change of the open map needs write access, and is saved at once.
    // Symbol changes other than status are told to the sessions as changes
    // of that symbol.
    // A change that changes nothing (a plug-in putting the same look on a
    // symbol again) is neither written nor told: the store puts only a
    // record that differs from the one it holds.
    auto change = [&](auto a_apply, std::uint32_t a_nMask = 0) {
        if (map.nAccess != CMapStore::kReadWrite)
            return Answer(a_request, errReadOnly, "the map is open read-only");
        // The revision shows whether the store put anything. For example, opSetSymbolType with the
        // type the symbol already has leaves the revision as it was: the answer is errNone, with
        // no commit and no event.
        const std::uint64_t nBefore = map.Revision();
        const std::int32_t nResult = a_apply();
        // The code from a_apply is passed on with the same generic text.
        if (nResult != errNone)
            return Answer(a_request, nResult, "no such record");
        if (map.Revision() == nBefore)
            return Answer(a_request, errNone);
        if (!Commit(strError))
            return Answer(a_request, errStore, strError);
        // A mask of 0 (status changes) is written but not broadcast. The event names a_nSession as
        // origin, so that session gets qualOwnChange.
        if (a_nMask != 0)
            Broadcast(eventSymbolsChanged, qualChanged, {static_cast<std::uint32_t>(nId)}, {a_nMask}, a_nSession);
        return Answer(a_request, errNone);
    };
    // A change of the symbol of item 0: a copy of its record, edited and
    // put back.
    auto changeSymbol = [&](auto a_edit, std::uint32_t a_nMask = 0) {
        // Edits a copy of the record; a missing symbol ends with errNoRecord before anything is
        // put.
        return change([&] {
            const CSymbol* pSymbol = map.Symbol(static_cast<std::uint32_t>(nId));
            if (!pSymbol)
                return static_cast<std::int32_t>(errNoRecord);
            CSymbol symbol = *pSymbol;
            a_edit(symbol);
            map.PutSymbol(symbol);
            return static_cast<std::int32_t>(errNone);
        }, a_nMask);
    };
    // Answers with a count and then one record per id. The ids must name existing symbols, since
    // each one is dereferenced.
    auto Records = [&](const std::vector<std::uint32_t>& a_ids) {
        CMessage answer = Answer(a_request, errNone);
        answer.items.emplace_back(static_cast<std::int32_t>(a_ids.size()));
        for (std::uint32_t nSymbol : a_ids)
            AppendSymbolRecord(answer, *map.Symbol(nSymbol));
        return answer;
    };
    switch (a_request.nKind) {
    // The same three values as AppendMapRecord, read straight from the open map.
    case opGetMapInfo: {
        CMessage answer = Answer(a_request, errNone);
        answer.items.emplace_back(map.strName);
        answer.items.emplace_back(map.nAccess);
        answer.items.emplace_back(static_cast<std::int32_t>(map.nStamp));
        return answer;
    }
    case opListSubmaps: {
        std::vector<std::uint32_t> ids, flags;
        // Two parallel lists, in the order of Submaps(): ids[i] has flags[i].
        for (const auto& [nSubmap, submap] : map.Submaps()) {
            ids.push_back(nSubmap);
            flags.push_back(submap.nFlags);
        }
        CMessage answer = Answer(a_request, errNone);
        answer.items.emplace_back(ids);
        answer.items.emplace_back(flags);
        return answer;
    }
    case opListSymbols: {
        std::string strApp;
        if (!a_request.Int(0, nId) || !a_request.Text(1, strApp))
            return Answer(a_request, errBadRequest, "a submap and an application are needed");
        if (!map.Submap(static_cast<std::uint32_t>(nId)))
            return Answer(a_request, errNoRecord, "no submap " + std::to_string(nId));
        // A request of exactly two items asks for all of the submap's symbols. Four items ask for
        // a page.
        if (a_request.items.size() == 2)
            return Records(map.SymbolsOfSubmap(static_cast<std::uint32_t>(nId), strApp));
        // A page: the symbols after one, how many follow it first.
        std::int32_t nAfter = 0, nMost = 0;
        if (!a_request.Int(2, nAfter) || !a_request.Int(3, nMost) || nMost < 1 ||
            static_cast<std::size_t>(nMost) > kMaxSymbolInfos)
            return Answer(a_request, errBadRequest,
                          "a page is a symbol id and 1 to " + std::to_string(kMaxSymbolInfos) + " symbols");
        std::size_t nLeft = 0;
        const std::vector<std::uint32_t> page = map.SymbolsOfSubmap(
            static_cast<std::uint32_t>(nId), strApp, static_cast<std::uint32_t>(nAfter), static_cast<std::size_t>(nMost), nLeft);
        CMessage answer = Answer(a_request, errNone);
        // A page's answer adds nLeft before the count, so the client knows whether another page is
        // needed.
        answer.items.emplace_back(static_cast<std::int32_t>(nLeft));
        answer.items.emplace_back(static_cast<std::int32_t>(page.size()));
        for (std::uint32_t nSymbol : page)
            AppendSymbolRecord(answer, *map.Symbol(nSymbol));
        return answer;
    }
    case opSymbolInfos: {
        std::vector<std::uint32_t> ids, present;
        // Ids whose symbol is gone are left out. Asking for {3,4} with 4 gone answers a count of 1
        // and one record.
        if (!a_request.List(0, ids) || ids.size() > kMaxSymbolInfos)
            return Answer(a_request, errBadRequest,
                          "up to " + std::to_string(kMaxSymbolInfos) + " symbols are read at a time");
        for (std::uint32_t nSymbol : ids)
            if (map.Symbol(nSymbol))
                present.push_back(nSymbol);
        return Records(present);
    }
    case opSymbolsByObjects: {
        std::vector<std::uint32_t> objects, counts, symbols;
        if (!a_request.List(0, objects) || objects.size() > kMaxObjectsAtOnce)
            return Answer(a_request, errBadRequest,
                          "up to " + std::to_string(kMaxObjectsAtOnce) + " objects are read at a time");
        // counts[i] tells how many of the records that follow belong to objects[i]. Objects {7,8}
        // with two symbols and none give counts {2,0}, then two records. There is no separate
        // total.
        for (std::uint32_t nObject : objects) {
            const std::vector<std::uint32_t> ofObject = map.SymbolsOfObject(nObject);
            counts.push_back(static_cast<std::uint32_t>(ofObject.size()));
            symbols.insert(symbols.end(), ofObject.begin(), ofObject.end());
        }
        CMessage answer = Answer(a_request, errNone);
        answer.items.emplace_back(std::move(counts));
        for (std::uint32_t nSymbol : symbols)
            AppendSymbolRecord(answer, *map.Symbol(nSymbol));
        return answer;
    }
    case opSymbolsByObject: {
        if (!a_request.Int(0, nId))
            return Answer(a_request, errBadRequest, "an object is needed");
        return Records(map.SymbolsOfObject(static_cast<std::uint32_t>(nId)));
    }
    case opSymbolInfo: {
        const CSymbol* pSymbol = symbolOf(0);
        if (!pSymbol)
            return Answer(a_request, errNoRecord, "no symbol " + std::to_string(nId));
        CMessage answer = Answer(a_request, errNone);
        AppendSymbolRecord(answer, *pSymbol);
        return answer;
    }
    // Both map sync calls are answered with success and do nothing else, apart from being counted
    // in Handle.
    case opMapSync: return Answer(a_request, errNone);
    case opFieldValue: {
        std::string strField;
        if (!a_request.Int(0, nId) || !a_request.Text(1, strField))
            return Answer(a_request, errBadRequest, "an object and a field name are needed");
        const CObject* pObject = map.Object(static_cast<std::uint32_t>(nId));
        if (!pObject)
            return Answer(a_request, errNoRecord, "no object " + std::to_string(nId));
        const auto field = pObject->fields.find(strField);
        if (field == pObject->fields.end())
            return Answer(a_request, errNoRecord, "no field \"" + strField + "\"");
        const CField& value = field->second;
        CMessage answer = Answer(a_request, errNone);
        answer.items.emplace_back(static_cast<std::int32_t>(value.nType));
        answer.items.emplace_back(static_cast<std::int32_t>(value.bList ? 1 : 0));
        // Item 2 holds the boolean as 0 or 1 for boolean fields, and nValue for every other type.
        answer.items.emplace_back(value.nType == fieldBoolean ? static_cast<std::int32_t>(value.bValue) : value.nValue);
        answer.items.emplace_back(Join(value.texts));
        return answer;
    }
    case opFieldValues: {
        std::vector<std::uint32_t> objects;
        std::string strFields;
        if (!a_request.List(0, objects) || !a_request.Text(1, strFields))
            return Answer(a_request, errBadRequest, "objects and field names are needed");
        const std::vector<std::string> fields = Split(strFields);
        // The limit is on objects × fields: 10 objects and 3 field names ask for 30 values.
        if (fields.empty() || objects.size() * fields.size() > kMaxFieldValues)
            return Answer(a_request, errBadRequest,
                          "1 to " + std::to_string(kMaxFieldValues) + " values are read at a time");
        std::vector<std::uint32_t> types, lists, values;
        std::vector<std::string> texts;
        // Values go object by object, each through all the fields: for objects {A,B} and fields
        // {f,g} the order is A.f, A.g, B.f, B.g. A missing object or field gives type 0, list 0,
        // value 0 and an empty text.
        for (std::uint32_t nObject : objects) {
            const CObject* pObject = map.Object(nObject);
            for (const std::string& strField : fields) {
                const CField* pValue = nullptr;
                if (pObject)
                    if (const auto field = pObject->fields.find(strField); field != pObject->fields.end())
                        pValue = &field->second;
                types.push_back(pValue ? static_cast<std::uint32_t>(pValue->nType) : 0);
                lists.push_back(pValue && pValue->bList ? 1 : 0);
                values.push_back(!pValue                            ? 0
                                 : pValue->nType == fieldBoolean ? static_cast<std::uint32_t>(pValue->bValue)
                                                                  : static_cast<std::uint32_t>(pValue->nValue));
                texts.push_back(pValue ? Join(pValue->texts) : std::string());
            }
        }
        CMessage answer = Answer(a_request, errNone);
        answer.items.emplace_back(std::move(types));
        answer.items.emplace_back(std::move(lists));
        answer.items.emplace_back(std::move(values));
        // The texts follow the three lists as one item per value, in the same order.
        for (std::string& strText : texts)
            answer.items.emplace_back(std::move(strText));
        return answer;
    }
    case opHostnameToObject: {
        std::string strHost;
        if (!a_request.Text(0, strHost))
            return Answer(a_request, errBadRequest, "a host name is needed");
        CMessage answer = Answer(a_request, errNone);
        answer.items.emplace_back(static_cast<std::int32_t>(map.ObjectOfHost(strHost)));
        return answer;
    }
    case opSetSymbolApp:
    case opClearSymbolApp: {
        std::string strApp;
        if (!a_request.Text(1, strApp))
            return Answer(a_request, errBadRequest, "a symbol and an application are needed");
        // apps is a set: adding a name it already holds, or removing one it lacks, leaves the
        // record equal. In that case nothing is written or told.
        return changeSymbol([&](CSymbol& a_symbol) {
            if (a_request.nKind == opSetSymbolApp)
                a_symbol.apps.insert(strApp);
            else
                a_symbol.apps.erase(strApp);
        }, maskSymbolApps);
    }
    case opSetSymbolBehavior: {
        std::int32_t nBehavior = 0;
        std::string strApp, strAction;
        if (!a_request.Int(1, nBehavior) || !a_request.Text(2, strApp) || !a_request.Text(3, strAction))
            return Answer(a_request, errBadRequest, "a symbol, a behaviour, an application and an action are needed");
        return changeSymbol([&](CSymbol& a_symbol) {
            a_symbol.nBehavior = nBehavior;
            a_symbol.strBehaviorApp = strApp;
            a_symbol.strBehaviorAction = strAction;
        }, maskSymbolBehavior);
    }
    case opSetSymbolType: {
        std::string strType;
        if (!a_request.Text(1, strType) || strType.empty())
            return Answer(a_request, errBadRequest, "a symbol and a type are needed");
        return changeSymbol([&](CSymbol& a_symbol) { a_symbol.strType = strType; }, maskSymbolType);
    }
    case opSetStatusOnSymbol: {
        std::int32_t nStatus = 0;
        if (!a_request.Int(1, nStatus))
            return Answer(a_request, errBadRequest, "a symbol and a status are needed");
        // No mask is given, so a status change is committed but not broadcast.
        return changeSymbol([&](CSymbol& a_symbol) { a_symbol.nStatus = nStatus; });
    }
    case opSetStatusOnObject: {
        std::int32_t nStatus = 0;
        if (!a_request.Int(0, nId) || !a_request.Int(1, nStatus))
            return Answer(a_request, errBadRequest, "an object and a status are needed");
        // Here nId is an object id. Only symbols with status source 1 whose status differs are
        // put. If none changes, the revision stays and nothing is written. No event is sent either
        // way.
        return change([&] {
            if (!map.Object(static_cast<std::uint32_t>(nId)))
                return static_cast<std::int32_t>(errNoRecord);
            // The object's status shows on its symbols whose status is the object's.
            for (std::uint32_t nSymbol : map.SymbolsOfObject(static_cast<std::uint32_t>(nId))) {
                const CSymbol& current = *map.Symbol(nSymbol);
                if (current.nStatusSource != 1 || current.nStatus == nStatus)
                    continue;
                CSymbol symbol = current;
                symbol.nStatus = nStatus;
                map.PutSymbol(symbol);
            }
            return static_cast<std::int32_t>(errNone);
        });
    }
    default: return Answer(a_request, errBadRequest, "unknown operation " + std::to_string(a_request.nKind));
    }
}

} // namespace ovw
