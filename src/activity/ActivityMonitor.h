#pragma once

// Activity (src/activity/): what the user is doing while the black waits or shows: media, sound and the
// microphone, dictation, agents' apps, staying awake. `ActivityMonitor` is what the hub asks of it; the hub's
// side (dictation, media kept lit, uncovering a video) is in src/hub/activity/.

#include "activity/ActivityState.h"
#include "activity/AudioStatusMetrics.h"
#include "activity/KeptChoice.h"
#include "video/MediaResult.h"
#include "common/WindowInfo.h"
#include "platform/Clock.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nokto {

// What the microphone polls found: whether its use still counts as dictation, and when it last did.
struct MicAccount {
    bool heldOpen = false;
    WallTime lastMicUse = distantPast;
};

// What the hub asks of activity monitoring: the main tick's body, the CPU sampler, the audio watcher, media
// and calls, dictation, agents, news and stay-awake. `NoActivityMonitor` sees no activity at all.
class ActivityMonitor {
public:
    virtual ~ActivityMonitor() = default;

    // --- Launch and the main tick ---------------------------------------------------------------------
    virtual void activateAudio() = 0;
    // The periodic work of the main tick, after the tick has chosen its speed and counted.
    virtual void tick() = 0;

    // --- Media and calls --------------------------------------------------------------------------------
    // Who plays media now, read afresh; the caller stores it.
    virtual MediaResult readMediaNow() = 0;
    // Whether a media pass would find and decide what the last one did for as long as no notice comes:
    // nothing plays, records or keeps the display on, the audio readings and the display locks tell of their
    // changes, and our own display locks are as the last pass left them.
    virtual bool mediaPassSettles() = 0;
    // Called on the main thread whenever the display locks others hold may have changed.
    virtual void observeDisplayLocks(std::function<void()> observer) = 0;
    virtual void refreshAudio() = 0;
    // The periodic audio reading, on the main tick's step of its pace.
    virtual void readAudioWithTheTick() = 0;
    virtual bool inActiveCall(std::int32_t pid) = 0;
    virtual bool micInUse() = 0;
    // The owning apps of the processes that record from a microphone, and of those that play sound.
    virtual std::set<std::int32_t> recordingApps() = 0;
    virtual std::set<std::int32_t> playingApps() = 0;

    // --- Dictation --------------------------------------------------------------------------------------
    // The microphone step of the main tick; true when it found the microphone taken after nobody used it.
    virtual bool pollMicrophone() = 0;
    // Whether the microphone step can find anything new: a microphone in use or held open, or an audio reading
    // with other recorders than the last step took. The main tick sleeps over the steps where it cannot.
    virtual bool microphoneStepDue() = 0;
    // Called on the main thread whenever a new audio reading has been taken in.
    virtual void observeAudioReadings(std::function<void()> observer) = 0;
    virtual MicAccount micAccount() = 0;
    // A microphone in use now or within the last 3.5 s.
    virtual bool micInputRecently() = 0;
    // The audio watcher's counters for the status line.
    virtual AudioStatusMetrics audioStatusMetrics() = 0;
    // The raw processes playing sound now, and those other than ours holding a display lock that counts.
    virtual std::set<std::int32_t> audioOutputPIDs() = 0;
    virtual std::set<std::int32_t> displayAssertionPIDs() = 0;

    // --- CPU sampler ------------------------------------------------------------------------------------
    // Busy now (none: no samples yet) and seen busy within 10 s.
    virtual std::optional<bool> appBusy(std::int32_t pid) = 0;
    virtual bool recentlyBusy(std::int32_t pid) = 0;
    virtual double latestCPU(std::int32_t pid) = 0;

