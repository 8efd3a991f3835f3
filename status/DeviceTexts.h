// What the consumables and network dialogs make of the printer's answers.
// Portable, so that it is tested natively.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "MibRequest.h"

class IStringTable;

namespace consumables {

// The marking technology's class ("Laser", ...), or "error" without an
// integer answer.
std::string PrintingDeviceText(const CMibValueList& a_values, const IStringTable& a_strings);
// The page counter and its unit ("48211 impressions"); "error" for the
// count when it did not come as a counter or integer, an empty unit when
// the unit did not come as an integer.
std::string PagesPrintedText(const CMibValueList& a_values, const IStringTable& a_strings);
// Level of capacity in percent with one decimal ("64.0 %", 0.0 % for a
// capacity of 0), or "error" when either is negative (the Printer MIB's
// special values) or did not come.
std::string RemainingText(std::int32_t a_nLevel, std::int32_t a_nMaxCapacity, const IStringTable& a_strings);

} // namespace consumables

namespace network {

enum Category : int { catSystem, catInterface, catIp, catIcmp, catTcp, catUdp, catSnmp, catCount };

// Interface rows are keyed by the interface index times this, plus the tag.
inline constexpr std::int32_t kInterfaceKeyStep = 65536;
std::int32_t InterfaceKey(std::uint32_t a_nInterface, std::int32_t a_nTag);

struct CRow {
    std::string strLabel;
    std::int32_t nKey;
};
// The rows of a category, in order, with their labels; interface rows per
// interface, numbered "(n)" when there are several.
std::vector<CRow> CategoryRows(int a_nCategory, const std::vector<std::uint32_t>& a_interfaces,
                               const IStringTable& a_strings);

// A value of a category's row (by its tag) as shown, or "error" when it is
// not of the row's type. Interface rows: tag 0 description, 1 speed, 2 MAC;
// IP rows: 0 and 1 counters, 3 mask, 4 broadcast.
std::string ValueText(int a_nCategory, std::int32_t a_nTag, const CMibValue& a_value, const IStringTable& a_strings);

// The printer's address from a walk of ipAdEntAddr: the first that is not
// 127.0.0.1. a_strText gets the last address read (also 127.0.0.1 when it
// is the only one); the octets are empty when no other address came.
std::vector<std::uint8_t> ChooseAddress(const CMibValueList& a_rows, std::string& a_strText);

} // namespace network

namespace paper {

enum class Amount { InputCapacity, InputLevel, OutputCapacity, OutputRemaining };

// A capacity or level cell: the Printer MIB's special values in words,
// otherwise the number and the unit text ("250 sheets"); "error" when the
// printer gave no integer for it.
std::string AmountText(Amount a_kind, bool a_bHasValue, std::int32_t a_nValue, const std::string& a_strUnit,
                       const IStringTable& a_strings);

} // namespace paper
