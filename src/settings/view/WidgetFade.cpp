// Opacity fades and slides of whole widgets, for the settings window's chrome and sidebar.
#include "settings/view/WidgetFade.h"

#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QPropertyAnimation>
#include <QVariantAnimation>
#include <QWidget>

namespace nokto::WidgetFade {

namespace {

// Running animations are kept on the widget itself under these property names. Fade and slide have
// separate names, so one can be stopped or replaced without touching the other.
constexpr const char* fadeProperty = "noktoFade";
constexpr const char* slideProperty = "noktoSlide";
// Set while a fade out has made a widget that takes clicks let the pointer through.
constexpr const char* passedThroughProperty = "noktoFadePassesPointer";

QVariantAnimation* runningAnimation(const QWidget* widget, const char* property) {
    // An unset property yields null, which callers take to mean that nothing is running.
    return qobject_cast<QVariantAnimation*>(widget->property(property).value<QObject*>());
}

void stop(QWidget* widget, const char* property) {
    if (QVariantAnimation* old = runningAnimation(widget, property)) {
        // Stopping partway does not emit finished(), so the old fade never reaches land(), and its
        // property has to be cleared here.
        old->stop();
        old->deleteLater();
        widget->setProperty(property, QVariant());
    }
}

// A widget faded out lets the pointer through to what lies below; faded in, it takes the pointer again only when
// it took it before the fade. Views that never take it (edge fades, rims over the whole window) stay so.
void passPointer(QWidget* widget, bool shown) {
    const bool passedByFade = widget->property(passedThroughProperty).toBool();
    // The mark is set only when this code changed the attribute itself. A widget that was already
    // transparent to the pointer gets no mark, and so the later fade in leaves it alone.
    if (!shown && !passedByFade && !widget->testAttribute(Qt::WA_TransparentForMouseEvents)) {
        widget->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        widget->setProperty(passedThroughProperty, true);
    } else if (shown && passedByFade) {
        widget->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        widget->setProperty(passedThroughProperty, QVariant());
    }
}

void land(QWidget* widget, bool shown, bool keepPlace) {
    // Shown widgets drop the effect and paint directly again. A hidden widget normally gives up
    // its place in the layout; with keepPlace it stays visible to the layout at opacity 0.
    if (shown || !keepPlace) {
        widget->setGraphicsEffect(nullptr);
        widget->setVisible(shown);
    } else {
        auto* layer = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
        if (!layer) {
            layer = new QGraphicsOpacityEffect(widget);
            widget->setGraphicsEffect(layer);
        }
        layer->setOpacity(0);
    }
    passPointer(widget, shown);
}

} // namespace

void fade(QWidget* widget, bool shown, const TimingCurve& curve, bool animated, bool keepPlace) {
    if (!widget)
        return;
    // The old animation must stop before the opacity is read, while its effect stays in place. A
    // fade in that interrupts a fade out at 0.4 thus runs from 0.4 to 1 without a jump.
    stop(widget, fadeProperty);
    auto* layer = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    const double from = layer ? layer->opacity() : (widget->isVisible() ? 1.0 : 0.0);
    const double to = shown ? 1 : 0;
    // With nothing to animate the end state is applied at once, which also clears away an effect
    // left at full opacity.
    if (!animated || from == to || curve.duration <= 0) {
        land(widget, shown, keepPlace);
        return;
    }
    if (!layer) {
        layer = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(layer);
    }
    // Opacity is set before show(), so a hidden widget does not flash at full strength.
    layer->setOpacity(from);
    widget->show();
    // The pointer changes over at the start, so a widget fading out lets clicks through while it
    // can still be seen.
    passPointer(widget, shown);
    auto* animation = new QVariantAnimation(widget);
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->setEasingCurve(curve.curve);
    animation->setDuration(int(curve.duration * 1000));
    // Replacing the widget's effect deletes the old one, so the layer is held through a guarded
    // pointer.
    QPointer<QGraphicsOpacityEffect> target = layer;
    QObject::connect(animation, &QVariantAnimation::valueChanged, layer, [target](const QVariant& value) {
        if (target)
            target->setOpacity(value.toDouble());
    });
    QObject::connect(animation, &QVariantAnimation::finished, widget, [widget, shown, keepPlace, animation] {
        widget->setProperty(fadeProperty, QVariant());
        // Deletion is deferred because the animation is still emitting this signal.
        animation->deleteLater();
        land(widget, shown, keepPlace);
    });
    widget->setProperty(fadeProperty, QVariant::fromValue<QObject*>(animation));
    animation->start();
}

void fadeInFromNothing(QWidget* widget, const TimingCurve& curve, bool animated) {
    // Without animation the widget is left exactly as it is; it is neither shown nor landed.
    if (!widget || !animated)
        return;
    stop(widget, fadeProperty);
    auto* layer = new QGraphicsOpacityEffect(widget);
    layer->setOpacity(0);
    widget->setGraphicsEffect(layer);
    // fade() finds the fresh layer at 0 and starts from there, even if the widget was fully
    // visible.
    fade(widget, true, curve, true);
}

void slideIn(QWidget* widget, double dx, const TimingCurve& curve) {
    if (!widget)
        return;
    stop(widget, slideProperty);
    auto* animation = new QPropertyAnimation(widget, "pos", widget);
    // The widget's position at the time of the call is the end point, so it must already be laid
    // out. At x 100 with dx -20 it moves from 80 to 100.
    animation->setStartValue(widget->pos() + QPoint(int(dx), 0));
    animation->setEndValue(widget->pos());
    animation->setEasingCurve(curve.curve);
    animation->setDuration(int(curve.duration * 1000));
    QObject::connect(animation, &QVariantAnimation::finished, widget, [widget, animation] {
        widget->setProperty(slideProperty, QVariant());
        animation->deleteLater();
    });
    widget->setProperty(slideProperty, QVariant::fromValue<QObject*>(animation));
    animation->start();
}

bool running(const QWidget* widget) {
    return widget && (runningAnimation(widget, fadeProperty) || runningAnimation(widget, slideProperty));
}

TimingCurve easeOut(double seconds) { return {QEasingCurve(QEasingCurve::OutQuad), seconds}; }
TimingCurve easeIn(double seconds) { return {QEasingCurve(QEasingCurve::InQuad), seconds}; }

TimingCurve shutter(double seconds) {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The curve rises steeply and then settles slowly. The segment ends at (1, 1) so that the
    // animation reaches its end value.
    curve.addCubicBezierSegment(QPointF(0.2, 0.9), QPointF(0.25, 1), QPointF(1, 1));
    return {curve, seconds};
}

} // namespace nokto::WidgetFade
