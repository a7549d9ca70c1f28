#pragma once

#include "platform/Audio.h"

#include <memory>

namespace nokto {

// The sound server through libpulse (PipeWire's pulse server answers the same): running sink inputs are
// output, running source outputs other than level meters on a monitor are microphone input, each under the
// stream's `application.process.id`. A lost connection is a restart: the backend reconnects, each second at
// first and then less often (at most every 32 s), until the server answers again, then says so.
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
