#pragma once

// The roof (src/program/): `composeProgram` puts the program together from its providers, the one place
// that knows each subsystem's concrete type; main.cpp makes the real desktop's providers and runs it, and every
// test of the program calls `composeProgram` with the providers it fakes.

#include "hub/Providers.h"
#include "platform/Platform.h"

#include <memory>

namespace nokto {

class BlackOverlayPanels;
class Controller;
class StatusPopoverController;

// The running program: the hub and the neighbours it asks, composed from one platform.
class Program {
public:
    virtual ~Program() = default;
    virtual Controller& controller() = 0;
    // The black as the program shows it; none when a test replaced the overlay.
    virtual BlackOverlayPanels* blackPanels() = 0;
    // The quick panel as the program shows it, for the view in its window; none when a test replaced it.
    virtual StatusPopoverController* quickPanel() = 0;
    // Turns the composed, inert program into the running one, once (what main does after composing).
    virtual void launch() = 0;
};

// The one place the program is put together, from the real desktop (main) or the simulated one (tests).
// Every provider left null in `replacements` is the program's own; a test passes the ones it fakes.
std::unique_ptr<Program> composeProgram(const Platform& platform, Providers replacements = {});

} // namespace nokto
