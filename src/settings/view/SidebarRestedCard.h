#pragma once

#include "settings/StatsModel.h"
#include "ui/KitView.h"

#include <optional>

namespace nokto {

class FerroMicroRuler;

// The card at the foot of the settings window's sidebar: today's rest with a ruler that four hours fill, and
// all-time rest; in the collapsed sidebar, the two figures stacked over the caller's replay button. Its
// tooltip is the full sentence.
class SidebarRestedCard : public KitView {
public:
    struct Options {
        bool compact = false;
        bool plain = false;
        bool oledImmersed = false;
        bool reduceMotion = false;
        bool scrolls = false;   // the sidebar's ruler sweep is running
        double rulerSweep = 1;
    };

    // `replayButton` is the caller's button that replays the guided tour; the card shows it and owns it.
    SidebarRestedCard(StatsModel& stats, Options options, QWidget* replayButton, QWidget* parent = nullptr);
    ~SidebarRestedCard() override;

    void setRulerSweep(bool scrolls, double sweep);
    const FerroMicroRuler* ruler() const { return m_ruler; }
    // Whether the compact form shows the all-time line (from a minute of rest on).
    bool showsCompactTotal() const { return total() >= 60; }

protected:
    QSizeF idealSize() const override;
    void paint(QPainter& p, const QSizeF& size) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void place();
    int today() const { return m_stats.restedSeconds(); }
    int total() const;
    void paintFull(QPainter& p, const QSizeF& size);
    void paintCompact(QPainter& p, const QSizeF& size);

    StatsModel& m_stats;
    SubscriptionId m_subscription;
    Options m_options;
    QWidget* m_replay;
    FerroMicroRuler* m_ruler = nullptr;
    std::optional<RestFigures> m_shown;
};

} // namespace nokto
