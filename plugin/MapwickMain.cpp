// Mapwick.exe: the map plug-in. The map platform starts it beside its map,
// with the session's names in its environment.
#include <windows.h>

#include "DlgModaless.h"
#include "MapwickApp.h"
#include "MapwickMessages.h"
#include "res/accelerators.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    // The windows of every thread know these messages from the start.
    if (!RegisterMapwickMessages())
        return 1;
    CDlgModaless::SetAccelerators(IDR_ACCEL_MODALESS);
    CMapwickApp app;
    return app.Main();
}
