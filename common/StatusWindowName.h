// The names of a printer's single-instance objects, which Vigilo creates and
// Mapwick looks up: "Vigilo_Mutex_%s_%d" and "Vigilo_Hwnd_%s_%d", the
// address in its normal form and the device index. Portable, so that both
// programs and the tests build them one way.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr char kStatusWindowMutexPrefix[] = "Vigilo_Mutex_";
inline constexpr char kStatusWindowMapPrefix[] = "Vigilo_Hwnd_";

// a_prefix, the address, "_" and the index in decimal, with every ":" turned
// into "." (object names may not hold the colon of an IPX address).
std::string StatusWindowObjectName(std::string_view a_prefix, std::string_view a_address, std::int32_t a_nIndex);
