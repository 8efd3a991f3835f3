#include "VigiloStrings.h"

#include <iterator>

// The registry of resource numbers is checked wherever the strings are built.
#include "res/resource_ids.h"

namespace {

const SStringEntry kEntries[] = {
#define LUMET_STRING(id, text) {id, text},
#include "strings.inc"
#undef LUMET_STRING
};

} // namespace

const CStringTableStatic& VigiloStringTable()
{
    static const CStringTableStatic table(kEntries, std::size(kEntries));
    return table;
}
