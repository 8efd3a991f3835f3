// The parameters of the messages Mapwick's workers post to its main
// window, packed as the window system carries them. Portable, so that what
// the 16 bits keep and lose can be checked anywhere.
#pragma once

#include <cstdint>

// The parameters of RequestSearchData and RequestWriteAlertMessage, 16 bits
// each: the map id and the object in wParam, a value (status or severity)
// and the device index in lParam.
inline std::uintptr_t ObjectParam(std::int32_t a_nMapId, std::uint32_t a_nObject)
{
    return (static_cast<std::uintptr_t>(static_cast<std::uint32_t>(a_nMapId) & 0xFFFF) << 16) | (a_nObject & 0xFFFF);
}
inline std::intptr_t ValueParam(std::int32_t a_nValue, std::int32_t a_nDevice)
{
    return static_cast<std::intptr_t>((static_cast<std::uint32_t>(a_nValue) & 0xFFFF) << 16 |
                               (static_cast<std::uint32_t>(a_nDevice) & 0xFFFF));
}
inline std::uint32_t ParamObject(std::uintptr_t a_wParam) { return static_cast<std::uint32_t>(a_wParam & 0xFFFF); }
inline std::int32_t ParamMapId(std::uintptr_t a_wParam) { return static_cast<std::int32_t>((a_wParam >> 16) & 0xFFFF); }
inline std::int32_t ParamDevice(std::intptr_t a_lParam) { return static_cast<std::int32_t>(a_lParam & 0xFFFF); }
inline std::int32_t ParamValue(std::intptr_t a_lParam) { return static_cast<std::int32_t>((a_lParam >> 16) & 0xFFFF); }
