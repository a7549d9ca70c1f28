#pragma once

#include <xcb/xcb.h>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace nokto {

// Keeps input from waiting while the program's own connection is paced. A connection of its own asks for
// the raw input events (keys, buttons, motion) only while it watches, and tells at the first one, at once,
// however long the paced connection still lets its socket be. The connection is made when it first watches;
// one that cannot be made or breaks watches nothing, and `watch` says so.
class InputSentinel {
public:
    // `tell` runs on the main thread at the first input after `watch(true)`, which then ends the watch.
    InputSentinel(xcb_window_t root, std::function<void()> tell);
    ~InputSentinel();
    InputSentinel(const InputSentinel&) = delete;
    InputSentinel& operator=(const InputSentinel&) = delete;

    // On: the next input is told. Off: input is no longer asked for. False when it cannot watch.
    bool watch(bool on);

private:
    bool connect();
    bool selectRawInput(bool on);
    void takeEvents();

    xcb_window_t m_root;
    std::function<void()> m_tell;
    xcb_connection_t* m_connection = nullptr;
    std::unique_ptr<QSocketNotifier> m_notifier;
    bool m_broken = false;
    bool m_watching = false;
};

} // namespace nokto
