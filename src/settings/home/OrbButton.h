#pragma once

#include "settings/StatsModel.h"
#include "ui/AnimatedValue.h"
#include "ui/CentredTextLine.h"
#include "ui/OrbMotion.h"
#include "ui/OrbPainter.h"
#include "ui/ProgressArc.h"
#include "ui/SettingsButton.h"

#include <QFont>
#include <QRegion>
#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace nokto {

// The large round control of the home page's hero: the orb of the state, the radial bezel around it, the
// countdown and its progress ring, and the hero's main action. The bezel follows the pointer's angle, the
// orb's spark leans towards it and the caption gives way to the action's name. A click while ready flashes
// the dial. The figures come from the rested-time statistics.
class OrbButton : public SettingsButton {
public:
    OrbButton(StatsModel& stats, HeroState state, double size, std::optional<QString> actionTitle,
              std::function<void()> action, QWidget* parent = nullptr);
    ~OrbButton() override;

    void setState(HeroState state);
    HeroState state() const { return m_state; }

    // Pointer motion, texts and the flash as they are now.
    const OrbMotion& motion() const { return m_motion; }
    OrbTexts texts() const;
    double flash() const { return m_flash.value(now()); }
    // Pointer-driven motion runs: neither plain, calm nor Reduce Motion.
    bool isLive() const;
    // The label stack's scale: 0.962 while pressed.
    double detentScale() const { return m_detent.value(now()); }

    // The button's own square (1.32 × size) inside the view, in logical points: the view reaches a quarter
    // of the size beyond it on every side so the orb's glow and halo are not cut off.
    QRectF buttonRect() const;
    // The largest orb size whose view, glow room included, fits `width` points across.
    static double largestFitting(double width);

    AccessibleKind accessibleKind() const override { return AccessibleKind::button; }

protected:
    QSizeF idealSize() const override;
    void paint(QPainter& p, const QSizeF& size) override;
    bool hits(QPointF at) const override;
    void hoverChanged(bool inside, QPointF at) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void environmentChanged() override;

private:
    void clicked();
    void statsChanged();
    void pressChanged();
    // How much of the orb a change of its texts redraws: the whole, or only the texts' own box.
    enum class RedrawArea { whole, label };
    // Takes the texts for the state, hover and countdown now; what of the view that redraws (none where they
    // stayed the same).
    QRegion refreshTexts(RedrawArea area = RedrawArea::whole);
    bool showsProgress() const { return m_state == HeroState::ready; }
    // What a step of the progress from `from` changed: the ring's end and the ticks it lights.
    QRegion progressStepArea(double from) const;
    QPointF centre() const;
    // The view's pixels around a rectangle in points, grown by `margin` points.
    QRect pixelsAround(const QRectF& logical, double margin) const;
    // The label's title and caption boxes, laid out about the centre `c`, with their fonts, their texts and
    // where those are drawn in the boxes.
    struct LabelStack {
        OrbMetrics metrics;
        QFont titleFont, captionFont;
        QString title, caption;
        QRectF titleBox, captionBox;
        QRectF titleInk, captionInk;
        // The title and the caption laid out once, for their measure and their drawing; none where the painter's
        // own text drawing lays them out (more than a line, or taller than the box).
        std::shared_ptr<const CentredTextLine> titleLine, captionLine;
    };
    LabelStack labelStack(const OrbTexts& texts, QPointF c) const;
    LabelStack layOutLabel(const OrbTexts& texts) const;
    // The countdown's characters shaped once in the title's font.
    const KeptGlyphs& countdownGlyphs(const QFont& font) const;
    // The part of the label that changes from one set of texts to the other.
    QRectF changedLabelBox(const OrbTexts& before, const OrbTexts& now) const;
    void paintRing(QPainter& p, QPointF centre);
    // What lies wholly outside `area` is left out.
    void paintLabel(QPainter& p, QPointF centre, Seconds t, const PaintedArea& area) const;
    void paintTitle(QPainter& p, const OrbTexts& texts, QPointF centre, double offset, double opacity,
                    const PaintedArea& area) const;
    bool isAnimating(Seconds t) const;

    StatsModel& m_stats;
    SubscriptionId m_statsSubscription;
    HeroState m_state;
    double m_size;
    std::optional<std::string> m_actionTitle;
    std::function<void()> m_action;
    OrbMotion m_motion;
    AnimatedValue m_flash;
    AnimatedValue m_spark;
    double m_progress; // as the ring shows it
    // The ring's glow and its stroke over it, each kept in whole steps with the rest drawn anew.
    ProgressArc m_ringGlow;
    ProgressArc m_ringStroke;
    BezelTicksPicture m_bezelTicks;
    AnimatedValue m_detent{1};
    // The title swap: the texts shown before the last change of identity, and the swap's progress 0 ... 1.
    OrbTexts m_shown;
    OrbTexts m_previous;
    AnimatedValue m_swap{1};
    // The label laid out for the texts last shown, about the origin.
    mutable std::vector<std::pair<OrbTexts, LabelStack>> m_stacks;
    // The caption last measured, in its font: where its lines lie in a box at the origin.
    mutable std::pair<QString, QRectF> m_captionMeasured;
    mutable std::shared_ptr<const CentredTextLine> m_captionLine;
    mutable std::optional<KeptGlyphs> m_countdownGlyphs;
    // The title's and the caption's fonts as last laid out, with their line's height: the countdown lays out a
    // new title every second, in the same font.
    struct KeptFont {
        double pixelSize = 0;
        QFont::Weight weight = QFont::Normal;
        QFont font;
        double height = 0;
    };
    // The font of this size and weight, made anew only where it differs from the one kept.
    static const KeptFont& keptFont(KeptFont& kept, double pixelSize, QFont::Weight weight);
    mutable KeptFont m_titleFont, m_captionFont;
};

} // namespace nokto
