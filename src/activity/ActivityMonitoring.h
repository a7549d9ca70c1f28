#pragma once

#include <optional>
#include <set>

#include "activity/Activity.h"
#include "activity/ActivityMonitor.h"
#include "activity/AudioActivity.h"
#include "activity/ActivityState.h"
#include "activity/MediaDetection.h"
#include "activity/StayAwake.h"
#include "news/News.h"
#include "platform/Platform.h"

namespace nokto {

// The program's activity monitoring: the CPU sampler, the audio watcher and media and call detection,
// over the platform's processes, sound server and display power, and the display locks that keep the
// screens awake, the microphone account that tells dictation from a microphone held open, and the news
// from watched apps and agents (`News`). The hub takes the decisions built on them (the kept media window,
// the dictation window).
class ActivityMonitoring final : public NoActivityMonitor {
public:
    explicit ActivityMonitoring(const Platform& platform);

    // The hub's last media reading, which the call test counts as playing.
    void readsMediaNowFrom(const MediaResult& mediaNow) { m_mediaNow = &mediaNow; }

    Activity& sampler() { return m_sampler; }
    AudioActivity& audioWatcher() { return m_audio; }
    MediaDetection& media() { return m_media; }

    void activateAudio() override { m_audio.activate(); }
    void refreshAudio() override { m_audio.refresh(); }
    void readAudioWithTheTick() override { m_audio.readWithTheTick(); }
    MediaResult readMediaNow() override { return m_media.readMediaNow(); }
    bool mediaPassSettles() override;
    void observeDisplayLocks(std::function<void()> observer) override {
        m_displayLocksTold = m_platform.power.observeLockChanges(std::move(observer));
    }
    bool inActiveCall(std::int32_t pid) override;
    bool micInUse() override { return !m_state.micNow.empty(); }
    std::set<std::int32_t> recordingApps() override { return m_media.owningApps(AudioDirection::input); }
    std::set<std::int32_t> playingApps() override { return m_media.owningApps(AudioDirection::output); }

    bool pollMicrophone() override;
    bool microphoneStepDue() override;
    void observeAudioReadings(std::function<void()> observer) override { m_audio.observeReadings(std::move(observer)); }
    MicAccount micAccount() override { return {m_state.micHeldOpen, m_state.lastMicUse}; }
    bool micInputRecently() override { return m_audio.inputRecently(3.5); }
    AudioStatusMetrics audioStatusMetrics() override { return m_audio.statusMetrics(); }
    std::set<std::int32_t> audioOutputPIDs() override { return m_media.audioProcessPIDs(AudioDirection::output); }
    std::set<std::int32_t> displayAssertionPIDs() override { return m_media.displayAssertionPIDs(); }

    std::optional<bool> appBusy(std::int32_t pid) override { return m_sampler.appBusy(pid, m_sampler.thresholds()); }
    bool recentlyBusy(std::int32_t pid) override { return m_sampler.recentlyBusy(pid); }
    double latestCPU(std::int32_t pid) override { return m_sampler.latestWorkerSamples(pid); }

    bool isAgentAppPID(std::int32_t pid) override;
    void setClaudeWaiting(const std::optional<Seconds>& since, const std::optional<std::string>& appID) override;
    // The running agent apps: the built-in ones and those the user added.
    std::set<std::int32_t> agentAppPIDs();
    void requestCPUSamples(std::optional<std::int32_t> lastActivePid) override;

    void applyStayAwake(double away) override { m_stayAwake.applyStayAwake(away); }
    void keepScreenOn(double away, bool watched) override;
    void releaseStayAwake(const std::string& reason) override;
    const ActivityState& state() const override { return m_state; }
    ActivityState& state() { return m_state; }

    // News: the badge rounds and polls, the news wake, the peek, the review pill and the waiting agent chat.
    News& news() { return m_news; }
    void startNewsWatch() override { m_news.startRound(); }
    void pollNews() override { m_news.poll(); }
    void clearNews() override { m_news.clear(); }
    Seconds lastNews() override { return m_news.state().lastNews; }
    void newsUnattendedPeek() override { m_news.newsUnattendedPeek(); }
    void newsWake(const std::string& text, const std::string& appID, bool force) override {
        m_news.newsWake(text, appID, force);
    }
    void filterNewsWake(const std::string& text) override { m_news.filterNewsWake(text); }
    void checkClaudeWaiting() override { m_news.checkClaudeWaiting(); }
    void checkClaudeSeen(double quiet) override { m_news.checkClaudeSeen(quiet); }
    bool agentCheckDue() override { return m_news.state().claudeWaitingSince.has_value(); }
    void hideAgentReviewPill() override { m_news.reviewPill().hide(); }
    void frontAppChanged(std::int32_t pid) override { m_news.appCameForward(pid); }

private:
    Activity m_sampler;
    AudioActivity m_audio;
    MediaDetection m_media;
    const MediaResult* m_mediaNow = nullptr;
    Platform m_platform; // a copy: its references outlive the caller's struct
    ActivityState m_state;
    bool m_displayLocksTold = false;
    StayAwake m_stayAwake;
    News m_news;
};

} // namespace nokto
