#pragma once

#include "platform/Clock.h"

namespace nokto {

// What the hub asks of the updater and the installer. `NoUpdates` never checks and offers nothing.
class Updates {
public:
    virtual ~Updates() = default;

    virtual void requestUpdateCheck(bool userInitiated) = 0;
    virtual void updateCheckIfDue(WallTime now) = 0;
    virtual void offerMoveToApplications() = 0;
};

class NoUpdates : public Updates {
public:
    void requestUpdateCheck(bool) override {}
    void updateCheckIfDue(WallTime) override {}
    void offerMoveToApplications() override {}
};

} // namespace nokto
