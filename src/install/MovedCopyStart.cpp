#include "install/MovedCopyStart.h"

#include "install/FolderHold.h"
#include "install/HandoffFiles.h"
#include "install/InstalledTree.h"
#include "install/MoveInstallation.h"
#include "install/ReleaseTree.h"
#include "install/ReplacedTree.h"
#include "install/UpdateFiles.h"

#include <filesystem>
#include <sstream>

namespace nokto {

namespace fs = std::filesystem;

namespace {

// The executable as one argument of an Exec line: quoted, with the characters the desktop-entry rules
// reserve inside quotes escaped.
std::string quotedProgram(const std::string& executable) {
    std::string out = "\"";
    for (const char ch : executable) {
        if (ch == '"' || ch == '`' || ch == '$' || ch == '\\')
            out += '\\';
        out += ch;
    }
    return out + "\"";
}

// What follows the program on an Exec line ("%u" for "nokto %u"); a quoted program is skipped whole.
std::string argumentsAfterProgram(const std::string& command) {
    std::size_t i = 0;
    if (!command.empty() && command[0] == '"') {
        for (i = 1; i < command.size() && command[i] != '"'; ++i)
            if (command[i] == '\\')
                ++i;
        ++i;
    } else {
        i = command.find(' ');
    }
    if (i == std::string::npos || i >= command.size())
        return {};
    return command.substr(i);
}

const char* const minimalEntry = "[Desktop Entry]\nType=Application\nName=Nokto\nExec=nokto %u\nTerminal=false\n"
                                 "Categories=Utility;\nMimeType=x-scheme-handler/nokto;\n";

} // namespace

std::string desktopEntryRunning(const std::string& entry, const std::string& executable) {
    std::istringstream in(entry);
    std::string out;
    bool hasExec = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("Exec=", 0) == 0) {
            line = "Exec=" + quotedProgram(executable) + argumentsAfterProgram(line.substr(5));
            hasExec = true;
        } else if (line.rfind("TryExec=", 0) == 0) {
            line = "TryExec=" + executable;
        }
        out += line + "\n";
    }
    if (!hasExec)
        out += "Exec=" + quotedProgram(executable) + " %u\n";
    return out;
}

std::optional<MoveError> MovedCopyStart::complete(const std::vector<std::string>& arguments) {
    const std::string ownTree = treeOfExecutable(m_services.paths.executable());
    MoveResult<MoveHandoff> claimed =
        MoveHandoff::claim(arguments, ownTree, m_services.bundleIdentifier,
                           MoveHandoff::runningPeers(m_services.copies), m_services.clock.now());
    if (!claimed.ok())
        return claimed.error();
    const MoveHandoff& handoff = claimed.value();
    // Held from the claim until the folder is gone, so no other copy's start-up clean-up takes it meanwhile.
    const FolderHold hold(handoff.directory());
    if (auto error = handoff.writeReady(static_cast<std::int32_t>(m_services.copies.ownPid())))
        return error;
    const ProgramCopies& copies = m_services.copies;
    const MoveHandoff::Waiting waiting{m_services.clock, m_services.runFor,
                                       [&copies] { return MoveHandoff::runningPeers(copies); }, m_services.log};
    if (auto error = handoff.awaitCommit(waiting))
        return error;
    finish(handoff);
    return std::nullopt;
}

void MovedCopyStart::finish(const MoveHandoff& handoff) {
    trashSource(resolvedPath(handoff.ticket().source));
    // The earlier copy this move replaced goes to the Trash as "Nokto <version>", never away for good; when
    // the Trash refuses it, it stays under that name beside this copy.
    const std::string previous = handoff.directory() + "/" + MoveInstallation::previousName;
    if (somethingAt(previous)) {
        ProgramCopies& copies = m_services.copies;
        const ReplacedTreeOutcome trashed =
            trashReplacedTree(previous, fs::path(handoff.directory()).parent_path().string(),
                              [&copies](const std::string& path) { return copies.moveToTrash(path); });
        m_services.log("move completed; the replaced copy " + trashed.description());
    }
    if (const auto failure = removeHandoffFolder(handoff.directory(), MadeFolders(m_services.paths.logs())))
        m_services.log("move completed; backup cleanup remains at " + handoff.directory() + ": " +
                       failure->description);
    pointDesktopEntries(m_services.paths.executable());
}

// The tree itself, never a link to it; and only while it is still the release's own folder, never one the
// user has put files into since. A source on a read-only volume (or one that cannot say) stays where it is.
void MovedCopyStart::trashSource(const std::string& source) {
    if (const auto refused = releaseTreeRefusal(source, m_services.paths.home())) {
        m_services.log("move completed; the original copy stays at " + source + ": " + refused->description);
        return;
    }
    if (m_services.copies.isOnReadOnlyVolume(source) != false)
        return;
    const TrashResult trashed = m_services.copies.moveToTrash(source);
    if (!trashed.moved)
        m_services.log("move completed; the original copy stays at " + source + ": the Trash refused it (" +
                       trashed.reason + ")");
}

// The menu, nokto:// links and the start at login must run this copy now, not the one in the Trash. The
// user's entry is made when missing (from the tree's own entry when it has one); the login entry only
// when the user has one.
void MovedCopyStart::pointDesktopEntries(const std::string& executable) {
    const std::string userEntry = m_services.paths.applications() + "/" + desktopEntryName;
    MoveResult<std::string> current = readSmallFile(userEntry);
    if (!current.ok())
        current = readSmallFile(treeOfExecutable(executable) + "/share/applications/" + desktopEntryName);
    std::error_code ignored;
    fs::create_directories(m_services.paths.applications(), ignored);
    if (auto failure = writeFileAtomically(m_services.paths.applications(), desktopEntryName,
                                           desktopEntryRunning(current.ok() ? current.value() : minimalEntry, executable)))
        m_services.log("move completed; the desktop entry could not be updated: " + failure->description);

    const std::string loginEntry = m_services.paths.autostart() + "/" + desktopEntryName;
    const MoveResult<std::string> login = readSmallFile(loginEntry);
    if (!login.ok())
        return;
    if (auto failure = writeFileAtomically(m_services.paths.autostart(), desktopEntryName,
                                           desktopEntryRunning(login.value(), executable)))
        m_services.log("move completed; the login entry could not be updated: " + failure->description);
}

} // namespace nokto
