#pragma once

#include "ui/KitView.h"
#include "ui/SoftHover.h"

class QVBoxLayout;

namespace nokto {

// The rounded card that groups rows: the content inset by `padding` and spanning the full width, on the
// translucent near-black veil with a sheen edge (pure black with a white edge when plain), glowing faintly
// under the pointer.
class NightCard : public KitView {
public:
    NightCard(double padding, QWidget* content, QWidget* parent = nullptr);
    QWidget* content() const { return m_content; }

protected:
    void paint(QPainter& p, const QSizeF& size) override;
    void environmentChanged() override;
    void hoverChanged(bool inside, QPointF at) override;

private:
    double m_padding;
    QWidget* m_content;
    QVBoxLayout* m_layout;
    SoftHover m_hover{16, 1, 0.035};
};

} // namespace nokto
