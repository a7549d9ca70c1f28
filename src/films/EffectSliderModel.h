#pragma once

#include "common/WakeEffect.h"
#include "platform/Subscribers.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nokto {

class Defaults;
class PreviewPlayback;
class RunLoop;

// What the effect slider of the Going dark page decides, apart from its drawing: which effect is in focus,
// moving the focus (which only browses and plays the effect after a short pause), the rail's geometry and
// drag, and the detail panel's actions. The chosen effect is the setting "wakeEffect", written only by Use.
class EffectSliderModel {
public:
    EffectSliderModel(PreviewPlayback& playback, RunLoop& runLoop, Defaults& defaults,
                      std::vector<WakeEffect> all = {allWakeEffects.begin(), allWakeEffects.end()});
    ~EffectSliderModel();
    EffectSliderModel(const EffectSliderModel&) = delete;
    EffectSliderModel& operator=(const EffectSliderModel&) = delete;

    const std::vector<WakeEffect>& all() const { return m_all; }
    // The stored effect; fade for a text that names none.
    WakeEffect chosenEffect() const;
    // The rail position: where the user moved it, else the chosen effect's place (0 when it is not listed).
    int focusPosition() const;
    WakeEffect focusEffect() const { return m_all[std::size_t(focusPosition())]; }
    // The effect length, validated.
    double speed() const;
    // Films on, calm off, Reduce Motion off.
    bool motionAllowed() const;
    double drag() const { return m_drag; }

    // Moves the focus to position i (held within the rail) and schedules its automatic preview.
    void select(int i);
    // Plays `rawValue` automatically 0.12 s from now unless another selection comes first.
    void scheduleAutoPreview(const std::string& rawValue, bool allowed);
    // The slider came on screen: the focus effect plays automatically.
    void appeared();
    // The slider left the screen: a waiting automatic preview never starts.
    void disappeared();
    // A click on the focus card, or the detail panel's "Replay preview": a manual play of the focus effect.
    void playFocus();
    // The detail panel's Use: the focus effect becomes the chosen one, then plays automatically.
    void useFocus();

    // The live drag of the rail by dx points; past an end the rail follows at 0.3 of the finger.
    void dragChanged(double dx);
    // The drag ended with the predicted end translation: past a quarter of the width moves one card.
    void dragEnded(double predictedEnd, double railWidth);

    // The rail block's height for the width the page grants.
    static double railHeight(double availableWidth);
    // One card's slot in a rail of width W.
    static double slotWidth(double W);
    // The row's horizontal shift that centres the focus card.
    double rowOffset(double W) const;

    // "Effects, 5 of 9: Fluid" (Spanish "Efectos, 5 de 9: …").
    std::string accessibilityLabel(std::string_view language) const;

    // Told after the focus, the drag or the chosen effect changed.
    SubscriptionId onChange(std::function<void()> handler) { return m_changes.subscribe(std::move(handler)); }
    void unsubscribe(SubscriptionId id) { m_changes.unsubscribe(id); }

private:
    PreviewPlayback& m_playback;
    RunLoop& m_runLoop;
    Defaults& m_defaults;
    std::vector<WakeEffect> m_all;
    std::optional<int> m_index;
    double m_drag = 0;
    Subscribers<> m_changes;
    std::shared_ptr<EffectSliderModel*> m_self;
};

// The one-sentence description of an effect in the detail panel (English).
std::string_view effectDescription(WakeEffect effect);
// The detail panel's use button: "Use Snap", or "Usar " and the Spanish title.
std::string effectUseTitle(WakeEffect effect, std::string_view language);

} // namespace nokto
