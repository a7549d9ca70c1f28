/*
 * Builds a settings row from a text block and a caller's control, and routes clicks to a toggle or
 * to the `soon` closure. The constructor creates the widgets once, and `arrange` then sets
 * direction, spacing and margins from the environment, again at each environment change. Clicks on
 * the text reach `textClicked`, while a row marked `soon` is covered by a click area that takes
 * them first.
 */
#include "ui/Row.h"
#include "ui/Localizable.h"

#include "ui/Divider1.h"
#include "ui/KitText.h"
#include "ui/NightPalette.h"
#include "ui/SettingsEarlyBadge.h"

#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <cmath>

namespace nokto {

namespace {

// A widget that runs a closure on a left click and lets nothing through.
class ClickArea final : public QWidget {
public:
    ClickArea(std::function<void()> onClick, QWidget* parent) : QWidget(parent), m_onClick(std::move(onClick)) {}

protected:
    // Accepting the press makes this widget the one that receives the release and keeps the press
    // from the parent. A release outside the rectangle runs nothing.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_onClick();
    }

private:
    std::function<void()> m_onClick;
};

// The effect belongs to the widget once set. At full opacity none is installed, so the widget
// paints directly.
void fade(QWidget* w, double opacity) {
    if (opacity >= 1)
        return;
    auto* effect = new QGraphicsOpacityEffect(w);
    effect->setOpacity(opacity);
    w->setGraphicsEffect(effect);
}

} // namespace

Row::Row(const QString& title, Options options, QWidget* control, QWidget* parent)
    : KitView(parent), m_options(std::move(options)), m_control(control) {
    const bool soon = bool(m_options.soon);
    const double o = soon ? 0.4 : 1;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_content = new QWidget(this);
    m_contentLayout = new QBoxLayout(QBoxLayout::LeftToRight, m_content);
    outer->addWidget(m_content);
    if (m_options.divider)
        outer->addWidget(new Divider1(this));

    m_textPart = new ClickArea([this] { textClicked(); }, m_content);
    auto* textRow = new QHBoxLayout(m_textPart);
    textRow->setContentsMargins(0, 0, 0, 0);
    auto* texts = new QVBoxLayout;
    auto* titleLine = new QHBoxLayout;
    auto* titleText = new KitText(localizable(title), 14, QFont::Normal, NightPalette::text(), m_textPart);
    // A long title (in Spanish, in a narrow window) takes a second line rather than being cut.
    titleText->setFit(KitText::Fit::wrap);
    // The texts dim themselves through their own opacity; the control can be any widget, so it
    // goes through `fade`.
    titleText->setOpacity(o);
    titleLine->addWidget(titleText);
    if (soon)
        titleLine->addWidget(new SettingsEarlyBadge(QStringLiteral("Coming soon"), NightPalette::textSecondary(), m_textPart));
    titleLine->addStretch(1);
    texts->addLayout(titleLine);
    if (m_options.detail) {
        auto* detail = new KitText(localizable(*m_options.detail), 12, QFont::Normal, NightPalette::textSecondary(), m_textPart);
        detail->setFit(KitText::Fit::wrap);
        detail->setOpacity(o);
        texts->addWidget(detail);
    }
    textRow->addLayout(texts, 1);
    m_contentLayout->addWidget(m_textPart, 1);

    control->setParent(m_content);
    fade(control, o);
    control->setEnabled(!soon);
    m_contentLayout->addWidget(control, 0);

    if (m_options.dimmed) {
        fade(this, 0.4);
        setEnabled(false);
    }
    if (soon) {
        // A child of the row rather than of `m_content`, and raised, so it lies over both text and
        // control. It is in no layout: `resizeEvent` sizes it.
        m_soonCatcher = new ClickArea([this] {
            if (const auto record = environment().recordActivity)
                record();
            m_options.soon();
        }, this);
        m_soonCatcher->raise();
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    arrange();
}

void Row::arrange() {
    const EnvironmentValues env = environment();
    const double s = env.scale;
    // Layouts take whole pixels, so points are scaled and rounded: 46 points at a scale of 1.25
    // are 57.5, which becomes 58.
    auto px = [s](double points) { return int(std::lround(points * s)); };
    m_contentLayout->setDirection(env.compact ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_contentLayout->setSpacing(px(env.compact ? 10 : 12));
    m_contentLayout->setContentsMargins(px(16), px(env.compact ? 12 : 0), px(16), px(env.compact ? 12 : 0));
    m_contentLayout->setAlignment(m_control, env.compact ? Qt::AlignLeft : Qt::AlignVCenter);
    // Walks the layouts by position: the text row's first item is the column, and the column's
    // first is the title line. The constructor's order of adding must stay in step with these
    // indexes.
    if (auto* texts = m_textPart->layout()) {
        texts->setSpacing(px(8));
        if (auto* column = texts->itemAt(0)->layout()) {
            column->setSpacing(px(3));
            column->itemAt(0)->layout()->setSpacing(px(6));
        }
    }
    m_content->setMinimumHeight(px(m_options.detail ? 58 : 46));
}

void Row::environmentChanged() { arrange(); }

QSize Row::minimumSizeHint() const { return layout()->totalMinimumSize(); }

// The layout counts in pixels, the ideal size in points, hence the division.
QSizeF Row::idealSize() const { return QSizeF(layout()->sizeHint()) / scale(); }

void Row::resizeEvent(QResizeEvent* event) {
    if (m_soonCatcher)
        m_soonCatcher->setGeometry(rect());
    KitView::resizeEvent(event);
}

void Row::textClicked() {
    // Without a toggle the text does nothing. Otherwise activity is recorded before the setting is
    // flipped.
    if (!m_options.toggle || m_options.dimmed || m_options.soon)
        return;
    if (const auto record = environment().recordActivity)
        record();
    m_options.toggle->set(!m_options.toggle->get());
}

} // namespace nokto
