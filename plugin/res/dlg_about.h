/* The About box of Mapwick: template, controls, and the program's icon that
 * it shows. Plain defines: the resource scripts include this file too. */
#pragma once

#define IDD_ABOUT 139
#define IDC_ABOUT_PRODUCT 1020
#define IDC_ABOUT_COPYRIGHT 1022
/* The program's icon (32 x 32); IDI_PROGRAM_SMALL is its caption-bar size. */
#define IDI_PROGRAM 128
