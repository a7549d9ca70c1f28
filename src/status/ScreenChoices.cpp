/*
 * Replaces stored screen names by keys where the connected screens allow it, for both the
 * uncovered set and the main screen.
 */
#include "status/ScreenChoices.h"

#include "common/CoveredScreens.h"
#include "common/ScreenKeys.h"
#include "common/SettingsTable.h"

#include <set>

namespace nokto {

void reconcileScreenChoices(Defaults& defaults, const std::vector<ScreenInfo>& screens) {
    const std::set<std::string> uncovered = settings::monitorsOff.read(defaults);
    // Both sides are sets, so order and duplicates cannot cause a write.
    const std::set<std::string> expanded = expandScreenKeys(uncovered, screens, {});
    if (expanded != uncovered)
        settings::monitorsOff.write(defaults, expanded);
    const std::string main = settings::mainScreen.read(defaults);
    const std::string canonical = canonicalScreenKey(main, screens);
    if (canonical != main)
        defaults.set(std::string(settings::mainScreen.key()), Value(canonical));
}

} // namespace nokto
