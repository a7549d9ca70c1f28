/*
 * Draws a capsule with an optional icon and a name, and keeps a remove button at its trailing end.
 * idealSize(), resizeEvent() and paint() each derive the same row from the shared insets and
 * leading(), so a change to the row has to reach all three. Painting uses logical units, while the
 * button is a child widget and is placed in scaled pixels.
 */
#include "ui/AppChip.h"

#include "common/Localization.h"
#include "ui/NightFont.h"
#include "ui/NightPalette.h"
#include "ui/SettingsButton.h"
#include "ui/Shapes.h"
#include "ui/Symbols.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace nokto {

namespace {

constexpr double sideInset = 11;
constexpr double glyphGap = 5;
constexpr double buttonSide = 24;
constexpr double buttonPull = 8; // the button reaches 8 points past the trailing inset
constexpr double iconSide = 16;
constexpr double iconInset = 6;

// The remove button: an 8-point bold "xmark" in a 24-point square that takes the clicks.
class RemoveButton final : public SettingsButton {
public:
    using SettingsButton::SettingsButton;

protected:
    QSizeF idealSize() const override { return {buttonSide, buttonSide}; }
    void paintFace(QPainter& p, const QSizeF& size) override {
        Symbols::draw(p, QStringLiteral("xmark"), QRectF(QPointF(0, 0), size), 8, NightPalette::textSecondary(), 1.6);
    }
};

} // namespace

AppChip::AppChip(const QString& title, const QString& iconPath, std::function<void()> remove, QWidget* parent)
    : KitView(parent), m_title(title), m_remove(new RemoveButton(std::move(remove), this)) {
    // A file that fails to load leaves the pixmap null, and the chip is then laid out as one
    // without an icon.
    if (!iconPath.isEmpty())
        m_icon.load(iconPath);
    m_remove->setAccessibleName(QString::fromStdString(
        localized("Remove " + title.toStdString(), uiLanguageCode())));
    m_remove->setFixedSize(m_remove->sizeHint());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// Where the name starts: after the icon, when there is one.
double AppChip::leading() const { return m_icon.isNull() ? sideInset : iconInset + iconSide + glyphGap; }

QSizeF AppChip::idealSize() const {
    // Rounded up so that a fraction of a point does not elide a name that should fit. A name 60
    // wide without an icon gives 11 + 60 + 5 + 24 - 8 + 11 = 103.
    const double text = std::ceil(QFontMetricsF(nightFont(12.5)).horizontalAdvance(m_title));
    return {leading() + text + glyphGap + buttonSide - buttonPull + sideInset, 28};
}

void AppChip::resizeEvent(QResizeEvent* event) {
    const double s = scale();
    const QSizeF size = logicalSize();
    // At width 103 and height 28 the button starts at 76, 2, which is the gap of 5 after a name
    // ending at 71.
    const QRectF button(size.width() - sideInset + buttonPull - buttonSide, (size.height() - buttonSide) / 2, buttonSide,
                        buttonSide);
    m_remove->setFixedSize(m_remove->sizeHint());
    m_remove->move(int(std::lround(button.left() * s)), int(std::lround(button.top() * s)));
    KitView::resizeEvent(event);
}

void AppChip::paint(QPainter& p, const QSizeF& size) {
    const QRectF r(QPointF(0, 0), size);
    p.fillPath(Shapes::capsule(r), NightPalette::white(0.06));
    Shapes::strokeInside(p, r, r.height() / 2, 1, NightPalette::fill());
    if (!m_icon.isNull()) {
        // Fits the icon into the square by its longer side: 64 by 32 becomes 16 by 8, centred at y
        // 10.
        const QSizeF fitted = QSizeF(m_icon.size()).scaled(QSizeF(iconSide, iconSide), Qt::KeepAspectRatio);
        const QRectF target(iconInset + (iconSide - fitted.width()) / 2, (size.height() - fitted.height()) / 2,
                            fitted.width(), fitted.height());
        p.save();
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(target, m_icon, QRectF(m_icon.rect()));
        p.restore();
    }
    const double left = leading();
    // The sum of idealSize() in reverse: 103 leaves 60 for the name. A chip too narrow for any
    // text gets 0 rather than a negative width.
    const double textWidth = std::max(size.width() - left - sideInset - glyphGap - (buttonSide - buttonPull), 0.0);
    p.setFont(nightFont(12.5));
    p.setPen(NightPalette::text());
    p.drawText(QRectF(left, 0, textWidth, size.height()), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(p.font()).elidedText(m_title, Qt::ElideMiddle, textWidth));
}

} // namespace nokto
