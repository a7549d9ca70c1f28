#pragma once

#include "ui/SettingsButton.h"

namespace nokto {

// The capsule text button: primary is a bright paper capsule with dark text and a white glow, secondary sits
// on the glass fallback with a faint outline; small is the compact size. Disabled, it is drawn at 0.4 and does
// nothing.
class PillButton : public SettingsButton {
public:
    PillButton(const QString& title, bool primary, bool small, std::function<void()> action, QWidget* parent = nullptr);

protected:
    double groupOpacity() const override { return isEnabled() ? 1 : 0.4; }
    QSizeF idealSize() const override;
    // Narrower than its title only where the window leaves no more room: the title then ends in "…".
    QSize minimumSizeHint() const override;
    void paintFace(QPainter& p, const QSizeF& size) override;
    bool hits(QPointF at) const override;

private:
    QRectF capsule(const QSizeF& size) const;

    QString m_title;
    bool m_primary;
    bool m_small;
};

} // namespace nokto
