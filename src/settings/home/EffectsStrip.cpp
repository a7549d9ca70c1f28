/*
 * Builds the caption, the two small buttons and the row of effect chips, and paints the three
 * kinds of button by hand. effectsStrip reads the saved effect, the hero's state and the plain
 * flag once, while building, and hands them to the widgets as fixed values, so a later change of
 * stage or plain look needs a new strip. The click handlers passed in here reach outward: a chip
 * writes the effect setting, while the other two go through the model. They hold references to the
 * model and the defaults, which must outlive the strip.
 */
#include "settings/home/EffectsStrip.h"

#include "common/SettingsReaders.h"
#include "common/SettingsTable.h"
#include "common/WakeEffect.h"
#include "settings/SettingsModel.h"
#include "settings/SettingsViewContext.h"
#include "ui/Flow.h"
#include "ui/KitText.h"
#include "ui/NightFont.h"
#include "ui/NightPalette.h"
#include "ui/SelectableButton.h"
#include "ui/SettingsButton.h"
#include "ui/Symbols.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace nokto {

namespace {

using home::Metrics;

// One effect chip: the effect's title on a capsule, paper when it is the saved effect.
class EffectChip final : public SelectableButton {
public:
    EffectChip(const QString& title, bool selected, bool plain, bool blackStage, SelectionMemory* memory,
               std::string key, std::function<void()> action, QWidget* parent)
        : SelectableButton(selected, memory, std::move(key), std::move(action), parent), m_title(title),
          m_plain(plain), m_blackStage(blackStage) {
        setAccessibleName(title);
        setCursor(Qt::PointingHandCursor);
        setUsesPressStyle(true);
    }

protected:
    // Measured in the DemiBold of a selected chip even when it is drawn in Medium, so a chip keeps
    // its width when the selection moves and the flow around it doesn't shift. The 22 leaves 11 on
    // either side of the title.
    QSizeF idealSize() const override {
        return {QFontMetricsF(nightFont(12, QFont::DemiBold)).horizontalAdvance(m_title) + 22, 28};
    }
    void paintFace(QPainter& p, const QSizeF& size) override {
        // s runs from 0 (not selected) to 1 (selected) and blends the whole look: at 0 the edge is
        // full over the dark ground, at 1 the edge has faded out and the ground is paper with ink
        // text.
        const double s = selectedAmount();
        const double width = m_plain ? 1.5 : 1;
        // A pen is centred on its path, so the capsule is drawn in by half the line width to keep
        // the edge inside the widget. With the plain width of 1.5 a chip 28 high gets a capsule
        // 26.5 high with a corner radius of 13.25.
        const QRectF capsule = QRectF(QPointF(0, 0), size).adjusted(width / 2, width / 2, -width / 2, -width / 2);
        const QColor edge = m_plain ? QColor(Qt::white) : m_blackStage ? NightPalette::fill() : NightPalette::stroke();
        const QColor ground = m_plain || m_blackStage ? QColor(Qt::black) : NightPalette::ink();
        p.setPen(QPen(NightPalette::withOpacity(edge, 1 - s), width));
        p.setBrush(mixColour(ground, NightPalette::paper(), s));
        p.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
        // The weight isn't blended like the colours; it switches once, halfway through the change.
        p.setFont(nightFont(12, s >= 0.5 ? QFont::DemiBold : QFont::Medium));
        p.setPen(mixColour(NightPalette::textSecondary(), NightPalette::ink(), s));
        p.drawText(QRectF(QPointF(0, 0), size), Qt::AlignCenter, m_title);
    }

private:
    QString m_title;
    bool m_plain, m_blackStage;
};

// "▶ Try" on a faint capsule.
class TryButton final : public SettingsButton {
public:
    TryButton(bool plain, std::function<void()> action, QWidget* parent)
        : SettingsButton(std::move(action), parent), m_plain(plain), m_title(home::tr("Try")) {
        setAccessibleName(m_title);
        setObjectName("essentials.effects.try");
        setCursor(Qt::PointingHandCursor);
    }

protected:
    QSizeF idealSize() const override {
        // Left margin 10, room for the triangle 8.5, gap 4, the title, right margin 10. The first
        // three add up to the 22.5 where paintFace starts the text, so the two must be changed
        // together.
        return {10 + 8.5 + 4 + QFontMetricsF(nightFont(11, QFont::DemiBold)).horizontalAdvance(m_title) + 10, 22};
    }
    void paintFace(QPainter& p, const QSizeF& size) override {
        const double width = m_plain ? 1.5 : 0.75;
        const QRectF capsule = QRectF(QPointF(0, 0), size).adjusted(width / 2, width / 2, -width / 2, -width / 2);
        p.setPen(QPen(m_plain ? QColor(Qt::white) : NightPalette::stroke(), width));
        p.setBrush(NightPalette::white(0.06));
        p.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
        QPainterPath play;
        const double y = size.height() / 2;
        // The triangle points right, 7.5 wide and 8.5 high, centred on the middle of the button's
        // height.
        play.moveTo(10, y - 4.25);
        play.lineTo(17.5, y);
        play.lineTo(10, y + 4.25);
        play.closeSubpath();
        p.fillPath(play, NightPalette::textSecondary());
        p.setFont(nightFont(11, QFont::DemiBold));
        p.setPen(NightPalette::textSecondary());
        p.drawText(QRectF(22.5, 0, size.width() - 22.5, size.height()), Qt::AlignVCenter | Qt::AlignLeft, m_title);
    }

private:
    bool m_plain;
    QString m_title;
};

// "Customize ›".
class CustomizeButton final : public SettingsButton {
public:
    CustomizeButton(std::function<void()> action, QWidget* parent)
        : SettingsButton(std::move(action), parent), m_title(home::tr("Customize")) {
        setAccessibleName(m_title);
        setObjectName("essentials.effects.more");
        setCursor(Qt::PointingHandCursor);
    }

protected:
    QSizeF idealSize() const override {
        // After the title come a gap of 3 and the chevron's 9, the 12 that paintFace takes off the
        // text's width.
        return {QFontMetricsF(nightFont(11, QFont::Medium)).horizontalAdvance(m_title) + 3 + 9, 22};
    }
    void paintFace(QPainter& p, const QSizeF& size) override {
        p.setFont(nightFont(11, QFont::Medium));
        p.setPen(NightPalette::textTertiary());
        p.drawText(QRectF(0, 0, size.width() - 12, size.height()), Qt::AlignVCenter | Qt::AlignLeft, m_title);
        Symbols::draw(p, "chevron.right", QRectF(size.width() - 9, 0, 9, size.height()), 9, NightPalette::textTertiary(),
                      1.4);
    }

private:
    QString m_title;
};

} // namespace

