/* Vigilo's pictures, drawn by tools/art/make-vigilo-art.py: the traffic-light
 * status lamp, the on/off-line lamp, the device-button icons with their masks,
 * the printer pictures, the alert-list icons (0xFF00FF transparent) and the
 * sub-dialogs' icons. The numbers are those of art.rc. */
#pragma once

/* Status lamp, 30 x 80. */
#define IDB_SIGNAL_DARK 151
#define IDB_SIGNAL_GREEN 152
#define IDB_SIGNAL_YELLOW 153
#define IDB_SIGNAL_RED 154
#define IDB_SIGNAL_CABLE 178 /* broken cable and question mark: no answer */
#define IDB_SIGNAL_TOOLS 179 /* screwdriver and pliers: service call */

/* On/off-line lamp, 10 x 10. */
#define IDB_LAMP_GREEN 155
#define IDB_LAMP_DARK 156

/* Device-button icons, 16 x 16, each with a mask (white where opaque). */
#define IDB_BUTTON_CARTRIDGE 164
#define IDB_BUTTON_CARTRIDGE_MASK 174
#define IDB_BUTTON_PAPER 171
#define IDB_BUTTON_PAPER_MASK 176
#define IDB_BUTTON_NETWORK 175
#define IDB_BUTTON_NETWORK_MASK 173
#define IDB_BUTTON_PRINTER_TOOLS 172
#define IDB_BUTTON_PRINTER_TOOLS_MASK 177

/* Printer pictures by marking technology, 102 x 102. */
#define IDB_PRINTER_DOTMATRIX 130
#define IDB_PRINTER_INKJET 133
#define IDB_PRINTER_LASER 135
#define IDB_PRINTER_BLANK 136

/* Alert-list icons, 34 x 34. */
#define IDB_ALERT_BLANK 180
#define IDB_ALERT_COVER_OPEN 137
#define IDB_ALERT_EXCLAMATION 138
#define IDB_ALERT_NO_INK_TONER 139
#define IDB_ALERT_PAPER_JAM 140
#define IDB_ALERT_NO_PAPER 141
#define IDB_ALERT_NO_RIBBON 142

/* Icons of the sub-dialogs (16 and 32 pixels), from the button pictures. */
#define IDI_CONSUMABLES 165
#define IDI_PAPER 167
#define IDI_NETWORK 168
#define IDI_PRINTER_SETTINGS 169
