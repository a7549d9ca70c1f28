#pragma once

#include "ui/KitView.h"
#include "ui/PressStyle.h"
#include "ui/SoftHover.h"

#include <functional>
#include <optional>

namespace nokto {

// The button that reports settings activity before it acts: every activation calls the environment's
// `recordActivity`, then the action. A disabled button does neither. Its face is a label widget laid over
// it, or, in the kit's own buttons, drawn by the subclass.
class SettingsButton : public KitView {
public:
    explicit SettingsButton(std::function<void()> action = {}, QWidget* parent = nullptr);

    void setAction(std::function<void()> action) { m_action = std::move(action); }
    // A caller's label: fills the button and lets the clicks through to it.
    void setLabel(QWidget* label);
    void setUsesPressStyle(bool uses) { m_usesPressStyle = uses; }
    // The soft hover light of the face, none by default.
    void setHoverLight(double radius, double lift, double light) { m_hover.emplace(radius, lift, light); }

    // Records activity, then acts.
    void activate();
    bool isPressed() const { return m_pressed; }

    AccessibleKind accessibleKind() const override { return AccessibleKind::button; }
    void accessiblePress() override;
    // A caller's label that wraps makes the button as tall as the label is at its width.
    bool hasHeightForWidth() const override { return m_label && m_label->hasHeightForWidth(); }
    int heightForWidth(int width) const override { return m_label ? m_label->heightForWidth(width) : -1; }

protected:
    QSizeF idealSize() const override;
    // A caller's label may narrow (an eliding title in it): the button narrows with it.
    QSize minimumSizeHint() const override;
    void paint(QPainter& p, const QSizeF& size) override;
    // The face, already pressed and lifted; draws nothing in a button with a caller's label.
    virtual void paintFace(QPainter& p, const QSizeF& size) {
        (void)p;
        (void)size;
    }
    // Where a click counts (logical points); the whole rectangle by default.
    virtual bool hits(QPointF at) const;
    void paintHoverLight(QPainter& p, const QSizeF& size) const;
    bool isLit() const { return m_hover && m_hover->isLit(environment()); }

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hoverChanged(bool inside, QPointF at) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::function<void()> m_action;
    QWidget* m_label = nullptr;
    bool m_pressed = false;
    bool m_usesPressStyle = false;
    PressStyle m_press;
    std::optional<SoftHover> m_hover;
};

} // namespace nokto
