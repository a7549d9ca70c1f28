#pragma once

#include "settings/StatsModel.h"
#include "ui/KitView.h"

#include <optional>

namespace nokto {

// The small pill in the hero of the home page: today's rest and all-time rest, from a minute of rest on.
// Below a minute it draws nothing and takes no room. Its tooltip and spoken label are the full sentence.
class EssentialsRestedPill : public KitView {
public:
    EssentialsRestedPill(StatsModel& stats, bool plain, QWidget* parent = nullptr);
    ~EssentialsRestedPill() override;

    bool isShown() const;
    AccessibleKind accessibleKind() const override { return AccessibleKind::text; }

protected:
    QSizeF idealSize() const override;
    void paint(QPainter& p, const QSizeF& size) override;

private:
    void refresh();
    int today() const { return m_stats.restedSeconds(); }
    int total() const;

    StatsModel& m_stats;
    SubscriptionId m_subscription;
    bool m_plain;
    std::optional<RestFigures> m_shown;
};

} // namespace nokto
