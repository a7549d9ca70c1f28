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

// The badge of a feature's stage: "Beta" in the accent or "Coming soon" in the secondary text colour,
// never wrapped or narrowed.
class EarlyBadge : public SettingsEarlyBadge {
public:
    enum class Kind { beta, soon };
    explicit EarlyBadge(Kind kind, QWidget* parent = nullptr);
};

} // namespace nokto
