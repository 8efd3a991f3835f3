// A simulated printer inside the test process: the records of one of the
// simulator's data files (tests/data/printers/*.snmprec) served by the
// scriptable agent, so that a test can change the printer while a program
// reads it: alerts that come and go, answers that take their time, sets
// that fail.
#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>
#include <string>

#include "FaultAgent.h"

namespace testagent {

// Reads a data file into a_mib: "oid|tag|value" lines of the types the
// simulator's files use (hex values with "x", writable ones with
// ":writecache"). False when the file cannot be read or a line is not
// understood.
bool LoadSnmprec(const std::string& a_strPath, MiniMib& a_mib);

class CScriptedPrinter {
public:
    // Throws when the file cannot be loaded.
    explicit CScriptedPrinter(const std::string& a_strSnmprec);

    std::uint16_t Port() const { return m_agent.Port(); }

    void Set(const Var& a_var, bool a_bWritable = false);
    void RemoveSubtree(const char* a_pszOid);
    std::optional<Var> Find(const char* a_pszOid);
    // Answers to requests whose first variable lies below a_pszOid wait this
    // long first (the agent answers one request at a time).
    void SetDelay(const char* a_pszOid, int a_nMs);
    // Sets of a_nValue to a_pszOid are refused (badValue), as by a printer
    // that does not offer that value.
    void RefuseSet(const char* a_pszOid, std::int64_t a_nValue);
    // Sets are not answered at all, as by a printer that lost power.
    void IgnoreSets(bool a_bIgnore) { m_bIgnoreSets = a_bIgnore; }
    // Nothing is answered at all, as by a printer switched off.
    void SetSilent(bool a_bSilent) { m_bSilent = a_bSilent; }
    // Every datagram received, retries included.
    int CountDatagrams() const { return m_agent.RequestCount(); }
    // Sets seen with a variable below a_pszOid (each request once).
    int CountSets(const char* a_pszOid) const;
    // Requests seen whose first variable lies below a_pszOid, each counted
    // once however often it was sent again.
    int CountRequests(const char* a_pszOid) const;

private:
    std::vector<Datagram> Answer(const Request& a_request);

    mutable std::mutex m_lock;
    MiniMib m_mib;
    std::vector<std::pair<Oid, std::int64_t>> m_refused;
    Oid m_delayed;
    int m_nDelayMs = 0;
    std::atomic<bool> m_bIgnoreSets{false};
    std::atomic<bool> m_bSilent{false};
    FaultAgent m_agent;
};

// prtAlertTable, which tests change under the programs.
inline constexpr char kAlertTable[] = "1.3.6.1.2.1.43.18.1.1";

// An alert row of device 1: severity, training level 3, group, group index,
// location 1, code, description and time.
void AddAlert(CScriptedPrinter& a_printer, int a_nIndex, int a_nSeverity, int a_nGroup, int a_nGroupIndex,
              int a_nCode, const std::string& a_strText);

} // namespace testagent
