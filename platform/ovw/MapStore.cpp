/*
 * Holds one map's submaps, objects (each with named fields) and symbols, keyed by id, with indexes
 * from submap and from object to symbols and from host name to objects. Each Put and Erase method
 * keeps those indexes in step and records the changed id. TakeChanges turns the changed ids into
 * one line of records for the journal, and ApplyRecords reads such a line back. Format writes the
 * whole store as map.store, one record per line. Parse and Load read that text back line by line
 * through ParseLine, ReadRecord and ApplyRecord, so the same record syntax serves both the
 * snapshot and the journal.
 */
#include "MapStore.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>

namespace ovw {

namespace {

// Reads the items of one line: words, numbers and quoted texts.
class CLineReader {
public:
    // Keeps a reference to the line, which must outlive the reader. m_pos only moves forward, so
    // each item is read once, in order.
    explicit CLineReader(const std::string& a_strLine) : m_line(a_strLine) {}

    bool AtEnd()
    {
        SkipSpace();
        return m_pos >= m_line.size();
    }
    // Stops at a space, a tab or '"', so a quoted text right after a word ends the word. Returns
    // false at the end of the line or on a quote.
    bool Word(std::string& a_strWord)
    {
        SkipSpace();
        const std::size_t start = m_pos;
        while (m_pos < m_line.size() && m_line[m_pos] != ' ' && m_line[m_pos] != '\t' && m_line[m_pos] != '"')
            ++m_pos;
        a_strWord = m_line.substr(start, m_pos - start);
        return !a_strWord.empty();
    }
    bool Expect(const char* a_pszWord)
    {
        std::string strWord;
        return Word(strWord) && strWord == a_pszWord;
    }
    // Accepts decimal, or hex after "0x"/"0X", with no sign. Leading zeros stay decimal: "010" is
    // ten. "0x" alone is read as decimal and fails on the 'x'.
    bool Unsigned(std::uint32_t& a_n)
    {
        std::string strWord;
        if (!Word(strWord))
            return false;
        const bool bHex = strWord.size() > 2 && strWord[0] == '0' && (strWord[1] == 'x' || strWord[1] == 'X');
        const std::size_t first = bHex ? 2 : 0;
        unsigned long long n = 0;
        for (std::size_t i = first; i < strWord.size(); ++i) {
            const char ch = strWord[i];
            int digit = -1;
            if (ch >= '0' && ch <= '9')
                digit = ch - '0';
            else if (bHex && ch >= 'a' && ch <= 'f')
                digit = ch - 'a' + 10;
            else if (bHex && ch >= 'A' && ch <= 'F')
                digit = ch - 'A' + 10;
            if (digit < 0)
                return false;
            n = n * (bHex ? 16 : 10) + static_cast<unsigned>(digit);
            // Checked after each digit, so "4294967296" fails before n can grow further.
            if (n > 0xFFFFFFFFull)
                return false;
        }
        if (first == strWord.size())
            return false;
        a_n = static_cast<std::uint32_t>(n);
        return true;
    }
    // Reads an optional '-' and then Unsigned, so the range is -2147483648 to 2147483647. For
    // "-2147483648", n is 0x80000000, 0u - n is also 0x80000000, and the cast gives INT32_MIN.
    bool Signed(std::int32_t& a_n)
    {
        SkipSpace();
        const bool bNegative = m_pos < m_line.size() && m_line[m_pos] == '-';
        if (bNegative)
            ++m_pos;
        std::uint32_t n = 0;
        if (!Unsigned(n) || n > (bNegative ? 0x80000000u : 0x7FFFFFFFu))
            return false;
        a_n = bNegative ? static_cast<std::int32_t>(0u - n) : static_cast<std::int32_t>(n);
        return true;
    }
    bool Text(std::string& a_strText)
    {
        SkipSpace();
        if (m_pos >= m_line.size() || m_line[m_pos] != '"')
            return false;
        a_strText.clear();
        for (++m_pos; m_pos < m_line.size(); ++m_pos) {
            char ch = m_line[m_pos];
            if (ch == '"') {
                ++m_pos;
                return true;
            }
            if (ch == '\\') {
                if (++m_pos >= m_line.size())
                    return false;
                switch (m_line[m_pos]) {
                case 'n': ch = '\n'; break;
                case 't': ch = '\t'; break;
                case '"': ch = '"'; break;
                case '\\': ch = '\\'; break;
                default: return false;
                }
            }
            a_strText += ch;
        }
        return false;  // no closing quote
    }
    // Lets list values and application names be read until the next item is not a quoted text.
    bool PeekText()
    {
        SkipSpace();
        return m_pos < m_line.size() && m_line[m_pos] == '"';
    }

private:
    void SkipSpace()
    {
        while (m_pos < m_line.size() && (m_line[m_pos] == ' ' || m_line[m_pos] == '\t'))
            ++m_pos;
    }

