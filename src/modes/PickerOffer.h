#pragma once

#include "common/WindowInfo.h"
#include "platform/Workspace.h"

namespace nokto {

// Whether the pickers may offer a window: one of another app's windows that the person works in. Docks,
// panels and bars (dock windows and windows that reserve a screen edge, which the window list lays at the
// dock layer or above), tray hosts and this program's own windows belong to the desktop or to us, never to
// what is kept, vanished or pinned. The desktop window never reaches the pickers: the window list leaves it
// out.
bool pickersOffer(const WindowInfo& window, const Workspace& workspace);

// A tray host by its window class or program name: the small standalone programs that hold other apps'
// tray icons.
bool isTrayHost(const std::string& name);

} // namespace nokto
