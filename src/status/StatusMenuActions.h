#pragma once

#include <cstdint>
#include <optional>

namespace nokto {

class Controller;

// The commands the status menu's items run: the hub and one of its member functions per item. A command
// left empty gives its item no action, so it is drawn disabled (its subsystem is not part of the program).
struct StatusMenuActions {
    using Command = void (Controller::*)();
    using TagCommand = void (Controller::*)(int);
    using WindowCommand = void (Controller::*)(std::optional<std::uint32_t>);

    Controller* target = nullptr;
    Controller* quitTarget = nullptr;
    Command allowFromMenu = nullptr;
    TagCommand pauseFor = nullptr;
    Command toggleEnabled = nullptr;
    Command blackOutNow = nullptr;
    Command toggleStayAwake = nullptr;
    // The item is left out when this is absent.
    std::optional<Command> toggleAgentMode;
    WindowCommand blackOutKeptOnce = nullptr;
    WindowCommand blackOutKeptAlways = nullptr;
    Command toggleWorkFocus = nullptr;
    Command chooseAway = nullptr;
    Command toggleFocus = nullptr;
    Command toggleSpotlight = nullptr;
    Command togglePin = nullptr;
    Command showCustomPicker = nullptr;
    Command showPicker = nullptr;
    Command unpinAll = nullptr;
    Command showOnboarding = nullptr;
    Command installUpdate = nullptr;
    Command showSettings = nullptr;
    Command checkForUpdates = nullptr;
    Command quit = nullptr;
};

} // namespace nokto
