/*
 * Pure functions that turn CMibValue answers into the details dialog's texts, numbers and image
 * ids; none keeps state between calls. Each falls back to a fixed result when a value is missing
 * or of another type: the "error" string, false, an empty list, the blank picture or image 0.
 */
#include "DetailsModel.h"

#include "StringTable.h"
#include "ValueFormat.h"
#include "art.h"

namespace details {

namespace {

constexpr unsigned kIdsError = 1015; // "error"
// The maker's device identifiers; the text starts after it and one more
// component (the text's length).
constexpr char kDevicePrefix[] = "1.3.6.1.4.1.32473.1.2.1";
constexpr std::size_t kFirstTextComponent = 10;

} // namespace

std::string FirstStepText(std::int32_t a_nTag, const CMibValue& a_value, const IStringTable& a_strings)
{
    std::string strText;
    std::vector<std::uint8_t> abBytes;
    // The tag picks the expected type. A value of another type, such as a text for rowMacAddress,
    // falls through to the "error" string.
    switch (a_nTag) {
    case rowMacAddress:
        if (a_value.GetOctets(abBytes))
            return FormatHexBytes(abBytes);
        break;
    case rowIpAddress:
        if (a_value.GetIpAddress(abBytes))
            return FormatDotted(abBytes);
        break;
    default:
        if (a_value.GetText(strText))
            return strText;
        break;
    }
    return a_strings.Load(kIdsError);
}

bool IsEmulating(const CMibValue& a_deviceId)
{
    CObjectId oid;
    // Only the prefix's component count is used here, not its components. An identifier with
    // exactly that many components runs no loop, gives an empty text and so false.
    if (!a_deviceId.GetObjectId(oid) || oid.GetCount() < CObjectId(kDevicePrefix).GetCount())
        return false;
    std::string strText;
    // Each component gives its low byte as one character; for example, component 69 gives 'E'.
    for (std::size_t i = kFirstTextComponent; i < oid.GetCount(); ++i)
        strText += static_cast<char>(oid[i] & 0xFF);
    return strText.find("Emulate") != std::string::npos;
}

std::vector<std::uint32_t> StorageIndexes(const CMibValueList& a_rows, std::string_view a_description)
{
    std::vector<std::uint32_t> indexes;
    std::string strText;
    for (const CMibValue& row : a_rows) {
        const CObjectId& oid = row.GetIdentifier();
        // The comparison is exact and case-sensitive. A row with an empty identifier has no index
        // and is skipped.
        if (!oid.IsEmpty() && row.GetText(strText) && strText == a_description)
            indexes.push_back(oid.Last());
    }
    return indexes;
}

std::string JoinTexts(const CMibValueList& a_rows)
{
    std::string strJoined;
    std::string strText;
    bool bFirst = true;
    for (const CMibValue& row : a_rows) {
        // bFirst turns false only once a text has been added, so skipped non-text rows leave no
        // empty ", , " entries.
        if (!row.GetText(strText))
            continue;
        if (!bFirst)
            strJoined += ", ";
        strJoined += strText;
        bFirst = false;
    }
    return strJoined;
}

std::map<std::int32_t, std::int32_t> CommandMap(const CMibValueList& a_rows)
{
    std::map<std::int32_t, std::int32_t> map;
    for (const CMibValue& row : a_rows) {
        std::int32_t nCode = 0;
        const CObjectId& oid = row.GetIdentifier();
        // A code that appears twice keeps the row index of the later row.
        if (!oid.IsEmpty() && row.GetInteger(nCode))
            map[nCode] = static_cast<std::int32_t>(oid.Last());
    }
    return map;
}

unsigned PictureForMarkTech(std::int32_t a_nMarkTech)
{
    // Values outside 4, 6–11 and 12–14, such as 5 or a negative one, give the blank picture.
    if (a_nMarkTech == 4)
        return IDB_PRINTER_LASER;
    if (a_nMarkTech >= 6 && a_nMarkTech <= 11)
        return IDB_PRINTER_DOTMATRIX;
    if (a_nMarkTech >= 12 && a_nMarkTech <= 14)
        return IDB_PRINTER_INKJET;
    return IDB_PRINTER_BLANK;
}

int AlertImageIndex(std::int32_t a_nIconBitmap)
{
    switch (a_nIconBitmap) {
    case IDB_ALERT_COVER_OPEN: return 1;
    case IDB_ALERT_NO_INK_TONER: return 2;
    case IDB_ALERT_EXCLAMATION: return 3;
    case IDB_ALERT_NO_PAPER: return 4;
    case IDB_ALERT_PAPER_JAM: return 5;
    case IDB_ALERT_NO_RIBBON: return 6;
    default: return 0;
    }
}

} // namespace details
