#pragma once

#include "activity/AudioStatusMetrics.h"
#include "activity/MediaResult.h"
#include "common/WindowInfo.h"
#include "platform/Clock.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nokto {

// The window kept lit for media at a black-out and why ("none" when no window).
struct KeptChoice {
    std::optional<WindowInfo> window;
    std::string reason = "none";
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
    // The media window to keep lit at a black-out, and why.
    virtual KeptChoice chooseKeptWindow() = 0;
    virtual std::optional<WindowInfo> micKeepsCallsLit() = 0;
    virtual void updateMediaKeep() = 0;
    virtual void chooseCallWindow() = 0;
    virtual void sendPanelsBehindVideo() = 0;
    // Who plays media now, read afresh; the caller stores it.
    virtual MediaResult readMediaNow() = 0;
    // Re-evaluates the kept window and the suppressed media windows and processes, inside a scene.
    virtual void refreshKept() = 0;
    virtual void refreshAudio() = 0;
    virtual bool inActiveCall(std::int32_t pid) = 0;
    virtual bool micInUse() = 0;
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
    virtual void pollNews() = 0;
    // Forgets the news pulses and visits of the ended black-out.
    virtual void clearNews() = 0;
    virtual WallTime lastNews() = 0;
    virtual void newsUnattendedPeek() = 0;
    virtual void newsWake(const std::string& text, const std::string& appID, bool agentMode) = 0;
    virtual void filterNewsWake(const std::string& text) = 0;
    // An agent's hook told that it waits for the person (since then, in that app), or both cleared.
    virtual void setClaudeWaiting(const std::optional<WallTime>& since, const std::optional<std::string>& appID) = 0;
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
};

class NoActivityMonitor : public ActivityMonitor {
public:
    void activateAudio() override {}
    void tick() override {}
    KeptChoice chooseKeptWindow() override { return {}; }
    std::optional<WindowInfo> micKeepsCallsLit() override { return std::nullopt; }
    void updateMediaKeep() override {}
    void chooseCallWindow() override {}
    void sendPanelsBehindVideo() override {}
    MediaResult readMediaNow() override { return {}; }
    void refreshKept() override {}
    void refreshAudio() override {}
    bool inActiveCall(std::int32_t) override { return false; }
    bool micInUse() override { return false; }
    AudioStatusMetrics audioStatusMetrics() override { return {}; }
    std::set<std::int32_t> audioOutputPIDs() override { return {}; }
    std::set<std::int32_t> displayAssertionPIDs() override { return {}; }
    std::optional<bool> appBusy(std::int32_t) override { return std::nullopt; }
    bool recentlyBusy(std::int32_t) override { return false; }
    double latestCPU(std::int32_t) override { return 0; }
    bool isAgentAppPID(std::int32_t) override { return false; }
    void startNewsWatch() override {}
    void checkClaudeWaiting() override {}
    void pollNews() override {}
    void clearNews() override {}
    WallTime lastNews() override { return distantPast; }
    void newsUnattendedPeek() override {}
    void newsWake(const std::string&, const std::string&, bool) override {}
    void filterNewsWake(const std::string&) override {}
    void setClaudeWaiting(const std::optional<WallTime>&, const std::optional<std::string>&) override {}
    void hideAgentReviewPill() override {}
    void frontAppChanged(std::int32_t) override {}
    void applyStayAwake(double) override {}
    void releaseStayAwake(const std::string&) override {}
    void keepScreenOn(double, bool) override {}
    void requestCPUSamples(std::optional<std::int32_t>) override {}
};

} // namespace nokto