QWidget* effectsStrip(SettingsViewContext& context, const Metrics& m, SelectionMemory* selections, QWidget* parent) {
    SettingsModel& model = context.model;
    Defaults& defaults = context.defaults;
    const WakeEffect saved = storedWakeEffect(defaults);
    // False in the plain look even while the hero is black, as plain brings its own black ground
    // and white edge.
    const bool blackStage = model.hero == HeroState::black && !model.plain;

    auto* strip = new QWidget(parent);
    strip->setObjectName("essentials.effects");
    auto* layout = home::vstack(strip, m, 10);
    auto* header = new QWidget(strip);
    auto* headerLayout = home::hstack(header, m, 8);
    headerLayout->setContentsMargins(m.px(2), 0, m.px(2), 0);
    // Upper-cased after the lookup, so tr is asked for the mixed-case text.
    auto* label = home::text(home::tr("Going dark").toUpper(), 11, QFont::Medium, NightPalette::textTertiary(), header);
    label->setLetterSpacing(1);
    label->setHeading(true);
    // In the narrowest window the caption takes a second line rather than push the buttons past the edge.
    label->setFit(KitText::Fit::wrap);
    headerLayout->addWidget(label, 0, Qt::AlignVCenter);
    // The stretch pushes the buttons to the right edge; the fixed spacing after it still parts
    // them from the caption when the stretch has shrunk to nothing.
    headerLayout->addStretch(1);
    headerLayout->addSpacing(m.px(4));
    headerLayout->addWidget(new TryButton(model.plain, [&model] { model.actions().preview(); }, header));
    headerLayout->addWidget(new CustomizeButton(
        [&model, &defaults] {
            // The effects page belongs to the Advanced view, so that view is switched on before
            // the page is chosen.
            settings::settingsAdvanced.write(defaults, true);
            model.setPage(Page::effects);
        },
        header));
    layout->addWidget(header);

    auto* chips = new QWidget(strip);
    auto* flow = new Flow(6, chips);
    flow->setContentsMargins(0, 0, 0, 0);
    for (WakeEffect effect : allWakeEffects) {
        const std::string raw(rawValue(effect));
        // One key per effect serves both as the chip's object name and as its entry in the
        // selection memory. It has to stay the same from one build to the next for a rebuilt chip
        // to find its last look.
        const std::string key = "essentials.effect." + raw;
        // The handler takes its own copy of raw, because the loop's string is gone by the time of
        // a click.
        auto* chip = new EffectChip(home::tr(std::string(title(effect))), effect == saved, model.plain, blackStage,
                                    selections, key, [&defaults, raw] { settings::wakeEffect.write(defaults, raw); },
                                    chips);
        chip->setObjectName(QString::fromStdString(key));
        flow->addWidget(chip);
    }
    layout->addWidget(chips);
    return strip;
}

} // namespace nokto
