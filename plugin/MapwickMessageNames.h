// The names of Mapwick's registered window messages (portable, so that the
// resource registry can check them in every build).
#pragma once

inline constexpr wchar_t kMsgNameRequestPollingData[] = L"Lumet:RaduRaZu3:Mapwick:RequestPollingData";
inline constexpr wchar_t kMsgNameRequestSearchData[] = L"Lumet:RaduRaZu3:Mapwick:RequestSearchData";
inline constexpr wchar_t kMsgNameFindOrvanSymbol[] = L"Lumet:RaduRaZu3:Mapwick:FindOrvanSymbol";
inline constexpr wchar_t kMsgNameResetOrvanSymbol[] = L"Lumet:RaduRaZu3:Mapwick:ResetOrvanSymbol";
inline constexpr wchar_t kMsgNameFinishSearchSymbol[] = L"Lumet:RaduRaZu3:Mapwick:FinishSearchSymbol";
inline constexpr wchar_t kMsgNameRequestWriteAlertMessage[] = L"Lumet:RaduRaZu3:Mapwick:RequestWriteAlertMessage";
inline constexpr wchar_t kMsgNameCancelSearch[] = L"Lumet:RaduRaZu3:Mapwick:CancelSearch";
// Mapwick to itself: the next slice of long work (a search's offer, a
// polling cycle's printers).
inline constexpr wchar_t kMsgNameContinueWork[] = L"Lumet:RaduRaZu3:Mapwick:ContinueWork";
