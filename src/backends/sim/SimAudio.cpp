/*
 * Plays a scripted sound server: streams are kept by process, and changes call the watch's
 * handlers directly.
 */
#include "backends/sim/SimAudio.h"

namespace nokto {

std::vector<AudioStream> SimAudio::streams() {
    ++m_reads;
    std::vector<AudioStream> out;
    if (!m_running)
        return out;
    for (const auto& [pid, stream] : m_streams)
        out.push_back(stream);
    // A stream without a process reaches the reader as nothing: the backends leave such streams out.
    return out;
}

// Both handlers are kept even when the answer is false, so a watch set while the server is down
// still hears `restart`.
bool SimAudio::watch(std::function<void()> onChange, std::function<void()> onRestart) {
    m_onChange = std::move(onChange);
    m_onRestart = std::move(onRestart);
    return m_running;
}

void SimAudio::unwatch() {
    m_onChange = nullptr;
    m_onRestart = nullptr;
}

void SimAudio::setStreamQuietly(pid_t pid, bool output, bool input) {
    if (!output && !input)
        m_streams.erase(pid);
    else
        m_streams[pid] = AudioStream{pid, output, input};
}

void SimAudio::setStream(pid_t pid, bool output, bool input) {
    setStreamQuietly(pid, output, input);
    if (m_running && m_onChange)
        m_onChange();
}

// The flag falls first, so a handler that reads `streams` at once gets an empty list.
void SimAudio::stopServer() {
    m_running = false;
    if (m_onChange)
        m_onChange();
}

// The streams outlive the stop and are listed again from here.
void SimAudio::restart() {
    m_running = true;
    if (m_onRestart)
        m_onRestart();
}

} // namespace nokto
