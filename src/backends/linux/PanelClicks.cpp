/*
 * Keeps the last press and its running count, against which the next press is compared.
 */
#include "backends/linux/PanelClicks.h"

#include <QGuiApplication>
#include <QStyleHints>

#include <cmath>

namespace nokto {

void PanelClicks::press(xcb_timestamp_t time, int button, Point location) {
    // Click counts follow the desktop's double-click interval and distance.
    int interval = 400;
    double distance = 5;
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        interval = app->styleHints()->mouseDoubleClickInterval();
        distance = app->styleHints()->mouseDoubleClickDistance();
    }
    // Time and distance are measured from the previous press, not the first: at 400 ms, nearby
    // presses at 1000, 1300 and 1800 count 1, 2, 1.
    const bool continues = m_button == button && m_count > 0 && time - m_time <= xcb_timestamp_t(interval) &&
                           std::hypot(location.x - m_location.x, location.y - m_location.y) <= distance;
    m_count = continues ? m_count + 1 : 1;
    m_time = time;
    m_button = button;
    m_location = location;
}

} // namespace nokto
