// Construction and destruction of the controller; everything else lives with its subsystem.
#include "app/Controller.h"

namespace nokto {

Controller::Controller(const Platform& platform) : m_platform(platform), m_alive(std::make_shared<bool>(true)) {}

Controller::~Controller() { *m_alive = false; }

} // namespace nokto
