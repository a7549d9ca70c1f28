#pragma once

#include "backends/linux/XReply.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <utility>

namespace nokto {

// A property read sent ahead of its need, so its answer comes with the replies of the read that needs it; an
// ask let go unread has its answer thrown away, so none piles up in the connection.
class PropertyAsk {
public:
    PropertyAsk() = default;
    PropertyAsk(xcb_connection_t* connection, xcb_get_property_cookie_t cookie)
        : m_connection(connection), m_sequence(cookie.sequence), m_pending(true) {}
    PropertyAsk(PropertyAsk&& other) noexcept { *this = std::move(other); }
    PropertyAsk& operator=(PropertyAsk&& other) noexcept;
    PropertyAsk(const PropertyAsk&) = delete;
    PropertyAsk& operator=(const PropertyAsk&) = delete;
    ~PropertyAsk() { discard(); }

    // Sent and not yet taken.
    bool pending() const { return m_pending; }
    // The sequence number of the request: a change the server told of before it is in the answer.
    std::uint32_t sequence() const { return m_sequence; }
    // Whether the answer has come (an ask not pending has nothing to wait for); never waits.
    bool answered();
    // The answer (none for a window gone or an error), waited for if it has not come; the ask is done.
    XReply<xcb_get_property_reply_t> take();
    void discard();

private:
    xcb_connection_t* m_connection = nullptr;
    std::uint32_t m_sequence = 0;
    bool m_pending = false;
    // The answer found come by `answered`, kept for `take`.
    std::optional<XReply<xcb_get_property_reply_t>> m_answer;
};

} // namespace nokto
