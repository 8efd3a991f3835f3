// The help file of both programs: "Mapwick.hlp" in the install folder that
// the product key's "Install" value names.
#pragma once

#include <string>

inline constexpr wchar_t kHelpFileName[] = L"Mapwick.hlp";

// a_strInstall with a backslash appended unless it ends in one, then the
// file name (so an empty folder gives "\Mapwick.hlp").
std::wstring HelpFilePathIn(const std::wstring& a_strInstall);
// The same from the registry; an unreadable "Install" counts as empty.
std::wstring ReadHelpFilePath();
