// The controller's answers to the status item.
#include "hub/ControllerStatusItemHub.h"

#include "hub/Controller.h"
#include "lighting/PinStore.h"

namespace nokto {

std::weak_ptr<bool> ControllerStatusItemHub::lifetime() const { return m_c.lifetime(); }
Menu ControllerStatusItemHub::menu() { return m_c.menuNeedsUpdate(); }
void ControllerStatusItemHub::togglePin() { m_c.toggleFrontWindowPin(); }
void ControllerStatusItemHub::toggleWorkFocus() { m_c.workFocusToggle(); }
// The pin store may not exist yet; that counts as no pinned windows.
std::size_t ControllerStatusItemHub::pinnedWindowCount() const {
    return m_c.keep.pins ? m_c.keep.pins->ids().size() : 0;
}
// Reading also clears the value, so one rest is handed out once: after a stored time has been
// returned, a second call gives nullopt until a new one is set.
std::optional<WallTime> ControllerStatusItemHub::takeRestedFrom() {
    const std::optional<WallTime> from = m_c.blackout.restedFrom;
    m_c.blackout.restedFrom.reset();
    return from;
}

} // namespace nokto
