// Construction and destruction of the controller: its providers and the applied copies of the settings.
// Nothing runs at construction; the launch wires everything. Everything else lives with its subsystem.
#include "app/Controller.h"

#include "lighting/PinStore.h"

namespace nokto {

Controller::Controller(const Platform& platform, const Providers& providers)
    : m_platform(platform), m_providers(providers), m_alive(std::make_shared<bool>(true)) {
    takeAppliedSettings();
}

Controller::~Controller() {
    *m_alive = false;
    keep.pins.reset();
}

} // namespace nokto
