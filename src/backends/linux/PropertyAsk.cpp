/*
 * Holds one property request from sending to its single use. `answered` may fetch the reply early
 * and keep it in `m_answer`; `take` hands that over or waits, and `discard` throws it away. The
 * connection is not owned and must outlive a pending ask.
 */
#include "backends/linux/PropertyAsk.h"

#include <xcb/xcbext.h>

#include <cstdlib>
#include <utility>

namespace nokto {

PropertyAsk& PropertyAsk::operator=(PropertyAsk&& other) noexcept {
    if (this == &other)
        return *this;
    discard();
    m_connection = other.m_connection;
    m_sequence = other.m_sequence;
    // The source stops being pending, or its destructor would discard the reply that now belongs
    // here.
    m_pending = std::exchange(other.m_pending, false);
    m_answer = std::exchange(other.m_answer, std::nullopt);
    return *this;
}

bool PropertyAsk::answered() {
    if (!m_pending || m_answer)
        return true;
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    if (!xcb_poll_for_reply(m_connection, m_sequence, &reply, &error))
        return false;
    std::free(error);
    // A null reply is stored too: the filled optional records that xcb has already handed the
    // answer over, so `take` does not ask for it again.
    m_answer = own(static_cast<xcb_get_property_reply_t*>(reply));
    return true;
}

XReply<xcb_get_property_reply_t> PropertyAsk::take() {
    if (!m_pending)
        return nullptr;
    m_pending = false;
    if (m_answer)
        return std::move(*std::exchange(m_answer, std::nullopt));
    return own(xcb_get_property_reply(m_connection, xcb_get_property_cookie_t{m_sequence}, nullptr));
}

void PropertyAsk::discard() {
    if (!std::exchange(m_pending, false))
        return;
    // A kept answer is freed here; only one still with xcb needs discarding there.
    if (std::exchange(m_answer, std::nullopt))
        return;
    xcb_discard_reply(m_connection, m_sequence);
}

} // namespace nokto
