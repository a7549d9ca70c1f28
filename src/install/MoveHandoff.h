#pragma once

#include "install/MoveResult.h"
#include "platform/Clock.h"
#include "platform/ProgramCopies.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace nokto {

// The conversation between the copy that moves itself (the source) and the moved copy it starts, through
// files in the private handoff folder: the source's ticket ("handoff.json"), claimed by the moved copy
// ("claimed.json"), the moved copy's "ready.json", and the source's "committed". The source quits only
// once the moved copy runs from the destination; the moved copy keeps the move only once the source has
// confirmed it and quit.
class MoveHandoff {
public:
    struct Ticket {
        std::string nonce;
        std::int32_t sourcePID = 0;
        std::string source;
        std::string destination;
        std::string bundleID;
        // Seconds since 2001-01-01 00:00:00 UTC, the reference date the ticket's readers share.
        double expires = 0;
        friend bool operator==(const Ticket&, const Ticket&) = default;
    };
    struct Ready {
        std::string nonce;
        std::int32_t pid = 0;
    };
    // A running copy: its process and its tree with links resolved.
    struct Peer {
        std::int32_t pid = 0;
        std::string path;
        friend bool operator==(const Peer&, const Peer&) = default;
    };
    // What the moved copy needs while it waits for the source.
    struct Waiting {
        const Clock& clock;
        std::function<void(Seconds)> runFor;
        std::function<std::vector<Peer>()> peers;
        std::function<void(const std::string&)> log;
    };

    static constexpr const char* argument = "--oled-move-handoff";
    static constexpr const char* directoryPrefix = ".oled-move-";
    static constexpr const char* ticketName = "handoff.json";
    static constexpr const char* claimedName = "claimed.json";
    static constexpr const char* readyName = "ready.json";
    static constexpr const char* committedName = "committed";
    static constexpr Seconds ticketLife = 30.0;
    // How long a moved copy waits for a source that confirmed the move but is slow to quit.
    static constexpr Seconds confirmedSourceGrace = 60.0;

    // Whether `name` is a file the handoff writes, or the temporary file of an atomic write of one
    // (".<name>.<uuid>.tmp").
    static bool isOwnFileName(const std::string& name);

    static MoveError invalid();
    static MoveError sourceStopped();
    static MoveError timedOut();

    static std::string encodeTicket(const Ticket& ticket);
    static std::optional<Ticket> decodeTicket(const std::string& text);
    static std::string encodeReady(const Ready& ready);
    static std::optional<Ready> decodeReady(const std::string& text);
    static double referenceTime(WallTime now);

    // The running copies of this program but this process and those that ended, each under its tree with
    // links resolved, so a pid and a path are never taken on trust.
    static std::vector<Peer> runningPeers(const ProgramCopies& copies);

    // Accepts the ticket of the handoff named on the command line for the copy running from `ownTree`; on
    // success "handoff.json" has become "claimed.json". Nothing is written when it is refused.
    static MoveResult<MoveHandoff> claim(const std::vector<std::string>& arguments, const std::string& ownTree,
                                         const std::string& bundleIdentifier, const std::vector<Peer>& peers,
                                         WallTime now);

    std::optional<MoveError> writeReady(std::int32_t pid) const;
    // Returns once the source has quit after confirming; the error when it will not.
    std::optional<MoveError> awaitCommit(const Waiting& waiting) const;
    // The source's confirmation: the nonce's bytes, nothing else.
    static std::optional<MoveError> writeCommitted(const std::string& directory, const std::string& nonce);

    const std::string& directory() const { return m_directory; }
    const Ticket& ticket() const { return m_ticket; }

    MoveHandoff(std::string directory, Ticket ticket) : m_directory(std::move(directory)), m_ticket(std::move(ticket)) {}

private:
    bool committedHoldsNonce() const;
    bool sourceRuns(const Waiting& waiting) const;

    std::string m_directory;
    Ticket m_ticket;
};

} // namespace nokto
