#pragma once

#include "ui/SettingsButton.h"

namespace nokto {

// A stop's label under a tick ruler: a plain settings button that picks its stop.
class RulerLabel : public SettingsButton {
public:
    RulerLabel(const QString& text, std::function<void()> action, QWidget* parent = nullptr);
    void setShown(bool shown);
    bool isShown() const { return m_shown; }
    AccessibleKind accessibleKind() const override { return AccessibleKind::none; }

protected:
    QSizeF idealSize() const override;
    void paintFace(QPainter& p, const QSizeF& size) override;

private:
    QString m_text;
    bool m_shown = false;
};

} // namespace nokto
