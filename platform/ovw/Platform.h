/* The inside of our map platform, without its pipe and windows: the maps in
 * their folders, the open map, the calls of the client library and of the
 * control tool, each answered from and written into the map store at once,
 * and the event browser's lines. Portable, so that every call is tested
 * natively; the platform process puts it behind its pipe.
 *
 * A request is a message whose kind is the operation; its answer has the
 * same sequence number, the kind with kAnswer added, and the items: the
 * result (0 success, else an error code), the error text (empty on
 * success), then the operation's values. */
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "MapStore.h"
#include "Wire.h"

namespace ovw {

inline constexpr std::uint16_t kAnswer = 0x8000;

enum Operation : std::uint16_t {
    // The control tool's.
    opCreateMap = 1,      // name, access → map stamp
    opDeleteMap = 2,      // name
    opOpenMap = 3,        // name, access (1 read-only, 2 read-write)
    opCloseMap = 4,
    opAddSubmap = 5,      // name, flags → submap id
    opAddNode = 6,        // submap, label, host name, IP status, interface list, isIP, isIPX, isSNMP → object, symbol
    opSetField = 7,       // object, field name, type (or kFieldTextList), value: int, text, or texts joined by '\n'
    opDump = 8,           // → the dump text
    opEvents = 9,         // → the event browser's lines
    opListMaps = 10,      // → the names, joined by '\n'
    // The client library's (the plug-in's calls).
    opGetMapInfo = 20,    // → name, access, stamp
    opListSubmaps = 21,   // → ids, flags
    opListSymbols = 22,   // submap, application or "" → symbol ids
    opSymbolsByObject = 23,  // object → symbol ids
    opSymbolInfo = 24,    // symbol → submap, object, label, source, status, type, applications ('\n')
    opFieldValue = 25,    // object, field name → type, list flag, int value, text ('\n' between list texts)
    opSetSymbolApp = 26,  // symbol, application
    opClearSymbolApp = 27,
    opSetSymbolBehavior = 28,  // symbol, behaviour, application, action
    opSetSymbolType = 29,      // symbol, type
    opSetStatusOnSymbol = 30,  // symbol, status
    opSetStatusOnObject = 31,  // object, status
    opAlertMsg = 32,           // severity, text
    opHostnameToObject = 33,   // host name → object id
};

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

struct CAlertLine {
    std::string strTime;
    std::int32_t nSeverity = 0;
    std::string strText;
};

class CPlatform {
public:
    // a_strMapDb: the folder holding one folder per map.
    explicit CPlatform(std::string a_strMapDb);

    CMessage Handle(const CMessage& a_request);

    // The open map, for the windows; none when no map is open.
    const CMapStore* OpenMap() const { return m_open ? &*m_open : nullptr; }
    const std::vector<CAlertLine>& Events() const { return m_events; }

    // The test seam: the next call of a_nOperation fails with a_strText.
    void FailNext(std::uint16_t a_nOperation, std::string a_strText);

    // A map's file, and whether a name may name a map folder (no path
    // separators, no "." or "..", printable).
    std::string MapFile(const std::string& a_strName) const;
    static bool IsMapName(const std::string& a_strName);

private:
    CMessage Answer(const CMessage& a_request, std::int32_t a_nError, std::string a_strText = {});
    bool Save(std::string& a_strError);
    CMessage HandleControl(const CMessage& a_request);
    CMessage HandleClient(const CMessage& a_request);

    std::string m_strMapDb;
    std::optional<CMapStore> m_open;
    std::vector<CAlertLine> m_events;
    std::map<std::uint16_t, std::string> m_failures;
};

} // namespace ovw
