// What the status window's details dialog makes of the printer's answers:
// the texts of its rows, the emulation check, the storages and device
// names it reads, the panel-command table, and which picture, lamp and
// alert icon stand for what. Portable, so that it is tested natively.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "MibRequest.h"

class IStringTable;

namespace details {

// Row keys of the details list (the first step's tags 0 to 4 are the keys
// of their rows); tag 9 asks for hrDeviceID.
enum Row : std::int32_t {
    rowProductName = 0,
    rowAdministrator = 1,
    rowMacAddress = 2,
    rowIpAddress = 3,
    rowIpxName = 4,
    rowMemory = 5,
    rowHdd = 6,
    rowFeed = 7,
    rowEject = 8,
    rowCount = 9,
};
inline constexpr std::int32_t kTagDeviceId = 9;

// The text a row shows for a value of the first step: a text, the MAC
// address in hexadecimal or the IP address in dotted form, or "error" for a
// value of another type (also a value that never came).
std::string FirstStepText(std::int32_t a_nTag, const CMibValue& a_value, const IStringTable& a_strings);

// Whether hrDeviceID names a printer that emulates another: the identifier's
// components from the eleventh on, each read as one character, contain
// "Emulate". Identifiers shorter than the maker's device prefix never do.
bool IsEmulating(const CMibValue& a_deviceId);

// The storage indexes (last component) of walked hrStorageDescr rows whose
// text is exactly a_description.
std::vector<std::uint32_t> StorageIndexes(const CMibValueList& a_rows, std::string_view a_description);

// The texts of walked rows, in walk order, joined by ", ".
std::string JoinTexts(const CMibValueList& a_rows);

// The panel-command table: command code to row index, from a walk of the
// codes column.
std::map<std::int32_t, std::int32_t> CommandMap(const CMibValueList& a_rows);

// The printer picture for prtMarkerMarkTech.
unsigned PictureForMarkTech(std::int32_t a_nMarkTech);
// The image of the alert list for an alert's icon bitmap (0: blank).
int AlertImageIndex(std::int32_t a_nIconBitmap);

} // namespace details
