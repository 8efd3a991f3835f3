/* The status window's main dialog: template and control identifiers. */
#pragma once

#define IDD_DLG_MAIN 129
#define IDI_VIGILO 131

#define IDC_DETAILS 1000
#define IDC_ONOFFLINE 1001
#define IDC_EJECT 1002
#define IDC_CLEAR_ERROR 1003
#define IDC_DEVICE_PAPER 1004
#define IDC_DEVICE_CONSUMABLES 1005
#define IDC_DEVICE_NETWORK 1006
#define IDC_DEVICE_PRINTER 1007
#define IDC_PICTURE 1008
#define IDC_SIGNAL 1009
#define IDC_ALERTS 1054
