/*
 * Works out on each pass whether a display lock should be held, compares that with the lock kept
 * in the shared ActivityState, and acts only when the two differ, so the log gets one line per
 * change. The two locks are decided separately but obey the same blocks and the same away limit. A
 * failed take leaves the lock unheld, so the next pass that wants it tries again, while a flag in
 * the state keeps the failure line from repeating until a change succeeds. A separate release
 * drops both locks at once for a reason the caller gives.
 */
#include "activity/StayAwake.h"

#include "common/BuiltInTables.h"
#include "common/Log.h"
#include "common/SettingsTable.h"

#include <algorithm>

namespace nokto {

namespace {

constexpr double unwatchedSoundSeconds = 60;

std::string joined(const std::vector<std::string>& parts, const char* separator) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i)
        text += (i ? separator : "") + parts[i];
    return text;
}

} // namespace

StayAwake::StayAwake(const Platform& platform, ActivityState& state, AgentBusy agentBusy)
    : m_platform(platform), m_state(state), m_agentBusy(std::move(agentBusy)) {}

// An unknown answer counts as not blocked. Sleeping displays are named first when both conditions
// hold.
std::optional<std::string> StayAwake::blockedBy() const {
    if (m_platform.screens.displaysAsleep().value_or(false))
        return "displays asleep";
    if (m_platform.workspace.isSessionLocked().value_or(false))
        return "screen locked";
    return std::nullopt;
}

// A setting below 1 means no limit. With 10 minutes the limit is 600 s: 599 s away is within it,
// 600 s is not.
bool StayAwake::withinLimit(double away) const {
    const std::int64_t minutes = settings::mediaAwakeMinutes.read(m_platform.defaults);
    return minutes < 1 || away < static_cast<double>(minutes) * 60;
}

void StayAwake::applyStayAwake(double away) {
    const Defaults& d = m_platform.defaults;
    const bool enabled = settings::enabled.read(d);
    const bool wanted = settings::stayAwake.read(d);
    const std::optional<std::string> blocked = blockedBy();
    const bool limitOK = withinLimit(away);
    // The agents are asked only when their answer can decide the matter: the setting is on,
    // nothing blocks the lock and the away limit has passed.
    const bool agentBusy = enabled && !blocked && wanted && !limitOK && m_agentBusy && m_agentBusy();
    DisplayAwake& lock = m_state.stayAwakeAssertion;
    bool want = false;
    // While the program is paused or blocked, want stays false: a held lock goes on to be released
    // below and an unheld one returns at once.
    if (enabled && !blocked) {
        want = (limitOK || agentBusy) && wanted;
        // A lock already held is left as it is when the limit passes and an agent is busy, so it
        // also keeps the name it was taken under.
        if (want == lock.held)
            return;
    } else if (!lock.held) {
        return;
    }
    const char* name = want && agentBusy ? agentActiveName : stayAwakeName;
    // Releasing reports success, so this branch means that taking the lock failed.
    if (!lock.set(want, name, m_platform.power)) {
        // Tried again on every pass; said once, and never reported as held.
        if (!m_state.stayAwakeFailureLogged)
            logLine(std::string("stay awake: failing; the display lock \"") + name + "\" could not be taken");
        m_state.stayAwakeFailureLogged = true;
        return;
    }
    m_state.stayAwakeFailureLogged = false;
    std::string line = std::string("stay awake: ") + (want ? "true" : "false");
    if (want && agentBusy)
        line += " (AI agent active)";
    // The setting may still be on: the line says why it is not held, so it does not read as switched off.
    if (blocked)
        line += "; not held: " + *blocked;
    else if (!enabled && wanted)
        line += "; not held while paused";
    logLine(line);
}

// Runs a timer in the state while browser sound is the only sign of media and nobody is taken to
// watch. Returns true until it has run for 60 s.
bool StayAwake::updateUnwatchedSound(const MediaResult& media, bool watched) {
    const bool soundAlone =
        !media.appPIDs.empty() && std::all_of(media.appPIDs.begin(), media.appPIDs.end(), [&](std::int32_t pid) {
            const auto reason = media.reasons.find(pid);
            return reason != media.reasons.end() && reason->second == "browser audio";
        });
    const WallTime now = m_platform.clock.now();
    if (soundAlone && !watched) {
        if (!m_state.audioUnwatchedSince)
            m_state.audioUnwatchedSince = now;
    } else {
        // Watching again, or media with another reason, clears the start, so the next unwatched
        // stretch gets its full 60 s.
        m_state.audioUnwatchedSince.reset();
    }
    // On the pass that starts the timer the difference is 0, so the sound still counts. At exactly
    // 60 s it no longer does.
    return !m_state.audioUnwatchedSince || now - *m_state.audioUnwatchedSince < unwatchedSoundSeconds;
}

void StayAwake::keepScreenOn(double away, const MediaResult& media, bool watched) {
    // Updated before anything else is decided, so the timer follows the media even on passes where
    // the lock is blocked or unchanged.
    const bool unwatchedOK = updateUnwatchedSound(media, watched);
    const std::optional<std::string> blocked = blockedBy();
    const bool mic = !m_state.micNow.empty() && !m_state.micHeldOpen;
    // Microphone use holds the lock by itself, past the away limit and the 60 s for unwatched
    // sound, but not while paused or blocked. Media needs both limits to allow it.
    const bool hold = settings::enabled.read(m_platform.defaults) && !blocked &&
                      ((withinLimit(away) && unwatchedOK && !media.appPIDs.empty()) || mic);
    DisplayAwake& lock = m_state.awake;
    if (hold == lock.held)
        return;
    if (!lock.set(hold, mediaName, m_platform.power)) {
        if (!m_state.awakeFailureLogged)
            logLine(std::string("keep screen on: failing; the display lock \"") + mediaName + "\" could not be taken");
        m_state.awakeFailureLogged = true;
        return;
    }
    m_state.awakeFailureLogged = false;
    std::string line = std::string("keep screen on: ") + (hold ? "true" : "false") + " (media: " + mediaText(media) +
                       "; mic: " + micText() + ")";
    if (blocked)
        line += "; not held: " + *blocked;
    else if (!unwatchedOK)
        line += "; not held: sound alone, unwatched 60 s";
    logLine(line);
}

// Each lock is checked first, so a call with nothing held logs nothing. The next pass may take the
// locks again if its conditions still hold.
void StayAwake::release(const std::string& reason, const MediaResult& media) {
    if (m_state.stayAwakeAssertion.held) {
        m_state.stayAwakeAssertion.set(false, stayAwakeName, m_platform.power);
        logLine("stay awake: false; released: " + reason);
    }
    if (m_state.awake.held) {
        m_state.awake.set(false, mediaName, m_platform.power);
        logLine("keep screen on: false (media: " + mediaText(media) + "; mic: " + micText() + "); released: " + reason);
    }
}

std::string StayAwake::mediaText(const MediaResult& media) const {
    const std::set<pid_t> pids(media.appPIDs.begin(), media.appPIDs.end());
    const std::map<pid_t, std::string> reasons(media.reasons.begin(), media.reasons.end());
    const std::vector<std::string> names = appNames(pids, reasons, m_platform.workspace);
    return names.empty() ? "none" : joined(names, ", ");
}

std::string StayAwake::micText() const {
    std::vector<std::string> quoted;
    for (const std::string& name : m_state.micNow)
        quoted.push_back("\"" + name + "\"");
    return "[" + joined(quoted, ", ") + "]";
}

} // namespace nokto
