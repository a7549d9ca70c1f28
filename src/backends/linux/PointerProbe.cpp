/*
 * Polls the X server for the pointer position: `ask` opens the connection if needed, sends a query
 * and keeps its sequence number, and `take` later polls for that reply. At most one question is
 * under way, since `ask` drops the one before. Once `m_broken` is set it stays set, and `ask`
 * refuses from then on.
 */
#include "backends/linux/PointerProbe.h"

#include <xcb/xcbext.h>

#include <cstdlib>

namespace nokto {

PointerProbe::~PointerProbe() {
    if (m_connection)
        xcb_disconnect(m_connection);
}

bool PointerProbe::ask() {
    if (m_broken)
        return false;
    if (!m_connection) {
        // The display the program's own connection went to: both read it from the environment.
        m_connection = xcb_connect(nullptr, nullptr);
        // xcb_connect returns an object even when it fails, so the pointer is kept and the
        // destructor still disconnects it.
        if (xcb_connection_has_error(m_connection)) {
            m_broken = true;
            return false;
        }
    }
    forget();
    m_asked = xcb_query_pointer(m_connection, m_root).sequence;
    if (xcb_flush(m_connection) <= 0) {
        m_broken = true;
        m_asked.reset();
        return false;
    }
    return true;
}

PointerProbe::Answer PointerProbe::take(std::optional<RootPoint>& position) {
    if (!m_asked)
        return Answer::none;
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    if (!xcb_poll_for_reply(m_connection, *m_asked, &reply, &error)) {
        // Nothing was handed over: the connection's error state tells a reply still on its way
        // from a broken connection.
        if (!xcb_connection_has_error(m_connection))
            return Answer::waiting;
        m_broken = true;
        m_asked.reset();
        return Answer::failed;
    }
    m_asked.reset();
    std::free(error);
    if (!reply)
        return Answer::failed;
    const auto* pointer = static_cast<const xcb_query_pointer_reply_t*>(reply);
    position = RootPoint{double(pointer->root_x), double(pointer->root_y)};
    std::free(reply);
    return Answer::answered;
}

void PointerProbe::forget() {
    if (m_asked)
        xcb_discard_reply(m_connection, *m_asked);
    m_asked.reset();
}

} // namespace nokto