    const std::string& m_line;
    std::size_t m_pos = 0;
};

// Written in the form ReadRecord reads, e.g. field 5 "name" text "x". A non-list text field with
// no values writes "".
std::string FormatField(std::uint32_t a_nObject, const std::string& a_strName, const CField& a_field)
{
    std::string line = "field " + std::to_string(a_nObject) + " " + Quote(a_strName) + " ";
    switch (a_field.nType) {
    case fieldBoolean: line += std::string("bool ") + (a_field.bValue ? "true" : "false"); break;
    case fieldEnumeration: line += "enum " + std::to_string(a_field.nValue); break;
    case fieldText:
        if (a_field.bList) {
            line += "list";
            for (const std::string& text : a_field.texts)
                line += " " + Quote(text);
        } else {
            line += "text " + Quote(a_field.texts.empty() ? std::string() : a_field.texts.front());
        }
        break;
    }
    return line;
}

// Writes uppercase hex such as 0x1A for 26, which Unsigned reads back. The 16 bytes hold "0x", 8
// digits and the NUL.
std::string FormatSubmap(const CSubmap& a_submap)
{
    char flags[16];
    std::snprintf(flags, sizeof flags, "0x%X", a_submap.nFlags);
    return "submap " + std::to_string(a_submap.nId) + " flags " + flags + " " + Quote(a_submap.strName);
}

// Writes its keywords in the order ReadRecord expects them; the apps list follows "apps" and may
// be empty.
std::string FormatSymbol(const CSymbol& a_symbol)
{
    std::string line = "symbol " + std::to_string(a_symbol.nId) + " submap " + std::to_string(a_symbol.nSubmap) +
                       " object " + std::to_string(a_symbol.nObject) + " label " + Quote(a_symbol.strLabel) +
                       " source " + std::to_string(a_symbol.nStatusSource) + " status " +
                       std::to_string(a_symbol.nStatus) + " type " + Quote(a_symbol.strType) + " behavior " +
                       std::to_string(a_symbol.nBehavior) + " " + Quote(a_symbol.strBehaviorApp) + " " +
                       Quote(a_symbol.strBehaviorAction) + " apps";
    for (const std::string& app : a_symbol.apps)
        line += " " + Quote(app);
    return line;
}

// One record of the file or of a change, read but not yet applied.
struct CRecord {
    enum Kind { kSubmap, kObject, kField, kSymbol, kDeleteSubmap, kDeleteObject, kDeleteSymbol };
    Kind kind = kSubmap;
    std::uint32_t nId = 0;  // of the record, or of the field's object
    CSubmap submap;
    std::string strField;
    CField field;
    CSymbol symbol;
};

// The items of a record of a_strKind ("map" is not a record).
bool ReadRecord(CLineReader& a_in, const std::string& a_strKind, CRecord& a_record, std::string& a_strWhat)
{
    if (a_strKind == "submap") {
        a_record.kind = CRecord::kSubmap;
        CSubmap& submap = a_record.submap;
        if (!a_in.Unsigned(submap.nId) || !a_in.Expect("flags") || !a_in.Unsigned(submap.nFlags) ||
            !a_in.Text(submap.strName)) {
            a_strWhat = "a submap line needs an id, flags and a name";
            return false;
        }
        a_record.nId = submap.nId;
    } else if (a_strKind == "object") {
        a_record.kind = CRecord::kObject;
        if (!a_in.Unsigned(a_record.nId)) {
            a_strWhat = "an object line needs an id";
            return false;
        }
    } else if (a_strKind == "field") {
        a_record.kind = CRecord::kField;
        std::string strType;
        if (!a_in.Unsigned(a_record.nId) || !a_in.Text(a_record.strField) || !a_in.Word(strType)) {
            a_strWhat = "a field line needs an object id, a name and a type";
            return false;
        }
        CField& field = a_record.field;
        std::string strValue;
        // A bool value must be the word true or false.
        if (strType == "bool" && a_in.Word(strValue) && (strValue == "true" || strValue == "false")) {
            field.nType = fieldBoolean;
            field.bValue = strValue == "true";
        } else if (strType == "enum" && a_in.Signed(field.nValue)) {
            field.nType = fieldEnumeration;
        } else if (strType == "text" && a_in.Text(strValue)) {
            field.texts.push_back(strValue);
        } else if (strType == "list") {
            field.bList = true;
            while (a_in.PeekText()) {
                if (!a_in.Text(strValue)) {
                    a_strWhat = "a list value without its closing quote";
                    return false;
                }
                field.texts.push_back(strValue);
            }
        } else {
            a_strWhat = "a field's type is bool, text, list or enum, with its value";
            return false;
        }
    } else if (a_strKind == "symbol") {
        a_record.kind = CRecord::kSymbol;
        CSymbol& symbol = a_record.symbol;
        if (!a_in.Unsigned(symbol.nId) || !a_in.Expect("submap") || !a_in.Unsigned(symbol.nSubmap) ||
            !a_in.Expect("object") || !a_in.Unsigned(symbol.nObject) || !a_in.Expect("label") ||
            !a_in.Text(symbol.strLabel) || !a_in.Expect("source") || !a_in.Signed(symbol.nStatusSource) ||
            !a_in.Expect("status") || !a_in.Signed(symbol.nStatus) || !a_in.Expect("type") ||
            !a_in.Text(symbol.strType) || !a_in.Expect("behavior") || !a_in.Signed(symbol.nBehavior) ||
            !a_in.Text(symbol.strBehaviorApp) || !a_in.Text(symbol.strBehaviorAction) || !a_in.Expect("apps")) {
            a_strWhat = "a symbol line is: id, submap, object, label, source, status, type, behavior, apps";
            return false;
        }
        std::string strApp;
        while (a_in.PeekText()) {
            if (!a_in.Text(strApp)) {
                a_strWhat = "an application name without its closing quote";
                return false;
            }
            // apps is filled with insert, so a name given twice is kept once.
            symbol.apps.insert(strApp);
        }
        a_record.nId = symbol.nId;
    } else if (a_strKind == "delete") {
        std::string strWhat;
        const bool bKind = a_in.Word(strWhat) && (strWhat == "submap" || strWhat == "object" || strWhat == "symbol");
        if (!bKind || !a_in.Unsigned(a_record.nId)) {
            a_strWhat = "a deletion names a submap, an object or a symbol, and its id";
            return false;
        }
        a_record.kind = strWhat == "submap"   ? CRecord::kDeleteSubmap
                        : strWhat == "object" ? CRecord::kDeleteObject
                                              : CRecord::kDeleteSymbol;
    } else {
        a_strWhat = "unknown item \"" + a_strKind + "\"";
        return false;
    }
    return true;
}

// A kObject record puts a fresh object with no fields, which drops any fields already there.
// TakeChanges therefore writes every field right after an object line. Erase of an absent id does
// nothing.
void ApplyRecord(const CRecord& a_record, CMapStore& a_store)
{
    switch (a_record.kind) {
    case CRecord::kSubmap: a_store.PutSubmap(a_record.submap); break;
    case CRecord::kObject: a_store.PutObject({a_record.nId, {}}); break;
    case CRecord::kField: a_store.PutField(a_record.nId, a_record.strField, a_record.field); break;
    case CRecord::kSymbol: a_store.PutSymbol(a_record.symbol); break;
    case CRecord::kDeleteSubmap: a_store.EraseSubmap(a_record.nId); break;
    case CRecord::kDeleteObject: a_store.EraseObject(a_record.nId); break;
    case CRecord::kDeleteSymbol: a_store.EraseSymbol(a_record.nId); break;
    }
}

// Each record is applied as soon as it is read, so a field line must come after its object's line.
// The map line may appear anywhere, and a later map line overwrites an earlier one.
bool ParseLine(const std::string& a_strLine, CMapStore& a_store, bool& a_bMapSeen, std::string& a_strWhat)
{
    CLineReader in(a_strLine);
    std::string strKind;
    if (!in.Word(strKind))
        return true;  // an empty line
    if (strKind == "map") {
        if (!in.Text(a_store.strName) || !in.Expect("stamp") || !in.Unsigned(a_store.nStamp) || !in.Expect("access") ||
            !in.Signed(a_store.nAccess) ||
            (a_store.nAccess != CMapStore::kReadOnly && a_store.nAccess != CMapStore::kReadWrite)) {
            a_strWhat = "a map line needs a name, a stamp and an access of 1 or 2";
            return false;
        }
        a_bMapSeen = true;
    } else {
        // The file holds the map as it is: a deletion is no item of it.
        if (strKind == "delete") {
            a_strWhat = "unknown item \"delete\"";
            return false;
        }
        CRecord record;
        if (!ReadRecord(in, strKind, record, a_strWhat))
            return false;
        if (record.kind == CRecord::kField && !a_store.Object(record.nId)) {
            a_strWhat = "a field of an object that is not there";
            return false;
        }
        ApplyRecord(record, a_store);
    }
    if (!in.AtEnd()) {
        a_strWhat = "more than the item holds";
        return false;
    }
    return true;
}

// Gives the first text of the host name field. An object without that field, or with the field but
// no texts, has no host.
std::optional<std::string> HostOf(const CObject& a_object)
{
    const auto field = a_object.fields.find(kHostNameField);
    if (field == a_object.fields.end() || field->second.texts.empty())
        return std::nullopt;
    return field->second.texts.front();
}

// Entries are kept in ascending id order. IndexRemove erases a key once its set becomes empty, so
// a key found in an index always has at least one id.
template <class K>
void IndexAdd(std::map<K, std::set<std::uint32_t>>& a_index, const K& a_key, std::uint32_t a_nId)
{
    a_index[a_key].insert(a_nId);
}

template <class K>
void IndexRemove(std::map<K, std::set<std::uint32_t>>& a_index, const K& a_key, std::uint32_t a_nId)
{
    const auto it = a_index.find(a_key);
    if (it == a_index.end())
        return;
    it->second.erase(a_nId);
    if (it->second.empty())
        a_index.erase(it);
}

template <class T>
const T* Find(const std::map<std::uint32_t, T>& a_records, std::uint32_t a_nId)
{
    const auto it = a_records.find(a_nId);
    return it == a_records.end() ? nullptr : &it->second;
}

} // namespace

// Escapes only '"', '\\', '\n' and '\t'. For example, a"b becomes "a\"b".
std::string Quote(const std::string& a_str)
{
    std::string out = "\"";
    for (char ch : a_str) {
        switch (ch) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        default: out += ch; break;
        }
    }
    return out + "\"";
}

