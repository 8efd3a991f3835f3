/*
 * Parses and formats printer addresses in two forms. CAddressIp cuts the text into tokens at the
 * separator characters and keeps one byte per decimal token. CAddressIpx has ber::SplitIpx split
 * the text into network and node parts and keeps one hex digit value per character. Every Parse
 * clears the object first and returns IsValid(). Format gives empty text for an invalid address,
 * otherwise the normal form, with IPX digits always in uppercase.
 */
#include "AddressNet.h"

#include <cstdio>

#include "TextForms.h"

namespace {

// Each of these characters separates two components for ber::SplitTokens, so whitespace is read
// the same as a dot.
constexpr std::string_view kIpSeparators = ". \t\r\n";

bool IsDecimalDigits(std::string_view a_token)
{
    if (a_token.empty())
        return false;
    for (char c : a_token)
        if (c < '0' || c > '9')
            return false;
    return true;
}

std::uint8_t HexDigitValue(char a_c)
{
    if (a_c >= '0' && a_c <= '9')
        return static_cast<std::uint8_t>(a_c - '0');
    if (a_c >= 'a' && a_c <= 'f')
        return static_cast<std::uint8_t>(a_c - 'a' + 10);
    if (a_c >= 'A' && a_c <= 'F')
        return static_cast<std::uint8_t>(a_c - 'A' + 10);
    // 255 is 16 or more, so IsValid rejects any address holding it.
    return CAddressIpx::kBadDigit;
}

void AppendHexDigits(std::string& a_out, const std::vector<std::uint8_t>& a_digits)
{
    static const char kHex[] = "0123456789ABCDEF";
    for (std::uint8_t d : a_digits)
        a_out += kHex[d & 0x0F];
}

} // namespace

std::string CAddressIp::Format() const
{
    if (!IsValid())
        return {};
    std::string text;
    for (std::size_t i = 0; i < m_abComponents.size(); ++i) {
        char part[8];
        // The longest piece is ".255" plus its terminating zero, which fits in eight bytes.
        std::snprintf(part, sizeof part, i ? ".%d" : "%d", m_abComponents[i]);
        text += part;
    }
    return text;
}

bool CAddressIp::Parse(std::string_view a_text)
{
    // Clearing first means a failed parse leaves no components, so IsValid is false and Format
    // gives empty text.
    Clear();
    for (std::string_view token : ber::SplitTokens(a_text, kIpSeparators)) {
        // Leading zeros are allowed ("010"), but the value must stay <= 255;
        // a long run of digits is rejected before it could overflow.
        if (!IsDecimalDigits(token)) {
            Clear();
            break;
        }
        unsigned value = 0;
        bool bInRange = true;
        for (char c : token) {
            value = value * 10 + static_cast<unsigned>(c - '0');
            // The check runs after each digit, so value never goes above 2559 before the loop
            // stops. For example, "256" fails and "0255" gives 255.
            if (value > 255) {
                bInRange = false;
                break;
            }
        }
        if (!bInRange) {
            Clear();
            break;
        }
        m_abComponents.push_back(static_cast<std::uint8_t>(value));
    }
    // Only an exact count of four passes: "1.2.3" and "1.2.3.4.5" both read as invalid.
    return IsValid();
}

void CAddressIpx::Clear()
{
    m_abNode.clear();
    m_abNetwork.clear();
}

std::string CAddressIpx::Format() const
{
    if (!IsValid())
        return {};
    std::string text;
    AppendHexDigits(text, m_abNetwork);
    text += ':';
    AppendHexDigits(text, m_abNode);
    return text;
}

bool CAddressIpx::Parse(std::string_view a_text)
{
    Clear();
    std::string_view network;
    std::string_view node;
    // When the split fails, both parts stay empty and the address is invalid.
    if (ber::SplitIpx(a_text, network, node)) {
        for (char c : network)
            m_abNetwork.push_back(HexDigitValue(c));
        for (char c : node)
            m_abNode.push_back(HexDigitValue(c));
    }
    return IsValid();
}

bool CAddressIpx::IsValid() const
{
    // Lowercase input such as "1a:00001b2c3d4e" passes this check, and Format writes it back as
    // "1A:00001B2C3D4E".
    if (m_abNetwork.empty() || m_abNetwork.size() > 8 || m_abNode.size() != 12)
        return false;
    for (std::uint8_t d : m_abNetwork)
        if (d >= 16)
            return false;
    for (std::uint8_t d : m_abNode)
        if (d >= 16)
            return false;
    return true;
}
