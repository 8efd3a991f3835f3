/* The Setup dialog: Mapwick's settings, and its hidden main window. */
#pragma once

#define IDD_DLG_SETUP 129
#define IDC_STATUS_WATCH 1002
#define IDC_POLLING_TIME 1003
#define IDC_POLLING_SPIN 1005
#define IDC_AUTO_SEARCH 1006
#define IDC_TRAP_ACCEPT 1007
#define IDC_WRITE_EVENT 1011
#define IDC_COMMUNITY 1013
#define IDC_INTERVAL_LABEL 1014
#define IDC_COMMUNITY_LABEL 1015
#define IDC_MINUTES_LABEL 1018
#define IDC_LAST_CYCLE 1030
