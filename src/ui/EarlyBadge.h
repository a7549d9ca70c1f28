#pragma once

#include "ui/SettingsEarlyBadge.h"

namespace nokto {

// The badge of a feature's stage: "Beta" in the accent or "Coming soon" in the secondary text colour, in the
// UI language, always at its full size (never wrapped or narrowed).
class EarlyBadge : public SettingsEarlyBadge {
public:
    enum class Kind { beta, soon };
    explicit EarlyBadge(Kind kind, QWidget* parent = nullptr);
};

} // namespace nokto
