/*
 * Lays out one window's labels and switch when constructed, and paints the app mark and the
 * separator by hand in the space the layout leaves free. The row keeps its own copy of the item
 * but no pin state: the switch reads and changes that through the picker by window id. Mouse enter
 * and leave go to the picker as the start and end of a hover.
 */
#include "modes/view/WindowPickerRow.h"

#include "common/Localization.h"
#include "modes/WindowPickerWindow.h"
#include "modes/view/PickerAppMark.h"
#include "ui/NightFont.h"
#include "ui/NightPalette.h"
#include "ui/Switch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace nokto {

namespace {

constexpr int iconSide = 22;

QLabel* textLabel(const std::string& text, double size, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(QString::fromStdString(text), parent);
    label->setFont(nightFont(size));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    // Mouse events pass through the label to the row beneath.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

WindowPickerRow::WindowPickerRow(WindowPickerWindow& picker, PickerItem item, QWidget* parent)
    : QWidget(parent), m_picker(picker), m_item(std::move(item)) {
    setMinimumHeight(48);
    auto* row = new QHBoxLayout(this);
    // The left margin is 14 + 22 + 12 = 48. paintEvent draws the mark at x 14 and starts the
    // separator at x 48, so the three places must change together.
    row->setContentsMargins(14 + iconSide + 12, 6, 14, 6);
    row->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(textLabel(m_item.app, 13.5, NightPalette::text(), this));
    if (!m_item.title.empty()) {
        QLabel* title = textLabel(m_item.title, 11.5, NightPalette::textSecondary(), this);
        title->setMaximumWidth(380);
        // The text is measured with the label's own font, which textLabel has already set.
        title->setText(title->fontMetrics().elidedText(title->text(), Qt::ElideRight, 380));
        texts->addWidget(title);
    }
    row->addLayout(texts, 1);
    // The switch's callbacks hold the id and the picker's address, not the row, so the picker must
    // outlive the switch.
    const std::uint32_t id = m_item.id;
    WindowPickerWindow* owner = &m_picker;
    m_switch = new Switch(QString::fromStdString(pinSwitchTitle(m_item.app, m_item.title, uiLanguageCode())),
                          Binding<bool>{[owner, id] { return owner->isPinned(id); }, [owner, id](bool) { owner->togglePin(id); }},
                          this);
    row->addWidget(m_switch, 0, Qt::AlignVCenter);
}

void WindowPickerRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    drawPickerAppMark(p, QRectF(14, (height() - iconSide) / 2.0, iconSide, iconSide), m_item, 6);
    p.fillRect(QRectF(48, height() - 1, width() - 48, 1), NightPalette::fillFaint());
}

void WindowPickerRow::enterEvent(QEnterEvent*) { m_picker.hoverStarted(m_item); }

void WindowPickerRow::leaveEvent(QEvent*) { m_picker.hoverEnded(m_item.id); }

} // namespace nokto
