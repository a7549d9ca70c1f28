#pragma once

#include "backends/linux/XConnection.h"
#include "platform/Clock.h"

#include <cstdint>
#include <optional>

namespace nokto {

// The Sync extension's IDLETIME counter; none when the server keeps none. The extension must already have
// been told our version (xcb_sync_initialize) on `connection`.
std::optional<std::uint32_t> idleTimeCounter(xcb_connection_t* connection);

// An alarm on the server's idle-time counter (the Sync extension's IDLETIME): the server sends its notice
// when input of any kind ends a pause of at least `pause`, whether or not the input also came as raw
// events. Input that goes on without such a pause raises no further notice, so a resting session costs
// nothing to watch.
class XIdleAlarm {
public:
    XIdleAlarm(XConnection& connection, Seconds pause);
    ~XIdleAlarm();
    XIdleAlarm(const XIdleAlarm&) = delete;
    XIdleAlarm& operator=(const XIdleAlarm&) = delete;

    // Whether the server keeps the alarm (it offers the Sync extension and its IDLETIME counter).
    bool isArmed() const { return m_alarm != 0; }
    // Whether an event is this alarm's notice.
    bool isNotice(const xcb_generic_event_t& event) const;
    Seconds pause() const { return m_pause; }

private:
    XConnection& m_connection;
    Seconds m_pause = 0;
    std::uint8_t m_noticeType = 0;
    std::uint32_t m_alarm = 0;
};

} // namespace nokto
