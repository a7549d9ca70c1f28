#pragma once

#include "ui/KitView.h"

namespace nokto {

// The hairline between rows: one point high, as wide as offered, inset by 16 points on the leading side.
class Divider1 : public KitView {
public:
    explicit Divider1(QWidget* parent = nullptr);

protected:
    QSizeF idealSize() const override { return {16, 1}; }
    void paint(QPainter& p, const QSizeF& size) override;
};

} // namespace nokto
