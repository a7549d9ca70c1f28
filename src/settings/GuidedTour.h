#pragma once

#include "platform/Defaults.h"
#include "settings/Page.h"

#include <optional>
#include <string>

namespace nokto {

class SettingsModel;

// The guided tour's ten steps: their texts (English, or Spanish when the language code begins with "es"),
// and the moves of the tour's bubble. The tour's state lives in the settings model.

inline constexpr int tourStepCount = 10;

// The step of a raw value 0 to 9; none for any other.
std::optional<GuidedTourStep> tourStepFromRaw(int raw);
// Only the video and Centering may be passed over.
bool isOptional(GuidedTourStep step);
std::string tourTitle(GuidedTourStep step, const std::string& language);
std::string tourBody(GuidedTourStep step, const std::string& language);

// Whether the tour stands on `step` now.
bool tourStandsOn(const SettingsModel& model, GuidedTourStep step);

// Ends the tour for good: the demo ends, "onboarded" is written and the home page shows.
void endTour(SettingsModel& model, Defaults& defaults);
// Back: the step before (nothing on the first step or without a tour).
void tourBack(SettingsModel& model);
// Next: the step after; on the last step the tour ends for good. Nothing without a tour.
void tourNext(SettingsModel& model, Defaults& defaults);
// Skip tour: ends the tour for good, running or not.
void skipTour(SettingsModel& model, Defaults& defaults);

} // namespace nokto
