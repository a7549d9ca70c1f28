/*
 * Tells whether a screen is covered and flips that choice, both by expanding the stored
 * monitorsOff and monitorsOn sets against the present screens.
 */
#include "settings/ScreenChoice.h"

#include "common/CoveredScreens.h"
#include "common/SettingsTable.h"

#include <set>

namespace nokto {

bool screenChosen(const Defaults& defaults, const std::vector<ScreenInfo>& screens, const std::string& key) {
    const std::set<std::string> uncovered =
        expandScreenKeys(settings::monitorsOff.read(defaults), screens, settings::monitorsOn.read(defaults));
    return uncovered.count(key) == 0;
}

void flipScreenChoice(Defaults& defaults, const std::vector<ScreenInfo>& screens, const std::string& key) {
    std::set<std::string> on = settings::monitorsOn.read(defaults);
    // Expanded with `on` as stored, before the flip, so the test below agrees with screenChosen.
    // The branches then leave the key in exactly one set.
    std::set<std::string> uncovered = expandScreenKeys(settings::monitorsOff.read(defaults), screens, on);
    if (uncovered.count(key) == 0) {
        uncovered.insert(key);
        on.erase(key);
    } else {
        uncovered.erase(key);
        on.insert(key);
    }
    settings::monitorsOff.write(defaults, uncovered);
    settings::monitorsOn.write(defaults, on);
}

} // namespace nokto
