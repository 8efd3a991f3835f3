/*
 * Windowless build: running the windows always returns -1, and notices and closing do nothing.
 */
#include "MapWindow.h"
namespace ovw {
int RunMapWindows(IMapWindowHost&, HINSTANCE, int) { return -1; }
void NotifyMapWindows() {}
void CloseMapWindows() {}
}
