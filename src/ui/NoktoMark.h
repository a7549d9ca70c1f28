#pragma once

#include "ui/KitView.h"

namespace nokto {

// The program's mark, drawn from shapes at any size: a black disc in a blue ring, a bright arc over its top
// with a soft glow, a small white spark at its upper right and a faint blue halo behind. Plain: white ring and
// arc, no halo or glow. Hidden from assistive technologies.
class NoktoMark : public KitView {
public:
    explicit NoktoMark(double size, QWidget* parent = nullptr);

    // The derived sizes: stroke width, ring diameter, spark width.
    static double strokeWidth(double size);
    static double ringDiameter(double size) { return size - strokeWidth(size); }
    static double sparkWidth(double size);

    AccessibleKind accessibleKind() const override { return AccessibleKind::hidden; }

protected:
    QSizeF idealSize() const override { return {m_size, m_size}; }
    void paint(QPainter& p, const QSizeF& size) override;

private:
    double m_size;
};

} // namespace nokto
