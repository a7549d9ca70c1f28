#pragma once

#include "install/MoveHandoff.h"
#include "install/MoveHost.h"
#include "install/MoveInstallation.h"
#include "platform/ButtonAlerts.h"
#include "platform/Defaults.h"
#include "platform/Paths.h"
#include "platform/RunLoop.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace nokto {

// Offers, once, to move a copy that runs from elsewhere (Downloads, an unpacked archive) into the system's
// or the user's applications folder. On "Move" it stages the move, leaves a ticket in the handoff folder,
// starts the moved copy with the handoff arguments and waits for it to say it runs from the destination;
// only then does it confirm and quit. Any failure before that puts the previous installation back and
// tells the user, who may retry. Main thread only.
class MoveToApplications {
public:
    struct Services {
        RunLoop& runLoop;
        const Clock& clock;
        Defaults& defaults;
        const Paths& paths;
        ProgramCopies& copies;
        ButtonAlerts& alerts;
        std::function<void(const std::string&)> log;
        // The interface language code, read for every text.
        std::function<std::string()> language;
    };

    MoveToApplications(Services services, MoveHost& host);
    ~MoveToApplications();

    void offerMoveToApplications();
    void startMove(const std::string& source);
    // Where a move of `source` goes: the system place when it can be written and either holds a copy or the
    // user's place holds none; else the user's place. A place holding anything but an earlier copy is
    // passed over for a free name beside it; refused when none is free or the place overlaps the source.
    MoveResult<std::string> destinationFor(const std::string& source) const;

    // Only for tests: a step of the staged move made to fail.
    void setBeforeStepForTesting(MoveInstallation::BeforeStep before) { m_beforeStep = std::move(before); }

    static constexpr Seconds readyDeadline = 10.0;
    static constexpr Seconds pollPeriod = 0.05;

private:
    struct Wait;

    void pollMoveReady(const std::shared_ptr<Wait>& wait);
    void openCompleted(const std::shared_ptr<Wait>& wait, const std::variant<pid_t, std::string>& opened);
    void decide(const std::shared_ptr<Wait>& wait);
    bool movedCopyIsReady(Wait& wait) const;
    void moveFailed(const MoveError& error, std::shared_ptr<MoveInstallation> move, const std::string& source);
    void recover(const MoveError& error, std::shared_ptr<MoveInstallation> move, const std::string& source);
    std::string text(const char* english) const;
    void later(std::function<void()> work);

    Services m_services;
    MoveHost& m_host;
    MoveInstallation::BeforeStep m_beforeStep;
    std::shared_ptr<Wait> m_wait;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace nokto
