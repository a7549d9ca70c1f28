// Construction and destruction of the controller: its providers, the applied copies of the settings, the
// pin store and the kept-window pill. Nothing runs at construction; the launch wires everything. Everything else lives with its subsystem.
#include "hub/Controller.h"

#include "lighting/PinStore.h"

namespace nokto {

Controller::Controller(const Platform& platform, const Providers& providers)
    : m_platform(platform), m_providers(providers), m_alive(std::make_shared<bool>(true)) {
    takeAppliedSettings();
    makePinsAndPill();
}

Controller::~Controller() {
    *m_alive = false;
    m_platform.panels.setOwnWindowMovedHandler({});
    keep.pins.reset();
}

} // namespace nokto
