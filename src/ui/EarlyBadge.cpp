/*
 * Turns a stage into the text and colour of the base badge, and fixes the size policy so layouts
 * neither stretch nor squeeze it.
 */
#include "ui/EarlyBadge.h"

#include "ui/NightPalette.h"

namespace nokto {

EarlyBadge::EarlyBadge(Kind kind, QWidget* parent)
    : SettingsEarlyBadge(kind == Kind::soon ? QStringLiteral("Coming soon") : QStringLiteral("Beta"),
                         kind == Kind::soon ? NightPalette::textSecondary() : NightPalette::accent(), parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

} // namespace nokto
