// The SNMP communities the programs fix. One list, so that the plug-in's
// reads, its events, the community its notification listener starts with
// and the status window's default cannot drift apart.
#pragma once

// The read community: every read of the plug-in (search, polling, the names
// a notification's alerts refer to), its events to the management station,
// the notification community it starts with, and the status window's
// default ("/C").
inline constexpr char kReadCommunity[] = "vestry";
// The same as a registry text: the default of the "Community_Name" setting.
inline constexpr wchar_t kReadCommunityW[] = L"vestry";

// The community the plug-in gives the status window it starts.
inline constexpr char kStatusCommunity[] = "rivod";
