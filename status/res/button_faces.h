/* The faces that the status window's bitmap buttons host: child templates
 * and their controls. */
#pragma once

#define IDD_BTN_ONOFFLINE 154
#define IDD_DLG_BUTTON_CHILD 166
#define IDC_ONOFF_LAMP 1052
#define IDC_ONOFF_CAPTION 1053
#define IDC_BUTTON_ICON 1056
#define IDC_BUTTON_CAPTION 1057
