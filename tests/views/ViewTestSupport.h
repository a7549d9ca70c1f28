#pragma once

#include "ui/ViewEnvironment.h"

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <cmath>

namespace nokto::viewtest {

inline QApplication& application() {
    static int argc = 1;
    static char name[] = "views";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!instance)
        instance = new QApplication(argc, argv);
    return *instance;
}

// The first member of a fixture whose other members are widgets: the application exists before them.
struct ApplicationFirst {
    ApplicationFirst() { application(); }
};

// The widget drawn over `background`, at its current size.
inline QImage renderOver(QWidget& w, const QColor& background = Qt::black) {
    QImage image(w.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    w.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

inline void click(QWidget& w, QPointF at, Qt::MouseButton button = Qt::LeftButton) {
    QMouseEvent press(QEvent::MouseButtonPress, at, w.mapToGlobal(at), button, button, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w.mapToGlobal(at), button, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &release);
}

inline void press(QWidget& w, QPointF at) {
    QMouseEvent e(QEvent::MouseButtonPress, at, w.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &e);
}

inline void dragTo(QWidget& w, QPointF at) {
    QMouseEvent e(QEvent::MouseMove, at, w.mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &e);
}

inline void release(QWidget& w, QPointF at) {
    QMouseEvent e(QEvent::MouseButtonRelease, at, w.mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &e);
}

inline void hover(QWidget& w, QPointF at) {
    QHoverEvent enter(QEvent::HoverEnter, at, w.mapToGlobal(at), QPointF(-1, -1));
    QCoreApplication::sendEvent(&w, &enter);
    QHoverEvent move(QEvent::HoverMove, at, w.mapToGlobal(at), at);
    QCoreApplication::sendEvent(&w, &move);
}

// Whether the key press was taken by `w` (propagation to the parent goes through the application).
inline bool sendKey(QWidget& w, int key) {
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Space ? QStringLiteral(" ") : QString());
    QCoreApplication::sendEvent(&w, &e);
    return e.isAccepted();
}

// Every channel within `tolerance` of the expected 8-bit value.
inline bool near(const QColor& c, int r, int g, int b, int tolerance = 3) {
    return std::abs(c.red() - r) <= tolerance && std::abs(c.green() - g) <= tolerance && std::abs(c.blue() - b) <= tolerance;
}

// A colour of given opacity over black, as 8-bit channels.
inline int over(double opacity, int channel) { return int(std::lround(opacity * channel)); }

inline void setEnvironment(QWidget& w, const std::function<void(EnvironmentOverrides&)>& change) {
    ViewEnvironment::modify(&w, change);
}

} // namespace nokto::viewtest
