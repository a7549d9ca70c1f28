#pragma once

#include "platform/Clock.h"

#include <optional>

namespace nokto {

class SettingsModel;

// The hero's actions: its orb, its "Black out now" buttons, the Pause menu and Resume. On the tour's blackout
// step the orb and "Black out now" run the tour's demo instead of a real black-out.

enum class PauseChoice { fifteenMinutes, oneHour, untilTomorrow, untilResumed };

// When a pause chosen at `now` ends; none: until the user resumes.
std::optional<WallTime> pauseEnd(PauseChoice choice, WallTime now);

void heroMainAction(SettingsModel& model);
void blackOutNowFromHero(SettingsModel& model);
void pauseFromHero(SettingsModel& model, const Clock& clock, PauseChoice choice);
void resumeFromHero(SettingsModel& model);

} // namespace nokto
