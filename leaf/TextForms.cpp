/*
 * Reads and writes the text forms of object identifiers and IPX addresses. SplitTokens cuts text
 * at runs of separator characters and underlies both parsers. Identifiers become 32-bit
 * sub-identifiers and back. IPX text is checked as a hexadecimal network part and node part, then
 * either joined into the gateway's one-token form or turned into a single upper-case key.
 */
#include "TextForms.h"

#include <cctype>

namespace ber {

namespace {

constexpr std::string_view kOidSeparators = ". \t\r\n";
constexpr std::string_view kIpxSeparators = ":.- \t\r\n";
constexpr std::size_t kIpxNodeDigits = 12;
constexpr std::size_t kIpxMaxNetworkDigits = 8;

// Empty text counts as no hex digits, so an empty network or node part is refused.
bool IsHexDigits(std::string_view a_text)
{
    for (char ch : a_text)
        if (!std::isxdigit(static_cast<unsigned char>(ch)))
            return false;
    return !a_text.empty();
}

} // namespace

// Leading, trailing and repeated separators give no empty tokens: "..1. .3" with separators "."
// and " " gives "1" and "3"; text made only of separators gives none.
std::vector<std::string_view> SplitTokens(std::string_view a_text, std::string_view a_separators)
{
    std::vector<std::string_view> tokens;
    std::size_t pos = 0;
    while (pos < a_text.size()) {
        pos = a_text.find_first_not_of(a_separators, pos);
        if (pos == std::string_view::npos)
            break;
        std::size_t end = a_text.find_first_of(a_separators, pos);
        if (end == std::string_view::npos)
            end = a_text.size();
        tokens.push_back(a_text.substr(pos, end - pos));
        pos = end;
    }
    return tokens;
}

bool ParseOidText(std::string_view a_text, std::vector<std::uint32_t>& a_adw)
{
    for (std::string_view token : SplitTokens(a_text, kOidSeparators)) {
        std::uint64_t value = 0;
        for (char c : token) {
            if (c < '0' || c > '9')
                return false;
            // value is checked after each digit, so it never exceeds 0xFFFFFFFF before the next
            // multiply and cannot wrap in 64 bits.
            value = value * 10 + static_cast<unsigned>(c - '0');
            // A sub-identifier is 32 bits; a longer number is not silently
            // cut into a different identifier.
            if (value > 0xFFFFFFFFull)
                return false;
        }
        a_adw.push_back(static_cast<std::uint32_t>(value));
    }
    return true;
}

std::string FormatOidText(const std::uint32_t* a_adw, std::size_t a_n)
{
    std::string text;
    text.reserve(a_n * 4);
    for (std::size_t i = 0; i < a_n; ++i) {
        if (i)
            text += '.';
        text += std::to_string(a_adw[i]);
    }
    return text;
}

bool SplitIpx(std::string_view a_text, std::string_view& a_network, std::string_view& a_node)
{
    const std::vector<std::string_view> tokens = SplitTokens(a_text, kIpxSeparators);
    if (tokens.size() != 2)
        return false;
    a_network = tokens[0];
    a_node = tokens[1];
    return true;
}

bool IsIpxAddress(std::string_view a_network, std::string_view a_node)
{
    return IsHexDigits(a_network) && a_network.size() <= kIpxMaxNetworkDigits && IsHexDigits(a_node) &&
           a_node.size() == kIpxNodeDigits;
}

std::string IpxGatewayForm(std::string_view a_text)
{
    std::string_view network;
    std::string_view node;
    // Only an address is joined: cut or joined, a text that is none could
    // read as another, valid address.
    if (!SplitIpx(a_text, network, node) || !IsIpxAddress(network, node))
        return std::string(a_text);
    // Example: "1A:00A0C9123456" becomes "1A00A0C9123456".
    return std::string(network) + std::string(node);
}

bool NormalizeIpx(std::string_view a_text, std::string& a_key)
{
    std::string_view network;
    std::string_view node;
    if (!SplitIpx(a_text, network, node)) {
        // The gateway form: one token, the node being its last 12 digits.
        const std::vector<std::string_view> tokens = SplitTokens(a_text, kIpxSeparators);
        // A token of at most 12 characters leaves no network digit and is refused; a longer one
        // gives everything before its last 12 characters as network, and more than 8 of them fail
        // below.
        if (tokens.size() != 1 || tokens[0].size() <= kIpxNodeDigits)
            return false;
        network = tokens[0].substr(0, tokens[0].size() - kIpxNodeDigits);
        node = tokens[0].substr(tokens[0].size() - kIpxNodeDigits);
    }
    if (!IsIpxAddress(network, node))
        return false;
    // Leading zeros go but one digit stays, so "0000" keys as "0". Example: "001a00a0c9123456"
    // gives "1A:00A0C9123456", and so does "1a.00a0c9123456".
    while (network.size() > 1 && network.front() == '0')
        network.remove_prefix(1);
    std::string key;
    for (char ch : network)
        key += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    key += ':';
    for (char ch : node)
        key += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    a_key = std::move(key);
    return true;
}

} // namespace ber
