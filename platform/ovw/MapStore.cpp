#include "MapStore.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace ovw {

namespace {

// Reads the items of one line: words, numbers and quoted texts.
class CLineReader {
public:
    explicit CLineReader(const std::string& a_strLine) : m_line(a_strLine) {}

    bool AtEnd()
    {
        SkipSpace();
        return m_pos >= m_line.size();
    }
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
            if (n > 0xFFFFFFFFull)
                return false;
        }
        if (first == strWord.size())
            return false;
        a_n = static_cast<std::uint32_t>(n);
        return true;
    }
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
    } else if (strKind == "submap") {
        CSubmap submap;
        if (!in.Unsigned(submap.nId) || !in.Expect("flags") || !in.Unsigned(submap.nFlags) || !in.Text(submap.strName)) {
            a_strWhat = "a submap line needs an id, flags and a name";
            return false;
        }
        a_store.submaps[submap.nId] = submap;
    } else if (strKind == "object") {
        CObject object;
        if (!in.Unsigned(object.nId)) {
            a_strWhat = "an object line needs an id";
            return false;
        }
        a_store.objects[object.nId] = object;
    } else if (strKind == "field") {
        std::uint32_t nObject = 0;
        std::string strName, strType;
        if (!in.Unsigned(nObject) || !in.Text(strName) || !in.Word(strType)) {
            a_strWhat = "a field line needs an object id, a name and a type";
            return false;
        }
        const auto it = a_store.objects.find(nObject);
        if (it == a_store.objects.end()) {
            a_strWhat = "a field of an object that is not there";
            return false;
        }
        CField field;
        std::string strValue;
        if (strType == "bool" && in.Word(strValue) && (strValue == "true" || strValue == "false")) {
            field.nType = fieldBoolean;
            field.bValue = strValue == "true";
        } else if (strType == "enum" && in.Signed(field.nValue)) {
            field.nType = fieldEnumeration;
        } else if (strType == "text" && in.Text(strValue)) {
            field.texts.push_back(strValue);
        } else if (strType == "list") {
            field.bList = true;
            while (in.PeekText()) {
                if (!in.Text(strValue)) {
                    a_strWhat = "a list value without its closing quote";
                    return false;
                }
                field.texts.push_back(strValue);
            }
        } else {
            a_strWhat = "a field's type is bool, text, list or enum, with its value";
            return false;
        }
        it->second.fields[strName] = field;
    } else if (strKind == "symbol") {
        CSymbol symbol;
        if (!in.Unsigned(symbol.nId) || !in.Expect("submap") || !in.Unsigned(symbol.nSubmap) || !in.Expect("object") ||
            !in.Unsigned(symbol.nObject) || !in.Expect("label") || !in.Text(symbol.strLabel) || !in.Expect("source") ||
            !in.Signed(symbol.nStatusSource) || !in.Expect("status") || !in.Signed(symbol.nStatus) ||
            !in.Expect("type") || !in.Text(symbol.strType) || !in.Expect("behavior") || !in.Signed(symbol.nBehavior) ||
            !in.Text(symbol.strBehaviorApp) || !in.Text(symbol.strBehaviorAction) || !in.Expect("apps")) {
            a_strWhat = "a symbol line is: id, submap, object, label, source, status, type, behavior, apps";
            return false;
        }
        std::string strApp;
        while (in.PeekText()) {
            if (!in.Text(strApp)) {
                a_strWhat = "an application name without its closing quote";
                return false;
            }
            symbol.apps.insert(strApp);
        }
        a_store.symbols[symbol.nId] = symbol;
    } else {
        a_strWhat = "unknown item \"" + strKind + "\"";
        return false;
    }
    if (!in.AtEnd()) {
        a_strWhat = "more than the item holds";
        return false;
    }
    return true;
}

} // namespace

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

std::string CMapStore::Format() const
{
    std::ostringstream out;
    out << "# Lumet map store; written by the map platform after every change.\n";
    out << "map " << Quote(strName) << " stamp " << nStamp << " access " << nAccess << "\n";
    for (const auto& [nId, submap] : submaps) {
        char flags[16];
        std::snprintf(flags, sizeof flags, "0x%X", submap.nFlags);
        out << "submap " << nId << " flags " << flags << " " << Quote(submap.strName) << "\n";
    }
    for (const auto& [nId, object] : objects) {
        out << "object " << nId << "\n";
        for (const auto& [strName, field] : object.fields)
            out << FormatField(nId, strName, field) << "\n";
    }
    for (const auto& [nId, symbol] : symbols) {
        out << "symbol " << nId << " submap " << symbol.nSubmap << " object " << symbol.nObject << " label "
            << Quote(symbol.strLabel) << " source " << symbol.nStatusSource << " status " << symbol.nStatus << " type "
            << Quote(symbol.strType) << " behavior " << symbol.nBehavior << " " << Quote(symbol.strBehaviorApp) << " "
            << Quote(symbol.strBehaviorAction) << " apps";
        for (const std::string& app : symbol.apps)
            out << " " << Quote(app);
        out << "\n";
    }
    return out.str();
}

bool CMapStore::Parse(const std::string& a_strText, CMapStore& a_store, std::string& a_strError)
{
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
    return true;
}

bool CMapStore::Save(const std::string& a_strPath, std::string& a_strError) const
{
    const std::string strTemp = a_strPath + ".new";
    {
        std::ofstream out(strTemp, std::ios::binary | std::ios::trunc);
        out << Format();
        out.flush();
        if (!out) {
            a_strError = "cannot write " + strTemp;
            return false;
        }
    }
    std::remove(a_strPath.c_str());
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

std::string CMapStore::Dump() const
{
    std::string out;
    for (const auto& [nId, symbol] : symbols) {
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

std::vector<std::uint32_t> CMapStore::SymbolsOfSubmap(std::uint32_t a_nSubmap, const std::string& a_strApp) const
{
    std::vector<std::uint32_t> ids;
    for (const auto& [nId, symbol] : symbols)
        if (symbol.nSubmap == a_nSubmap && (a_strApp.empty() || symbol.apps.count(a_strApp)))
            ids.push_back(nId);
    return ids;
}

std::vector<std::uint32_t> CMapStore::SymbolsOfObject(std::uint32_t a_nObject) const
{
    std::vector<std::uint32_t> ids;
    for (const auto& [nId, symbol] : symbols)
        if (symbol.nObject == a_nObject)
            ids.push_back(nId);
    return ids;
}

std::uint32_t CMapStore::NextId() const
{
    std::uint32_t nMax = 0;
    for (const auto& entry : submaps)
        nMax = entry.first > nMax ? entry.first : nMax;
    for (const auto& entry : objects)
        nMax = entry.first > nMax ? entry.first : nMax;
    for (const auto& entry : symbols)
        nMax = entry.first > nMax ? entry.first : nMax;
    // 0 is no id: a store whose ids reach the top has none left.
    return nMax == 0xFFFFFFFFu ? 0 : nMax + 1;
}

} // namespace ovw
