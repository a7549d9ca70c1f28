#pragma once

#include "platform/Audio.h"

#include <memory>

namespace nokto {

// The sound server through libpulse (PipeWire's pulse server answers the same): running sink inputs are
// output, running source outputs other than level meters on a monitor are microphone input, each under the
// stream's `application.process.id`. A lost connection is a restart: the backend reconnects, each second at
// first, until the server answers again, then says so. While no server answers, the socket a server on this
// machine makes is watched, and the timed attempts thin out (at most every 32 s, every 5 minutes while the
// socket is watched): a session without a sound server is not woken for it.
class PulseAudio final : public Audio {
public:
    PulseAudio();
    ~PulseAudio() override;
    PulseAudio(const PulseAudio&) = delete;
    PulseAudio& operator=(const PulseAudio&) = delete;

    std::vector<AudioStream> streams() override;
    bool watch(std::function<void()> onChange, std::function<void()> onRestart) override;
    void unwatch() override;
    bool reachable() override;
    std::optional<pid_t> serverPid() override;

private:
    struct Connection;
    std::unique_ptr<Connection> m_connection;
};

} // namespace nokto
