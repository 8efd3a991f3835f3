// What one subtree walk may hold, whichever transport walks it: far beyond
// any printer's table (the largest, a host's process table, has a few
// thousand rows), and a bound on what an agent that keeps inventing rows, or
// sends huge values, can make a program hold. A walk that reaches either
// bound fails instead of going on.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ber {

constexpr std::size_t kMaxWalkRows = 100000;
// Identifiers (4 bytes per sub-identifier) and value bytes of all rows.
constexpr std::size_t kMaxWalkBytes = std::size_t{16} * 1024 * 1024;

// What one row costs against kMaxWalkBytes.
constexpr std::size_t WalkRowBytes(std::size_t a_nSubIds, std::size_t a_nValueBytes)
{
    return a_nSubIds * sizeof(std::uint32_t) + a_nValueBytes;
}

} // namespace ber
