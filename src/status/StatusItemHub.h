#pragma once

#include "platform/Clock.h"
#include "platform/StatusBarItem.h"

#include <cstddef>
#include <memory>
#include <optional>

namespace nokto {

// What the program's status item asks of the hub: the menu it shows, the commands behind two global
// shortcuts, the pinned windows its icon counts and the rest under way that a quit records. The item may
// outlive the hub, so it asks only while `lifetime()` holds.
class StatusItemHub {
public:
    virtual ~StatusItemHub() = default;

    // Turns false when the hub goes.
    virtual std::weak_ptr<bool> lifetime() const = 0;
    // The full menu, built afresh for this opening.
    virtual Menu menu() = 0;
    virtual void togglePin() = 0;
    virtual void toggleWorkFocus() = 0;
    virtual std::size_t pinnedWindowCount() const = 0;
    // The start of the rest under way, handed over once: the hub forgets it.
    virtual std::optional<WallTime> takeRestedFrom() = 0;
};

} // namespace nokto
