#pragma once

#include <functional>
#include <optional>
#include <sys/types.h>
#include <vector>

namespace nokto {

// One process using the sound server now: whether it plays, records from a microphone, or both.
struct AudioStream {
    pid_t pid = 0;
    bool output = false;
    bool input = false;
    friend bool operator==(const AudioStream&, const AudioStream&) = default;
};

// The sound server, seen per process. Every call may come from any thread; the notices arrive on a thread
// of the backend's own.
class Audio {
public:
    virtual ~Audio() = default;

    // The processes with running (not paused) streams, one entry per stream. Recording from a level meter
    // (an output's monitor) is no microphone use. Streams that name no process are left out; an unreachable
    // server gives an empty list.
    virtual std::vector<AudioStream> streams() = 0;

    // Watches the streams: `onChange` after each change, `onRestart` once the server is reachable again
    // after it was lost or could not be reached. Replaces an earlier watch. False when the server cannot
    // deliver notices now.
    virtual bool watch(std::function<void()> onChange, std::function<void()> onRestart) = 0;
    virtual void unwatch() = 0;

    // Whether the server can be reached now; while it cannot, `streams` is empty.
    virtual bool reachable() = 0;

    // The process of the sound server itself, when it can be told.
    virtual std::optional<pid_t> serverPid() = 0;
};

} // namespace nokto
