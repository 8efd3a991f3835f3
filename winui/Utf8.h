// UTF-8 (the programs' texts) to UTF-16 (the Windows calls') and back. Text
// that does not convert gives empty text.
#pragma once

#include <string>
#include <string_view>

namespace winui {

std::string Utf8FromWide(std::wstring_view a_str);
std::wstring WideFromUtf8(std::string_view a_str);

} // namespace winui
