#pragma once

#include "platform/Subscribers.h"
#include "status/StatusPopoverSnapshot.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace nokto {

// The quick panel's observable model: the snapshot it shows, its flat-drawing flag, the room its window
// has, the height its content measured and the token that moves keyboard focus to the primary control.
// Observers are told which field was published, and only when it changed. Main thread only.
class StatusPopoverModel {
public:
    // `updater`: the updater's state changed (the model holds none of it; the view reads it anew).
    enum class Field { snapshot, plain, availableHeight, contentHeight, focusToken, updater };

    // `readPlain` answers whether the desktop asks for flat surfaces; it is read at creation and on each update.
    explicit StatusPopoverModel(std::function<bool()> readPlain);

    const StatusPopoverSnapshot& snapshot() const { return m_snapshot; }
    bool plain() const { return m_plain; }
    double availableHeight() const { return m_availableHeight; }
    std::optional<double> contentHeight() const { return m_contentHeight; }
    std::uint64_t focusToken() const { return m_focusToken; }

    // Publishes a snapshot that differs from the current one, then reads the flat-drawing flag again.
    void update(const StatusPopoverSnapshot& snapshot);
    // Stores max(floor(h), 1).
    void setAvailableHeight(double height);
    // Stores max(ceil(h), 1); a new value is published and then the height handler is called.
    void setContentHeight(double height);
    // A fresh token: the view moves keyboard focus to its primary control.
    void renewFocusToken();
    void updaterChanged() { m_observers.notify(Field::updater); }

    // The window controller resizes the panel when the content's height changed.
    std::function<void()> onContentHeightChange;

    SubscriptionId observe(std::function<void(Field)> handler) { return m_observers.subscribe(std::move(handler)); }
    void unobserve(SubscriptionId id) { m_observers.unsubscribe(id); }

    static constexpr double initialAvailableHeight = 720;

private:
    std::function<bool()> m_readPlain;
    StatusPopoverSnapshot m_snapshot;
    bool m_plain = false;
    double m_availableHeight = initialAvailableHeight;
    std::optional<double> m_contentHeight;
    std::uint64_t m_focusToken = 1;
    Subscribers<Field> m_observers;
};

} // namespace nokto