const CSubmap* CMapStore::Submap(std::uint32_t a_nId) const
{
    return Find(m_submaps, a_nId);
}

const CObject* CMapStore::Object(std::uint32_t a_nId) const
{
    return Find(m_objects, a_nId);
}

const CSymbol* CMapStore::Symbol(std::uint32_t a_nId) const
{
    return Find(m_symbols, a_nId);
}

void CMapStore::IndexSymbol(const CSymbol& a_symbol)
{
    IndexAdd(m_bySubmap, a_symbol.nSubmap, a_symbol.nId);
    IndexAdd(m_byObject, a_symbol.nObject, a_symbol.nId);
}

void CMapStore::UnindexSymbol(const CSymbol& a_symbol)
{
    IndexRemove(m_bySubmap, a_symbol.nSubmap, a_symbol.nId);
    IndexRemove(m_byObject, a_symbol.nObject, a_symbol.nId);
}

void CMapStore::IndexHost(const CObject& a_object)
{
    if (const auto host = HostOf(a_object))
        IndexAdd(m_byHost, *host, a_object.nId);
}

void CMapStore::UnindexHost(const CObject& a_object)
{
    if (const auto host = HostOf(a_object))
        IndexRemove(m_byHost, *host, a_object.nId);
}

void CMapStore::PutSubmap(const CSubmap& a_submap)
{
    // Putting a record equal to the one already stored marks nothing. Such a put costs no journal
    // line.
    const auto [it, bAdded] = m_submaps.try_emplace(a_submap.nId, a_submap);
    if (!bAdded) {
        if (it->second == a_submap)
            return;
        it->second = a_submap;
    }
    m_changedSubmaps.insert(a_submap.nId);
    Changed();
}

