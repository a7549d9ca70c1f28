#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nokto {

// The pages of the settings window, in sidebar order; onboarding restarts the guided tour and is never left
// on screen.
enum class Page { home, work, custom, follow, lit, effects, alerts, more, onboarding };

// The steps of the guided tour, in order.
enum class GuidedTourStep { screens, blackout, away, work, follow, custom, video, center, shortcuts, finish };

std::string_view rawValue(Page page);
// None for a text that names no page.
std::optional<Page> pageFromRaw(std::string_view raw);
// The page's title: the product name for home, else the page's own ("Work Focus", "Going dark", ...).
std::string_view pageTitle(Page page);

// The page the tour shows at a step.
Page pageForStep(GuidedTourStep step);
// The step's name, as its scroll anchor uses it ("tour.center").
std::string_view stepName(GuidedTourStep step);

} // namespace nokto
