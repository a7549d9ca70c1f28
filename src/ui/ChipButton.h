#pragma once

#include "ui/AnimatedValue.h"
#include "ui/SettingsButton.h"

namespace nokto {

// One chip of `Chips`: a capsule with the stop's label, accent-tinted while selected. A gap of 8 points
// stands before a negative stop that is not the first.
class ChipButton : public SettingsButton {
public:
    ChipButton(const QString& label, bool gapBefore, std::function<void()> action, QWidget* parent = nullptr);

    // Moves to the new look on the snap curve, or at once when not animated (a chip being made).
    void setSelected(bool selected, bool animated = true);
    bool isSelected() const { return m_selected; }
    // The capsule's rectangle in logical points (after the gap).
    QRectF capsuleRect() const;

    AccessibleKind accessibleKind() const override { return AccessibleKind::none; }

protected:
    QSizeF idealSize() const override;
    void paintFace(QPainter& p, const QSizeF& size) override;
    bool hits(QPointF at) const override;

private:
    QString m_label;
    bool m_gap;
    bool m_selected = false;
    AnimatedValue m_selection;
};

} // namespace nokto
