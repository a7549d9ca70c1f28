#pragma once

#include "install/MoveHandoff.h"
#include "platform/Paths.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nokto {

// The moved copy's side of the handoff, run by the start-up gate before anything else exists: claims the
// ticket, says it is ready, waits for the source to confirm and quit, then trashes the source tree and the
// copy it replaced, removes the handoff folder and points the user's desktop entries at itself. Answers the
// error that refused the handoff; nothing is written when the ticket or the folder does not hold up.
class MovedCopyStart {
public:
    struct Services {
        const Clock& clock;
        std::function<void(Seconds)> runFor;
        ProgramCopies& copies;
        const Paths& paths;
        std::string bundleIdentifier;
        std::function<void(const std::string&)> log;
    };

    explicit MovedCopyStart(Services services) : m_services(std::move(services)) {}

    std::optional<MoveError> complete(const std::vector<std::string>& arguments);

    static constexpr const char* desktopEntryName = "nokto.desktop";

private:
    void finish(const MoveHandoff& handoff);
    void trashSource(const std::string& source);
    void pointDesktopEntries(const std::string& executable);

    Services m_services;
};

// The text of a desktop entry whose Exec (and TryExec) run `executable`, keeping the arguments after the
// program; an entry without Exec gets one.
std::string desktopEntryRunning(const std::string& entry, const std::string& executable);

} // namespace nokto
