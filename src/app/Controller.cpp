// Construction and destruction of the controller: the owned black, its covers and the applied copies of the
// settings. Nothing runs at construction; the launch wires everything. Everything else lives with its subsystem.
#include "app/Controller.h"

#include "lighting/PinStore.h"
#include "overlay/CoversRenderer.h"
#include "overlay/CustomCovers.h"
#include "overlay/Overlay.h"

namespace nokto {

Controller::Controller(const Platform& platform) : m_platform(platform), m_alive(std::make_shared<bool>(true)) {
    overlay = std::make_unique<Overlay>(OverlayServices{platform.panels, platform.runLoop, platform.clock,
                                                        platform.screens, platform.input,
                                                        static_cast<std::int32_t>(platform.workspace.ownPid())});
    customCovers = std::make_unique<CustomCovers>(platform.panels, platform.runLoop);
    coversRenderer = std::make_unique<CoversRenderer>(platform.panels, platform.runLoop, platform.screens,
                                                      platform.windowList);
    takeAppliedSettings();
}

Controller::~Controller() {
    *m_alive = false;
    pins.reset();
    // The covers and the black go before the platform they draw on.
    coversRenderer.reset();
    customCovers.reset();
    overlay.reset();
}

} // namespace nokto
