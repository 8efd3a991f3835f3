/*
 * Resource numbers of the bitmap-control test dialog and its three controls.
 */
#pragma once
#define IDD_BMP_TEST 220
#define IDC_BT_SIGNAL 2001
#define IDC_BT_MASK 2002
#define IDC_BT_BUTTON 2003
