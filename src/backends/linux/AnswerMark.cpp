/*
 * Tells, without waiting, whether the X server has dealt with a given request. A small focus query
 * is sent after the requests as a mark; the server works in order, so a reply or error to it shows
 * that the earlier requests were handled.
 */
#include "backends/linux/AnswerMark.h"

#include <xcb/xcbext.h>

#include <cstdlib>
#include <utility>

namespace nokto {

namespace {

// Sequence numbers wrap around; of two within half the range of each other, the one behind is the earlier.
bool notAfter(std::uint32_t sequence, std::uint32_t other) { return std::int32_t(sequence - other) <= 0; }

} // namespace

AnswerMark::~AnswerMark() {
    if (m_pendingMark && m_connection)
        xcb_discard_reply(m_connection, *m_pendingMark);
}

void AnswerMark::markRequestsSent() {
    if (!m_connection)
        return;
    // Collected first, since discarding an already answered mark below would lose the progress it
    // proves.
    takeMarkIfAnswered();
    if (m_pendingMark)
        xcb_discard_reply(m_connection, *m_pendingMark);
    m_pendingMark = xcb_get_input_focus(m_connection).sequence;
}

bool AnswerMark::answered(std::uint32_t sequence) {
    takeMarkIfAnswered();
    return m_answeredThrough && notAfter(sequence, *m_answeredThrough);
}

void AnswerMark::takeMarkIfAnswered() {
    if (!m_pendingMark || !m_connection)
        return;
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    if (!xcb_poll_for_reply(m_connection, *m_pendingMark, &reply, &error))
        return;
    std::free(reply);
    std::free(error);
    m_answeredThrough = *std::exchange(m_pendingMark, std::nullopt);
}

} // namespace nokto
