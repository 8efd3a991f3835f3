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

bool CMapInfoDoc::ReadFile(const std::vector<std::uint8_t>& a_bytes, std::uint32_t a_nMapStamp)
{
    RemoveAll();
    CArchive ar = CArchive::ForLoading(a_bytes);
    std::uint32_t nVersion = 0;
    if (!ar.ReadUInt32(nVersion) || nVersion != kVersion || !Serialize(ar))
        return false;
    if (m_nStamp != a_nMapStamp) {
        RemoveAll();
        return false;
    }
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
        const std::string name = file.substr(0, file.size() - kExtension.size());
        if (std::find(a_maps.begin(), a_maps.end(), name) == a_maps.end())
            orphans.push_back(file);
    }
    return orphans;
}
