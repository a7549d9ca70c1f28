#pragma once

#include "settings/StatsModel.h"
#include "ui/KitText.h"

namespace nokto {

// The hero's status line: the statistics' line, in Spanish with its fragments replaced when the interface
// speaks Spanish, shown as a localisable key at 12 points, wrapping onto as many lines as it needs.
class StatLine : public KitText {
public:
    explicit StatLine(StatsModel& stats, QWidget* parent = nullptr);
    ~StatLine() override;

private:
    void refresh();

    StatsModel& m_stats;
    SubscriptionId m_subscription;
};

} // namespace nokto
