#pragma once

#include "backends/linux/XConnection.h"

#include <xcb/xcb.h>

#include <optional>

namespace nokto {

// Asks the X server where the pointer is without waiting for the answer. The question goes out on a
// connection of its own that no event loop watches, so the answer waits in that socket until it is taken,
// a step later, instead of waking the program when it comes. The connection is made on the first question.
class PointerProbe {
public:
    enum class Answer { none, waiting, answered, failed };

    explicit PointerProbe(xcb_window_t root) : m_root(root) {}
    ~PointerProbe();
    PointerProbe(const PointerProbe&) = delete;
    PointerProbe& operator=(const PointerProbe&) = delete;

    // Sends the question; false when there is no connection to send it on.
    bool ask();
    // Whether a question waits for its answer.
    bool waiting() const { return m_asked.has_value(); }
    // Takes the answer if it has come, without waiting: `answered` fills `position`; `waiting` while it is on
    // its way; `failed` when no answer came (an error, or a broken connection: the probe then asks no more);
    // `none` when nothing was asked.
    Answer take(std::optional<RootPoint>& position);
    // Gives up the question under way; its answer is dropped when it comes.
    void forget();

private:
    xcb_window_t m_root;
    xcb_connection_t* m_connection = nullptr;
    bool m_broken = false;
    std::optional<unsigned int> m_asked; // the question's sequence number
};

} // namespace nokto
