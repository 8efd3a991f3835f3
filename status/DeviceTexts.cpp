/*
 * Pure conversions from CMibValue answers to display texts for three dialogs. For consumables they
 * give the marking class, the page counter and the remaining percentage; for network, the row
 * lists per category, value texts by category and tag, and the printer's own address; and paper
 * amounts. Helpers in the anonymous namespaces load the "error" string whenever a value is missing
 * or not of the expected type. CategoryRows keys each row by its label's tag, through InterfaceKey
 * for interfaces, and ValueText formats an answer by category and tag.
 */
#include "DeviceTexts.h"

#include "StringTable.h"
#include "ValueFormat.h"

namespace {

constexpr unsigned kIdsInterfaceNumber = 1103; // "(%d)"

// Replaces the first "%d" of a_strFormat by a_n (the texts are the string
// table's, never the printer's).
std::string WithNumber(const std::string& a_strFormat, std::uint32_t a_n)
{
    std::string strText = a_strFormat;
    // Only the first %d is replaced; a format without one comes back unchanged.
    const std::size_t at = strText.find("%d");
    if (at != std::string::npos)
        strText.replace(at, 2, std::to_string(a_n));
    return strText;
}

std::string CounterText(const CMibValue& a_value, const IStringTable& a_strings)
{
    std::uint32_t dw = 0;
    return a_value.GetCounter(dw) ? FormatDecimal(dw) : a_strings.Load(kIdsError);
}

std::string GaugeText(const CMibValue& a_value, const IStringTable& a_strings)
{
    std::uint32_t dw = 0;
    return a_value.GetGauge(dw) ? FormatDecimal(dw) : a_strings.Load(kIdsError);
}

std::string TextOrError(const CMibValue& a_value, const IStringTable& a_strings)
{
    std::string strText;
    return a_value.GetText(strText) ? strText : a_strings.Load(kIdsError);
}

} // namespace

namespace consumables {

std::string PrintingDeviceText(const CMibValueList& a_values, const IStringTable& a_strings)
{
    std::int32_t nTech = 0;
    // Only the first value is read; any further values are ignored.
    if (a_values.empty() || !a_values.front().GetInteger(nTech))
        return a_strings.Load(kIdsError);
    return FormatMarkTechClass(nTech, a_strings);
}

std::string PagesPrintedText(const CMibValueList& a_values, const IStringTable& a_strings)
{
    std::string strCount = a_strings.Load(kIdsError);
    std::string strUnit;
    // Values are matched by tag, not by position, so their order does not matter, and a later
    // value with the same tag overrides. For the count, a counter is tried before an integer.
    for (const CMibValue& value : a_values) {
        std::int32_t n = 0;
        std::uint32_t dw = 0;
        if (value.GetTag() == 1 && value.GetInteger(n))
            strUnit = FormatUnit(n, a_strings);
        else if (value.GetTag() == 2 && value.GetCounter(dw))
            strCount = FormatDecimal(dw);
        else if (value.GetTag() == 2 && value.GetInteger(n))
            strCount = FormatDecimal(n);
    }
    // The space is always added. A count of 48211 without an integer unit gives "48211 " with a
    // trailing space, and a missing count gives "error " followed by the unit.
    return strCount + " " + strUnit;
}

std::string RemainingText(std::int32_t a_nLevel, std::int32_t a_nMaxCapacity, const IStringTable& a_strings)
{
    // Both checks together mean FormatPercent is reached only with non-negative values; a capacity
    // of 0 is left to it.
    if (a_nLevel < 0 || a_nMaxCapacity < 0)
        return a_strings.Load(kIdsError);
    return FormatPercent(a_nLevel, a_nMaxCapacity);
}

} // namespace consumables

