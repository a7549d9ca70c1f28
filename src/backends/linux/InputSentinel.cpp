/*
 * Opens a second X connection on first use, selects raw input events on the root window through
 * it, and calls back once at the first of them. `watch` drives this: turning it on connects and
 * sets the event mask, after which the socket notifier leads to `takeEvents`. Once `m_broken` is
 * set it stays set, and no new connection is tried.
 */
#include "backends/linux/InputSentinel.h"

#include "backends/linux/XReply.h"

#include <QSocketNotifier>
#include <xcb/xinput.h>

#include <cstdlib>

namespace nokto {

InputSentinel::InputSentinel(xcb_window_t root, std::function<void()> tell) : m_root(root), m_tell(std::move(tell)) {}

InputSentinel::~InputSentinel() {
    m_notifier.reset();
    if (m_connection)
        xcb_disconnect(m_connection);
}

bool InputSentinel::connect() {
    if (m_connection)
        return !m_broken;
    // The display the program's own connection went to: both read it from the environment.
    m_connection = xcb_connect(nullptr, nullptr);
    // xcb_connect returns an object even when it fails, so the error state is asked, and the
    // object is kept for the destructor to disconnect.
    if (xcb_connection_has_error(m_connection)) {
        m_broken = true;
        return false;
    }
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(m_connection, &xcb_input_id);
    // Raw events reach only clients that declare version 2.1 or later.
    auto version = own(xcb_input_xi_query_version_reply(m_connection, xcb_input_xi_query_version(m_connection, 2, 2),
                                                        nullptr));
    // A server answering 2.0 is refused here, one answering 2.1 or 2.2 passes.
    if (!extension || !extension->present || !version ||
        (version->major_version == 2 && version->minor_version < 1) || version->major_version < 2) {
        m_broken = true;
        return false;
    }
    m_notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] { takeEvents(); });
    return true;
}

bool InputSentinel::selectRawInput(bool on) {
    // The request reads the mask words directly behind the head, hence one struct for both; the 1
    // counts those 32-bit words.
    struct {
        xcb_input_event_mask_t head;
        std::uint32_t mask;
    } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
           on ? std::uint32_t(XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS |
                              XCB_INPUT_XI_EVENT_MASK_RAW_MOTION | XCB_INPUT_XI_EVENT_MASK_RAW_TOUCH_BEGIN)
              : 0u};
    xcb_input_xi_select_events(m_connection, m_root, 1, &mask.head);
    if (xcb_flush(m_connection) <= 0) {
        m_broken = true;
        m_notifier->setEnabled(false);
        return false;
    }
    return true;
}

bool InputSentinel::watch(bool on) {
    if (on == m_watching)
        return !m_broken || !on;
    if (on && !connect())
        return false;
    // On a broken connection turning off counts as done, while turning on fails.
    if (m_broken) {
        m_watching = false;
        return !on;
    }
    m_watching = on && selectRawInput(true);
    if (!on)
        selectRawInput(false);
    return m_watching == on;
}

void InputSentinel::takeEvents() {
    bool input = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
        // The 0x7F drops the bit that marks an event sent by another client.
        input = input || (event->response_type & 0x7F) == XCB_GE_GENERIC;
        std::free(event);
    }
    if (xcb_connection_has_error(m_connection)) {
        // Left in place: this runs inside the notifier's own signal.
        m_broken = true;
        // A closed socket stays readable and would wake the notifier without end.
        m_notifier->setEnabled(false);
        input = m_watching; // what it watched for can no longer be told: the paced connection must not wait
    }
    if (!input || !m_watching)
        return;
    // Ended before the callback, so that a `watch(true)` made inside it holds.
    watch(false);
    m_tell();
}

} // namespace nokto
