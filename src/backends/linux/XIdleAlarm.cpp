#include "backends/linux/XIdleAlarm.h"

#include "backends/linux/XReply.h"

#include <xcb/sync.h>

#include <cmath>
#include <cstring>
#include <string>

namespace nokto {

namespace {

// The Sync extension's IDLETIME counter; none when the server keeps none.
std::optional<std::uint32_t> idleTimeCounter(xcb_connection_t* c) {
    auto list = own(xcb_sync_list_system_counters_reply(c, xcb_sync_list_system_counters(c), nullptr));
    if (!list)
        return std::nullopt;
    // Each entry is a counter (4 bytes), its resolution (8), the name's length (2) and the name, padded to
    // four bytes. xcb's own iterator pads the fixed part to eight and so misreads the names: read by hand.
    const auto* entry = reinterpret_cast<const std::uint8_t*>(list.get() + 1);
    const auto* end = entry + std::size_t(list->length) * 4;
    for (std::uint32_t i = 0; i < list->counters_len && entry + 14 <= end; ++i) {
        std::uint32_t counter = 0;
        std::uint16_t nameLength = 0;
        std::memcpy(&counter, entry, 4);
        std::memcpy(&nameLength, entry + 12, 2);
        if (entry + 14 + nameLength > end)
            break;
        if (std::string(reinterpret_cast<const char*>(entry + 14), nameLength) == "IDLETIME")
            return counter;
        entry += (14 + nameLength + 3) & ~std::size_t(3);
    }
    return std::nullopt;
}

} // namespace

bool IdleTimeAlarm::isNotice(const xcb_generic_event_t& event) const {
    if ((event.response_type & 0x7F) != noticeType)
        return false;
    return reinterpret_cast<const xcb_sync_alarm_notify_event_t&>(event).alarm == id;
}

std::optional<IdleTimeAlarm>
makeIdleTimeAlarm(xcb_connection_t* c, std::uint32_t pauseMs, bool sendsNotices,
                  const std::function<void(const xcb_generic_error_t&)>& onError) {
    const xcb_query_extension_reply_t* sync = xcb_get_extension_data(c, &xcb_sync_id);
    if (!sync || !sync->present)
        return std::nullopt;
    // The extension must be told our version before its first request.
    auto version = own(xcb_sync_initialize_reply(c, xcb_sync_initialize(c, 3, 1), nullptr));
    const std::optional<std::uint32_t> counter = version ? idleTimeCounter(c) : std::nullopt;
    if (!counter)
        return std::nullopt;
    const std::uint32_t alarm = xcb_generate_id(c);
    // Fires each time the idle time falls below the pause from at least it; a zero delta keeps it armed.
    const std::uint32_t notices = sendsNotices ? 1 : 0;
    const std::uint32_t values[] = {
        *counter, XCB_SYNC_VALUETYPE_ABSOLUTE, 0, pauseMs, XCB_SYNC_TESTTYPE_NEGATIVE_TRANSITION, 0, 0,
        notices};
    const std::uint32_t mask = XCB_SYNC_CA_COUNTER | XCB_SYNC_CA_VALUE_TYPE | XCB_SYNC_CA_VALUE |
                               XCB_SYNC_CA_TEST_TYPE | XCB_SYNC_CA_DELTA | XCB_SYNC_CA_EVENTS;
    if (auto error = own(xcb_request_check(c, xcb_sync_create_alarm_checked(c, alarm, mask, values)))) {
        if (onError)
            onError(*error);
        return std::nullopt;
    }
    return IdleTimeAlarm{alarm, std::uint8_t(sync->first_event + XCB_SYNC_ALARM_NOTIFY)};
}

XIdleAlarm::XIdleAlarm(XConnection& connection, Seconds pause) : m_connection(connection), m_pause(pause) {
    if (!m_connection.isConnected())
        return;
    const auto milliseconds = std::uint32_t(std::lround(pause * 1000));
    const auto alarm =
        makeIdleTimeAlarm(m_connection.raw(), milliseconds, true, [this](const xcb_generic_error_t& error) {
            m_connection.reportError(error, "idle alarm");
        });
    if (alarm)
        m_alarm = *alarm;
}

XIdleAlarm::~XIdleAlarm() {
    if (!m_alarm.id)
        return;
    xcb_sync_destroy_alarm(m_connection.raw(), m_alarm.id);
    m_connection.flush();
}

bool XIdleAlarm::isNotice(const xcb_generic_event_t& event) const {
    return m_alarm.id && m_alarm.isNotice(event);
}

} // namespace nokto