namespace network {

// Example: interface 3, tag 2 gives 3 × 65536 + 2 = 196610. Tags stay below 65536, so each
// interface gets its own block of keys.
std::int32_t InterfaceKey(std::uint32_t a_nInterface, std::int32_t a_nTag)
{
    // Unsigned: an interface index of 32768 or more wraps instead of overflowing.
    return static_cast<std::int32_t>(a_nInterface * static_cast<std::uint32_t>(kInterfaceKeyStep) +
                                     static_cast<std::uint32_t>(a_nTag));
}

namespace {

struct CLabel {
    unsigned nId;
    std::int32_t nKey;
};

const std::vector<CLabel>& Labels(int a_nCategory)
{
    // Indexed by Category in enum order, one list each from catSystem to catSnmp. Each entry pairs
    // a string id with the tag used as the row's key. List order is row order, which for catIp
    // puts tag 1 before tag 0.
    static const std::vector<CLabel> kLabels[catCount] = {
        {{4009, 0}, {4010, 1}},
        {{4012, 0}, {4013, 1}, {4014, 2}},
        {{4015, 1}, {4016, 0}, {4017, 2}, {4018, 3}, {4019, 4}},
        {{4020, 0}, {4021, 1}, {4022, 2}, {4023, 3}, {4024, 4}, {4025, 5}},
        {{4026, 0}, {4027, 1}, {4028, 2}, {4029, 3}},
        {{4030, 0}, {4031, 1}},
        {{4032, 0}, {4033, 1}, {4034, 2}, {4035, 3}},
    };
    static const std::vector<CLabel> kNone;
    // A category out of range gets the empty list, so CategoryRows returns no rows for it.
    return a_nCategory >= 0 && a_nCategory < catCount ? kLabels[a_nCategory] : kNone;
}

} // namespace

std::vector<CRow> CategoryRows(int a_nCategory, const std::vector<std::uint32_t>& a_interfaces,
                               const IStringTable& a_strings)
{
    std::vector<CRow> rows;
    if (a_nCategory == catInterface) {
        const std::string strNumber = a_strings.Load(kIdsInterfaceNumber);
        for (std::uint32_t n : a_interfaces) {
            for (const CLabel& label : Labels(a_nCategory)) {
                std::string strLabel = a_strings.Load(label.nId);
                // With one interface the labels stay plain. With two or more, such as 1 and 2,
                // each label gets its interface's number from the "(%d)" string, and the rows come
                // interface by interface.
                if (a_interfaces.size() > 1)
                    strLabel += WithNumber(strNumber, n);
                rows.push_back({strLabel, InterfaceKey(n, label.nKey)});
            }
        }
        return rows;
    }
    for (const CLabel& label : Labels(a_nCategory))
        rows.push_back({a_strings.Load(label.nId), label.nKey});
    return rows;
}

std::string ValueText(int a_nCategory, std::int32_t a_nTag, const CMibValue& a_value, const IStringTable& a_strings)
{
    std::vector<std::uint8_t> abBytes;
    std::uint32_t dw = 0;
    std::int32_t n = 0;
    switch (a_nCategory) {
    // Tag 1 is the uptime in time ticks; every other system tag is a text.
    case catSystem:
        if (a_nTag == 1)
            return a_value.GetTimeTicks(dw) ? FormatUpTime(dw, a_strings) : a_strings.Load(kIdsError);
        return TextOrError(a_value, a_strings);
    case catInterface:
        if (a_nTag == 1)
            return GaugeText(a_value, a_strings);
        if (a_nTag == 2)
            return a_value.GetOctets(abBytes) ? FormatHexBytes(abBytes) : a_strings.Load(kIdsError);
        return TextOrError(a_value, a_strings);
    case catIp:
        if (a_nTag == 2 || a_nTag == 3)
            return a_value.GetIpAddress(abBytes) ? FormatDotted(abBytes) : a_strings.Load(kIdsError);
        if (a_nTag == 4)
            return a_value.GetInteger(n) ? FormatBroadcast(n) : a_strings.Load(kIdsError);
        return CounterText(a_value, a_strings);
    case catTcp:
        // Tag 0 is read as a gauge, every other TCP tag as a counter.
        return a_nTag == 0 ? GaugeText(a_value, a_strings) : CounterText(a_value, a_strings);
    // The ICMP, UDP and SNMP categories, and any other value, show counters.
    default:
        return CounterText(a_value, a_strings);
    }
}

std::vector<std::uint8_t> ChooseAddress(const CMibValueList& a_rows, std::string& a_strText)
{
    std::vector<std::uint8_t> abAddress;
    for (const CMibValue& row : a_rows) {
        if (!row.GetIpAddress(abAddress))
            continue;
        a_strText = FormatDotted(abAddress);
        if (a_strText != "127.0.0.1")
            return abAddress;
        abAddress.clear();
    }
    // Reached when no address other than the loopback came. a_strText then holds the last address
    // read, or its earlier content when no row held an IP address.
    abAddress.clear();
    return abAddress;
}

} // namespace network

namespace paper {

std::string AmountText(Amount a_kind, bool a_bHasValue, std::int32_t a_nValue, const std::string& a_strUnit,
                       const IStringTable& a_strings)
{
    if (!a_bHasValue)
        return a_strings.Load(kIdsError);
    // The special values have their own words (the unit plays no part).
    const bool bLevel = a_kind == Amount::InputLevel || a_kind == Amount::OutputRemaining;
    // -1 and -2 are special for every kind, -3 only for the two level kinds. A capacity of -3
    // falls through and shows as "-3 " followed by the unit.
    if (a_nValue == -1 || a_nValue == -2 || (bLevel && a_nValue == -3)) {
        switch (a_kind) {
        case Amount::InputCapacity: return FormatInputCapacity(a_nValue, 0, a_strings);
        case Amount::InputLevel: return FormatInputLevel(a_nValue, 0, a_strings);
        case Amount::OutputCapacity: return FormatOutputCapacity(a_nValue, 0, a_strings);
        case Amount::OutputRemaining: return FormatOutputRemaining(a_nValue, 0, a_strings);
        }
    }
    return FormatDecimal(a_nValue) + " " + a_strUnit;
}

} // namespace paper
