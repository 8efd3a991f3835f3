/* The journal of a map: the changes made since its snapshot (map.store)
 * was written, in map.journal beside it, one line per change, appended as
 * each change is made. A change then costs what it changed, not a new copy
 * of the whole map; the platform folds the journal into the snapshot now
 * and then (MapStore.h's Save, then Restart here). Portable.
 *
 * A line:
 *
 *   change N RECORDS check XXXXXXXX
 *
 * N counts the changes since the snapshot, from 1; RECORDS are the change's
 * records in the store's items (CMapStore::TakeChanges); XXXXXXXX is the
 * CRC-32 of everything before " check", in lower-case hex. A line is
 * appended with one write, so a process killed while writing leaves at most
 * its last line incomplete: its check then fails, and replay leaves it out
 * with a notice. A line that fails in the middle of the file means the file
 * was damaged: replay stops there, for what follows may depend on it. */
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "MapStore.h"

namespace ovw {

// What a replay took, and what it left out.
struct CReplay {
    std::size_t nChanges = 0;  // lines applied
    std::size_t nBadLine = 0;  // the first line not taken (1-based), 0 when all were
    std::size_t nLeftOut = 0;  // lines not taken, that one included
    bool bTorn = false;        // the line not taken is the last one: a write the process did not finish
    // For a person: what was left out and why; empty when nothing was.
    std::string strNotice;
};

// Applies a journal's text onto a_store, a map read from its snapshot.
CReplay ReplayJournal(const std::string& a_strText, CMapStore& a_store);

// The line of change a_nChange with a_strRecords, '\n' included.
std::string JournalLine(std::size_t a_nChange, const std::string& a_strRecords);

// The journal file of the open map, appended to. The file stays open from
// the first change after a restart to the next restart (opening and closing
// it for each change cost more than the change itself under Wine); on
// Windows it is opened sharing deletion, so that a map whose journal is
// open can still be deleted or replaced.
class CMapJournal {
public:
    CMapJournal() = default;
    ~CMapJournal() { Close(); }
    CMapJournal(const CMapJournal&) = delete;
    CMapJournal& operator=(const CMapJournal&) = delete;

    // Starts the journal at a_strPath empty: the snapshot holds every
    // change so far.
    bool Restart(const std::string& a_strPath, std::string& a_strError);
    // Appends one change; it is with the system (a killed process loses
    // nothing of it) when this returns true. False leaves at most an
    // incomplete last line.
    bool Append(const std::string& a_strRecords, std::size_t a_nRecords, std::string& a_strError);
    // No journal until the next Restart: appending fails.
    void Close();

    std::size_t Changes() const { return m_nChanges; }
    std::size_t Records() const { return m_nRecords; }
    std::uint64_t Bytes() const { return m_nBytes; }

private:
    std::FILE* m_pFile = nullptr;
    std::string m_strPath;
    std::size_t m_nChanges = 0;
    std::size_t m_nRecords = 0;
    std::uint64_t m_nBytes = 0;
};

} // namespace ovw
