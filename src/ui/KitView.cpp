/*
 * Gives painted widgets their shared machinery: scaling, cached environment values, frame timing,
 * hover reports and an accessibility interface. A paint event records the redrawn area, scales the
 * painter and calls the subclass's paint(), directly or through an offscreen layer when the view
 * is faded. Animation is driven by the subclass: paint() asks for one more frame through
 * requestFrame(), whose timer calls update(), and movement ends when nobody asks again. Assistive
 * technologies reach a view through the factory, which wraps it in an object that queries the
 * view's virtual methods on demand.
 */
#include "ui/KitView.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QImage>
#include <QHoverEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace nokto {

namespace {

// How a painted view appears to assistive technologies: its role, name, value and states from the view, and
// its actions passed back to it.
class KitAccessible final : public QAccessibleWidget {
public:
    explicit KitAccessible(KitView* view) : QAccessibleWidget(view, roleOf(view->accessibleKind())) {}

    static QAccessible::Role roleOf(AccessibleKind kind) {
        switch (kind) {
        case AccessibleKind::button: return QAccessible::Button;
        case AccessibleKind::toggle: return QAccessible::CheckBox;
        case AccessibleKind::adjustable: return QAccessible::Slider;
        case AccessibleKind::heading: return QAccessible::Heading;
        case AccessibleKind::text: return QAccessible::StaticText;
        case AccessibleKind::group: return QAccessible::Grouping;
        case AccessibleKind::hidden:
        case AccessibleKind::none: return QAccessible::NoRole;
        }
        return QAccessible::NoRole;
    }

    // The cast holds because the constructor accepts nothing but a KitView.
    KitView* view() const { return static_cast<KitView*>(widget()); }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return view()->accessibleValueText();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        if (view()->accessibleKind() == AccessibleKind::toggle) {
            s.checkable = true;
            s.checked = view()->accessibleChecked();
        }
        // A selected view is also reported as selectable, so the two states cannot contradict each
        // other.
        s.selectable = s.selectable || view()->accessibleSelected();
        s.selected = view()->accessibleSelected();
        if (view()->accessibleKind() == AccessibleKind::hidden)
            s.invisible = true;
        return s;
    }

    // The children are drawn, not widgets: assistive technologies see one element.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }

    QStringList actionNames() const override {
        switch (view()->accessibleKind()) {
        case AccessibleKind::button: return {pressAction()};
        case AccessibleKind::toggle: return {toggleAction(), pressAction()};
        case AccessibleKind::adjustable: return {increaseAction(), decreaseAction()};
        default: return {};
        }
    }

    void doAction(const QString& name) override {
        // A toggle offers both names, and both end in the same accessiblePress().
        if (name == pressAction() || name == toggleAction())
            view()->accessiblePress();
        else if (name == increaseAction())
            view()->accessibleIncrement();
        else if (name == decreaseAction())
            view()->accessibleDecrement();
    }
};

QAccessibleInterface* kitFactory(const QString&, QObject* object) {
    // Null for other objects and for kind none leaves them to Qt's other factories. The kind is
    // asked here and again for states and actions, but the role is fixed when the interface is
    // built.
    if (auto* view = dynamic_cast<KitView*>(object); view && view->accessibleKind() != AccessibleKind::none)
        return new KitAccessible(view);
    return nullptr;
}

void installFactoryOnce() {
    // The static's initialiser runs once in the process, when the first view is built.
    static const bool installed = [] {
        QAccessible::installFactory(kitFactory);
        return true;
    }();
    (void)installed;
}

} // namespace

KitView::KitView(QWidget* parent) : QWidget(parent) {
    installFactoryOnce();
    // Makes Qt send the hover events that event() turns into hoverChanged().
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
}

const EnvironmentValues& KitView::environment() const {
    const std::uint64_t generation = ViewEnvironment::generation();
    // Comparing one number replaces a resolve on each read; the cached values stay valid until the
    // generation moves on.
    if (generation != m_environmentGeneration) {
        m_environment = ViewEnvironment::resolve(this);
        m_environmentGeneration = generation;
    }
    return m_environment;
}

double KitView::scale() const { return environment().scale; }

Seconds KitView::now() const { return animationClock(environment()).uptime(); }

QSize KitView::sizeHint() const {
    const QSizeF s = idealSize() * scale();
    // Rounded up so the drawing is not cut: 40.2 points at scale 1.25 are 50.25 pixels, hence 51.
    return {int(std::ceil(s.width())), int(std::ceil(s.height()))};
}

QSizeF KitView::logicalSize() const { return QSizeF(size()) / scale(); }

Seconds KitView::frameInterval() const {
    const QScreen* shown = screen();
    // A missing screen or a rate of 1 or less counts as 60 Hz; the clamp then keeps the interval
    // between 1/240 and 1/24 of a second.
    const double rate = shown && shown->refreshRate() > 1 ? shown->refreshRate() : 60;
    return 1 / std::clamp(rate, 24.0, 240.0);
}

void KitView::requestFrame(Seconds after) {
    // Requests merge into the one already waiting, even if the new one wants an earlier frame.
    if (m_framePending)
        return;
    m_framePending = true;
    // Never sooner than one refresh: at 60 Hz, an `after` of 0 gives 16.67, rounded to 17 ms.
    const int ms = std::max(1, int(std::lround(1000 * std::max(after, frameInterval()))));
    QTimer::singleShot(ms, this, [this] {
        // Cleared before the repaint, so the paint() it leads to can ask for the following frame.
        // The timer is bound to this view and does not fire once the view is destroyed.
        m_framePending = false;
        update();
    });
}

void KitView::paintEvent(QPaintEvent* event) {
    // Stored before any drawing, since paint() may consult paintedArea() to skip work.
    m_paintedArea = PaintedArea(event->region(), scale());
    auto draw = [this](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.scale(scale(), scale());
        paint(p, logicalSize());
    };
    const double opacity = groupOpacity();
    if (opacity >= 1) {
        QPainter p(this);
        draw(p);
        return;
    }
    // Faded as one layer, so what the drawing overlaps inside itself does not show through.
    const qreal ratio = devicePixelRatioF();
    // Sized in device pixels to stay sharp: a 100 × 40 view at ratio 2 gets a 200 × 80 layer.
    QImage layer(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    {
        // The scope ends this painter before the layer is drawn onto the widget.
        QPainter lp(&layer);
        draw(lp);
    }
    QPainter p(this);
    p.setOpacity(opacity);
    p.drawImage(QPoint(0, 0), layer);
}

bool KitView::event(QEvent* e) {
    if (e->type() == ViewEnvironment::changeEventType() || e->type() == QEvent::ParentChange) {
        // The subclass hears of the change first, so what it adjusts already counts when the size
        // hint is asked again, as a new scale may alter it.
        environmentChanged();
        updateGeometry();
        update();
    }
    switch (e->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
        hoverChanged(true, logicalPoint(static_cast<QHoverEvent*>(e)->position()));
        break;
    case QEvent::HoverLeave:
        hoverChanged(false, {});
        break;
    default:
        break;
    }
    return QWidget::event(e);
}

void announce(QWidget* source, const QString& text) {
    // Qt 6.4 has no announcement event: the text becomes the source's description, and the change is told.
    source->setAccessibleDescription(text);
    // The event carries no text of its own; listeners read the description back from the source,
    // so it must be set first.
    QAccessibleEvent event(source, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&event);
}

} // namespace nokto
