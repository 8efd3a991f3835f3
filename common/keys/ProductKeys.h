// Names of the registry keys and values the programs read (all under
// HKEY_LOCAL_MACHINE), the position names of the dialogs, and the plug-in
// settings' defaults. One list, shared by the programs and by the
// installation step that creates the keys: the programs themselves never
// create a key, so a name spelt differently in two places would silently
// read as "missing".
#pragma once

#include "Communities.h"

// The product key and its values.
inline constexpr wchar_t kRegProductKey[] = L"SOFTWARE\\Lumet\\Lumet for OpenView";
inline constexpr wchar_t kRegInstall[] = L"Install";
inline constexpr wchar_t kRegMainTrace[] = L"Main_Trace";
inline constexpr wchar_t kRegMibTrace[] = L"Mib_Trace";

// The plug-in settings, in the subkey "Control" of the product key.
inline constexpr wchar_t kRegControlSubkey[] = L"Control";
inline constexpr wchar_t kRegControlKey[] = L"SOFTWARE\\Lumet\\Lumet for OpenView\\Control";
inline constexpr wchar_t kRegStatusWatch[] = L"Status_Watch";
inline constexpr wchar_t kRegAutoSearch[] = L"Auto_Search";
inline constexpr wchar_t kRegTrapAccept[] = L"Trap_Accept";
inline constexpr wchar_t kRegWriteEvent[] = L"Write_Event";
inline constexpr wchar_t kRegPollingTime[] = L"Polling_Time";
inline constexpr wchar_t kRegCommunityName[] = L"Community_Name";
// How many printers Mapwick reads at once; not written by the install step.
inline constexpr wchar_t kRegPollParallel[] = L"Poll_Parallel";

// SNMP credentials, in the subkey "Security" of the product key (the
// install step creates it empty; a missing value reads as its default, so
// that with nothing set every request is the community one it always was).
inline constexpr wchar_t kRegSecuritySubkey[] = L"Security";
inline constexpr wchar_t kRegSecurityKey[] = L"SOFTWARE\\Lumet\\Lumet for OpenView\\Security";
inline constexpr wchar_t kRegReadCommunity[] = L"Read_Community";      // REG_SZ, default kReadCommunity
inline constexpr wchar_t kRegStatusCommunity[] = L"Status_Community";  // REG_SZ, default kStatusCommunity
inline constexpr wchar_t kRegSnmpVersion[] = L"SNMP_Version";          // REG_DWORD 1 or 3: tried first
inline constexpr wchar_t kRegAllowV1[] = L"Allow_V1";                  // REG_DWORD: SNMPv1 as a fallback
inline constexpr wchar_t kRegV3TrapsOnly[] = L"V3_Traps_Only";         // REG_DWORD: drop v1/v2c traps
inline constexpr wchar_t kRegV3User[] = L"V3_User";                    // REG_SZ
inline constexpr wchar_t kRegV3Level[] = L"V3_Level";                  // REG_DWORD 1 noAuthNoPriv .. 3 authPriv
inline constexpr wchar_t kRegV3AuthProtocol[] = L"V3_Auth_Protocol";  // REG_DWORD, the library's numbers
inline constexpr wchar_t kRegV3PrivProtocol[] = L"V3_Priv_Protocol";  // REG_DWORD
inline constexpr wchar_t kRegV3Context[] = L"V3_Context";              // REG_SZ
// The pass phrases: REG_BINARY, protected by the system for this machine.
inline constexpr wchar_t kRegV3AuthPass[] = L"V3_Auth_Pass";
inline constexpr wchar_t kRegV3PrivPass[] = L"V3_Priv_Pass";

// What the plug-in uses when a setting is missing or unreadable.
inline constexpr unsigned long kDefaultStatusWatch = 1;
inline constexpr unsigned long kDefaultAutoSearch = 1;
inline constexpr unsigned long kDefaultTrapAccept = 0;
inline constexpr unsigned long kDefaultWriteEvent = 0;
inline constexpr unsigned long kDefaultPollingTime = 5;  // minutes
inline constexpr const auto& kDefaultCommunityName = kReadCommunityW;
inline constexpr unsigned long kDefaultPollParallel = 64;

// Window positions: one REG_DWORD per position name in "Control\WndPos".
inline constexpr wchar_t kRegWndPosSubkey[] = L"WndPos";
inline constexpr wchar_t kPosPlugInAbout[] = L"PlugInAbout";
inline constexpr wchar_t kPosPlugInSearch[] = L"PlugInSearch";
inline constexpr wchar_t kPosPlugInSetup[] = L"PlugInSetup";
inline constexpr wchar_t kPosMessage[] = L"Message";  // shared by both programs
inline constexpr wchar_t kPosStatusMain[] = L"StatusMain";
inline constexpr wchar_t kPosStatusConsumable[] = L"StatusConsumable";
inline constexpr wchar_t kPosStatusPaper[] = L"StatusPaper";
inline constexpr wchar_t kPosStatusNetwork[] = L"StatusNetwork";
inline constexpr wchar_t kPosStatusPrinter[] = L"StatusPrinter";
inline constexpr const wchar_t* kAllPositionNames[] = {
    kPosPlugInAbout,  kPosMessage,           kPosPlugInSearch,
    kPosPlugInSetup,  kPosStatusMain,        kPosStatusConsumable,
    kPosStatusPaper,  kPosStatusNetwork,     kPosStatusPrinter,
};
// A stored position value meaning "no position" (what the installation
// writes, so that the first close of the dialog has a value to write into).
inline constexpr unsigned long kNoPosition = 0xFFFFFFFFul;

// Values of the map platform and of the system that the plug-in reads.
inline constexpr wchar_t kRegPlatformKey[] =
    L"SOFTWARE\\Hewlett-Packard\\OpenView\\Network Node Manager";
inline constexpr wchar_t kRegPathName[] = L"PathName";
inline constexpr wchar_t kRegBrowserCommandKey[] = L"SOFTWARE\\Classes\\http\\shell\\open\\command";

// The maker's installer library: the folder it is installed in, read by the
// uninstall extension to load it.
inline constexpr wchar_t kRegQxapiKey[] = L"Software\\Orvan\\QXAPIInfo";
inline constexpr wchar_t kRegQxapiInstallDir[] = L"InstallDir";
