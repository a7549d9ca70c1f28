#pragma once

namespace nokto {

// Whether the latest input counts as a wake, and whether a screenshot capture holds input off.
struct WakeJudgement {
    bool counts = false;
    bool capturing = false;
};

} // namespace nokto
