/*
 * Gathers the present inputs, compares them with the stored set and recomputes on a difference.
 */
#include "scene/CoveredScreensMemo.h"

#include "common/CoveredScreens.h"
#include "common/SettingsTable.h"

namespace nokto {

std::vector<ScreenInfo> CoveredScreensMemo::covered(const Defaults& defaults, const Screens& screens) {
    Inputs inputs{screens.screens(), settings::monitorsOff.storedText(defaults),
                  settings::monitorsOn.storedText(defaults), settings::mainScreen.stored(defaults)};
    // m_inputs starts empty and so differs from the first inputs, even when no screens are listed.
    if (m_inputs != inputs) {
        m_covered = coveredScreens(uncoveredScreenKeys(defaults, screens), defaults, screens);
        m_inputs = std::move(inputs);
    }
    return m_covered;
}

} // namespace nokto