void CMapStore::PutObject(const CObject& a_object)
{
    const auto [it, bAdded] = m_objects.try_emplace(a_object.nId, a_object);
    if (!bAdded) {
        if (it->second == a_object)
            return;
        // The old host is unindexed before the record is replaced, so a changed host name does not
        // leave a stale entry behind.
        UnindexHost(it->second);
        it->second = a_object;
    }
    IndexHost(a_object);
    m_changedObjects.insert(a_object.nId);
    Changed();
}

// Returns false for an unknown object; an equal value returns true and marks nothing. Only the
// host name field touches m_byHost, which is keyed by that field's first text, so the object is
// unindexed before the assignment and indexed again after it.
bool CMapStore::PutField(std::uint32_t a_nObject, const std::string& a_strName, const CField& a_field)
{
    const auto object = m_objects.find(a_nObject);
    if (object == m_objects.end())
        return false;
    auto& fields = object->second.fields;
    const auto field = fields.find(a_strName);
    if (field != fields.end() && field->second == a_field)
        return true;
    const bool bHost = a_strName == kHostNameField;
    if (bHost)
        UnindexHost(object->second);
    fields[a_strName] = a_field;
    if (bHost)
        IndexHost(object->second);
    m_changedFields.emplace(a_nObject, a_strName);
    Changed();
    return true;
}

