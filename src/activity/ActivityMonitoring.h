#pragma once

#include <optional>
#include <set>

#include "activity/Activity.h"
#include "activity/ActivityMonitor.h"
#include "activity/AudioActivity.h"
#include "activity/ActivityState.h"
#include "activity/MediaDetection.h"
#include "activity/StayAwake.h"
#include "platform/Platform.h"

namespace nokto {

// The program's activity monitoring: the CPU sampler, the audio watcher and media and call detection,
// over the platform's processes, sound server and display power, and the display locks that keep the
// screens awake. The other decisions built on them (the kept media window, dictation, news) still give the
// neutral answers of `NoActivityMonitor`.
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
    MediaResult readMediaNow() override { return m_media.readMediaNow(); }
    bool inActiveCall(std::int32_t pid) override;
    AudioStatusMetrics audioStatusMetrics() override { return m_audio.statusMetrics(); }
    std::set<std::int32_t> audioOutputPIDs() override { return m_media.audioProcessPIDs(AudioDirection::output); }
    std::set<std::int32_t> displayAssertionPIDs() override { return m_media.displayAssertionPIDs(); }

    std::optional<bool> appBusy(std::int32_t pid) override { return m_sampler.appBusy(pid, m_sampler.thresholds()); }
    bool recentlyBusy(std::int32_t pid) override { return m_sampler.recentlyBusy(pid); }
    double latestCPU(std::int32_t pid) override { return m_sampler.latestWorkerSamples(pid); }

    bool isAgentAppPID(std::int32_t pid) override;
    void setClaudeWaiting(const std::optional<WallTime>& since, const std::optional<std::string>& appID) override;
    // The running agent apps: the built-in ones and those the user added.
    std::set<std::int32_t> agentAppPIDs() const;
    void requestCPUSamples(std::optional<std::int32_t> lastActivePid) override;

    void applyStayAwake(double away) override { m_stayAwake.applyStayAwake(away); }
    void keepScreenOn(double away, bool watched) override;
    void releaseStayAwake(const std::string& reason) override;
    const ActivityState& state() const { return m_state; }

private:
    Activity m_sampler;
    AudioActivity m_audio;
    MediaDetection m_media;
    const MediaResult* m_mediaNow = nullptr;
    Platform m_platform; // a copy: its references outlive the caller's struct
    ActivityState m_state;
    StayAwake m_stayAwake;
};

} // namespace nokto
