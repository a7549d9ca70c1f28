/*
 * Lets a newly started copy take over from the copy that moved it, through small files in a
 * private folder beside the new tree. claim() checks the ticket named on the command line against
 * the folder, the running copies and the clock, then renames it so that it serves once. The new
 * copy announces itself with writeReady(), and awaitCommit() polls until the source has confirmed
 * with the nonce and quit. The nonce ties these files to one move. Ticket times count seconds from
 * 2001, while the wait after the confirmation is measured in uptime.
 */
#include "install/MoveHandoff.h"

#include "common/Localization.h"
#include "install/HandoffFiles.h"
#include "install/InstalledTree.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace nokto {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Seconds from 1970-01-01 to 2001-01-01, both UTC.
constexpr double referenceDateOffset = 978307200.0;

// The code stays the same in each language; the text is translated for the user.
MoveError describedFailure(const char* code, const char* text) {
    return MoveError{code, localized(text, uiLanguageCode())};
}

// Checks the 8-4-4-4-12 shape with hex digits of either case, but not the version or variant bits.
bool isUuid(const std::string& text) {
    if (text.size() != 36)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i])))
            return false;
    }
    return true;
}

std::optional<std::int32_t> int32Field(const json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer())
        return std::nullopt;
    // Compared at 64 bits before narrowing: 4294967297 would otherwise turn into process 1.
    const auto value = it->get<std::int64_t>();
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::optional<std::string> textField(const json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

std::optional<json> parsedObject(const std::string& text) {
    json value = json::parse(text, nullptr, false);
    if (value.is_discarded() || !value.is_object())
        return std::nullopt;
    return value;
}

} // namespace

bool MoveHandoff::isOwnFileName(const std::string& name) {
    for (const char* file : {ticketName, claimedName, readyName, committedName}) {
        // A temporary file left by an interrupted write also counts as the move's own. The prefix
        // and the suffix may share their dot, so for a file "f" both ".f.123.tmp" and ".f.tmp"
        // match.
        const std::string temporaryPrefix = std::string(".") + file + ".";
        if (name == file || (name.rfind(temporaryPrefix, 0) == 0 && name.size() > 4 &&
                             name.compare(name.size() - 4, 4, ".tmp") == 0))
            return true;
    }
    return false;
}

MoveError MoveHandoff::invalid() {
    return describedFailure("invalid", "The Move handoff is missing, expired, or no longer matches the running copy.");
}
MoveError MoveHandoff::sourceStopped() {
    return describedFailure("sourceStopped", "The original copy stopped before confirming the Move.");
}
MoveError MoveHandoff::timedOut() {
    return describedFailure("timedOut", "The Move handoff did not finish in time.");
}

// A wall time of 978307260 gives 60. Both the writer and the reader of a ticket must use this
// scale for "expires".
double MoveHandoff::referenceTime(WallTime now) { return now - referenceDateOffset; }

std::string MoveHandoff::encodeTicket(const Ticket& ticket) {
    return json{{"nonce", ticket.nonce},   {"sourcePID", ticket.sourcePID},
                {"source", ticket.source}, {"destination", ticket.destination},
                {"bundleID", ticket.bundleID}, {"expires", ticket.expires}}
        .dump();
}

// One missing or mistyped field refuses the whole ticket, while unknown fields are ignored.
// "expires" may be an integer or a fraction.
std::optional<MoveHandoff::Ticket> MoveHandoff::decodeTicket(const std::string& text) {
    const auto object = parsedObject(text);
    if (!object)
        return std::nullopt;
    const auto nonce = textField(*object, "nonce");
    const auto pid = int32Field(*object, "sourcePID");
    const auto source = textField(*object, "source");
    const auto destination = textField(*object, "destination");
    const auto bundleID = textField(*object, "bundleID");
    const auto expires = object->find("expires");
    if (!nonce || !pid || !source || !destination || !bundleID || expires == object->end() || !expires->is_number())
        return std::nullopt;
    return Ticket{*nonce, *pid, *source, *destination, *bundleID, expires->get<double>()};
}

