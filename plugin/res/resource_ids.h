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
#include "dlg_security.h"
#include "dlg_setup.h"

namespace mapwick_resources {

using namespace resources;

// Dialog numbers from every dialog header, the message and security dialogs included. Each kind is
// checked on its own, so a dialog may share a number with an icon.
inline constexpr int kDialogs[] = {IDD_DLG_SETUP, IDD_DLG_SEARCH, IDD_ABOUT, IDD_MESSAGE, IDD_DLG_SECURITY};
// The dialog, icon and accelerator ranges are equal, yet each is checked apart, one per kind.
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
                                         IDC_COMMUNITY,    IDC_LAST_CYCLE,   IDC_SETUP_SECURITY};
// Each dialog's list is checked alone: a control number must be unique only within its dialog,
// which lets kIdOk, kIdCancel and ID_CMD_HELP recur in several dialogs.
inline constexpr int kSecurityControls[] = {
    kIdOk, kIdCancel, ID_CMD_HELP, IDC_SEC_READ_COMMUNITY, IDC_SEC_STATUS_COMMUNITY, IDC_SEC_VERSION,
    IDC_SEC_ALLOW_V1, IDC_SEC_V3_TRAPS_ONLY, IDC_SEC_USER, IDC_SEC_LEVEL, IDC_SEC_AUTH, IDC_SEC_AUTH_PASS,
    IDC_SEC_PRIV, IDC_SEC_PRIV_PASS, IDC_SEC_CONTEXT, IDC_SEC_TEST_ADDRESS, IDC_SEC_TEST, IDC_SEC_TEST_RESULT,
    IDC_SEC_LABEL_READ, IDC_SEC_LABEL_STATUS, IDC_SEC_LABEL_VERSION, IDC_SEC_LABEL_USER, IDC_SEC_LABEL_LEVEL,
    IDC_SEC_LABEL_AUTH, IDC_SEC_LABEL_AUTH_PASS, IDC_SEC_LABEL_PRIV, IDC_SEC_LABEL_PRIV_PASS, IDC_SEC_LABEL_CONTEXT,
    IDC_SEC_LABEL_ADDRESS, IDC_SEC_GROUP_V3, IDC_SEC_GROUP_TEST};
// The search dialog has kIdCancel but no kIdOk.
inline constexpr int kSearchControls[] = {IDC_SEARCH_MESSAGE, IDC_SEARCH_PROGRESS, kIdCancel};
inline constexpr int kAboutControls[] = {IDC_ABOUT_PRODUCT, IDC_ABOUT_COPYRIGHT, kIdOk};
inline constexpr int kMessageControls[] = {kIdOk, IDC_MESSAGE_ICON, IDC_MESSAGE_TEXT};
// One range serves the controls of every dialog.
inline constexpr CRange kControlRange{1, 57670};

// The string table (strings.inc).
inline constexpr int kStrings[] = {
#define LUMET_STRING(a_id, a_text) a_id,
#include "strings.inc"
#undef LUMET_STRING
};
// The preprocessor makes the list above: strings.inc expands each LUMET_STRING to its id and a
// comma. The macro is undefined right after, so strings.inc can be included elsewhere with a
// definition of its own.
inline constexpr CRange kStringRange{1, 65535};

// The registered window messages.
inline constexpr const wchar_t* kMessageNames[] = {
    kMsgNameRequestPollingData, kMsgNameRequestSearchData,  kMsgNameFindOrvanSymbol,
    kMsgNameResetOrvanSymbol,   kMsgNameFinishSearchSymbol, kMsgNameRequestWriteAlertMessage,
    kMsgNameCancelSearch,       kMsgNameContinueWork,
};

// These checks run at compile time, so Distinct and Within must be usable in constant expressions;
// a clash stops the build with the message of its kind.
static_assert(Distinct(kDialogs) && Within(kDialogs, kDialogRange), "a dialog number is taken twice");
static_assert(Distinct(kIcons) && Within(kIcons, kIconRange), "an icon number is taken twice");
static_assert(Distinct(kAccelerators) && Within(kAccelerators, kAcceleratorRange), "an accelerator table clashes");
static_assert(Distinct(kSetupControls) && Within(kSetupControls, kControlRange), "a Setup control clashes");
static_assert(Distinct(kSecurityControls) && Within(kSecurityControls, kControlRange), "a security control clashes");
static_assert(Distinct(kSearchControls) && Within(kSearchControls, kControlRange), "a search control clashes");
static_assert(Distinct(kAboutControls) && Within(kAboutControls, kControlRange), "an About control clashes");
static_assert(Distinct(kMessageControls) && Within(kMessageControls, kControlRange), "a message control clashes");
static_assert(Distinct(kStrings) && Within(kStrings, kStringRange), "a string number is taken twice");
// Names are compared as texts: the window system gives one number per registered name, so two
// messages with one name would share a number.
static_assert(DistinctTexts(kMessageNames), "a registered message name is taken twice");

} // namespace mapwick_resources
