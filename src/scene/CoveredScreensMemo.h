#pragma once

#include "platform/Defaults.h"
#include "platform/Screens.h"

#include <optional>
#include <string>
#include <vector>

namespace nokto {

// The screens the black covers, worked out again only when what they follow has changed: the displays as
// the system lists them and the stored covered, uncovered and main screen choices. The passes of one step
// ask several times over the same inputs; each ask compares the inputs themselves, so a change of a display
// or a setting is seen by the very next ask.
class CoveredScreensMemo {
public:
    std::vector<ScreenInfo> covered(const Defaults& defaults, const Screens& screens);

private:
    struct Inputs {
        std::vector<ScreenInfo> screens;
        std::optional<std::string> uncovered;
        std::optional<std::string> alwaysCovered;
        std::optional<std::string> main;
        friend bool operator==(const Inputs&, const Inputs&) = default;
    };

    std::optional<Inputs> m_inputs;
    std::vector<ScreenInfo> m_covered;
};

} // namespace nokto
