#pragma once

#include "platform/Platform.h"

#include <memory>

namespace nokto {

// The application's hub: owns the long-lived objects and the runtime state of the black. Its member
// functions are defined in the folder of the subsystem they belong to (ControllerScene.cpp in scene/,
// ControllerLighting.cpp in lighting/, ...); its state is one plain struct per subsystem, declared in that
// subsystem's folder.
class Controller {
public:
    explicit Controller(const Platform& platform);
    ~Controller();
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    const Platform& platform() const { return m_platform; }

    // --- Application core -------------------------------------------------------------------------------

    // Diagnostics on request: the state snapshot file, the flight dump file and one status line in the log.
    void buildStateSnapshot();
    void writeFlightDump();
    void logStatus();

    // --- Black overlay ----------------------------------------------------------------------------------

    // --- Scene engine -----------------------------------------------------------------------------------

    // --- Blackout lifecycle and exits -------------------------------------------------------------------

    // --- Lighting policy --------------------------------------------------------------------------------

    // --- Modes and pickers ------------------------------------------------------------------------------

    // --- Video detection --------------------------------------------------------------------------------

    // --- Activity monitoring ----------------------------------------------------------------------------

    // --- Screen edges -----------------------------------------------------------------------------------

    // --- Effects ----------------------------------------------------------------------------------------

    // --- Status menu, popover and triggers --------------------------------------------------------------

private:
    Platform m_platform;
    // Delayed work holds this weakly: it runs only while the controller lives.
    std::shared_ptr<bool> m_alive;

public:
    // Liveness token for delayed work: `std::weak_ptr<bool> alive = lifetime();` and check `alive.lock()`.
    std::weak_ptr<bool> lifetime() const { return m_alive; }
};

} // namespace nokto
