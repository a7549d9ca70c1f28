/*
 * Uses a nonzero display number as the key itself; otherwise looks up the screen's identity string
 * among the numbers already handed out.
 */
#include "overlay/DisplayKeys.h"

namespace nokto {

std::uint32_t DisplayKeys::keyFor(const ScreenInfo& screen) {
    if (screen.displayNumber != 0)
        return screen.displayNumber;
    // Without a uuid, a changed name or origin makes a new identity and so a new key.
    const std::string identity = screen.uuid ? "displayUUID:" + *screen.uuid
                                             : "display:" + screen.name + "@" + std::to_string(screen.frame.x) + "," +
                                                   std::to_string(screen.frame.y);
    auto it = m_standIns.find(identity);
    if (it != m_standIns.end())
        return it->second;
    // Stand-ins live above every number a display server hands out.
    const std::uint32_t key = 0x80000000u + static_cast<std::uint32_t>(m_standIns.size());
    // Entries are never erased, so the size yields fresh numbers: 0x80000000, then 0x80000001.
    m_standIns.emplace(identity, key);
    return key;
}

} // namespace nokto
