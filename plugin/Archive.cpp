/*
 * Writes and reads little-endian numbers and counted pair lists over one byte vector; each read
 * advances m_pos and is refused when too few bytes remain.
 */
#include "Archive.h"

namespace {

constexpr std::uint16_t kLongCount = 0xFFFF;
constexpr std::size_t kPairBytes = 8;

} // namespace

void CArchive::WriteUInt32(std::uint32_t a_n)
{
    for (int i = 0; i < 4; ++i)
        m_bytes.push_back(static_cast<std::uint8_t>(a_n >> (8 * i)));
}

bool CArchive::ReadUInt16(std::uint16_t& a_n)
{
    // m_pos never passes the end, so this subtraction does not wrap.
    if (m_bytes.size() - m_pos < 2)
        return false;
    a_n = static_cast<std::uint16_t>(m_bytes[m_pos] | (m_bytes[m_pos + 1] << 8));
    m_pos += 2;
    return true;
}

bool CArchive::ReadUInt32(std::uint32_t& a_n)
{
    if (m_bytes.size() - m_pos < 4)
        return false;
    a_n = 0;
    for (int i = 0; i < 4; ++i)
        a_n |= static_cast<std::uint32_t>(m_bytes[m_pos + static_cast<std::size_t>(i)]) << (8 * i);
    m_pos += 4;
    return true;
}

void CArchive::WritePairs(const std::map<std::uint32_t, std::uint32_t>& a_pairs)
{
    const std::size_t n = a_pairs.size();
    // A count of exactly 0xFFFF would read back as the escape, so it takes the long form: 0xFFFF
    // pairs are written as FF FF FF FF 00 00.
    if (n < kLongCount) {
        m_bytes.push_back(static_cast<std::uint8_t>(n));
        m_bytes.push_back(static_cast<std::uint8_t>(n >> 8));
    } else {
        m_bytes.push_back(0xFF);
        m_bytes.push_back(0xFF);
        WriteUInt32(static_cast<std::uint32_t>(n));
    }
    for (const auto& [nKey, nValue] : a_pairs) {
        WriteUInt32(nKey);
        WriteUInt32(nValue);
    }
}

bool CArchive::ReadPairs(std::map<std::uint32_t, std::uint32_t>& a_pairs)
{
    a_pairs.clear();
    std::uint16_t nShort = 0;
    if (!ReadUInt16(nShort))
        return false;
    std::uint32_t nCount = nShort;
    // Only the escape 0xFFFF is followed by a 4-byte count.
    if (nShort == kLongCount && !ReadUInt32(nCount))
        return false;
    // A count the remaining bytes cannot hold is a damaged file, whatever
    // it asks for.
    if (nCount > (m_bytes.size() - m_pos) / kPairBytes)
        return false;
    // The count was checked against the remaining bytes, so these reads cannot fail; on every
    // earlier return a_pairs stays empty.
    for (std::uint32_t i = 0; i < nCount; ++i) {
        std::uint32_t nKey = 0;
        std::uint32_t nValue = 0;
        ReadUInt32(nKey);
        ReadUInt32(nValue);
        a_pairs[nKey] = nValue;
    }
    return true;
}
