#include "common/ScreenKeys.h"

namespace nokto {

std::string screenKey(const ScreenInfo& screen) {
    // A UUID survives reconnecting and reordering; the number only lasts while the display stays connected.
    if (screen.uuid && !screen.uuid->empty())
        return "displayUUID:" + *screen.uuid;
    return "displayID:" + std::to_string(screen.displayNumber);
}

} // namespace nokto