std::string MoveHandoff::encodeReady(const Ready& ready) { return json{{"nonce", ready.nonce}, {"pid", ready.pid}}.dump(); }

std::optional<MoveHandoff::Ready> MoveHandoff::decodeReady(const std::string& text) {
    const auto object = parsedObject(text);
    if (!object)
        return std::nullopt;
    const auto nonce = textField(*object, "nonce");
    const auto pid = int32Field(*object, "pid");
    if (!nonce || !pid)
        return std::nullopt;
    return Ready{*nonce, *pid};
}

std::vector<MoveHandoff::Peer> MoveHandoff::runningPeers(const ProgramCopies& copies) {
    std::vector<Peer> peers;
    const pid_t own = copies.ownPid();
    for (const ProgramProcess& copy : copies.runningCopies()) {
        // A copy whose executable is unknown has no tree to compare, so it is left out; a source
        // in that state counts as not running.
        if (copy.pid == own || copy.terminated || !copy.executable)
            continue;
        // The path is resolved here because claim() and sourceRuns() compare it with resolved
        // paths for equality.
        peers.push_back({static_cast<std::int32_t>(copy.pid), resolvedPath(treeOfExecutable(*copy.executable))});
    }
    return peers;
}

// Nothing on disk changes until the final rename, so a refused claim leaves the ticket as it was.
MoveResult<MoveHandoff> MoveHandoff::claim(const std::vector<std::string>& arguments, const std::string& ownTree,
                                           const std::string& bundleIdentifier, const std::vector<Peer>& peers,
                                           WallTime now) {
    const auto flag = std::find(arguments.begin(), arguments.end(), argument);
    // The flag must be followed by the folder and the nonce. With five arguments, a flag at index
    // 2 leaves three and passes; at index 3 it leaves two and is refused.
    if (flag == arguments.end() || arguments.end() - flag < 3)
        return invalid();
    const std::string& nonce = *(flag + 2);

    const fs::path directory = resolvedPath(*(flag + 1));
    const std::string own = resolvedPath(ownTree);
    const std::string name = directory.filename().string();
    // The folder must be a direct neighbour of this copy's tree: for "/opt/Nokto" it has to lie in
    // "/opt". The prefix test must precede substr, which throws when the name is shorter than the
    // prefix.
    if (directory.parent_path() != fs::path(own).parent_path() || name.rfind(directoryPrefix, 0) != 0 ||
        !isUuid(name.substr(std::string(directoryPrefix).size())))
        return invalid();

    struct stat info {};
    if (::lstat(directory.c_str(), &info) != 0)
        return fileError("read the attributes of", directory.string(), errno);
    // The folder must belong to this user with exactly mode 0700, so that other ordinary users
    // cannot put a ticket into it.
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid() || (info.st_mode & 0777) != 0700)
        return invalid();

    const std::string ticketPath = (directory / ticketName).string();
    MoveResult<std::string> text = readSmallFile(ticketPath);
    if (!text.ok())
        return text.error();
    const std::optional<Ticket> ticket = decodeTicket(text.value());
    if (!ticket)
        return MoveError{"unreadable", "\"" + ticketPath + "\" is not a Move ticket."};

    const double reference = referenceTime(now);
    const std::string source = resolvedPath(ticket->source);
    // Process number and tree must both match, because the system can give the number of a
    // finished process to another program.
    const bool sourceRuns = std::find(peers.begin(), peers.end(), Peer{ticket->sourcePID, source}) != peers.end();
    // The expiry must lie ahead, but by no more than ticketLife, so a ticket cannot grant itself a
    // longer life. With a reference of 1000, an expiry of 1000 is already too late. A source equal
    // to this tree is refused, since that is no move.
    if (ticket->nonce != nonce || resolvedPath(ticket->destination, true) != own || source == own ||
        ticket->sourcePID <= 0 || ticket->bundleID != bundleIdentifier || !(ticket->expires > reference) ||
        ticket->expires > reference + ticketLife || !sourceRuns)
        return invalid();

    // The rename is the claim itself: if two copies start with the same ticket, one rename
    // succeeds and the other no longer finds the file. awaitCommit() later looks for the new name.
    if (std::rename(ticketPath.c_str(), (directory / claimedName).c_str()) != 0)
        return fileError("claim", ticketPath, errno);
    return MoveHandoff(directory.string(), *ticket);
}

