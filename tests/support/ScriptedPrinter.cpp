/*
 * Turns a simulator data file into a MiniMib and serves it through a FaultAgent whose script is
 * this printer's Answer. While the agent runs, tests can change the MIB, refuse chosen set values,
 * delay one subtree or silence the printer. Each of these shares m_lock with Answer; the two flags
 * are atomics instead. The counting methods read the agent's logged requests and count distinct
 * request ids, so retries of one request count once.
 */
#include "ScriptedPrinter.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

namespace testagent {

namespace {

// Each two characters become one byte, so "0aff" gives 0x0A, 0xFF. An odd length is refused before
// any parsing, and a pair stoul cannot parse throws, which LoadSnmprec's try turns into false.
bool HexBytes(const std::string& a_hex, Bytes& a_out)
{
    if (a_hex.size() % 2)
        return false;
    a_out.clear();
    for (std::size_t i = 0; i < a_hex.size(); i += 2)
        a_out.push_back(static_cast<std::uint8_t>(std::stoul(a_hex.substr(i, 2), nullptr, 16)));
    return true;
}

} // namespace

// Stops at the first bad line with false, leaving the lines before it already added to a_mib. An
// empty file, or one of comments only, gives true and adds nothing.
bool LoadSnmprec(const std::string& a_strPath, MiniMib& a_mib)
{
    std::ifstream in(a_strPath);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        const std::size_t bar1 = line.find('|');
        // Without a first bar, bar2 stays npos, so any line with fewer than two bars ends the
        // load.
        const std::size_t bar2 = bar1 == std::string::npos ? bar1 : line.find('|', bar1 + 1);
        if (bar2 == std::string::npos)
            return false;
        std::string tag = line.substr(bar1 + 1, bar2 - bar1 - 1);
        std::string value = line.substr(bar2 + 1);
        bool bWritable = false;
        // These lines carry their value as key=value: "4:writecache|hexvalue=0aff" becomes tag
        // "4x" and value "0aff", marked writable.
        if (const std::size_t colon = tag.find(":writecache"); colon != std::string::npos) {
            tag.erase(colon);
            bWritable = true;
            const std::size_t eq = value.find('=');
            if (eq == std::string::npos)
                return false;
            if (value.compare(0, eq, "hexvalue") == 0 && tag.back() != 'x')
                tag += 'x';
            value.erase(0, eq + 1);
        }
        const bool bHex = !tag.empty() && tag.back() == 'x';
        if (bHex)
            tag.pop_back();
        Var v;
        v.oid = ParseOid(line.substr(0, bar1).c_str());
        try {
            const int nTag = std::stoi(tag);
            switch (nTag) {
            case 2: v = Int(line.substr(0, bar1).c_str(), std::stoll(value)); break;
            case 4:
                v.type = 0x04;
                if (bHex) {
                    if (!HexBytes(value, v.bytes))
                        return false;
                } else {
                    v.bytes.assign(value.begin(), value.end());
                }
                break;
            case 6: v = ObjId(line.substr(0, bar1).c_str(), value.c_str()); break;
            case 64: {
                v.type = 0x40;
                std::istringstream parts(value);
                std::string part;
                while (std::getline(parts, part, '.'))
                    v.bytes.push_back(static_cast<std::uint8_t>(std::stoul(part)));
                break;
            }
            case 65:
            case 66:
            case 67:
                // Tags 65, 66 and 67 map in order onto types 0x41 to 0x43, e.g. 66 gives 0x41 + 1
                // = 0x42.
                v = Unsigned(line.substr(0, bar1).c_str(), static_cast<std::uint8_t>(0x41 + (nTag - 65)),
                             std::stoull(value));
                break;
            default: return false;
            }
        } catch (const std::exception&) {
            return false;
        }
        a_mib.Add(v, bWritable);
    }
    return true;
}

// Members are built before this body, so the agent runs with an empty script until SetScript.
// m_agent, declared last, is destroyed first, before the map and lock the lambda reaches through
// this.
CScriptedPrinter::CScriptedPrinter(const std::string& a_strSnmprec)
{
    if (!LoadSnmprec(a_strSnmprec, m_mib))
        throw std::runtime_error("scripted printer: cannot load " + a_strSnmprec);
    m_agent.SetScript([this](const Request& a_request) { return Answer(a_request); });
}

void CScriptedPrinter::Set(const Var& a_var, bool a_bWritable)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_mib.Add(a_var, a_bWritable);
}

void CScriptedPrinter::RemoveSubtree(const char* a_pszOid)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_mib.RemoveSubtree(ParseOid(a_pszOid));
}

