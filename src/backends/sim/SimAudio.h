#pragma once

#include "platform/Audio.h"

#include <map>

namespace nokto {

// The sound server of the simulated desktop: a test plays and records per process; each change tells the
// watch at once, on the test's thread.
class SimAudio final : public Audio {
public:
    std::vector<AudioStream> streams() override;
    bool watch(std::function<void()> onChange, std::function<void()> onRestart) override;
    void unwatch() override;
    bool reachable() override { return m_running; }
    std::optional<pid_t> serverPid() override { return m_serverPid; }

    // Sets what a process does now (both false: it stops) and tells the watch.
    void setStream(pid_t pid, bool output, bool input);
    // A stream that names no process.
    void addNamelessStream() { m_nameless = true; }
    // The server goes away: no streams, no notices, until `restart`.
    void stopServer();
    void restart();
    void setServerPid(std::optional<pid_t> pid) { m_serverPid = pid; }
    // Changes the streams without telling anyone, as a server whose notices are lost.
    void setStreamQuietly(pid_t pid, bool output, bool input);

    int reads() const { return m_reads; }
    bool watched() const { return bool(m_onChange); }

private:
    std::map<pid_t, AudioStream> m_streams;
    std::function<void()> m_onChange;
    std::function<void()> m_onRestart;
    std::optional<pid_t> m_serverPid;
    bool m_running = true;
    bool m_nameless = false;
    int m_reads = 0;
};

} // namespace nokto
