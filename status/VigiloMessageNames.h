// The names of Vigilo's registered window messages (portable, so that the
// resource registry can check them in every build).
#pragma once

inline constexpr wchar_t kMsgNameFinishMibAccess[] = L"ORVAN:FinishMibAccess";
inline constexpr wchar_t kMsgNameFinishMibAccessSheet[] = L"ORVAN:FinishMibAccessSheet";
inline constexpr wchar_t kMsgNameFindAlert[] = L"ORVAN:FindAlert";
inline constexpr wchar_t kMsgNameCloseDlg[] = L"ORVAN:CloseDlg";
