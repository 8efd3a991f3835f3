// Mapwick's registered window messages: the names, and the ids the window
// system gives them, registered once at program start.
#pragma once

#include <windows.h>

#include <cstdint>

#include "MapwickParams.h"

inline constexpr wchar_t kMsgNameRequestPollingData[] = L"Lumet:RaduRaZu3:Mapwick:RequestPollingData";
inline constexpr wchar_t kMsgNameRequestSearchData[] = L"Lumet:RaduRaZu3:Mapwick:RequestSearchData";
inline constexpr wchar_t kMsgNameFindOrvanSymbol[] = L"Lumet:RaduRaZu3:Mapwick:FindOrvanSymbol";
inline constexpr wchar_t kMsgNameResetOrvanSymbol[] = L"Lumet:RaduRaZu3:Mapwick:ResetOrvanSymbol";
inline constexpr wchar_t kMsgNameFinishSearchSymbol[] = L"Lumet:RaduRaZu3:Mapwick:FinishSearchSymbol";
inline constexpr wchar_t kMsgNameRequestWriteAlertMessage[] = L"Lumet:RaduRaZu3:Mapwick:RequestWriteAlertMessage";
inline constexpr wchar_t kMsgNameCancelSearch[] = L"Lumet:RaduRaZu3:Mapwick:CancelSearch";

// The ids; 0 until registered.
extern UINT g_nMsgRequestPollingData;
extern UINT g_nMsgRequestSearchData;
extern UINT g_nMsgFindOrvanSymbol;
extern UINT g_nMsgResetOrvanSymbol;
extern UINT g_nMsgFinishSearchSymbol;
extern UINT g_nMsgRequestWriteAlertMessage;
extern UINT g_nMsgCancelSearch;

// False when the window system refuses a name.
bool RegisterMapwickMessages();
