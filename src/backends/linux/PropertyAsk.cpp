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
    return *this;
}

XReply<xcb_get_property_reply_t> PropertyAsk::take() {
    if (!m_pending)
        return nullptr;
    m_pending = false;
    return own(xcb_get_property_reply(m_connection, xcb_get_property_cookie_t{m_sequence}, nullptr));
}

void PropertyAsk::discard() {
    if (!std::exchange(m_pending, false))
        return;
    xcb_discard_reply(m_connection, m_sequence);
}

} // namespace nokto
