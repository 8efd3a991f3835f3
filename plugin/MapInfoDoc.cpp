/*
 * Stores and restores one map's info document through CArchive. Serialize moves the stamp and the
 * two tables in a fixed order, and FileBytes puts the format version in front. ReadFile checks the
 * version, the content and the stamp in turn, and empties the document at the first failure.
 * OrphanMapInfoFiles picks the info files whose map no longer exists.
 */
#include "MapInfoDoc.h"

#include <algorithm>

void CMapInfoDoc::RemoveAll()
{
    m_nStamp = 0;
    m_symbols.RemoveAll();
    m_submaps.RemoveAll();
}

bool CMapInfoDoc::Serialize(CArchive& a_ar)
{
    if (a_ar.IsStoring()) {
        a_ar.WriteUInt32(m_nStamp);
        m_submaps.Serialize(a_ar);
        m_symbols.Serialize(a_ar);
        return true;
    }
    // Reading stops at the first part that fails, then clears whatever was read.
    if (a_ar.ReadUInt32(m_nStamp) && m_submaps.Serialize(a_ar) && m_symbols.Serialize(a_ar))
        return true;
    RemoveAll();
    return false;
}

std::vector<std::uint8_t> CMapInfoDoc::FileBytes()
{
    CArchive ar = CArchive::ForStoring();
    ar.WriteUInt32(kVersion);
    Serialize(ar);
    return ar.Bytes();
}

bool CMapInfoDoc::ReadFile(const std::vector<std::uint8_t>& a_bytes, std::uint32_t a_nMapStamp,
                           std::string* a_pstrWhy)
{
    auto fail = [&](std::string a_strWhy) {
        RemoveAll();
        if (a_pstrWhy)
            *a_pstrWhy = std::move(a_strWhy);
        return false;
    };
    // Cleared first so nothing from a previous file survives.
    RemoveAll();
    CArchive ar = CArchive::ForLoading(a_bytes);
    std::uint32_t nVersion = 0;
    if (!ar.ReadUInt32(nVersion))
        return fail("damaged: " + std::to_string(a_bytes.size()) + " bytes, too short for a version");
    if (nVersion != kVersion)
        return fail("version " + std::to_string(nVersion) + ", not " + std::to_string(kVersion));
    if (!Serialize(ar))
        return fail("damaged: its tables do not read (" + std::to_string(a_bytes.size()) + " bytes)");
    if (m_nStamp != a_nMapStamp)
        return fail("of another map of that name (stamp " + std::to_string(m_nStamp) + ", the map's " +
                    std::to_string(a_nMapStamp) + ")");
    return true;
}

std::vector<std::string> OrphanMapInfoFiles(const std::vector<std::string>& a_maps,
                                            const std::vector<std::string>& a_files)
{
    static const std::string kExtension = ".map";
    std::vector<std::string> orphans;
    for (const std::string& file : a_files) {
        if (file.size() <= kExtension.size())
            continue;
        // The map name is the file name minus its last four characters, so "lab.map" gives "lab";
        // each name is searched for linearly in a_maps.
        const std::string name = file.substr(0, file.size() - kExtension.size());
        if (std::find(a_maps.begin(), a_maps.end(), name) == a_maps.end())
            orphans.push_back(file);
    }
    return orphans;
}
