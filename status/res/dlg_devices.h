/* The device dialogs of the status window: templates and controls. */
#pragma once

#define IDD_DLG_CONSUMABLE 145
#define IDD_DLG_NETWORK 146

/* Shared by the consumables, network, paper and printer dialogs. */
#define IDC_PRODUCT_NAME 1014
/* Consumables */
#define IDC_SUPPLIES 1015
#define IDC_PRINTING_DEVICE 1019
/* Equal to IDC_CATEGORIES, and 1015 serves three controls: control numbers need differ only within
   one dialog, which resource_ids.h checks list by list. */
#define IDC_PAGES_PRINTED 1021
/* Network */
#define IDC_CATEGORIES 1021
#define IDC_INFORMATION 1023
/* Dialog numbers are checked against 128 to 199 in resource_ids.h. */
#define IDD_DLG_PAPER 148
#define IDD_DLG_PAPER_PAGE 143
#define IDD_DLG_PRINTER 147

/* Paper feed/eject */
#define IDC_PAPER_TABS 1042
#define IDC_PAGE_LABEL 1045
#define IDC_PAGE_DEFAULT 1011
#define IDC_PAGE_DEVICES 1015
/* Printer settings */
#define IDC_PRINTER_INFO 1015
#define IDC_TEST_GROUP 1049
#define IDC_TEST_STATUS 1040
#define IDC_TEST_DUPLEX 1026
#define IDC_TEST_NETWORK 1041
#define IDC_TEST_DEMO 1027
#define IDC_STANDBY 1028
#define IDC_STANDBY_TIME 1047
#define IDC_TONER_SAVE 1029
#define IDC_TONER_ERROR 1030
#define IDC_SIZE_IGNORE 1031
#define IDC_EJECT_BLANK 1032
#define IDC_FINEDGE 1033
#define IDC_AUTO_CONTINUE 1035
#define IDC_PAGE_PROTECT 1036
