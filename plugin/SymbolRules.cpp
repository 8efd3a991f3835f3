/*
 * Pure helpers for reading a map node. One splits each interface-list entry into
 * whitespace-separated words and tries the IP or IPX parser on them; the other maps IP status
 * codes to symbol status codes. Nothing here touches the map or the network.
 */
#include "SymbolRules.h"

#include <memory>

#include "AddressNet.h"

namespace symbols {

namespace {

// Runs of space, tab, CR or LF count as one separator, so no empty word is ever produced.
std::vector<std::string> Words(const std::string& a_strEntry)
{
    std::vector<std::string> words;
    std::string word;
    for (char ch : a_strEntry) {
        if (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n') {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word += ch;
        }
    }
    if (!word.empty())
        words.push_back(word);
    return words;
}

// The word's address text of that kind, or empty.
std::string Parsed(const std::string& a_strWord, AddressKind a_kind)
{
    if (a_kind == kindIp) {
        CAddressIp address(a_strWord);
        // Returns the parser's formatted text, not the word itself, so the result can be spelled
        // differently from the input.
        return address.IsValid() ? address.Format() : std::string();
    }
    CAddressIpx address(a_strWord);
    return address.IsValid() ? address.Format() : std::string();
}

} // namespace

std::string AddressFromInterfaceList(const std::vector<std::string>& a_interfaces, AddressKind a_kind)
{
    // Example: for IPX the fifth word (index 4) of each entry is tried first; an entry of four
    // words or fewer is skipped in this pass.
    const std::size_t nColumn = a_kind == kindIp ? 2 : 4;
    std::vector<std::vector<std::string>> entries;
    for (const std::string& entry : a_interfaces)
        entries.push_back(Words(entry));
    for (const auto& words : entries) {
        if (words.size() > nColumn) {
            const std::string text = Parsed(words[nColumn], a_kind);
            if (!text.empty())
                return text;
        }
    }
    // Fallback pass: the first word anywhere that parses wins, in entry order, then word order.
    for (const auto& words : entries) {
        for (const std::string& word : words) {
            const std::string text = Parsed(word, a_kind);
            if (!text.empty())
                return text;
        }
    }
    return {};
}

std::int32_t StatusFromIpStatus(std::int32_t a_nIpStatus)
{
    switch (a_nIpStatus) {
    case 2: return 2;
    case 3:
    case 6: return 3;
    case 4:
    case 7: return 4;
    // Codes not listed, such as 1 and 5, become 1.
    default: return 1;
    }
}

} // namespace symbols
