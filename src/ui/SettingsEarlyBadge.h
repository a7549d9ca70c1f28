#pragma once

#include "ui/KitView.h"

#include <QColor>

namespace nokto {

// A small outlined capsule with a short text, shown beside the names of features that are new or not yet
// available: the text at 10 points semibold in the tint, 6 points of side padding, 17 points high, a 1-point
// capsule outline inside its edge in the tint at half opacity. Unless fixed, it may be narrowed.
class SettingsEarlyBadge : public KitView {
public:
    SettingsEarlyBadge(const QString& text, const QColor& tint, QWidget* parent = nullptr);

protected:
    QSizeF idealSize() const override;
    void paint(QPainter& p, const QSizeF& size) override;

private:
    QString m_text;
    QColor m_tint;
};

} // namespace nokto
