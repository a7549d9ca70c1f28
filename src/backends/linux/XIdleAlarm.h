#pragma once

#include "backends/linux/XConnection.h"
#include "platform/Clock.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace nokto {

// An alarm on the server's idle-time counter, as one connection made it: its id, and the event type of its
// notices on that connection.
struct IdleTimeAlarm {
    std::uint32_t id = 0;
    std::uint8_t noticeType = 0;

    bool isNotice(const xcb_generic_event_t& event) const;
};

// Makes an alarm that fires each time input ends a pause of at least `pauseMs`, sending its notices from the
// start or only once turned on (`xcb_sync_change_alarm`). None when the server offers no Sync extension or no
// IDLETIME counter, or refuses the alarm (`onError` hears why).
std::optional<IdleTimeAlarm>
makeIdleTimeAlarm(xcb_connection_t* connection, std::uint32_t pauseMs, bool sendsNotices,
                  const std::function<void(const xcb_generic_error_t&)>& onError = {});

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
    bool isArmed() const { return m_alarm.id != 0; }
    // Whether an event is this alarm's notice.
    bool isNotice(const xcb_generic_event_t& event) const;
    Seconds pause() const { return m_pause; }

private:
    XConnection& m_connection;
    Seconds m_pause = 0;
    IdleTimeAlarm m_alarm; // id 0: none
};

} // namespace nokto
