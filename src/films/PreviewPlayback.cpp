/*
 * Keeps a start time per playing preview and ends each play with a delayed call on the run loop.
 * Every new play first passes the current motion settings, which may refuse it or drop others.
 * Delayed calls are not cancelled; they carry the start time they belong to, and finishPreview
 * ignores those that no longer match. Subscribers are told after the maps are updated.
 */
#include "films/PreviewPlayback.h"

#include "common/SettingsReaders.h"
#include "common/SettingsTable.h"
#include "common/WakeEffect.h"
#include "platform/Appearance.h"
#include "platform/Defaults.h"
#include "platform/RunLoop.h"

namespace nokto {

PreviewPlayback::PreviewPlayback(const Clock& clock, RunLoop& runLoop, const Defaults& defaults,
                                 const Appearance& appearance)
    : m_clock(clock), m_runLoop(runLoop), m_defaults(defaults), m_appearance(appearance),
      m_self(std::make_shared<PreviewPlayback*>(this)) {}

// Clears the shared pointer, so a delayed call that still gets hold of it finds no owner.
PreviewPlayback::~PreviewPlayback() { *m_self = nullptr; }

PreviewMotion PreviewPlayback::readPreviewMotion() const {
    return {.films = settings::settingsFilms.read(m_defaults),
            .calm = settings::settingsMinimal.read(m_defaults),
            .reduceMotion = m_appearance.reducesMotion()};
}

void PreviewPlayback::removePlays(const std::set<std::string>& keys) {
    for (const std::string& key : keys) {
        m_playing.erase(key);
        m_automatic.erase(key);
    }
    m_changes.notify();
}

void PreviewPlayback::settlePreviewsForMotion() {
    const PreviewMotion motion = readPreviewMotion();
    if (motion.full())
        return;
    ++m_effectPreviewGeneration;
    if (!motion.films) {
        std::set<std::string> all;
        for (const auto& [key, start] : m_playing)
            all.insert(key);
        if (!all.empty())
            removePlays(all);
        return;
    }
    // Passes a copy, because removePlays erases from m_automatic while it walks the keys it was
    // given.
    if (!m_automatic.empty())
        removePlays(std::set<std::string>(m_automatic));
}

void PreviewPlayback::playPreview(const std::string& key, PreviewStart start, Seconds seconds) {
    const bool manual = start == PreviewStart::manual;
    if (manual)
        ++m_effectPreviewGeneration;
    // Settled before the new play is recorded, so plays the settings no longer allow are dropped
    // even if this one is then refused.
    settlePreviewsForMotion();
    const PreviewMotion motion = readPreviewMotion();
    if (!motion.films)
        return;
    if (manual) {
        // A manual start takes over a key that was playing automatically, so calm or Reduce Motion
        // will not drop it later.
        m_automatic.erase(key);
    } else {
        if (motion.calm || motion.reduceMotion)
            return;
        m_automatic.insert(key);
    }
    const Seconds startedAt = m_clock.uptime();
    m_playing[key] = startedAt;
    m_changes.notify();
    std::weak_ptr<PreviewPlayback*> self = m_self;
    m_runLoop.postAfter(seconds, [self, key, startedAt] {
        if (const auto owner = self.lock(); owner && *owner)
            (*owner)->finishPreview(key, startedAt);
    });
}

void PreviewPlayback::finishPreview(const std::string& key, Seconds startedAt) {
    const auto it = m_playing.find(key);
    // A play started at 10 for 5 s and restarted at 12 gets a call at 15, which finds 12 instead
    // of 10 and leaves it; the call at 17 ends it.
    if (it == m_playing.end() || it->second != startedAt)
        return;
    m_playing.erase(it);
    m_automatic.erase(key);
    m_changes.notify();
}

void PreviewPlayback::playEffectPreview(const std::string& rawValue, PreviewStart start, Seconds seconds) {
    std::string effectRaw = rawValue;
    // A name that is no effect borrows the length of the effect in force, but the play stays
    // recorded under the name given.
    if (!wakeEffectFromRaw(rawValue))
        effectRaw = std::string(nokto::rawValue(
            effectiveWakeEffect(m_defaults, std::nullopt, motionPreference(m_appearance))));
    playPreview(rawValue, start, effectPreviewLength(effectRaw, seconds));
}

void PreviewPlayback::stopAll() {
    ++m_effectPreviewGeneration;
    const bool hadPlays = !m_playing.empty();
    m_playing.clear();
    m_automatic.clear();
    if (hadPlays)
        m_changes.notify();
}

Seconds effectPreviewLength(std::string_view effectRawValue, Seconds seconds) {
    Seconds effectTime = seconds;
    // Without factors the length stays as given: 0.4 s makes a play of 0.4 + 2.3 = 2.7 s.
    if (const auto effect = wakeEffectFromRaw(effectRawValue))
        if (const auto factors = durationFactors(*effect))
            effectTime = seconds / 0.4 * factors->first;
    return effectTime + 0.7 + 1.1 + 0.5;
}

} // namespace nokto