void CMapStore::PutSymbol(const CSymbol& a_symbol)
{
    const auto [it, bAdded] = m_symbols.try_emplace(a_symbol.nId, a_symbol);
    if (!bAdded) {
        if (it->second == a_symbol)
            return;
        // A symbol moved to another submap or object is first removed from the indexes under its
        // old ids.
        UnindexSymbol(it->second);
        it->second = a_symbol;
    }
    IndexSymbol(a_symbol);
    m_changedSymbols.insert(a_symbol.nId);
    Changed();
}

bool CMapStore::EraseSubmap(std::uint32_t a_nId)
{
    if (m_submaps.erase(a_nId) == 0)
        return false;
    m_changedSubmaps.insert(a_nId);
    Changed();
    return true;
}

bool CMapStore::EraseObject(std::uint32_t a_nId)
{
    const auto it = m_objects.find(a_nId);
    if (it == m_objects.end())
        return false;
    // The host index entry goes along with the object.
    UnindexHost(it->second);
    m_objects.erase(it);
    m_changedObjects.insert(a_nId);
    Changed();
    return true;
}

bool CMapStore::EraseSymbol(std::uint32_t a_nId)
{
    const auto it = m_symbols.find(a_nId);
    if (it == m_symbols.end())
        return false;
    UnindexSymbol(it->second);
    m_symbols.erase(it);
    m_changedSymbols.insert(a_nId);
    Changed();
    return true;
}

