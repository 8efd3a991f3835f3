/*
 * Joins prefix, address and index into the name of a status window's mutex or shared block.
 */
#include "StatusWindowName.h"

#include <algorithm>

std::string StatusWindowObjectName(std::string_view a_prefix, std::string_view a_address, std::int32_t a_nIndex)
{
    std::string name(a_prefix);
    name += a_address;
    name += '_';
    name += std::to_string(a_nIndex);
    std::replace(name.begin(), name.end(), ':', '.');
    return name;
}