    // --- Agents and news --------------------------------------------------------------------------------
    virtual bool isAgentAppPID(std::int32_t pid) = 0;
    virtual void startNewsWatch() = 0;
    virtual void checkClaudeWaiting() = 0;
    // While the black is not shown: ends a desktop agent chat's wait once the user works in it. `quiet` is the
    // tick's seconds since the last keyboard activity or news.
    virtual void checkClaudeSeen(double quiet) = 0;
    // Whether that check has work: a desktop agent chat is waited for.
    virtual bool agentCheckDue() = 0;
    virtual void pollNews() = 0;
    // Forgets the news pulses and visits of the ended black-out.
    virtual void clearNews() = 0;
    virtual Seconds lastNews() = 0; // uptime
    virtual void newsUnattendedPeek() = 0;
    virtual void newsWake(const std::string& text, const std::string& appID, bool agentMode) = 0;
    virtual void filterNewsWake(const std::string& text) = 0;
    // An agent's hook told that it waits for the person (since then, in that app), or both cleared.
    virtual void setClaudeWaiting(const std::optional<Seconds>& since, const std::optional<std::string>& appID) = 0;
    virtual void hideAgentReviewPill() = 0;

    // --- Triggers ---------------------------------------------------------------------------------------
    // The news watcher's share of an app coming forward: a watched messaging app counts as visited.
    virtual void frontAppChanged(std::int32_t pid) = 0;

    // --- Stay awake -------------------------------------------------------------------------------------
    virtual void applyStayAwake(double idleSeconds) = 0;
    virtual void releaseStayAwake(const std::string& reason) = 0;
    // Takes or releases the keep-screen-on lock after a media reading; `watched` tells whether the media
    // can be taken to be watched now.
    virtual void keepScreenOn(double idleSeconds, bool watched) = 0;
    // Asks the CPU sampler for the agent apps and the last active app, when a decision needs them.
    virtual void requestCPUSamples(std::optional<std::int32_t> lastActivePid) = 0;

    // The display locks and the microphone users as they stand (read by the status line).
    virtual const ActivityState& state() const = 0;
};

class NoActivityMonitor : public ActivityMonitor {
public:
    const ActivityState& state() const override {
        static const ActivityState none;
        return none;
    }
    void activateAudio() override {}
    void tick() override {}
    MediaResult readMediaNow() override { return {}; }
    bool mediaPassSettles() override { return true; }
    void observeDisplayLocks(std::function<void()>) override {}
    void refreshAudio() override {}
    void readAudioWithTheTick() override {}
    bool inActiveCall(std::int32_t) override { return false; }
    bool micInUse() override { return false; }
    std::set<std::int32_t> recordingApps() override { return {}; }
    std::set<std::int32_t> playingApps() override { return {}; }
    bool pollMicrophone() override { return false; }
    // No microphone is ever in use here, so its step never finds anything.
    bool microphoneStepDue() override { return false; }
    void observeAudioReadings(std::function<void()>) override {}
    MicAccount micAccount() override { return {}; }
    bool micInputRecently() override { return false; }
    AudioStatusMetrics audioStatusMetrics() override { return {}; }
    std::set<std::int32_t> audioOutputPIDs() override { return {}; }
    std::set<std::int32_t> displayAssertionPIDs() override { return {}; }
    std::optional<bool> appBusy(std::int32_t) override { return std::nullopt; }
    bool recentlyBusy(std::int32_t) override { return false; }
    double latestCPU(std::int32_t) override { return 0; }
    bool isAgentAppPID(std::int32_t) override { return false; }
    void startNewsWatch() override {}
    void checkClaudeWaiting() override {}
    void checkClaudeSeen(double) override {}
    bool agentCheckDue() override { return true; }
    void pollNews() override {}
    void clearNews() override {}
    Seconds lastNews() override { return distantPast; }
    void newsUnattendedPeek() override {}
    void newsWake(const std::string&, const std::string&, bool) override {}
    void filterNewsWake(const std::string&) override {}
    void setClaudeWaiting(const std::optional<Seconds>&, const std::optional<std::string>&) override {}
    void hideAgentReviewPill() override {}
    void frontAppChanged(std::int32_t) override {}
    void applyStayAwake(double) override {}
    void releaseStayAwake(const std::string&) override {}
    void keepScreenOn(double, bool) override {}
    void requestCPUSamples(std::optional<std::int32_t>) override {}
};

} // namespace nokto