bool CMapStore::HasChanges() const
{
    return !m_changedSubmaps.empty() || !m_changedObjects.empty() || !m_changedFields.empty() ||
           !m_changedSymbols.empty();
}

// Returns the records of every id changed since the last call, joined by spaces into one journal
// line, and counts them in a_nRecords. An id whose record is gone becomes a delete record. For
// example, adding object 5 and then setting its field "a" twice yields object 5 and one field 5
// "a" record, because fields of an object changed whole are skipped below.
std::string CMapStore::TakeChanges(std::size_t& a_nRecords)
{
    std::string out;
    a_nRecords = 0;
    auto add = [&](const std::string& a_strRecord) {
        out += (out.empty() ? "" : " ") + a_strRecord;
        ++a_nRecords;
    };
    // Submaps and objects first: the fields and symbols of a change may
    // name them.
    for (std::uint32_t nId : m_changedSubmaps) {
        const CSubmap* pSubmap = Submap(nId);
        add(pSubmap ? FormatSubmap(*pSubmap) : "delete submap " + std::to_string(nId));
    }
    for (std::uint32_t nId : m_changedObjects) {
        const CObject* pObject = Object(nId);
        if (!pObject) {
            add("delete object " + std::to_string(nId));
            continue;
        }
        add("object " + std::to_string(nId));
        for (const auto& [strName, field] : pObject->fields)
            add(FormatField(nId, strName, field));
    }
    for (const auto& [nObject, strName] : m_changedFields) {
        // An object changed whole was written whole, or deleted, above.
        if (m_changedObjects.count(nObject))
            continue;
        const CObject* pObject = Object(nObject);
        if (!pObject)
            continue;
        if (const auto field = pObject->fields.find(strName); field != pObject->fields.end())
            add(FormatField(nObject, strName, field->second));
    }
    for (std::uint32_t nId : m_changedSymbols) {
        const CSymbol* pSymbol = Symbol(nId);
        add(pSymbol ? FormatSymbol(*pSymbol) : "delete symbol " + std::to_string(nId));
    }
    // The change marks are drained, so HasChanges is false until the next Put or Erase.
    m_changedSubmaps.clear();
    m_changedObjects.clear();
    m_changedFields.clear();
    m_changedSymbols.clear();
    return out;
}

// A map record is refused here; it reaches the error as unknown item "map". Errors number the
// records from 1, e.g. "record 3: ...".
bool CMapStore::ApplyRecords(const std::string& a_strText, std::string& a_strError)
{
    // Read whole before anything is applied, so that a change is taken
    // whole or not at all.
    std::vector<CRecord> records;
    std::set<std::uint32_t> newObjects;
    CLineReader in(a_strText);
    while (!in.AtEnd()) {
        std::string strKind, strWhat;
        CRecord record;
        if (!in.Word(strKind) || strKind == "map" || !ReadRecord(in, strKind, record, strWhat)) {
            a_strError = "record " + std::to_string(records.size() + 1) + ": " +
                         (strWhat.empty() ? "unknown item \"" + strKind + "\"" : strWhat);
            return false;
        }
        // A field may name an object already in the store, or one created by an earlier record of
        // the same change. A field placed before its object's record fails.
        if (record.kind == CRecord::kObject)
            newObjects.insert(record.nId);
        if (record.kind == CRecord::kField && !Object(record.nId) && !newObjects.count(record.nId)) {
            a_strError = "record " + std::to_string(records.size() + 1) + ": a field of an object that is not there";
            return false;
        }
        records.push_back(std::move(record));
    }
    for (const CRecord& record : records)
        ApplyRecord(record, *this);
    return true;
}

