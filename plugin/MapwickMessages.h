// Mapwick's registered window messages: the names, and the ids the window
// system gives them, registered once at program start.
#pragma once

#include <windows.h>

#include <cstdint>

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

// The parameters of RequestSearchData and RequestWriteAlertMessage, 16 bits
// each: the map id and the object in wParam, a value (status or severity)
// and the device index in lParam.
inline WPARAM ObjectParam(std::int32_t a_nMapId, std::uint32_t a_nObject)
{
    return (static_cast<WPARAM>(static_cast<std::uint32_t>(a_nMapId) & 0xFFFF) << 16) | (a_nObject & 0xFFFF);
}
inline LPARAM ValueParam(std::int32_t a_nValue, std::int32_t a_nDevice)
{
    return static_cast<LPARAM>((static_cast<std::uint32_t>(a_nValue) & 0xFFFF) << 16 |
                               (static_cast<std::uint32_t>(a_nDevice) & 0xFFFF));
}
inline std::uint32_t ParamObject(WPARAM a_wParam) { return static_cast<std::uint32_t>(a_wParam & 0xFFFF); }
inline std::int32_t ParamMapId(WPARAM a_wParam) { return static_cast<std::int32_t>((a_wParam >> 16) & 0xFFFF); }
inline std::int32_t ParamDevice(LPARAM a_lParam) { return static_cast<std::int32_t>(a_lParam & 0xFFFF); }
inline std::int32_t ParamValue(LPARAM a_lParam) { return static_cast<std::int32_t>((a_lParam >> 16) & 0xFFFF); }
