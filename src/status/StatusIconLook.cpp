/*
 * Chooses the tray icon's face and texts: missing trust outranks both the enabled flag and the pin
 * count, and a count of zero leaves the bare name.
 */
#include "status/StatusIconLook.h"

namespace nokto {

StatusIconLook StatusIconLook::of(bool trusted, bool enabled, std::size_t pinnedCount) {
    if (!trusted)
        return {StatusIconFace::needsAccess, "Nokto needs Accessibility", "Nokto needs Accessibility"};
    StatusIconLook look{enabled ? StatusIconFace::active : StatusIconFace::paused, "Nokto", "Nokto"};
    if (pinnedCount > 0) {
        const std::string count = std::to_string(pinnedCount);
        look.description = "Nokto (" + count + " pinned)";
        look.toolTip = "Nokto · " + count + " pinned";
    }
    return look;
}

} // namespace nokto
