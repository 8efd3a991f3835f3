// What Mapwick knows about the printers of the open map: the device table
// (which objects are the maker's printers, at which device indexes, whether
// the platform SNMP library reached them, their marking technology) and the
// submap table (how far each submap has been searched). Both are saved in
// the map's info file. They have no lock of their own: their users hold the
// application's database lock. Portable.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "Archive.h"

class CSymbolSearch {
public:
    void SetPlatformSnmp(std::uint32_t a_nObject, bool a_bFlag);
    // Device index i sets bit (i - 1) modulo 32 of the mask: index 33 is
    // index 1 again; an index that would land on bit 31 (the platform flag)
    // is not stored.
    void AddDevice(std::uint32_t a_nObject, std::int32_t a_nDevice);
    bool IsPlatformSnmp(std::uint32_t a_nObject) const;
    // The device indexes 1 to 31 found for the object, ascending.
    void GetDevices(std::uint32_t a_nObject, std::vector<std::int32_t>& a_devices) const;
    // Forgets the object's devices; its marking technologies stay.
    void RemoveObject(std::uint32_t a_nObject);
    // Keyed by the device index and the low 16 bits of the object id.
    void SetMarkerTech(std::uint32_t a_nObject, std::int32_t a_nDevice, std::int32_t a_nValue);
    std::int32_t GetMarkerTech(std::uint32_t a_nObject, std::int32_t a_nDevice) const;
    void RemoveAll();
    // The devices, then the marking technologies. Loading replaces both; a
    // failed read leaves both empty and returns false.
    bool Serialize(CArchive& a_ar);

    const std::map<std::uint32_t, std::uint32_t>& Devices() const { return m_devices; }

private:
    static std::uint32_t MarkerKey(std::uint32_t a_nObject, std::int32_t a_nDevice);

    std::map<std::uint32_t, std::uint32_t> m_devices;
    std::map<std::uint32_t, std::uint32_t> m_markerTechs;
};

class CSubmapSearch {
public:
    // 0 searched completely; 1 never searched (no entry); 2 ended with
    // objects untested; 3 more objects counted as tested than queued.
    static constexpr std::int32_t kSearched = 0;
    static constexpr std::int32_t kNeverSearched = 1;

    std::int32_t GetState(std::uint32_t a_nSubmap) const;
    bool IsSearched(std::uint32_t a_nSubmap) const { return GetState(a_nSubmap) == kSearched; }
    void SetState(std::uint32_t a_nSubmap, std::int32_t a_nState);
    void RemoveAll() { m_states.clear(); }
    bool Serialize(CArchive& a_ar);

private:
    std::map<std::uint32_t, std::uint32_t> m_states;
};
