// Every number Mapwick's resources take, by kind, and the names of its
// registered window messages (the numbers of those the window system
// gives). Add a resource here with its number: a number taken twice within
// its kind, or outside its kind's range, fails the build.
#pragma once

#include "DlgMessageIds.h"
#include "MapwickMessageNames.h"
#include "ResourceRegistry.h"
#include "accelerators.h"
#include "dlg_about.h"
#include "dlg_search.h"
#include "dlg_setup.h"

namespace mapwick_resources {

using namespace resources;

inline constexpr int kDialogs[] = {IDD_DLG_SETUP, IDD_DLG_SEARCH, IDD_ABOUT, IDD_MESSAGE};
inline constexpr CRange kDialogRange{128, 199};
inline constexpr int kIcons[] = {IDI_PROGRAM, IDI_PROGRAM_SMALL};
inline constexpr CRange kIconRange{128, 199};
inline constexpr int kAccelerators[] = {IDR_ACCEL_MODALESS};
inline constexpr CRange kAcceleratorRange{128, 199};
// Commands the accelerators send, beside the controls' own.
inline constexpr int kCommands[] = {ID_CMD_HELP};

// The controls of each dialog.
inline constexpr int kSetupControls[] = {kIdOk,           kIdCancel,         ID_CMD_HELP,      IDC_STATUS_WATCH,
                                         IDC_POLLING_TIME, IDC_POLLING_SPIN, IDC_AUTO_SEARCH,  IDC_INTERVAL_LABEL,
                                         IDC_TRAP_ACCEPT,  IDC_COMMUNITY_LABEL, IDC_MINUTES_LABEL, IDC_WRITE_EVENT,
                                         IDC_COMMUNITY,    IDC_LAST_CYCLE};
inline constexpr int kSearchControls[] = {IDC_SEARCH_MESSAGE, IDC_SEARCH_PROGRESS, kIdCancel};
inline constexpr int kAboutControls[] = {IDC_ABOUT_PRODUCT, IDC_ABOUT_COPYRIGHT, kIdOk};
inline constexpr int kMessageControls[] = {kIdOk, IDC_MESSAGE_ICON, IDC_MESSAGE_TEXT};
inline constexpr CRange kControlRange{1, 57670};

// The string table (strings.inc).
inline constexpr int kStrings[] = {
#define LUMET_STRING(a_id, a_text) a_id,
#include "strings.inc"
#undef LUMET_STRING
};
inline constexpr CRange kStringRange{1, 65535};

// The registered window messages.
inline constexpr const wchar_t* kMessageNames[] = {
    kMsgNameRequestPollingData, kMsgNameRequestSearchData,  kMsgNameFindOrvanSymbol,
    kMsgNameResetOrvanSymbol,   kMsgNameFinishSearchSymbol, kMsgNameRequestWriteAlertMessage,
    kMsgNameCancelSearch,       kMsgNameContinueWork,
};

static_assert(Distinct(kDialogs) && Within(kDialogs, kDialogRange), "a dialog number is taken twice");
static_assert(Distinct(kIcons) && Within(kIcons, kIconRange), "an icon number is taken twice");
static_assert(Distinct(kAccelerators) && Within(kAccelerators, kAcceleratorRange), "an accelerator table clashes");
static_assert(Distinct(kSetupControls) && Within(kSetupControls, kControlRange), "a Setup control clashes");
static_assert(Distinct(kSearchControls) && Within(kSearchControls, kControlRange), "a search control clashes");
static_assert(Distinct(kAboutControls) && Within(kAboutControls, kControlRange), "an About control clashes");
static_assert(Distinct(kMessageControls) && Within(kMessageControls, kControlRange), "a message control clashes");
static_assert(Distinct(kStrings) && Within(kStrings, kStringRange), "a string number is taken twice");
static_assert(DistinctTexts(kMessageNames), "a registered message name is taken twice");

} // namespace mapwick_resources
