/*
 * Splits the command text into tokens and walks them once, filling CVigiloOptions. An option with
 * a value consumes the following token, and the first error returns at once with what was read so
 * far. The address is checked and put in normal form only after every token has been read, so a
 * bad address is reported only when the options themselves were fine. LeadingDecimal turns the /H
 * value into a clamped int, and CommandLineMessage turns the error code into the text the program
 * shows.
 */
#include "CommandLine.h"

#include <algorithm>
#include <cctype>
#include <climits>

#include "AddressNet.h"

namespace {

bool IsBlank(char a_ch)
{
    return a_ch == ' ' || a_ch == '\t' || a_ch == '\r' || a_ch == '\n';
}

bool IsQuote(char a_ch)
{
    return a_ch == '"' || a_ch == '\'';
}

bool SameOption(std::string_view a_token, std::string_view a_option)
{
    return a_token.size() == a_option.size() &&
           std::equal(a_token.begin(), a_token.end(), a_option.begin(), [](char a, char b) {
               return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
           });
}

} // namespace

std::vector<std::string> TokenizeCommandLine(std::string_view a_text)
{
    std::vector<std::string> tokens;
    std::size_t i = 0;
    for (;;) {
        while (i < a_text.size() && IsBlank(a_text[i]))
            ++i;
        if (i >= a_text.size())
            break;
        std::size_t end;
        // A quote opens a token only at its start, so in ab"c the quote stays part of the token.
        // Either quote kind closes it: "it's" gives the token it and then s". An empty pair ""
        // gives an empty token.
        if (IsQuote(a_text[i])) {
            ++i;
            end = i;
            while (end < a_text.size() && !IsQuote(a_text[end]))
                ++end;
            tokens.emplace_back(a_text.substr(i, end - i));
            i = end < a_text.size() ? end + 1 : end;  // the closing quote goes too
        } else {
            end = i;
            while (end < a_text.size() && !IsBlank(a_text[end]))
                ++end;
            tokens.emplace_back(a_text.substr(i, end - i));
            i = end;
        }
    }
    return tokens;
}

std::int32_t LeadingDecimal(std::string_view a_text)
{
    std::size_t i = 0;
    bool bNegative = false;
    if (i < a_text.size() && (a_text[i] == '+' || a_text[i] == '-'))
        bNegative = a_text[i++] == '-';
    std::int64_t n = 0;
    for (; i < a_text.size() && a_text[i] >= '0' && a_text[i] <= '9'; ++i) {
        // n never exceeds 2^31 before this step, so n * 10 stays within 64 bits. Capping at
        // INT32_MAX + 1 lets "-2147483648" reach INT32_MIN exactly. "+2147483648" and
        // "99999999999" both end as INT32_MAX.
        n = n * 10 + (a_text[i] - '0');
        // Clamped, not wrapped: a huge index must not turn into a small one.
        if (n > std::int64_t{INT32_MAX} + 1)
            n = std::int64_t{INT32_MAX} + 1;
    }
    // A lone "-" or "+" gives 0.
    if (bNegative)
        n = -n;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(n, INT32_MIN, INT32_MAX));
}

CCommandLine ParseVigiloCommandLine(std::string_view a_text)
{
    CCommandLine line;
    CVigiloOptions& options = line.options;
    const std::vector<std::string> tokens = TokenizeCommandLine(a_text);
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const std::string& token = tokens[i];
        const bool bLast = i + 1 == tokens.size();
        // An empty token, as from "", also counts as the address. Any later positional token
        // replaces an earlier address, including one given with /AD.
        if (token.empty() || token[0] != '/') {
            options.strAddress = token;
        } else if (SameOption(token, "/AD")) {
            if (bLast) {
                line.error = CommandLineError::NoAddress;
                return line;
            }
            // ++i consumes the value whatever it is, so "/AD /G" takes "/G" as the address and
            // does not apply /G.
            options.strAddress = tokens[++i];
        } else if (SameOption(token, "/C")) {
            if (bLast) {
                line.error = CommandLineError::NoCommunity;
                return line;
            }
            options.strCommunity = tokens[++i];
        } else if (SameOption(token, "/H")) {
            if (bLast) {
                line.error = CommandLineError::NoDeviceIndex;
                return line;
            }
            options.nDeviceIndex = LeadingDecimal(tokens[++i]);
        } else if (SameOption(token, "/G")) {
            options.nAccessMode = accessGateway;
        } else if (SameOption(token, "/V3")) {
            options.bV3 = true;
        } else {
            line.error = CommandLineError::UnknownOption;
            line.strOffending = token;
            return line;
        }
    }

    // Runs even when no address token came, so the default empty address goes through the same IP
    // and IPX checks.
    CAddressIp ip;
    CAddressIpx ipx;
    if (ip.Parse(options.strAddress)) {
        options.strAddress = ip.Format();
        options.nAddressKind = addressIp;
    } else if (ipx.Parse(options.strAddress)) {
        options.strAddress = ipx.Format();
        options.nAddressKind = addressIpx;
    } else {
        line.error = CommandLineError::BadAddress;
        line.strOffending = options.strAddress;
        return line;
    }
    // Only 0 is replaced: "/H abc" gives 0 and so 1, while "/H -5" stays -5.
    if (options.nDeviceIndex == 0)
        options.nDeviceIndex = 1;
    return line;
}

std::string CommandLineMessage(const CCommandLine& a_line, std::string_view a_badAddressFormat)
{
    switch (a_line.error) {
    case CommandLineError::None:
        return {};
    case CommandLineError::NoAddress:
        return "Input NetworkAddress";
    case CommandLineError::NoCommunity:
        return "Input CommunityName";
    case CommandLineError::NoDeviceIndex:
        return "Input hrDeviceIndex Number";
    case CommandLineError::UnknownOption:
        return "Unknown Option: " + a_line.strOffending;
    case CommandLineError::BadAddress: {
        // The typed address is put in literally: outside text is never a
        // format of its own.
        std::string text(a_badAddressFormat);
        // Only the first %s is replaced. A format without one gets the address appended, so the
        // message still shows it.
        const std::size_t at = text.find("%s");
        if (at == std::string::npos)
            return text + a_line.strOffending;
        return text.replace(at, 2, a_line.strOffending);
    }
    }
    // Reached only for a value outside the enumerators; it gives no message.
    return {};
}
