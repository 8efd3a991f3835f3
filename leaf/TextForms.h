// The text forms SNMP addresses and identifiers are written in, read in one
// place: dotted identifiers ("1.3.6.1.2.1.1.1.0") and IPX addresses
// ("1A:00A0C9123456"). The product's value types, the gateway library and the
// tests all read them through these functions, so that a text one of them
// takes is taken by all.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ber {

// The runs of characters of a_text that are not in a_separators.
std::vector<std::string_view> SplitTokens(std::string_view a_text, std::string_view a_separators);

// Appends the sub-identifiers of a dotted identifier to a_adw: the tokens
// between runs of ". \t\r\n", each decimal digits only and fitting 32 bits.
// True when the whole text was read; at the first token that is not such a
// number it stops and returns false, keeping what was appended until then.
bool ParseOidText(std::string_view a_text, std::vector<std::uint32_t>& a_adw);
// "1.3.6.1"; empty text for no sub-identifier.
std::string FormatOidText(const std::uint32_t* a_adw, std::size_t a_n);

// The two parts of an IPX address text: the tokens between runs of
// ":.- \t\r\n", of which there must be exactly two, network then node. The
// parts are not checked here (see IsIpxAddress).
bool SplitIpx(std::string_view a_text, std::string_view& a_network, std::string_view& a_node);
// Whether the parts make an IPX address: 1 to 8 hexadecimal network digits
// and exactly 12 node digits.
bool IsIpxAddress(std::string_view a_network, std::string_view a_node);
// The form in which the gateway takes an IPX address: network and node
// written together. A text that is no IPX address is taken as it is.
std::string IpxGatewayForm(std::string_view a_text);
// One key per IPX address, however it is written: "NETWORK:NODE" in
// upper-case, the network without leading zeros. Takes the two-part text
// and the gateway form (network digits directly followed by the 12 node
// digits). False when the text is no IPX address.
bool NormalizeIpx(std::string_view a_text, std::string& a_key);

} // namespace ber
