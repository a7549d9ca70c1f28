#pragma once

#include "platform/Clock.h"
#include "ui/PaintedArea.h"
#include "ui/ViewEnvironment.h"

#include <QWidget>

class QPainter;

namespace nokto {

// What assistive technologies are told a painted control is.
enum class AccessibleKind { none, button, toggle, adjustable, heading, text, group, hidden };

// The base of every painted view of the kit. It draws in logical points, scaled by the environment's scale,
// reads the environment, reads time from the animation clock, and describes itself to assistive technologies.
class KitView : public QWidget {
public:
    explicit KitView(QWidget* parent = nullptr);

    // Resolved again only once something it depends on changed: views read it many times a redraw.
    const EnvironmentValues& environment() const;
    double scale() const;
    // The animation clock's time.
    Seconds now() const;

    // Whether a frame was asked for and has not been drawn yet.
    bool isFramePending() const { return m_framePending; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // --- Accessibility ---------------------------------------------------------------------------------
    virtual AccessibleKind accessibleKind() const { return AccessibleKind::none; }
    virtual QString accessibleValueText() const { return {}; }
    virtual bool accessibleChecked() const { return false; }
    virtual bool accessibleSelected() const { return false; }
    // Actions of assistive technologies: press (buttons, toggles), increment and decrement (adjustables).
    virtual void accessiblePress() {}
    virtual void accessibleIncrement() {}
    virtual void accessibleDecrement() {}

protected:
    // The view's ideal size in logical points.
    virtual QSizeF idealSize() const { return {0, 0}; }
    // Draws the view; the painter is antialiased and scaled so one unit is one logical point.
    virtual void paint(QPainter& p, const QSizeF& size) = 0;
    // The opacity of the whole drawing, applied to it as one layer (a disabled control's 0.4).
    virtual double groupOpacity() const { return 1; }
    // Called when an environment value above the view changed.
    virtual void environmentChanged() {}
    // The pointer moved over the view (at, in logical points) or left it (inside false).
    virtual void hoverChanged(bool inside, QPointF at) {
        (void)inside;
        (void)at;
    }

    QSizeF logicalSize() const;
    // While painting: the part of the view being drawn.
    const PaintedArea& paintedArea() const { return m_paintedArea; }
    QPointF logicalPoint(const QPointF& pixels) const { return pixels / scale(); }
    // Asks for the next frame while something moves, one refresh of the view's screen from now, or later
    // (`after`) when nothing would visibly change sooner.
    void requestFrame(Seconds after = 0);
    // One refresh of the screen the view is on.
    Seconds frameInterval() const;

    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    bool m_framePending = false;
    PaintedArea m_paintedArea;
    mutable EnvironmentValues m_environment;
    mutable std::uint64_t m_environmentGeneration = 0; // none resolved yet
};

// Posts a spoken announcement for assistive technologies on behalf of `source`.
void announce(QWidget* source, const QString& text);

} // namespace nokto
