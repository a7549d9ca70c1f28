#include "backends/linux/ToolkitRootNotices.h"

#include "backends/linux/XReply.h"

#include <QGuiApplication>

#include <utility>

namespace nokto {

xcb_connection_t* ToolkitRootNotices::qtConnection() {
    const auto* application = qGuiApp;
    if (!application)
        return nullptr;
    const auto* x11 = application->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

ToolkitRootNotices::ToolkitRootNotices(XConnection& ours, xcb_connection_t* toolkit)
    : m_ours(ours), m_toolkit(toolkit) {
    if (!m_toolkit || !m_ours.isConnected())
        return;
    m_workArea = m_ours.atom("_NET_WORKAREA");
    m_supported = m_ours.atom("_NET_SUPPORTED");
    // What Qt stops hearing of while paced, ours hears.
    m_ours.selectRootEvents(XCB_EVENT_MASK_PROPERTY_CHANGE);
    m_pacing = m_ours.addPacingListener([this](bool paced) { follow(paced); });
}

ToolkitRootNotices::~ToolkitRootNotices() {
    if (m_pacing)
        m_ours.removePacingListener(m_pacing);
    if (m_listener)
        m_ours.removeListener(m_listener);
    if (m_takenDown)
        setToolkitMask(*m_toolkitMask);
}

void ToolkitRootNotices::setToolkitMask(std::uint32_t mask) {
    xcb_change_window_attributes(m_toolkit, m_ours.root(), XCB_CW_EVENT_MASK, &mask);
    xcb_flush(m_toolkit);
}

void ToolkitRootNotices::follow(bool paced) {
    if (paced == m_takenDown)
        return;
    if (paced)
        takeDown();
    else
        giveBack();
}

void ToolkitRootNotices::takeDown() {
    // The mask is per client: Qt's is read on its own connection, once, and given back as it was.
    if (!m_toolkitMask) {
        auto attributes = own(
            xcb_get_window_attributes_reply(m_toolkit, xcb_get_window_attributes(m_toolkit, m_ours.root()), nullptr));
        m_toolkitMask = attributes ? attributes->your_event_mask : 0;
    }
    if (!(*m_toolkitMask & XCB_EVENT_MASK_PROPERTY_CHANGE))
        return;
    m_takenDown = true;
    m_listener = m_ours.addListener({XCB_PROPERTY_NOTIFY},
                                    [this](const xcb_generic_event_t& event) { noteRootProperty(event); });
    setToolkitMask(*m_toolkitMask & ~std::uint32_t(XCB_EVENT_MASK_PROPERTY_CHANGE));
}

void ToolkitRootNotices::giveBack() {
    m_takenDown = false;
    setToolkitMask(*m_toolkitMask);
    // Our connection may not have taken in the last changes yet.
    m_ours.anyUndispatched([this](const xcb_generic_event_t& event) {
        if ((event.response_type & 0x7F) == XCB_PROPERTY_NOTIFY)
            noteRootProperty(event);
        return false;
    });
    m_ours.removeListener(std::exchange(m_listener, 0));
    tellMissed();
}

void ToolkitRootNotices::tellMissed() {
    // Sent on Qt's connection after its mask, so Qt hears it; other clients asking for the root's property
    // changes hear it again too, which tells them only to read a property anew.
    for (xcb_atom_t missed : std::exchange(m_missed, {})) {
        xcb_property_notify_event_t notice{};
        notice.response_type = XCB_PROPERTY_NOTIFY;
        notice.window = m_ours.root();
        notice.atom = missed;
        notice.time = XCB_CURRENT_TIME;
        notice.state = XCB_PROPERTY_NEW_VALUE;
        xcb_send_event(m_toolkit, 0, m_ours.root(), XCB_EVENT_MASK_PROPERTY_CHANGE,
                       reinterpret_cast<const char*>(&notice));
    }
    xcb_flush(m_toolkit);
}

void ToolkitRootNotices::noteRootProperty(const xcb_generic_event_t& event) {
    const auto& property = reinterpret_cast<const xcb_property_notify_event_t&>(event);
    if (property.window != m_ours.root())
        return;
    if (property.atom == m_workArea || property.atom == m_supported)
        m_missed.insert(property.atom);
}

} // namespace nokto
