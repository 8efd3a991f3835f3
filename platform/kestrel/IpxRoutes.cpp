/*
 * Resolves an IPX address to an IP endpoint by reading a route table line by line, in the form
 * "address = endpoint", with '#' starting a comment. The asked address and each line's key both go
 * through NormalizeIpx, so different spellings of one address compare equal. The first matching
 * line decides the result.
 */
#include "IpxRoutes.h"

#include <cctype>
#include <fstream>

#include "TextForms.h"

namespace kestrel {

namespace {

std::string_view Trim(std::string_view a_text)
{
    const char* const kSpace = " \t\r\n";
    const std::size_t first = a_text.find_first_not_of(kSpace);
    // A text that is all whitespace gives an empty view.
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = a_text.find_last_not_of(kSpace);
    return a_text.substr(first, last - first + 1);
}

} // namespace

bool LookUpIpxRoute(std::string_view a_ipx, const char* a_path, ovsnmp::CInetAddress& a_peer, bool& a_bHasPort)
{
    if (!a_path || !*a_path)
        return false;
    // A file that cannot be opened gives a stream whose first getline fails, so the result is no
    // route.
    std::ifstream file(a_path);
    return FindIpxRoute(file, a_ipx, a_peer, a_bHasPort);
}

bool FindIpxRoute(std::istream& a_table, std::string_view a_ipx, ovsnmp::CInetAddress& a_peer, bool& a_bHasPort)
{
    std::string key;
    if (!ber::NormalizeIpx(a_ipx, key))
        return false;
    std::string line;
    while (std::getline(a_table, line)) {
        std::string_view text(line);
        // The comment is cut off before '=' is looked for, so an '=' inside a comment does not
        // count.
        text = text.substr(0, text.find('#'));
        const std::size_t eq = text.find('=');
        if (eq == std::string_view::npos)
            continue;
        std::string routeKey;
        // Lines whose key does not normalize are skipped, not treated as errors.
        if (!ber::NormalizeIpx(Trim(text.substr(0, eq)), routeKey) || routeKey != key)
            continue;
        // The first line for an address decides; a bad endpoint there is
        // no route rather than a guess at another line.
        const std::string endpoint(Trim(text.substr(eq + 1)));
        return ovsnmp::ParseInetAddress(endpoint.c_str(), a_peer, a_bHasPort);
    }
    return false;
}

} // namespace kestrel
