#pragma once

// The click count of presses on our panels: a press continues the last one's count when it is of the same
// button, within the desktop's double-click interval and distance of it.

#include "platform/Geometry.h"

#include <xcb/xcb.h>

namespace nokto {

class PanelClicks {
public:
    void press(xcb_timestamp_t time, int button, Point location);
    // The count an event of the button reports: the last press's, or 1 for another button.
    int countFor(int button) const { return m_button == button ? m_count : 1; }

private:
    xcb_timestamp_t m_time = 0;
    int m_button = -1;
    Point m_location;
    int m_count = 0;
};

} // namespace nokto
