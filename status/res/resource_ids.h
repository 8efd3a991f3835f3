// Every number Vigilo's resources take, by kind, and the names of its
// registered window messages (the numbers of those the window system
// gives). Add a resource here with its number: a number taken twice within
// its kind, or outside its kind's range, fails the build.
#pragma once

#include "DlgMessageIds.h"
#include "ResourceRegistry.h"
#include "VigiloMessageNames.h"
#include "accelerators.h"
#include "art.h"
#include "button_faces.h"
#include "dlg_devices.h"
#include "dlg_main.h"

namespace vigilo_resources {

using namespace resources;

// Every dialog template, IDD_MESSAGE from DlgMessageIds.h among them; only numbers listed in these
// arrays are checked, so a new resource passes the build unchecked until it is added.
inline constexpr int kDialogs[] = {IDD_DLG_MAIN,  IDD_DLG_CONSUMABLE, IDD_DLG_NETWORK,   IDD_DLG_PAPER,        IDD_DLG_PAPER_PAGE,
                                   IDD_DLG_PRINTER, IDD_BTN_ONOFFLINE, IDD_DLG_BUTTON_CHILD, IDD_MESSAGE};
// Kinds are checked apart, so equal numbers in different kinds are allowed: dialog
// IDD_BTN_ONOFFLINE and bitmap IDB_SIGNAL_RED are both 154.
inline constexpr CRange kDialogRange{128, 199};
inline constexpr int kIcons[] = {IDI_PROGRAM_SMALL, IDI_VIGILO};
inline constexpr CRange kIconRange{128, 199};
// All 27 bitmaps of art.h: lamps, button faces with masks, printer and alert pictures.
inline constexpr int kBitmaps[] = {
    IDB_SIGNAL_DARK,       IDB_SIGNAL_GREEN,         IDB_SIGNAL_YELLOW,          IDB_SIGNAL_RED,
    IDB_SIGNAL_CABLE,      IDB_SIGNAL_TOOLS,         IDB_LAMP_GREEN,             IDB_LAMP_DARK,
    IDB_BUTTON_CARTRIDGE,  IDB_BUTTON_CARTRIDGE_MASK, IDB_BUTTON_PAPER,          IDB_BUTTON_PAPER_MASK,
    IDB_BUTTON_NETWORK,    IDB_BUTTON_NETWORK_MASK,  IDB_BUTTON_PRINTER_TOOLS,   IDB_BUTTON_PRINTER_TOOLS_MASK,
    IDB_PRINTER_DOTMATRIX, IDB_PRINTER_INKJET,       IDB_PRINTER_LASER,          IDB_PRINTER_BLANK,
    IDB_ALERT_BLANK,       IDB_ALERT_COVER_OPEN,     IDB_ALERT_EXCLAMATION,      IDB_ALERT_NO_INK_TONER,
    IDB_ALERT_PAPER_JAM,   IDB_ALERT_NO_PAPER,       IDB_ALERT_NO_RIBBON,
};
inline constexpr CRange kBitmapRange{128, 199};
// The one accelerator table, given to CDlgModaless at start.
inline constexpr int kAccelerators[] = {IDR_ACCEL_MODALESS};
inline constexpr CRange kAcceleratorRange{128, 199};

// The controls of each dialog.
inline constexpr int kMainControls[] = {IDC_SIGNAL,         IDC_PICTURE,        IDC_ALERTS,        IDC_ONOFFLINE,
                                        IDC_EJECT,          IDC_CLEAR_ERROR,    IDC_DETAILS,       IDC_DEVICE_PAPER,
                                        IDC_DEVICE_CONSUMABLES, IDC_DEVICE_NETWORK, IDC_DEVICE_PRINTER, IDC_REFRESH,
                                        kIdOk,              ID_CMD_HELP};
// Like the main, network, paper and printer lists, this one holds the shared IDC_REFRESH, kIdOk
// and ID_CMD_HELP, so a new control of these dialogs must differ from them too.
inline constexpr int kConsumableControls[] = {IDC_PRODUCT_NAME, IDC_PRINTING_DEVICE, IDC_PAGES_PRINTED, IDC_SUPPLIES,
                                              IDC_REFRESH,      kIdOk,               ID_CMD_HELP};
inline constexpr int kNetworkControls[] = {IDC_PRODUCT_NAME, IDC_CATEGORIES, IDC_INFORMATION, IDC_REFRESH, kIdOk,
                                           ID_CMD_HELP};
// Only the paper and printer dialogs carry kIdCancel.
inline constexpr int kPaperControls[] = {IDC_PRODUCT_NAME, IDC_PAPER_TABS, IDC_REFRESH, kIdOk, kIdCancel, ID_CMD_HELP};
// The paper page's three controls; IDC_PAGE_DEVICES is 1015 like IDC_SUPPLIES, allowed as they sit
// in separate lists.
inline constexpr int kPaperPageControls[] = {IDC_PAGE_LABEL, IDC_PAGE_DEFAULT, IDC_PAGE_DEVICES};
inline constexpr int kPrinterControls[] = {
    IDC_PRODUCT_NAME, IDC_PRINTER_INFO, IDC_TEST_GROUP,  IDC_TEST_STATUS,   IDC_TEST_DUPLEX, IDC_TEST_NETWORK,
    IDC_TEST_DEMO,    IDC_STANDBY,      IDC_STANDBY_TIME, IDC_TONER_SAVE,   IDC_TONER_ERROR, IDC_SIZE_IGNORE,
    IDC_EJECT_BLANK,  IDC_FINEDGE,      IDC_AUTO_CONTINUE, IDC_PAGE_PROTECT, IDC_REFRESH,     kIdOk,
    kIdCancel,        ID_CMD_HELP};
inline constexpr int kOnOffControls[] = {IDC_ONOFF_LAMP, IDC_ONOFF_CAPTION};
inline constexpr int kButtonFaceControls[] = {IDC_BUTTON_ICON, IDC_BUTTON_CAPTION};
// The message dialog's OK button, icon and text, checked like a dialog of Vigilo's own.
inline constexpr int kMessageControls[] = {kIdOk, IDC_MESSAGE_ICON, IDC_MESSAGE_TEXT};
// One range serves every dialog's controls; a list is checked only against itself, never against
// another dialog's.
inline constexpr CRange kControlRange{1, 57670};

// The string table (strings.inc).
inline constexpr int kStrings[] = {
#define LUMET_STRING(a_id, a_text) a_id,
#include "strings.inc"
#undef LUMET_STRING
};
// The numbers come from strings.inc through the same LUMET_STRING macro VigiloStrings.cpp uses to
// build the table, so checked and built strings are one set.
inline constexpr CRange kStringRange{1, 65535};

// The registered window messages.
inline constexpr const wchar_t* kMessageNames[] = {kMsgNameFinishMibAccess, kMsgNameFinishMibAccessSheet,
                                                   kMsgNameFindAlert, kMsgNameCloseDlg};

// Each assert is evaluated at compile time, so Distinct and Within must be constant expressions;
// one assert covers both duplicates and range, and its text reads the same for either.
static_assert(Distinct(kDialogs) && Within(kDialogs, kDialogRange), "a dialog number is taken twice");
static_assert(Distinct(kIcons) && Within(kIcons, kIconRange), "an icon number is taken twice");
static_assert(Distinct(kBitmaps) && Within(kBitmaps, kBitmapRange), "a bitmap number is taken twice");
static_assert(Distinct(kAccelerators) && Within(kAccelerators, kAcceleratorRange), "an accelerator table clashes");
// A clash here would give two controls of the main dialog one number.
static_assert(Distinct(kMainControls) && Within(kMainControls, kControlRange), "a main window control clashes");
static_assert(Distinct(kConsumableControls) && Within(kConsumableControls, kControlRange), "a consumables control clashes");
static_assert(Distinct(kNetworkControls) && Within(kNetworkControls, kControlRange), "a network control clashes");
static_assert(Distinct(kPaperControls) && Within(kPaperControls, kControlRange), "a paper control clashes");
static_assert(Distinct(kPaperPageControls) && Within(kPaperPageControls, kControlRange), "a paper page control clashes");
static_assert(Distinct(kPrinterControls) && Within(kPrinterControls, kControlRange), "a printer control clashes");
static_assert(Distinct(kOnOffControls) && Within(kOnOffControls, kControlRange), "an on/off-line face control clashes");
static_assert(Distinct(kButtonFaceControls) && Within(kButtonFaceControls, kControlRange), "a button face control clashes");
static_assert(Distinct(kMessageControls) && Within(kMessageControls, kControlRange), "a message control clashes");
// Strings are checked against their own range, 1 to 65535, apart from the other kinds.
static_assert(Distinct(kStrings) && Within(kStrings, kStringRange), "a string number is taken twice");
// Names are compared as texts, since equal names would be given one id by RegisterWindowMessageW
// and two messages would become one.
static_assert(DistinctTexts(kMessageNames), "a registered message name is taken twice");

} // namespace vigilo_resources
