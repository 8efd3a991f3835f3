/* The device dialogs of the status window: templates and controls. */
#pragma once

#define IDD_DLG_CONSUMABLE 145
#define IDD_DLG_NETWORK 146

#define IDC_PRODUCT_NAME 1014
/* Consumables */
#define IDC_SUPPLIES 1015
#define IDC_PRINTING_DEVICE 1019
#define IDC_PAGES_PRINTED 1021
/* Network */
#define IDC_CATEGORIES 1021
#define IDC_INFORMATION 1023
