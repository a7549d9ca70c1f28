#pragma once

#include "platform/Clock.h"

#include <optional>
#include <string>
#include <sys/types.h>
#include <variant>
#include <vector>

namespace nokto {

// One process of this program as the system sees it: its executable with links resolved (none when the
// system will not say) and whether it has already ended.
struct ProgramProcess {
    pid_t pid = 0;
    std::optional<std::string> executable;
    bool terminated = false;
    std::optional<WallTime> launchDate;
};

// What became of an item sent to the Trash: moved, or why the Trash would not take it.
struct TrashResult {
    bool moved = false;
    std::string reason;
};

// The copies of this program on this desktop and what the move to the applications folder asks of the
// system around them. Main thread only.
class ProgramCopies {
public:
    virtual ~ProgramCopies() = default;

    virtual pid_t ownPid() const = 0;
    // The running copies of this program for this user and display, this process among them when it counts.
    virtual std::vector<ProgramProcess> runningCopies() const = 0;
    // Any process of this user on this display, whether or not it counts as a running copy yet.
    virtual std::optional<ProgramProcess> process(pid_t pid) const = 0;
    // Starts the program at `executable` in a session of its own with these arguments (the program's name
    // is added first): the new process id, or why it could not start.
    virtual std::variant<pid_t, std::string> start(const std::string& executable,
                                                   const std::vector<std::string>& arguments) = 0;
    // Moves the item to the user's Trash under its own name.
    virtual TrashResult moveToTrash(const std::string& path) = 0;
    // Whether the volume holding `path` is mounted read-only; none when that cannot be told.
    virtual std::optional<bool> isOnReadOnlyVolume(const std::string& path) const = 0;
};

// Where the copies cannot be seen: none runs, nothing can be started, trashed or told.
class NoProgramCopies final : public ProgramCopies {
public:
    pid_t ownPid() const override { return 0; }
    std::vector<ProgramProcess> runningCopies() const override { return {}; }
    std::optional<ProgramProcess> process(pid_t) const override { return std::nullopt; }
    std::variant<pid_t, std::string> start(const std::string&, const std::vector<std::string>&) override {
        return std::string("no program can be started here");
    }
    TrashResult moveToTrash(const std::string&) override { return {false, "there is no Trash here"}; }
    std::optional<bool> isOnReadOnlyVolume(const std::string&) const override { return std::nullopt; }
};

} // namespace nokto
