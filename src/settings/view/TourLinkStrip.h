#pragma once

#include <QWidget>

namespace nokto {

class SettingsModel;

// The header's link strip: "Take a tour", then the Going dark, Alerts and More pages, wrapping like words.
// On the tour's last step the tour link stands out on an accent capsule and the page links step back.
class TourLinkStrip final : public QWidget {
public:
    TourLinkStrip(SettingsModel& model, bool tourHighlight, QWidget* parent);
};

} // namespace nokto
