#pragma once

#include "activity/ActivityState.h"
#include "video/MediaResult.h"
#include "platform/Platform.h"

#include <functional>
#include <optional>
#include <set>
#include <string>

namespace nokto {

// The program's two display locks: "stay awake" while the screens rest in black (limited by the time the
// user has been away unless an AI agent is busy) and "keep screen on" while media plays or the microphone
// is used. Each pass takes or releases them and logs why.
class StayAwake {
public:
    // Whether an AI agent app is busy now or was within the last 10 s.
    using AgentBusy = std::function<bool()>;

    StayAwake(const Platform& platform, ActivityState& state, AgentBusy agentBusy);

    // `away`: seconds since the user was last seen (keyboard or news).
    void applyStayAwake(double away);
    // `watched`: whether the person can be taken to watch the media now.
    void keepScreenOn(double away, const MediaResult& media, bool watched);
    void release(const std::string& reason, const MediaResult& media);

    static constexpr const char* stayAwakeName = "Nokto: Stay Awake";
    static constexpr const char* agentActiveName = "Nokto: Stay Awake (AI agent active)";
    static constexpr const char* mediaName = "Nokto: media is playing";

private:
    // Why the locks may not be held now: "displays asleep", "screen locked", or none.
    std::optional<std::string> blockedBy() const;
    bool withinLimit(double away) const;
    bool updateUnwatchedSound(const MediaResult& media, bool watched);
    std::string mediaText(const MediaResult& media) const;
    std::string micText() const;

    Platform m_platform; // a copy: its references outlive the caller's struct
    ActivityState& m_state;
    AgentBusy m_agentBusy;
};

} // namespace nokto
