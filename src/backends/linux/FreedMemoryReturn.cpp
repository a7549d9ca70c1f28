/*
 * Every call starts the one single-shot timer over, so the heap is trimmed once, a second after a
 * burst's last call.
 */
#include "backends/linux/FreedMemoryReturn.h"

#include <QTimer>

#include <malloc.h>

namespace nokto {

FreedMemoryReturn::FreedMemoryReturn(QObject& owner) : m_timer(new QTimer(&owner)) {
    m_timer->setSingleShot(true);
    m_timer->setInterval(1000);
    QObject::connect(m_timer, &QTimer::timeout, [] { ::malloc_trim(0); });
}

void FreedMemoryReturn::afterLongText() { m_timer->start(); }

} // namespace nokto
