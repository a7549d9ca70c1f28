#pragma once

#include <functional>
#include <string>

class QScrollArea;

namespace nokto {

class SettingsModel;

// What the tour's scroll follows: the page, the step, whether the tour runs and the width. The scroll runs
// again only when this changes, so the user's own scrolling is kept between changes.
std::string tourScrollKey(const SettingsModel& model, double contentWidth);

// After the page has laid out (on the next turn of the event loop): when the tour runs on the page shown,
// scrolls so that the point half-way across and a tenth down the current step's spotlight meets the same
// point of the visible area, but never so far that the spotlight's top (its badge) goes under the top
// `coveredTop` pixels of the visible area, where the window's title band lies over the page. Jumps under
// Reduce Motion, else eases there. `done` runs once the place is settled (nothing to scroll to counts); a
// page built again before then tries again. A spotlight that the page's late layout moves afterwards is
// followed until the user scrolls.
void scrollToTourStep(QScrollArea* scroller, const SettingsModel& model, bool reduceMotion, int coveredTop,
                      std::function<void()> done);

} // namespace nokto