// Compares the contents only. The indexes follow from the contents, and the change marks are not
// compared.
bool CMapStore::operator==(const CMapStore& a_other) const
{
    return strName == a_other.strName && nStamp == a_other.nStamp && nAccess == a_other.nAccess &&
           m_submaps == a_other.m_submaps && m_objects == a_other.m_objects && m_symbols == a_other.m_symbols;
}

// The record count includes the map line but not the comment line. For example, one object with
// two fields and one symbol gives 5.
std::string CMapStore::Format(std::size_t* a_pnRecords) const
{
    std::string out = "# Lumet map store; the changes since it was written are in map.journal beside it.\n";
    out += "map " + Quote(strName) + " stamp " + std::to_string(nStamp) + " access " + std::to_string(nAccess) + "\n";
    std::size_t nRecords = 1;
    auto add = [&](const std::string& a_strLine) {
        out += a_strLine;
        out += '\n';
        ++nRecords;
    };
    for (const auto& [nId, submap] : m_submaps)
        add(FormatSubmap(submap));
    for (const auto& [nId, object] : m_objects) {
        add("object " + std::to_string(nId));
        for (const auto& [strName, field] : object.fields)
            add(FormatField(nId, strName, field));
    }
    for (const auto& [nId, symbol] : m_symbols)
        add(FormatSymbol(symbol));
    if (a_pnRecords)
        *a_pnRecords = nRecords;
    return out;
}

bool CMapStore::Parse(const std::string& a_strText, CMapStore& a_store, std::string& a_strError)
{
    // The store is reset at the start and again on any failure, so a failed parse leaves it empty.
    a_store = CMapStore();
    std::istringstream in(a_strText);
    std::string line;
    int nLine = 0;
    bool bMapSeen = false;
    while (std::getline(in, line)) {
        ++nLine;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line[0] == '#')
            continue;
        std::string strWhat;
        if (!ParseLine(line, a_store, bMapSeen, strWhat)) {
            a_strError = "line " + std::to_string(nLine) + ": " + strWhat;
            a_store = CMapStore();
            return false;
        }
    }
    if (!bMapSeen) {
        a_strError = "no map line";
        a_store = CMapStore();
        return false;
    }
    // Read from the file: nothing is unwritten.
    std::size_t nRecords = 0;
    // The Put calls made while parsing marked every id as changed; those marks are dropped here.
    a_store.TakeChanges(nRecords);
    return true;
}

bool CMapStore::Save(const std::string& a_strPath, std::string& a_strError, std::size_t* a_pnRecords) const
{
    // The new text goes to path.new first, so the old file is not touched until the new one is
    // whole.
    const std::string strTemp = a_strPath + ".new";
    {
        std::ofstream out(strTemp, std::ios::binary | std::ios::trunc);
        out << Format(a_pnRecords);
        out.flush();
        // An open failure or a write failure leaves the stream failed, which this check catches.
        if (!out) {
            a_strError = "cannot write " + strTemp;
            return false;
        }
    }
    // The old file goes first (a rename does not replace a file on
    // Windows). A crash here leaves the new file whole beside no old one,
    // which Load takes.
    std::remove(a_strPath.c_str());
    // The result of remove is not checked, because when no old file exists there is nothing to
    // remove.
    if (std::rename(strTemp.c_str(), a_strPath.c_str()) != 0) {
        a_strError = "cannot replace " + a_strPath;
        return false;
    }
    return true;
}