// The nonce comes from the claimed ticket, so the reader can match this answer to its own move.
std::optional<MoveError> MoveHandoff::writeReady(std::int32_t pid) const {
    return writeFileAtomically(m_directory, readyName, encodeReady({m_ticket.nonce, pid}));
}

// Static because the confirming side holds no claimed ticket. The file is the bare nonce, and
// committedHoldsNonce() compares the whole text, so even an added line break would make it fail.
std::optional<MoveError> MoveHandoff::writeCommitted(const std::string& directory, const std::string& nonce) {
    return writeFileAtomically(directory, committedName, nonce);
}

// A missing file, a read error and a different nonce count alike as not confirmed.
bool MoveHandoff::committedHoldsNonce() const {
    const MoveResult<std::string> committed = readSmallFile(m_directory + "/" + committedName);
    return committed.ok() && committed.value() == m_ticket.nonce;
}

bool MoveHandoff::sourceRuns(const Waiting& waiting) const {
    const Peer source{m_ticket.sourcePID, resolvedPath(m_ticket.source)};
    // Asked anew on each call, since the answer is expected to change while awaitCommit() waits.
    const std::vector<Peer> peers = waiting.peers();
    return std::find(peers.begin(), peers.end(), source) != peers.end();
}

// The ticket's life bounds the wait for a source that has not confirmed. One that has confirmed is quitting
// and may take longer than the ticket has left (a slow shut-down, a busy machine): ending here would leave
// neither copy running, so it is waited for a while longer.
std::optional<MoveError> MoveHandoff::awaitCommit(const Waiting& waiting) const {
    // The moment of expiry itself counts as expired, as it does in claim().
    auto expired = [&] { return !(referenceTime(waiting.clock.now()) < m_ticket.expires); };
    if (expired())
        return timedOut();
    std::optional<Seconds> confirmedAt;
    for (;;) {
        struct stat info {};
        // The claimed ticket doubles as a sign that the handoff still stands: once it is gone the
        // wait ends, even after a confirmation.
        if (::lstat((m_directory + "/" + claimedName).c_str(), &info) != 0)
            return invalid();
        // The source is looked for first and the confirmation read afterwards. The other way
        // round, a source that confirmed and quit between the two steps would be taken for one
        // that stopped without confirming.
        if (!sourceRuns(waiting))
            return committedHoldsNonce() ? std::nullopt : std::optional(sourceStopped());
        // Set once, so the message is logged a single time and the grace period runs from the
        // first sighting, not from the latest poll.
        if (!confirmedAt && committedHoldsNonce()) {
            confirmedAt = waiting.clock.uptime();
            waiting.log("move handoff: the original copy (pid " + std::to_string(m_ticket.sourcePID) +
                        ") confirmed the Move; waiting up to 60 s for it to quit");
        }
        // About twenty polls a second; the waiting is left to the caller's function.
        waiting.runFor(0.05);
        if (confirmedAt) {
            // From here the ticket's expiry no longer counts: a source that confirms with two
            // seconds left still gets the full grace. Both log messages write the 60 s out, so
            // they must change together with confirmedSourceGrace.
            if (waiting.clock.uptime() - *confirmedAt >= confirmedSourceGrace) {
                waiting.log("move handoff: the original copy (pid " + std::to_string(m_ticket.sourcePID) +
                            ") still runs 60 s after confirming the Move; giving up");
                return timedOut();
            }
        } else if (expired()) {
            return timedOut();
        }
    }
}

} // namespace nokto
