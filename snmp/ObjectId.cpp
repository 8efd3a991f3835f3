/*
 * Converts an object identifier between its vector of 32-bit sub-identifiers and dotted text, with
 * parsing handed to ber::ParseOidText, and tests a bounded prefix.
 */
#include "ObjectId.h"

#include <algorithm>
#include <cstdio>

#include "TextForms.h"

bool CObjectId::Parse(std::string_view a_text)
{
    return ber::ParseOidText(a_text, m_adwSubIds);
}

std::string CObjectId::Format() const
{
    std::string text;
    text.reserve(m_adwSubIds.size() * 4);
    char part[16];
    for (std::uint32_t dw : m_adwSubIds) {
        // Each value gets a trailing dot, so {1, 3, 6} builds "1.3.6." before pop_back removes the
        // last one.
        std::snprintf(part, sizeof part, "%u.", static_cast<unsigned>(dw));
        text += part;
    }
    if (!text.empty())
        text.pop_back();
    return text;
}

bool CObjectId::StartsWith(const CObjectId& a_prefix, std::size_t a_n) const
{
    if (a_prefix.GetCount() > a_n)
        return false;
    std::size_t k = std::min(a_n, GetCount());
    if (k > a_prefix.GetCount())
        return false;
    return std::equal(m_adwSubIds.begin(), m_adwSubIds.begin() + static_cast<std::ptrdiff_t>(k),
                      a_prefix.m_adwSubIds.begin());
}
