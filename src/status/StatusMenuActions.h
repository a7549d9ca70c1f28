#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace nokto {

// The commands the status menu's items run, one per item, given by the hub. A command left empty gives its
// item no action, so it is drawn disabled (its subsystem is not part of the program).
struct StatusMenuActions {
    using Command = std::function<void()>;
    using TagCommand = std::function<void(int)>;
    using WindowCommand = std::function<void(std::optional<std::uint32_t>)>;

    Command allowFromMenu;
    TagCommand pauseFor;
    Command toggleEnabled;
    Command blackOutNow;
    Command toggleStayAwake;
    // The item is left out when this is absent.
    std::optional<Command> toggleAgentMode;
    WindowCommand blackOutKeptOnce;
    WindowCommand blackOutKeptAlways;
    Command toggleWorkFocus;
    Command chooseAway;
    Command toggleFocus;
    Command toggleSpotlight;
    Command togglePin;
    Command showCustomPicker;
    Command showPicker;
    Command unpinAll;
    Command showOnboarding;
    Command installUpdate;
    Command showSettings;
    Command checkForUpdates;
    Command quit;
};

} // namespace nokto
