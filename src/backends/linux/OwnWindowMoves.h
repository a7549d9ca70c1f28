#pragma once

#include <QObject>

#include <cstdint>
#include <functional>

namespace nokto {

// Watches the application's events for moves and resizes of its own top-level Qt windows (the settings
// window, the quick panel, the window picker, alerts) and tells each with the window's X window number.
class OwnWindowMoves final : public QObject {
public:
    explicit OwnWindowMoves(std::function<void(std::uint32_t)> moved);
    ~OwnWindowMoves() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(std::uint32_t)> m_moved;
};

} // namespace nokto
