#pragma once

// Install (src/install/): updates (checking, downloading, verifying and swapping the installed tree) and
// the move into the applications folder. `Updates` is what the hub asks of it; its alerts are in
// src/install/view/, and src/program/main.cpp starts a moved copy.

#include "platform/Clock.h"

#include <optional>
#include <string>

namespace nokto {

// What the hub asks of the updater and the installer. `NoUpdates` never checks and offers nothing.
class Updates {
public:
    virtual ~Updates() = default;

    virtual void requestUpdateCheck(bool userInitiated) = 0;
    virtual void updateCheckIfDue(WallTime now) = 0;
    virtual void offerMoveToApplications() = 0;
    // The version of the update that is ready to install, if any.
    virtual std::optional<std::string> availableVersion() = 0;
    // Asks the host again for the offered update, then downloads, installs and relaunches it.
    virtual void installAvailableUpdate() = 0;
};

class NoUpdates : public Updates {
public:
    void requestUpdateCheck(bool) override {}
    void updateCheckIfDue(WallTime) override {}
    void offerMoveToApplications() override {}
    std::optional<std::string> availableVersion() override { return std::nullopt; }
    void installAvailableUpdate() override {}
};

} // namespace nokto