bool CMapStore::Load(const std::string& a_strPath, CMapStore& a_store, std::string& a_strError)
{
    std::ifstream in(a_strPath, std::ios::binary);
    if (!in) {
        // The new file is written whole before the old one is removed.
        const std::string strTemp = a_strPath + ".new";
        // Covers a Save that stopped between removing the old file and renaming the new one.
        if (std::rename(strTemp.c_str(), a_strPath.c_str()) == 0)
            in.open(a_strPath, std::ios::binary);
    }
    if (!in) {
        a_strError = "cannot read " + a_strPath;
        a_store = CMapStore();
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (!Parse(text.str(), a_store, a_strError)) {
        a_strError = a_strPath + ", " + a_strError;
        return false;
    }
    return true;
}

// A different layout from Format: apps are comma-separated, or "-" when there are none, and the
// behavior's application and action appear only when nBehavior is nonzero. There is no status
// source and no header.
std::string CMapStore::Dump() const
{
    std::string out;
    for (const auto& [nId, symbol] : m_symbols) {
        std::string apps;
        for (const std::string& app : symbol.apps)
            apps += (apps.empty() ? "" : ",") + Quote(app);
        out += "symbol " + std::to_string(nId) + " submap " + std::to_string(symbol.nSubmap) + " object " +
               std::to_string(symbol.nObject) + " label " + Quote(symbol.strLabel) + " type " + Quote(symbol.strType) +
               " status " + std::to_string(symbol.nStatus) + " apps " + (apps.empty() ? "-" : apps) + " behavior " +
               std::to_string(symbol.nBehavior) +
               (symbol.nBehavior ? " " + Quote(symbol.strBehaviorApp) + " " + Quote(symbol.strBehaviorAction) : "") +
               "\n";
    }
    return out;
}

// Ids come in ascending order. An empty a_strApp takes every symbol of the submap.
std::vector<std::uint32_t> CMapStore::SymbolsOfSubmap(std::uint32_t a_nSubmap, const std::string& a_strApp) const
{
    std::vector<std::uint32_t> ids;
    const auto it = m_bySubmap.find(a_nSubmap);
    if (it == m_bySubmap.end())
        return ids;
    for (std::uint32_t nId : it->second)
        if (a_strApp.empty() || m_symbols.at(nId).apps.count(a_strApp))
            ids.push_back(nId);
    return ids;
}

// Pages through the submap's symbols with ids above a_nAfter. For example, with symbols 3, 5, 8
// and 9, a_nAfter 3 and a_nMost 2 give [5, 8], with a_nLeft 1. The next page starts after 8.
std::vector<std::uint32_t> CMapStore::SymbolsOfSubmap(std::uint32_t a_nSubmap, const std::string& a_strApp,
                                                      std::uint32_t a_nAfter, std::size_t a_nMost,
                                                      std::size_t& a_nLeft) const
{
    std::vector<std::uint32_t> ids;
    a_nLeft = 0;
    const auto it = m_bySubmap.find(a_nSubmap);
    if (it == m_bySubmap.end())
        return ids;
    for (auto itId = it->second.upper_bound(a_nAfter); itId != it->second.end(); ++itId) {
        if (!a_strApp.empty() && !m_symbols.at(*itId).apps.count(a_strApp))
            continue;
        if (ids.size() < a_nMost)
            ids.push_back(*itId);
        else
            ++a_nLeft;
    }
    return ids;
}

std::vector<std::uint32_t> CMapStore::SymbolsOfObject(std::uint32_t a_nObject) const
{
    const auto it = m_byObject.find(a_nObject);
    return it == m_byObject.end() ? std::vector<std::uint32_t>() : std::vector<std::uint32_t>(it->second.begin(), it->second.end());
}

// Returns the smallest object id with that host name, or 0 when there is none.
std::uint32_t CMapStore::ObjectOfHost(const std::string& a_strHost) const
{
    const auto it = m_byHost.find(a_strHost);
    return it == m_byHost.end() ? 0 : *it->second.begin();
}

// Gives one past the largest id among submaps, objects and symbols together, so an id allocated
// this way is used by none of the three kinds. An empty store gives 1.
std::uint32_t CMapStore::NextId() const
{
    std::uint32_t nMax = 0;
    if (!m_submaps.empty())
        nMax = std::max(nMax, m_submaps.rbegin()->first);
    if (!m_objects.empty())
        nMax = std::max(nMax, m_objects.rbegin()->first);
    if (!m_symbols.empty())
        nMax = std::max(nMax, m_symbols.rbegin()->first);
    // 0 is no id: a store whose ids reach the top has none left.
    return nMax == 0xFFFFFFFFu ? 0 : nMax + 1;
}

} // namespace ovw
