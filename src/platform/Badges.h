#pragma once

#include <optional>
#include <string>
#include <vector>

namespace nokto {

// One count badge an app shows on its launcher icon: the app's desktop-entry id (empty when unknown), its
// title when one is known, and the badge's label as shown ("3", "99+", a bullet).
struct BadgeItem {
    std::string appId;
    std::optional<std::string> title;
    std::string label;
    friend bool operator==(const BadgeItem&, const BadgeItem&) = default;
};

// The count badges of the desktop's app launchers. `read` may be called from any thread.
class Badges {
public:
    virtual ~Badges() = default;
    // The badges shown now; none when their source is gone (the session bus is not reachable).
    virtual std::optional<std::vector<BadgeItem>> read() const = 0;
};

} // namespace nokto
