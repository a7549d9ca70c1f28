#pragma once

#include <QObject>

class QTimer;

namespace nokto {

// Qt decodes a bus message whole before a handler can refuse it, and the allocator keeps the large blocks of
// a burst of long messages for reuse once they are freed. A second after the last of a burst, the allocator
// is asked to give its free memory back to the system. Its timer is a child of `owner` and runs on its thread.
class FreedMemoryReturn final {
public:
    explicit FreedMemoryReturn(QObject& owner);

    // A long text was refused: its memory is given back once the burst is over.
    void afterLongText();

private:
    QTimer* m_timer;
};

} // namespace nokto
