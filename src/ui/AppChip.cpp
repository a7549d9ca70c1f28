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

AppChip::AppChip(const QString& title, std::function<void()> remove, QWidget* parent)
    : KitView(parent), m_title(title), m_remove(new RemoveButton(std::move(remove), this)) {
    m_remove->setAccessibleName(QString::fromStdString(
        localized("Remove " + title.toStdString(), uiLanguageCode())));
    m_remove->setFixedSize(m_remove->sizeHint());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSizeF AppChip::idealSize() const {
    const double text = std::ceil(QFontMetricsF(nightFont(12.5)).horizontalAdvance(m_title));
    return {sideInset + text + glyphGap + buttonSide - buttonPull + sideInset, 28};
}

void AppChip::resizeEvent(QResizeEvent* event) {
    const double s = scale();
    const QSizeF size = logicalSize();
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
    const double textWidth = std::max(size.width() - 2 * sideInset - glyphGap - (buttonSide - buttonPull), 0.0);
    p.setFont(nightFont(12.5));
    p.setPen(NightPalette::text());
    p.drawText(QRectF(sideInset, 0, textWidth, size.height()), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(p.font()).elidedText(m_title, Qt::ElideMiddle, textWidth));
}

} // namespace nokto
