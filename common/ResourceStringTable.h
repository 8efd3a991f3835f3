// The portable code's string table (IStringTable) answered from the
// program's STRINGTABLE resources, in UTF-8: the Windows side of the string
// tables, on the class layer's resource loading.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "StringTable.h"
#include "Utf8.h"

class CResourceStringTable : public IStringTable {
public:
    std::string Load(unsigned a_nId) const override;
};

// The program's string table (one for all: it holds no state).
const CResourceStringTable& ResourceStrings();

// UTF-16 to UTF-8 and back; empty for empty input or a failed conversion
// (bytes that are no UTF-8 become U+FFFD).
using winui::Utf8FromWide;
using winui::WideFromUtf8;
// A text that came from a printer (or was composed with one): UTF-8 when it
// is valid UTF-8, otherwise each byte read as Windows-1252, so that a
// printer's Latin-1 name shows as written.
std::wstring WideFromPrinterText(std::string_view a_str);
