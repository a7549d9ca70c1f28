/*
 * Maps what the user does on the hero to calls on the model's SettingsActions. The orb and "Black
 * out now" ask the tour first, and the orb then goes by `model.hero`. Pause and Resume call
 * `synchronise()` last, after the action.
 */
#include "settings/HeroActions.h"

#include "settings/GuidedTour.h"
#include "settings/SettingsModel.h"
#include "status/PauseSchedule.h"

namespace nokto {

// With now = 1000, fifteen minutes ends at 1900 and one hour at 4600; `untilResumed` leaves the
// switch and gives none.
std::optional<WallTime> pauseEnd(PauseChoice choice, WallTime now) {
    switch (choice) {
    case PauseChoice::fifteenMinutes: return now + 900;
    case PauseChoice::oneHour: return now + 3600;
    case PauseChoice::untilTomorrow: return tomorrowResumeDate(now);
    case PauseChoice::untilResumed: break;
    }
    return std::nullopt;
}

void heroMainAction(SettingsModel& model) {
    SettingsActions& actions = model.actions();
    // This test comes before the hero's state, so on that step a press only starts the demo or,
    // while it runs, ends it.
    if (tourStandsOn(model, GuidedTourStep::blackout)) {
        model.tutorialDemoRunning ? actions.endTutorialPreview() : actions.tutorialPreview();
        return;
    }
    switch (model.hero) {
    case HeroState::ready: actions.preview(); return;
    case HeroState::black: actions.wake(); return;
    case HeroState::permission: actions.grantAccessibility(); return;
    case HeroState::paused: resumeFromHero(model); return;
    }
}

void blackOutNowFromHero(SettingsModel& model) {
    if (tourStandsOn(model, GuidedTourStep::blackout))
        model.actions().tutorialPreview();
    else
        model.actions().preview();
}

void pauseFromHero(SettingsModel& model, const Clock& clock, PauseChoice choice) {
    model.recordActivity();
    model.actions().pauseUntil(pauseEnd(choice, clock.now()));
    model.synchronise();
}

void resumeFromHero(SettingsModel& model) {
    model.actions().resume();
    model.synchronise();
}

} // namespace nokto
