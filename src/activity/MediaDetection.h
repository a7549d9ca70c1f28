#pragma once

#include "activity/AudioActivity.h"
#include "video/MediaResult.h"
#include "platform/Audio.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/Power.h"
#include "platform/Processes.h"
#include "platform/Workspace.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace nokto {

enum class AudioDirection { output, input };

// Which apps play media now and why, and which are in a call, each read afresh from the sound server, the
// display-idle locks and the running apps. Every signal counts for the regular app that owns its process.
// Main thread only.
class MediaDetection {
public:
    MediaDetection(Workspace& workspace, Processes& processes, Audio& audio, Power& power, const Defaults& defaults,
                   const Clock& clock, const AudioActivity& watcher);

    // The owning regular app: the process itself, else its nearest ancestor that is one (browsers start
    // their renderer and audio processes as children).
    std::optional<std::int32_t> owningAppPID(std::int32_t pid);
    // The raw processes with running sound output or microphone input.
    std::set<std::int32_t> audioProcessPIDs(AudioDirection direction);
    // Their owning apps.
    std::set<std::int32_t> owningApps(AudioDirection direction);
    // The processes other than ours holding a display-idle lock that counts.
    std::set<std::int32_t> displayAssertionPIDs();
    std::set<std::string> neverKeepLitAppIDs() const;

    MediaResult readMediaNow();
    // Whether a reading would find nothing to trace to an app: the audio watcher, which tells of each new
    // reading, hears nothing play or record, and nobody else holds a display lock that counts.
    bool nothingToTrace();
    // Whether the app is in a call: it records and plays (or plays media). Answers from a set kept for
    // 0.25 s, since the refusal tests ask once per window.
    bool activeCallPIDs(std::int32_t pid, const std::set<std::int32_t>& mediaAppPIDs);

private:
    // The running regular apps, read once per question.
    struct AppIndex {
        std::map<std::int32_t, RunningApp> regular;
        std::map<std::int32_t, std::optional<std::int32_t>> owners;
    };
    AppIndex readApps() const;
    std::optional<std::int32_t> owner(AppIndex& apps, std::int32_t pid) const;
    std::set<std::int32_t> owners(AppIndex& apps, const std::set<std::int32_t>& pids) const;
    bool isBrowserID(const std::string& bundleID) const;

    Workspace& m_workspace;
    Processes& m_processes;
    Audio& m_audio;
    Power& m_power;
    const Defaults& m_defaults;
    const Clock& m_clock;
    const AudioActivity& m_watcher;

    std::optional<Seconds> m_callsAt;
    std::set<std::int32_t> m_callPIDs;
};

} // namespace nokto
