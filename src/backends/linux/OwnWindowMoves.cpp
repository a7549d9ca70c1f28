/*
 * Filters the events of the whole application and reports native window moves and resizes through
 * a callback. The application object must exist before construction, or no filter is installed.
 */
#include "backends/linux/OwnWindowMoves.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWindow>

namespace nokto {

OwnWindowMoves::OwnWindowMoves(std::function<void(std::uint32_t)> moved) : m_moved(std::move(moved)) {
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
}

OwnWindowMoves::~OwnWindowMoves() {
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

bool OwnWindowMoves::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Move && event->type() != QEvent::Resize)
        return false;
    // The widgets get the same events from their windows: the native window's are enough.
    const auto* window = qobject_cast<QWindow*>(watched);
    // winId() would create a native window where there is none yet, so handle() is checked first.
    if (!window || !window->isTopLevel() || !window->handle())
        return false;
    m_moved(std::uint32_t(window->winId()));
    return false;
}

} // namespace nokto
