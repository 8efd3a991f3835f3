// The windows of our map platform (Windows): the map window, which draws
// the open map's submaps and symbols (type, status colour, label) and
// offers the applications' registered actions for the selected symbols,
// and the event browser, which lists the event lines with time and
// severity. They read the platform through a host, which copies its state
// under the platform's lock, so that the windows never hold that lock while
// they paint or run a menu.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "MapStore.h"
#include "MapView.h"
#include "Platform.h"

namespace ovw {

// CActionEntry, one application's action, is in MapView.h.

class IMapWindowHost {
public:
    virtual ~IMapWindowHost() = default;
    // A copy of the open map; false (and a_map untouched) when no map is open.
    virtual bool SnapshotMap(CMapStore& a_map) = 0;
    virtual std::vector<CAlertLine> SnapshotEvents() = 0;
    // The actions of every joined application, in registration order.
    virtual std::vector<CActionEntry> Actions() = 0;
    // The user chose an action; a_objects are the selected symbols' objects
    // (each once, in selection order), empty when nothing is selected.
    virtual void InvokeAction(const CActionEntry& a_action, const std::vector<std::uint32_t>& a_objects) = 0;
    // The user closed the map window: the session ends.
    virtual void WindowClosed() = 0;
};

// Creates the map window and the event browser (shown) on the calling
// thread and runs its message loop until the map window is closed; returns
// the loop's exit code. False-like -1 when the windows cannot be made.
// One set of windows per process: -1 while another set runs. The host is
// called on this thread only.
int RunMapWindows(IMapWindowHost& a_host, HINSTANCE a_hInstance, int a_nShow);

// From any thread: the map, the events or the actions changed; the windows
// take a new copy and redraw. Does nothing when no windows run. Notices
// that arrive before the windows took their copy are folded into one.
void NotifyMapWindows();

// From any thread: close the windows (the session ended elsewhere). The
// host's WindowClosed is not called, since the host asked for it;
// RunMapWindows returns 0. Does nothing when no windows run.
void CloseMapWindows();

} // namespace ovw
