// What Mapwick learned about one map, as kept in memory and in the map's
// info file: the stamp of the map it belongs to, the device table and the
// submap table. The file is the version (1), then the stamp and the tables
// in the archive's layout. Portable; its users hold the application's
// database lock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Archive.h"
#include "RegisteredTables.h"

class CMapInfoDoc {
public:
    static constexpr std::uint32_t kVersion = 1;

    std::uint32_t m_nStamp = 0;
    CSymbolSearch m_symbols;
    CSubmapSearch m_submaps;

    // Stamp 0 and no entries.
    void RemoveAll();
    // The stamp, the submap table, the device table (masks, then marking
    // technologies). Reading empties each table before filling it; a
    // failed read leaves the whole database empty.
    bool Serialize(CArchive& a_ar);

    // A whole file's bytes.
    std::vector<std::uint8_t> FileBytes();
    // Reads a whole file. The database ends up empty unless the version is 1,
    // everything reads, and the stamp is a_nMapStamp (a file of a map made
    // again under the same name has another stamp); a_pstrWhy then tells
    // what was wrong with the file, for the trace.
    bool ReadFile(const std::vector<std::uint8_t>& a_bytes, std::uint32_t a_nMapStamp,
                  std::string* a_pstrWhy = nullptr);
};

// The map info files to delete: those of a_files (names found with "*.map")
// whose name without its ".map" names no map of a_maps (exact, case-
// sensitive); names no longer than ".map" are left alone.
std::vector<std::string> OrphanMapInfoFiles(const std::vector<std::string>& a_maps,
                                            const std::vector<std::string>& a_files);
