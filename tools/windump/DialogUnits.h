// The dialog base units of a dialog window: how many pixels 4 horizontal
// and 8 vertical dialog units are. In the dialog's own process the system
// knows them; for a dialog of another process they are worked out the way
// the system does, from the font of the dialog's template, found among the
// templates of the module that made the window as the one whose size gives
// the window's client size.
#pragma once

#include <windows.h>

namespace windump {

struct CBaseUnits {
    int cx = 0; // pixels of 4 horizontal units
    int cy = 0; // pixels of 8 vertical units
    bool IsValid() const { return cx > 0 && cy > 0; }
};

// Zero units when they cannot be had (not a dialog, no template fits).
CBaseUnits DialogBaseUnits(HWND a_hDlg);

} // namespace windump
