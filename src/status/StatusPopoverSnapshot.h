#pragma once

#include "status/StatusPopoverAction.h"
#include "status/StatusPopoverMode.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nokto {

// The state the quick panel shows, built afresh by the hub whenever the panel asks. Its defaults are the
// panel's first state and what it shows once the hub is gone.
struct StatusPopoverSnapshot {
    std::string title = "Ready";
    std::string detail = "Pure black when you step away, except your video.";
    std::string restedText = "0 s";
    std::string totalRestedText;
    std::optional<StatusPopoverMode> selectedMode = StatusPopoverMode::away;
    bool isBlack = false;
    bool isEnabled = true;
    bool hasChosenScreens = true;
    bool followOnClick = true;
    bool stayAwake = true;
    bool agentMode = false;
    std::string tomorrowResumeText;
    std::optional<std::string> keptAppName;
    // The kept window the card names, so its buttons act on that window and no other.
    std::optional<std::uint32_t> keptWindowID;
    std::optional<std::string> updateVersion;
    std::optional<std::string> notice;
    StatusPopoverAction noticeAction = StatusPopoverAction::of(StatusPopoverAction::Kind::settings);

    friend bool operator==(const StatusPopoverSnapshot&, const StatusPopoverSnapshot&) = default;
};

} // namespace nokto
