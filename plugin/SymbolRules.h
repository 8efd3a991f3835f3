// The rules by which Mapwick reads a node off the map: its address from the
// platform's interface list, and the symbol status its IP status stands
// for. Portable.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace symbols {

enum AddressKind : std::int32_t { kindIp = 1, kindIpx = 2 };

// The address of a kind from "TopM Interface List" (one text per
// interface): first the word at the kind's column (IP 2, IPX 4, counting
// from 0) of each entry that has one, then, if none parses, every word of
// every entry. The address's text form, or empty text.
std::string AddressFromInterfaceList(const std::vector<std::string>& a_interfaces, AddressKind a_kind);

// Symbol status codes (1 undetermined, 2 normal, 3 warning, 4 critical)
// for "IP Status": 2 → 2, 3 and 6 → 3, 4 and 7 → 4, anything else → 1.
std::int32_t StatusFromIpStatus(std::int32_t a_nIpStatus);

} // namespace symbols
