/*
 * Keeps the slider's browsing position apart from the stored effect and turns selections, drags
 * and clicks into preview plays. Moving the focus changes only the index and schedules a delayed
 * play; useFocus alone writes the setting. Every delayed play carries the playback's generation
 * number, and bumping that number makes it do nothing when it fires. Listeners are told after the
 * state changed, before any preview is scheduled or played.
 */
#include "films/EffectSliderModel.h"

#include "common/Localization.h"
#include "common/SettingsReaders.h"
#include "common/SettingsTable.h"
#include "films/PreviewPlayback.h"
#include "platform/Defaults.h"
#include "platform/RunLoop.h"
#include "platform/Value.h"

#include <algorithm>
#include <cmath>

namespace nokto {

namespace {

constexpr Seconds autoPreviewPause = 0.12;

} // namespace

EffectSliderModel::EffectSliderModel(PreviewPlayback& playback, RunLoop& runLoop, Defaults& defaults,
                                     std::vector<WakeEffect> all)
    : m_playback(playback), m_runLoop(runLoop), m_defaults(defaults), m_all(std::move(all)),
      m_self(std::make_shared<EffectSliderModel*>(this)) {
    // The list must never be empty: focusEffect indexes into it and select clamps to its last
    // position.
    if (m_all.empty())
        m_all.assign(allWakeEffects.begin(), allWakeEffects.end());
}

// Delayed previews hold only a weak reference to this shared slot, so after destruction they find
// it gone or null and return.
EffectSliderModel::~EffectSliderModel() { *m_self = nullptr; }

WakeEffect EffectSliderModel::chosenEffect() const {
    return storedWakeEffect(m_defaults);
}

int EffectSliderModel::focusPosition() const {
    // Once select has set an index it wins over the setting, even if the stored effect changes
    // later; until then the focus follows the setting.
    if (m_index)
        return *m_index;
    const auto it = std::find(m_all.begin(), m_all.end(), chosenEffect());
    return it == m_all.end() ? 0 : int(it - m_all.begin());
}

double EffectSliderModel::speed() const { return settings::effectSeconds.read(m_defaults); }

bool EffectSliderModel::motionAllowed() const { return m_playback.readPreviewMotion().full(); }

void EffectSliderModel::select(int i) {
    // Positions outside the rail stop at its ends, so stepping left from 0 stays at 0 and still
    // schedules a preview.
    const int target = std::clamp(i, 0, int(m_all.size()) - 1);
    m_index = target;
    m_drag = 0;
    m_changes.notify();
    scheduleAutoPreview(std::string(rawValue(m_all[std::size_t(target)])), motionAllowed());
}

void EffectSliderModel::scheduleAutoPreview(const std::string& raw, bool allowed) {
    // The bump comes before the motion check, so a selection cancels the waiting preview even when
    // no new one may start.
    m_playback.bumpEffectPreviewGeneration();
    if (!allowed || !m_playback.readPreviewMotion().full())
        return;
    // Must be read after the bump, or the callback would compare against an outdated number and
    // never play.
    const auto generation = m_playback.effectPreviewGeneration();
    std::weak_ptr<EffectSliderModel*> self = m_self;
    m_runLoop.postAfter(autoPreviewPause, [self, raw, generation] {
        const auto owner = self.lock();
        if (!owner || !*owner)
            return;
        EffectSliderModel& model = **owner;
        // A later selection or disappeared has changed the generation by now. The speed is read
        // here, so a change made during the pause counts.
        if (model.m_playback.effectPreviewGeneration() == generation)
            model.m_playback.playEffectPreview(raw, PreviewStart::automatic, model.speed());
    });
}

void EffectSliderModel::appeared() {
    m_playback.playEffectPreview(std::string(rawValue(focusEffect())), PreviewStart::automatic, speed());
}

void EffectSliderModel::disappeared() { m_playback.bumpEffectPreviewGeneration(); }

void EffectSliderModel::playFocus() {
    m_playback.playEffectPreview(std::string(rawValue(focusEffect())), PreviewStart::manual, speed());
}

void EffectSliderModel::useFocus() {
    // Taken once, before the listeners run, so the effect stored and the effect played stay the
    // same even if a listener moves the focus.
    const std::string raw(rawValue(focusEffect()));
    m_defaults.set(std::string(settings::wakeEffect.key()), Value(raw));
    m_changes.notify();
    m_playback.playEffectPreview(raw, PreviewStart::automatic, speed());
}

void EffectSliderModel::dragChanged(double dx) {
    const int p = focusPosition();
    const bool pastAnEnd = (p == 0 && dx > 0) || (p == int(m_all.size()) - 1 && dx < 0);
    // dx is the whole translation since the drag began, as it replaces the previous value instead
    // of adding to it. At position 0, a dx of 100 moves the rail by 30; without motion it stays
    // put.
    m_drag = motionAllowed() ? dx * (pastAnEnd ? 0.3 : 1) : 0;
    m_changes.notify();
}

// On an 800 point rail, a predicted end of -201 moves to the next card and -200 does not. Staying
// also goes through select, which clears the drag and schedules the preview again.
void EffectSliderModel::dragEnded(double predictedEnd, double railWidth) {
    const int p = focusPosition();
    if (predictedEnd < -0.25 * railWidth)
        select(p + 1);
    else if (predictedEnd > 0.25 * railWidth)
        select(p - 1);
    else
        select(p);
}

double EffectSliderModel::railHeight(double availableWidth) {
    // A width of 1000 gives 550 + 28 = 578; at 200 the 140 minimum applies and the result is 168.
    return std::max((availableWidth * 0.9 - 20) * 10 / 16, 140.0) + 28;
}

double EffectSliderModel::slotWidth(double W) { return std::round(W * 0.9); }

double EffectSliderModel::rowOffset(double W) const {
    const double w = slotWidth(W);
    // Uses the same rounded slot as slotWidth, so the shift stays a whole number of slots. For W =
    // 1000 at position 2 without drag: 50 - 1800 = -1750.
    return (W - w) / 2 - w * focusPosition() + m_drag;
}

std::string EffectSliderModel::accessibilityLabel(std::string_view language) const {
    const std::string position = std::to_string(focusPosition() + 1);
    const std::string count = std::to_string(m_all.size());
    const std::string_view englishTitle = title(focusEffect());
    if (isSpanish(language))
        return "Efectos, " + position + " de " + count + ": " + localized(englishTitle, language);
    return "Effects, " + position + " of " + count + ": " + std::string(englishTitle);
}

std::string_view effectDescription(WakeEffect effect) {
    switch (effect) {
    case WakeEffect::instant: return "Straight to black and straight back. No motion at all.";
    case WakeEffect::fade: return "A soft fade to black. Coming back is instant.";
    case WakeEffect::dissolve: return "Obsidian tiles ripple and pivot into pure black around your focus.";
    case WakeEffect::snap: return "The screen crumbles into pitted ash and tumbling flakes carried off in a breeze.";
    case WakeEffect::melt: return "Glossy ferrofluid tendrils weave across the screen and settle into pure black.";
    case WakeEffect::tv: return "Eight carbon-titanium camera blades twist shut around what stays lit.";
    case WakeEffect::ink: return "Four ember pockets ignite with glowing flame edges and rising sparks.";
    case WakeEffect::eclipse: return "A total solar corona sweeps into darkness and flashes a diamond ring.";
    case WakeEffect::blackhole: return "A clean spinning event horizon pulls the screen smoothly into pure black.";
    }
    return "";
}

std::string effectUseTitle(WakeEffect effect, std::string_view language) {
    if (isSpanish(language))
        return "Usar " + localized(title(effect), language);
    return "Use " + std::string(title(effect));
}

} // namespace nokto
