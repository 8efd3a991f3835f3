// The byte layout of the map info file's fields, in memory: little-endian
// 4-byte numbers and counted pair lists (a 2-byte count, or 0xFF 0xFF and a
// 4-byte count from 0xFFFF up, then that many 4-byte key and value pairs).
// One object either stores (collects bytes) or loads (reads given bytes,
// every read checked against the end). Portable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

class CArchive {
public:
    // An archive that collects what is written.
    static CArchive ForStoring() { return CArchive(true, {}); }
    // An archive that reads a_bytes.
    static CArchive ForLoading(std::vector<std::uint8_t> a_bytes) { return CArchive(false, std::move(a_bytes)); }

    bool IsStoring() const { return m_bStoring; }
    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }
    // Loading: everything has been read.
    bool AtEnd() const { return m_pos == m_bytes.size(); }

    void WriteUInt32(std::uint32_t a_n);
    // False (nothing read) at the end of the bytes.
    bool ReadUInt32(std::uint32_t& a_n);

    void WritePairs(const std::map<std::uint32_t, std::uint32_t>& a_pairs);
    // Empties a_pairs, then inserts every pair read (a later pair with the
    // same key wins). On a failure a_pairs is left empty.
    bool ReadPairs(std::map<std::uint32_t, std::uint32_t>& a_pairs);

private:
    CArchive(bool a_bStoring, std::vector<std::uint8_t> a_bytes) : m_bStoring(a_bStoring), m_bytes(std::move(a_bytes)) {}
    bool ReadUInt16(std::uint16_t& a_n);

    bool m_bStoring;
    std::vector<std::uint8_t> m_bytes;
    std::size_t m_pos = 0;
};
