#pragma once

#include "platform/Accessibility.h"

#include <optional>
#include <sys/types.h>

namespace nokto {

// The text-entry control (a text field, combo box, search field or text area) that a click at `point`
// (window-server coordinates) meant: first from the element under the point and its nearest ancestors
// (a search landmark or group is searched inside, 24 elements at most), else the first control of the
// window at `bounds` whose frame, grown by 4 pt, holds the point (200 elements at most).
std::optional<AXElement> findTextFieldAt(Accessibility& ax, pid_t pid, const WindowRect& bounds, WindowPoint point);

} // namespace nokto