// Returns a copy, because a pointer into m_mib would outlive the lock and RemoveSubtree could
// erase what it points to.
std::optional<Var> CScriptedPrinter::Find(const char* a_pszOid)
{
    std::lock_guard<std::mutex> hold(m_lock);
    const Var* pVar = m_mib.Find(ParseOid(a_pszOid));
    return pVar ? std::optional<Var>(*pVar) : std::nullopt;
}

void CScriptedPrinter::RefuseSet(const char* a_pszOid, std::int64_t a_nValue)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_refused.emplace_back(ParseOid(a_pszOid), a_nValue);
}

void CScriptedPrinter::SetDelay(const char* a_pszOid, int a_nMs)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_delayed = ParseOid(a_pszOid);
    m_nDelayMs = a_nMs;
}

int CScriptedPrinter::CountSets(const char* a_pszOid) const
{
    const Oid prefix = ParseOid(a_pszOid);
    std::set<std::int32_t> ids;
    for (const Request& request : m_agent.Requests()) {
        if (request.command != 0xA3 || request.vars.empty())
            continue;
        for (const Var& var : request.vars) {
            // The prefix match is per OID element: 1.3.6.1.2.1.43.18 covers
            // 1.3.6.1.2.1.43.18.1.1.2.1.5 but not 1.3.6.1.2.1.43.180.
            if (var.oid.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), var.oid.begin()))
                ids.insert(request.requestId);
        }
    }
    return static_cast<int>(ids.size());
}

// Unlike CountSets, this counts any command but looks only at the first variable, so a request
// whose later names lie under the prefix is not counted.
int CScriptedPrinter::CountRequests(const char* a_pszOid) const
{
    const Oid prefix = ParseOid(a_pszOid);
    std::set<std::int32_t> ids;
    for (const Request& request : m_agent.Requests()) {
        if (request.vars.empty())
            continue;
        const Oid& oid = request.vars.front().oid;
        if (oid.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), oid.begin()))
            ids.insert(request.requestId);
    }
    return static_cast<int>(ids.size());
}

std::vector<Datagram> CScriptedPrinter::Answer(const Request& a_request)
{
    // Returning no datagrams sends nothing. The flags are atomics, so they are read before taking
    // m_lock.
    if ((a_request.command == 0xA3 && m_bIgnoreSets) || m_bSilent)
        return {};
    Datagram datagram;
    std::lock_guard<std::mutex> hold(m_lock);
    if (a_request.command == 0xA3) {
        for (std::size_t i = 0; i < a_request.vars.size(); ++i) {
            for (const auto& [oid, nValue] : m_refused) {
                if (a_request.vars[i].oid == oid && a_request.vars[i].number == nValue) {
                    // Error status 3 with a one-based index, e.g. 2 when the second variable is
                    // refused, echoing the request's variables. Message's defaults make this a
                    // version 0 response with community "public", whatever the request carried.
                    datagram.bytes = Message(a_request.requestId, a_request.vars, 3, static_cast<int>(i + 1));
                    // Returns before the MIB and the delay check, so a refused set changes nothing
                    // and is answered at once.
                    return {datagram};
                }
            }
        }
    }
    datagram.bytes = m_mib.Answer(a_request);
    if (!m_delayed.empty() && !a_request.vars.empty()) {
        const Oid& oid = a_request.vars.front().oid;
        if (oid.size() >= m_delayed.size() && std::equal(m_delayed.begin(), m_delayed.end(), oid.begin()))
            datagram.delayMs = m_nDelayMs;
    }
    return {datagram};
}

// Writes columns 2 to 9 of row 1.a_nIndex as eight separate read-only Sets, each under its own
// lock, so a request between them may see part of the row. With index 5, the severity goes to
// 1.3.6.1.2.1.43.18.1.1.2.1.5.
void AddAlert(CScriptedPrinter& a_printer, int a_nIndex, int a_nSeverity, int a_nGroup, int a_nGroupIndex,
              int a_nCode, const std::string& a_strText)
{
    const std::string row = "1." + std::to_string(a_nIndex);
    auto column = [&](int a_nColumn) { return std::string(kAlertTable) + "." + std::to_string(a_nColumn) + "." + row; };
    a_printer.Set(Int(column(2).c_str(), a_nSeverity));
    a_printer.Set(Int(column(3).c_str(), 3));
    a_printer.Set(Int(column(4).c_str(), a_nGroup));
    a_printer.Set(Int(column(5).c_str(), a_nGroupIndex));
    a_printer.Set(Int(column(6).c_str(), 1));
    a_printer.Set(Int(column(7).c_str(), a_nCode));
    a_printer.Set(Str(column(8).c_str(), a_strText));
    a_printer.Set(Unsigned(column(9).c_str(), 0x43, 8800000));
}

} // namespace testagent
