#include "backends/linux/PropertyAsk.h"

#include <utility>

namespace nokto {

PropertyAsk& PropertyAsk::operator=(PropertyAsk&& other) noexcept {
    if (this == &other)
        return *this;
    discard();
    m_connection = other.m_connection;
    m_sequence = other.m_sequence;
    m_pending = std::exchange(other.m_pending, false);
    m_answered = std::exchange(other.m_answered, false);
    m_answer = std::move(other.m_answer);
    return *this;
}

bool PropertyAsk::answered() {
    if (!m_pending || m_answered)
        return m_answered;
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    if (!xcb_poll_for_reply(m_connection, m_sequence, &reply, &error))
        return false;
    std::free(error);
    m_answer = own(static_cast<xcb_get_property_reply_t*>(reply));
    m_answered = true;
    return true;
}

XReply<xcb_get_property_reply_t> PropertyAsk::take() {
    if (!m_pending)
        return nullptr;
    m_pending = false;
    if (std::exchange(m_answered, false))
        return std::move(m_answer);
    return own(xcb_get_property_reply(m_connection, xcb_get_property_cookie_t{m_sequence}, nullptr));
}

void PropertyAsk::discard() {
    if (!m_pending)
        return;
    m_pending = false;
    if (!std::exchange(m_answered, false))
        xcb_discard_reply(m_connection, m_sequence);
    m_answer.reset();
}

} // namespace nokto
