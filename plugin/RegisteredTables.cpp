/*
 * Keeps for each object a 32-bit mask whose bits 0 to 30 are device indexes 1 to 31 and whose bit
 * 31 is the platform SNMP flag, plus marking technologies keyed by object and device; both maps
 * are written to and read from an archive.
 */
#include "RegisteredTables.h"

namespace {

constexpr std::uint32_t kPlatformBit = 0x80000000u;
constexpr std::uint32_t kDeviceBits = 0x7FFFFFFFu;

} // namespace

std::uint32_t CSymbolSearch::MarkerKey(std::uint32_t a_nObject, std::int32_t a_nDevice)
{
    // The device goes in the high half and the object's low 16 bits in the low half: object
    // 0x12345 with device 2 gives 0x00022345, and objects equal in their low 16 bits share keys.
    return (static_cast<std::uint32_t>(a_nDevice) << 16) | (a_nObject & 0xFFFFu);
}

void CSymbolSearch::SetPlatformSnmp(std::uint32_t a_nObject, bool a_bFlag)
{
    // operator[] gives a new object an entry even when the flag is being cleared.
    std::uint32_t& nMask = m_devices[a_nObject];
    nMask = a_bFlag ? (nMask | kPlatformBit) : (nMask & ~kPlatformBit);
}

void CSymbolSearch::AddDevice(std::uint32_t a_nObject, std::int32_t a_nDevice)
{
    // Unsigned wrap turns index 0 into 0xFFFFFFFF, whose remainder is 31; index 33 gives bit 0, as
    // index 1 does.
    const std::uint32_t nBit = (static_cast<std::uint32_t>(a_nDevice) - 1u) % 32u;
    // Bit 31 is the platform flag, not a device: an index that lands there
    // (0, 32, 64, ...) must not flip it.
    if (nBit == 31)
        return;
    m_devices[a_nObject] |= 1u << nBit;
}

bool CSymbolSearch::IsPlatformSnmp(std::uint32_t a_nObject) const
{
    const auto it = m_devices.find(a_nObject);
    return it != m_devices.end() && (it->second & kPlatformBit) != 0;
}

void CSymbolSearch::GetDevices(std::uint32_t a_nObject, std::vector<std::int32_t>& a_devices) const
{
    a_devices.clear();
    const auto it = m_devices.find(a_nObject);
    if (it == m_devices.end())
        return;
    // kDeviceBits masks out the platform flag, so only indexes 1 to 31 come back.
    for (std::int32_t i = 1; i <= 31; ++i)
        if (it->second & kDeviceBits & (1u << (i - 1)))
            a_devices.push_back(i);
}

void CSymbolSearch::RemoveObject(std::uint32_t a_nObject)
{
    m_devices.erase(a_nObject);
}

void CSymbolSearch::SetMarkerTech(std::uint32_t a_nObject, std::int32_t a_nDevice, std::int32_t a_nValue)
{
    m_markerTechs[MarkerKey(a_nObject, a_nDevice)] = static_cast<std::uint32_t>(a_nValue);
}

std::int32_t CSymbolSearch::GetMarkerTech(std::uint32_t a_nObject, std::int32_t a_nDevice) const
{
    const auto it = m_markerTechs.find(MarkerKey(a_nObject, a_nDevice));
    return it == m_markerTechs.end() ? 0 : static_cast<std::int32_t>(it->second);
}

void CSymbolSearch::RemoveAll()
{
    m_devices.clear();
    m_markerTechs.clear();
}

bool CSymbolSearch::Serialize(CArchive& a_ar)
{
    if (a_ar.IsStoring()) {
        a_ar.WritePairs(m_devices);
        a_ar.WritePairs(m_markerTechs);
        return true;
    }
    // Half a table set is no better than none: a failure empties both.
    if (a_ar.ReadPairs(m_devices) && a_ar.ReadPairs(m_markerTechs))
        return true;
    RemoveAll();
    return false;
}

std::int32_t CSubmapSearch::GetState(std::uint32_t a_nSubmap) const
{
    const auto it = m_states.find(a_nSubmap);
    return it == m_states.end() ? kNeverSearched : static_cast<std::int32_t>(it->second);
}

void CSubmapSearch::SetState(std::uint32_t a_nSubmap, std::int32_t a_nState)
{
    m_states[a_nSubmap] = static_cast<std::uint32_t>(a_nState);
}

bool CSubmapSearch::Serialize(CArchive& a_ar)
{
    if (a_ar.IsStoring()) {
        a_ar.WritePairs(m_states);
        return true;
    }
    // Unlike CSymbolSearch, a failed read is returned without emptying the table here.
    return a_ar.ReadPairs(m_states);
}
