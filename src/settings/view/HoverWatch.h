#pragma once

#include <QEvent>
#include <QObject>

#include <functional>
#include <utility>

namespace nokto {

// Tells a page that the pointer entered the row it watches.
class HoverWatch final : public QObject {
public:
    HoverWatch(std::function<void()> entered, QObject* parent) : QObject(parent), m_entered(std::move(entered)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Enter)
            m_entered();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_entered;
};

} // namespace nokto
