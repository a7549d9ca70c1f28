#pragma once

#include "platform/Badges.h"

#include <map>
#include <mutex>

namespace nokto {

// Badges of the simulated desktop, set by the test: one per app id, or the whole source gone.
class SimBadges final : public Badges {
public:
    std::optional<std::vector<BadgeItem>> read() const override;

    // Shows `label` on the app's icon (an empty id stands for an item whose app is known by title only).
    void set(const std::string& appId, const std::string& label, std::optional<std::string> title = std::nullopt);
    void clear(const std::string& appId);
    void setGone(bool gone);
    int reads() const;

private:
    mutable std::mutex m_lock;
    std::map<std::string, BadgeItem> m_items;
    bool m_gone = false;
    mutable int m_reads = 0;
};

} // namespace nokto
