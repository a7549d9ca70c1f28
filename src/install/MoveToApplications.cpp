#include "install/MoveToApplications.h"

#include "common/RandomUuid.h"
#include "common/Localization.h"
#include "common/SettingsTable.h"
#include "common/TextFormat.h"
#include "install/HandoffFiles.h"
#include "install/InstalledTree.h"
#include "install/ReleaseTree.h"
#include "install/UpdateFiles.h"

#include <filesystem>
#include <unistd.h>

namespace nokto {

namespace fs = std::filesystem;

// One move from its start to the decision: the staged move, the ticket, and the flag the poll timer and
// the open's completion share, so whichever decides first is the only one that acts.
struct MoveToApplications::Wait {
    std::shared_ptr<MoveInstallation> move;
    std::string source;
    std::optional<std::string> bundleID;
    MoveHandoff::Ticket ticket;
    Seconds deadline = 0;
    bool finished = false;
    std::int32_t readyPid = 0;
    std::unique_ptr<Timer> timer;
};

namespace {

bool isInside(const std::string& path, const std::string& folder) {
    return path.rfind(folder + "/", 0) == 0;
}

bool writable(const std::string& path) { return ::access(path.c_str(), W_OK) == 0; }

bool overlaps(const std::string& a, const std::string& b) { return a == b || isInside(a, b) || isInside(b, a); }

std::optional<std::string> identifierOf(const std::string& tree) {
    if (const auto info = readAppInfo(tree))
        return info->id;
    return std::nullopt;
}

} // namespace

MoveToApplications::MoveToApplications(Services services, MoveHost& host)
    : m_services(std::move(services)), m_host(host) {}

MoveToApplications::~MoveToApplications() {
    *m_alive = false;
    if (m_wait && m_wait->timer)
        m_wait->timer->invalidate();
}

std::string MoveToApplications::text(const char* english) const {
    return localized(english, m_services.language());
}

void MoveToApplications::later(std::function<void()> work) {
    m_services.runLoop.post([alive = std::weak_ptr<bool>(m_alive), work = std::move(work)] {
        if (const auto live = alive.lock(); live && *live)
            work();
    });
}

void MoveToApplications::offerMoveToApplications() {
    if (m_host.windowSceneOpen()) {
        later([this] { offerMoveToApplications(); });
        return;
    }
    // Only a tree of its own is moved: not a copy in a shared prefix (/usr, ~/.local) nor a build folder.
    const std::string executable = m_services.paths.executable();
    if (!installFolderOf(executable))
        return;
    const std::string tree = resolvedPath(treeOfExecutable(executable));
    if (isInside(tree, resolvedPath(m_services.paths.systemApplications())) ||
        isInside(tree, resolvedPath(m_services.paths.homeApplications())))
        return;
    if (settings::moveToApplicationsOffered.read(m_services.defaults))
        return;
    // A folder that is not the release's own (the home folder, a Downloads folder the release was unpacked
    // into) is never offered: moving it would take the user's files along.
    if (const auto refused = releaseTreeRefusal(tree, m_services.paths.home())) {
        m_services.log("move to Applications: not offered, " + refused->description);
        return;
    }
    if (m_host.blackShown())
        m_host.leaveBlack("move to Applications prompt");

    const ButtonAlert offer{
        text("Move Nokto to Applications?"),
        formatText(text("It's running from %@. In your Applications folder it keeps working after you clean up "
                        "Downloads or the folder it was unpacked in."),
                   {fs::path(tree).parent_path().string()}),
        {text("Move"), text("Not Now")}};
    m_services.alerts.ask(offer, [this, alive = std::weak_ptr<bool>(m_alive), tree](std::optional<std::size_t> button) {
        if (alive.expired())
            return;
        if (button == 0u) {
            startMove(tree);
            return;
        }
        settings::moveToApplicationsOffered.write(m_services.defaults, true);
        m_services.log("move to Applications: not now");
    });
}

// A system place that holds a copy but cannot be written would be chosen on every retry and fail every
// time, so the system place is taken only when this user can write there. Only an earlier copy of this
// program is ever replaced: a place holding anything else is left as it is and a free name beside it
// ("Nokto 2") is taken instead.
MoveResult<std::string> MoveToApplications::destinationFor(const std::string& source) const {
    const std::string resolvedSource = resolvedPath(source);
    const std::string name = fs::path(resolvedSource).filename().string();
    const std::string systemFolder = m_services.paths.systemApplications();
    const std::string homeFolder = m_services.paths.homeApplications();
    const std::string systemPlace = systemFolder + "/" + name;
    const PlaceOccupant atSystem = occupantOf(systemPlace);
    const PlaceOccupant atHome = occupantOf(homeFolder + "/" + name);
    const bool systemWritable = writable(systemFolder);
    std::optional<std::string> chosen;
    std::string folder = homeFolder;
    if (atSystem == PlaceOccupant::earlierCopy && systemWritable && writable(systemPlace))
        chosen = systemPlace;
    else if (atSystem != PlaceOccupant::earlierCopy && atHome != PlaceOccupant::earlierCopy && systemWritable)
        folder = systemFolder;
    if (!chosen)
        chosen = freePlaceIn(folder, name);
    if (!chosen)
        return MoveError{"destinationTaken",
                         formatText(text("Nokto can't be moved to %@: it holds something that is not Nokto, and no "
                                         "free name was found beside it."),
                                    {folder + "/" + name})};
    if (overlaps(resolvedPath(*chosen, true), resolvedSource))
        return MoveError{"destinationInsideSource",
                         formatText(text("Nokto can't be moved to %@: that is inside the folder it runs from."),
                                    {*chosen})};
    return *chosen;
}

void MoveToApplications::startMove(const std::string& source) {
    if (const auto refused = releaseTreeRefusal(source, m_services.paths.home())) {
        moveFailed(*refused, nullptr, source);
        return;
    }
    const MoveResult<std::string> destination = destinationFor(source);
    if (!destination.ok()) {
        moveFailed(destination.error(), nullptr, source);
        return;
    }
    auto move = std::make_shared<MoveInstallation>(source, destination.value(),
                                                   MoveHandoff::directoryPrefix + randomUuid(), m_beforeStep,
                                                   MadeFolders(m_services.paths.logs()));
    if (const auto failure = move->run()) {
        moveFailed(failure->asError(), move, source);
        return;
    }
    auto wait = std::make_shared<Wait>();
    wait->move = move;
    wait->source = source;
    wait->bundleID = identifierOf(move->source());
    if (!wait->bundleID) {
        moveFailed(MoveHandoff::invalid(), move, source);
        return;
    }
    wait->ticket = MoveHandoff::Ticket{randomUuid(),
                                       static_cast<std::int32_t>(m_services.copies.ownPid()),
                                       move->source(),
                                       move->destination(),
                                       *wait->bundleID,
                                       MoveHandoff::referenceTime(m_services.clock.now()) + MoveHandoff::ticketLife};
    if (const auto error = writeFileAtomically(move->directory(), MoveHandoff::ticketName,
                                               MoveHandoff::encodeTicket(wait->ticket))) {
        moveFailed(*error, move, source);
        return;
    }
    m_services.log("staged Move to " + move->destination() +
                   "; waiting for the destination's explicit handoff acknowledgment");

    const std::string executable = m_services.paths.executable();
    const std::string movedExecutable =
        (fs::path(move->destination()) / fs::path(executable).lexically_relative(treeOfExecutable(executable))).string();
    wait->deadline = m_services.clock.uptime() + readyDeadline;
    std::weak_ptr<Wait> weakWait = wait;
    wait->timer = m_services.runLoop.makeTimer(pollPeriod, TimerRepeat::repeating, 0.0, [this, weakWait] {
        if (const auto current = weakWait.lock())
            pollMoveReady(current);
    });
    m_wait = wait;
    auto opened = m_services.copies.start(movedExecutable,
                                          {MoveHandoff::argument, move->directory(), wait->ticket.nonce});
    later([this, wait, opened] { openCompleted(wait, opened); });
}

void MoveToApplications::openCompleted(const std::shared_ptr<Wait>& wait, const std::variant<pid_t, std::string>& opened) {
    if (wait->finished)
        return;
    if (const auto* error = std::get_if<std::string>(&opened)) {
        decide(wait);
        moveFailed(MoveError{"openFailed", *error}, wait->move, wait->source);
        return;
    }
    m_services.log("move to Applications: open returned pid " + std::to_string(std::get<pid_t>(opened)) +
                   "; explicit readiness is still required");
}

void MoveToApplications::decide(const std::shared_ptr<Wait>& wait) {
    wait->finished = true;
    if (wait->timer)
        wait->timer->invalidate();
}

void MoveToApplications::pollMoveReady(const std::shared_ptr<Wait>& wait) {
    if (wait->finished)
        return;
    if (movedCopyIsReady(*wait)) {
        decide(wait);
        if (const auto error = MoveHandoff::writeCommitted(wait->move->directory(), wait->ticket.nonce)) {
            moveFailed(*error, wait->move, wait->source);
            return;
        }
        m_services.log("move to Applications: destination acknowledged (pid " + std::to_string(wait->readyPid) +
                       "); this one quits");
        m_host.quit();
        return;
    }
    if (m_services.clock.uptime() >= wait->deadline) {
        decide(wait);
        moveFailed(MoveHandoff::timedOut(), wait->move, wait->source);
    }
}

// The moved copy counts as ready only when its record names this move and a live process of this user
// that runs from the destination: its tree with links resolved, never the pid or the path on trust.
bool MoveToApplications::movedCopyIsReady(Wait& wait) const {
    const MoveResult<std::string> text = readSmallFile(wait.move->directory() + "/" + MoveHandoff::readyName);
    if (!text.ok())
        return false;
    const auto ready = MoveHandoff::decodeReady(text.value());
    if (!ready || ready->nonce != wait.ticket.nonce || ready->pid <= 0)
        return false;
    const auto process = m_services.copies.process(ready->pid);
    if (!process || process->terminated || !process->executable)
        return false;
    const std::string tree = resolvedPath(treeOfExecutable(*process->executable));
    if (tree != resolvedPath(wait.move->destination()) || identifierOf(tree) != wait.bundleID)
        return false;
    wait.readyPid = ready->pid;
    return true;
}

void MoveToApplications::moveFailed(const MoveError& error, std::shared_ptr<MoveInstallation> move,
                                    const std::string& source) {
    if (m_host.windowSceneOpen()) {
        later([this, error, move, source] { moveFailed(error, move, source); });
        return;
    }
    m_services.log("move to Applications failed: " + error.description + " (" + error.code + ")");
    recover(error, std::move(move), source);
}

// Rolls the staged move back and tells the user how it went: the move failed and all is as before (retry
// the move), or the previous installation could not be put back (retry that, or keep the files aside). A
// move refused before it was staged has nothing to roll back.
void MoveToApplications::recover(const MoveError& error, std::shared_ptr<MoveInstallation> move,
                                 const std::string& source) {
    const std::optional<MoveError> restoring = move ? move->rollback() : std::nullopt;
    const auto alive = std::weak_ptr<bool>(m_alive);
    if (!restoring) {
        const ButtonAlert failed{
            text("Nokto couldn't be moved"),
            formatText(text("This copy keeps running and the installation was restored to its previous state. You "
                            "can retry now, or the Move offer will appear the next time you open this copy. (%@)"),
                       {error.description}),
            {text("Retry Move"), text("Not Now")},
            ButtonAlert::Kind::warning};
        m_services.alerts.ask(failed, [this, alive, source](std::optional<std::size_t> button) {
            if (!alive.expired() && button == 0u)
                startMove(source);
        });
        return;
    }
    const ButtonAlert restoreFailed{
        text("Nokto couldn't restore the previous installation"),
        formatText(text("This copy keeps running. Recoverable files are at %@. %@"),
                   {move->directory(), restoring->description}),
        {text("Retry Recovery"), text("Keep Running")},
        ButtonAlert::Kind::warning};
    m_services.alerts.ask(restoreFailed, [this, alive, error, move, source](std::optional<std::size_t> button) {
        if (!alive.expired() && button == 0u)
            recover(error, move, source);
    });
}

} // namespace nokto
