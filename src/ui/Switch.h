#pragma once

#include "ui/AnimatedValue.h"
#include "ui/Binding.h"
#include "ui/KitView.h"
#include "ui/SoftHover.h"

namespace nokto {

// The night-style on/off switch: a dark capsule track, a knob that slides from the leading end (off) to the
// trailing end (on), a pale knob and a blue rim when on. It shows no text: its title names it for assistive
// technologies. Clicks anywhere on the track and Space or Return flip it, recording activity first.
class Switch : public KitView {
public:
    Switch(const QString& title, Binding<bool> on, QWidget* parent = nullptr);

    // Redraws from the caller's value (after the caller changed it).
    void refresh();
    void toggle();
    bool isOn() const { return m_on.get(); }
    bool isLit() const;
    // The knob's position, 0 at the leading end and 1 at the trailing end, as drawn now.
    double knobProgress() const { return m_knob.value(now()); }

    AccessibleKind accessibleKind() const override { return AccessibleKind::toggle; }
    bool accessibleChecked() const override { return isOn(); }
    void accessiblePress() override { toggle(); }

protected:
    QSizeF idealSize() const override { return {42, 24}; }
    double groupOpacity() const override { return isEnabled() ? 1 : 0.4; }
    void paint(QPainter& p, const QSizeF& size) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hoverChanged(bool inside, QPointF at) override;
    void changeEvent(QEvent* event) override;

private:
    void follow();

    Binding<bool> m_on;
    SoftHover m_hover{12, 1, 0};
    AnimatedValue m_knob;
    AnimatedValue m_lit;
};

} // namespace nokto
