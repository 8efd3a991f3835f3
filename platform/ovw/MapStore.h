/* The map store of our map platform: one map as a person can read it, in
 * one text file (map.store, the snapshot), the changes made since it was
 * written in a second (map.journal, see MapJournal.h), and the indexes the
 * platform's look-ups need. Portable (the platform process, the control
 * tool and the tests use it).
 *
 * File layout, one item per line ('#' starts a comment line; texts are in
 * double quotes with \" \\ \n \t escapes):
 *
 *   map "NAME" stamp N access N
 *   submap ID flags 0xHEX "NAME"
 *   object ID
 *   field ID "FIELD NAME" bool true|false
 *   field ID "FIELD NAME" text "VALUE"
 *   field ID "FIELD NAME" list "VALUE" "VALUE" ...
 *   field ID "FIELD NAME" enum N
 *   symbol ID submap ID object ID label "TEXT" source N status N type "TYPE"
 *          behavior N "APPLICATION" "ACTION" apps "NAME" ...      (one line)
 *
 * Access 2 is read-write, 1 read-only. A field line belongs to the object
 * whose id it names.
 *
 * The same items, without line breaks between them, are the records of a
 * change in the journal: a record is the whole submap, object (with its
 * fields), field or symbol as it is after the change, or
 * "delete submap|object|symbol ID". Whole records make replaying a change
 * twice harmless. */
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace ovw {

enum FieldType : std::int32_t { fieldBoolean = 2, fieldText = 3, fieldEnumeration = 4 };

struct CField {
    FieldType nType = fieldText;
    bool bValue = false;
    std::vector<std::string> texts;  // one for a text, any number for a list
    bool bList = false;
    std::int32_t nValue = 0;
    bool operator==(const CField&) const = default;
};

struct CObject {
    std::uint32_t nId = 0;
    std::map<std::string, CField> fields;  // by field name
    bool operator==(const CObject&) const = default;
};

struct CSubmap {
    std::uint32_t nId = 0;
    std::uint32_t nFlags = 0;
    std::string strName;
    bool operator==(const CSubmap&) const = default;
};

struct CSymbol {
    std::uint32_t nId = 0;
    std::uint32_t nSubmap = 0;
    std::uint32_t nObject = 0;
    std::string strLabel;
    std::int32_t nStatusSource = 1;  // 1 the object's, 3 the symbol's, other: compound
    std::int32_t nStatus = 0;        // the platform's status code
    std::string strType = "Computer:Generic";
    std::int32_t nBehavior = 0;      // 0 none, 1 explodable, 2 executable
    std::string strBehaviorApp;
    std::string strBehaviorAction;
    std::set<std::string> apps;
    bool operator==(const CSymbol&) const = default;
};

// The field whose (first) text is an object's host name.
inline constexpr const char* kHostNameField = "IP Hostname";

class CMapStore {
public:
    static constexpr std::int32_t kReadOnly = 1;
    static constexpr std::int32_t kReadWrite = 2;

    // The map line. It changes only when a map is made or opened, which
    // write the whole file, so it is not a change the journal carries.
    std::string strName;
    std::uint32_t nStamp = 0;
    std::int32_t nAccess = kReadWrite;

    // The records, in id order. Every change goes through the calls below,
    // which keep the indexes and note what changed.
    const std::map<std::uint32_t, CSubmap>& Submaps() const { return m_submaps; }
    const std::map<std::uint32_t, CObject>& Objects() const { return m_objects; }
    const std::map<std::uint32_t, CSymbol>& Symbols() const { return m_symbols; }
    const CSubmap* Submap(std::uint32_t a_nId) const;
    const CObject* Object(std::uint32_t a_nId) const;
    const CSymbol* Symbol(std::uint32_t a_nId) const;

    // A record put whole: added, or replacing the one of its id (an object
    // with its fields). Putting a record equal to the one there changes
    // nothing. PutField is false when there is no such object.
    void PutSubmap(const CSubmap& a_submap);
    void PutObject(const CObject& a_object);
    bool PutField(std::uint32_t a_nObject, const std::string& a_strName, const CField& a_field);
    void PutSymbol(const CSymbol& a_symbol);
    // False when there was no such record. An object's symbols stay: they
    // are records of their own.
    bool EraseSubmap(std::uint32_t a_nId);
    bool EraseObject(std::uint32_t a_nId);
    bool EraseSymbol(std::uint32_t a_nId);

    // Counts the changes that changed something: a caller compares it
    // before and after to learn whether anything changed.
    std::uint64_t Revision() const { return m_nRevision; }
    // The records changed since the store was read or the changes were last
    // taken, as they are now, in the file's items on one line (empty when
    // nothing changed); their number in a_nRecords. The changes are then
    // taken: the next call tells only later ones.
    std::string TakeChanges(std::size_t& a_nRecords);
    bool HasChanges() const;
    // Applies the records of one change (what TakeChanges gave) as a whole:
    // false, with what is wrong, for text that is not such records, and the
    // store is left as it was. What it changes is noted as changes.
    bool ApplyRecords(const std::string& a_strText, std::string& a_strError);

    // The map line and the records (not the indexes, not what is noted).
    bool operator==(const CMapStore& a_other) const;

    // The file's text; its number of lines in *a_pnRecords.
    std::string Format(std::size_t* a_pnRecords = nullptr) const;
    // Reads a file's text into a_store (replacing it). False, with the line
    // number and what is wrong in a_strError, for text that is not a map;
    // a_store is then empty.
    static bool Parse(const std::string& a_strText, CMapStore& a_store, std::string& a_strError);

    // Writes the file through a temporary file renamed over it, so that a
    // crash leaves the old or the new map, never half of one.
    bool Save(const std::string& a_strPath, std::string& a_strError, std::size_t* a_pnRecords = nullptr) const;
    // Reads the file. A save the process did not live to finish (the old
    // file removed, the new one not yet renamed) is finished first.
    static bool Load(const std::string& a_strPath, CMapStore& a_store, std::string& a_strError);

    // One line per symbol, in id order: id, submap, object, label, type,
    // status, applications (quoted, joined by ',', '-' for none), behaviour.
    std::string Dump() const;

    // The symbols of a submap (optionally only those carrying a_strApp),
    // and of an object, in id order, from the indexes.
    std::vector<std::uint32_t> SymbolsOfSubmap(std::uint32_t a_nSubmap, const std::string& a_strApp = {}) const;
    // A page of those: at most a_nMost of them with ids above a_nAfter;
    // a_nLeft gets how many more follow the page.
    std::vector<std::uint32_t> SymbolsOfSubmap(std::uint32_t a_nSubmap, const std::string& a_strApp,
                                               std::uint32_t a_nAfter, std::size_t a_nMost,
                                               std::size_t& a_nLeft) const;
    std::vector<std::uint32_t> SymbolsOfObject(std::uint32_t a_nObject) const;
    // The first object (in id order) whose host name is a_strHost; 0 for none.
    std::uint32_t ObjectOfHost(const std::string& a_strHost) const;
    // A free id above every id in use (objects, symbols and submaps share
    // one id space, as the platform's ids are unique); 0 when none is left.
    std::uint32_t NextId() const;

private:
    void Changed() { ++m_nRevision; }
    void IndexSymbol(const CSymbol& a_symbol);
    void UnindexSymbol(const CSymbol& a_symbol);
    void IndexHost(const CObject& a_object);
    void UnindexHost(const CObject& a_object);

    std::map<std::uint32_t, CSubmap> m_submaps;
    std::map<std::uint32_t, CObject> m_objects;
    std::map<std::uint32_t, CSymbol> m_symbols;

    // The indexes: submap → its symbols, object → its symbols, host name →
    // the objects of that name. Only non-empty sets are kept.
    std::map<std::uint32_t, std::set<std::uint32_t>> m_bySubmap;
    std::map<std::uint32_t, std::set<std::uint32_t>> m_byObject;
    std::map<std::string, std::set<std::uint32_t>> m_byHost;

    // What changed since the changes were last taken: records by id (an
    // object whole, with its fields), and single fields of other objects.
    std::set<std::uint32_t> m_changedSubmaps;
    std::set<std::uint32_t> m_changedObjects;
    std::set<std::pair<std::uint32_t, std::string>> m_changedFields;
    std::set<std::uint32_t> m_changedSymbols;
    std::uint64_t m_nRevision = 0;
};

// A text in the file's quoted form, and back.
std::string Quote(const std::string& a_str);

} // namespace ovw
