/*
 * Keeps a copy of the server's keymap and its live state in xkbcommon objects, so that asking what
 * a key types needs no round trip. The constructor sets up the extension, loads both and selects
 * the change events; where an early step fails, keymap and state stay null and character() answers
 * nothing. handleEvent() then keeps them current: a keyboard or map notice loads both anew, while
 * a state notice only updates modifiers and group. The state is built from the keymap beside it,
 * so the two are replaced together.
 */
#include "backends/linux/XKeyboardLayout.h"

// xcb's XKB header names a field `explicit`, a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

namespace nokto {

XKeyboardLayout::XKeyboardLayout(xcb_connection_t* connection) : m_connection(connection) {
    std::uint8_t firstError = 0;
    if (!xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &m_firstEvent,
                                     &firstError))
        return;
    m_context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    m_deviceID = xkb_x11_get_core_keyboard_device_id(connection);
    // The context may exist here without a device, which is why the destructor tests each pointer
    // by itself.
    if (!m_context || m_deviceID < 0)
        return;
    loadKeymap();
    const std::uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY |
                                 XCB_XKB_EVENT_TYPE_STATE_NOTIFY;
    const std::uint16_t maps = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS |
                               XCB_XKB_MAP_PART_MODIFIER_MAP | XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS |
                               XCB_XKB_MAP_PART_KEY_ACTIONS | XCB_XKB_MAP_PART_VIRTUAL_MODS |
                               XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
    // The same events are named as affected and as wanted in full, with none cleared, so no list
    // of details is needed.
    xcb_xkb_select_events(connection, static_cast<xcb_xkb_device_spec_t>(m_deviceID), events, 0, events, maps, maps,
                          nullptr);
    xcb_flush(connection);
}

XKeyboardLayout::~XKeyboardLayout() {
    if (m_state)
        xkb_state_unref(m_state);
    if (m_keymap)
        xkb_keymap_unref(m_keymap);
    if (m_context)
        xkb_context_unref(m_context);
}

// Builds the new keymap and state completely before it lets go of the old ones, so a failed load
// leaves the previous layout in use.
void XKeyboardLayout::loadKeymap() {
    xkb_keymap* keymap =
        xkb_x11_keymap_new_from_device(m_context, m_connection, m_deviceID, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap)
        return;
    xkb_state* state = xkb_x11_state_new_from_device(keymap, m_connection, m_deviceID);
    if (!state) {
        xkb_keymap_unref(keymap);
        return;
    }
    if (m_state)
        xkb_state_unref(m_state);
    if (m_keymap)
        xkb_keymap_unref(m_keymap);
    m_keymap = keymap;
    m_state = state;
}

// Reads level 0, the unshifted one, so held modifiers do not change the answer. The keymap must be
// loaded.
std::optional<std::string> XKeyboardLayout::characterInGroup(std::uint32_t xKeyCode, std::uint32_t group) const {
    const xkb_keysym_t* symbols = nullptr;
    const int count = xkb_keymap_key_get_syms_by_level(m_keymap, xKeyCode, group, 0, &symbols);
    if (count < 1 || !symbols)
        return std::nullopt;
    char text[16] = {};
    const int length = xkb_keysym_to_utf8(symbols[0], text, sizeof text);
    // The length counts the ending zero: "a" gives 2, a symbol without a character gives 0 and a
    // buffer too small gives -1.
    if (length <= 1)
        return std::nullopt;
    return std::string(text);
}

std::optional<std::string> XKeyboardLayout::character(std::uint32_t xKeyCode) const {
    if (!isAvailable())
        return std::nullopt;
    const xkb_layout_index_t current = xkb_state_serialize_layout(m_state, XKB_STATE_LAYOUT_EFFECTIVE);
    if (auto typed = characterInGroup(xKeyCode, current))
        return typed;
    const xkb_layout_index_t groups = xkb_keymap_num_layouts_for_key(m_keymap, xKeyCode);
    for (xkb_layout_index_t group = 0; group < groups; ++group) {
        auto typed = characterInGroup(xKeyCode, group);
        // One byte below 0x80 is ASCII; "é" takes two bytes in UTF-8 and is passed over.
        if (typed && typed->size() == 1 && static_cast<unsigned char>((*typed)[0]) < 0x80)
            return typed;
    }
    return std::nullopt;
}

bool XKeyboardLayout::handleEvent(const xcb_generic_event_t& event) {
    // The mask strips the bit that marks events sent by another client.
    if (!m_context || (event.response_type & 0x7F) != m_firstEvent)
        return false;
    // XKB events share one event code and the place of xkbType and deviceID, so these two can be
    // read before the kind is known.
    const auto& any = reinterpret_cast<const xcb_xkb_state_notify_event_t&>(event);
    if (any.deviceID != m_deviceID)
        return false;
    switch (any.xkbType) {
    case XCB_XKB_NEW_KEYBOARD_NOTIFY:
    case XCB_XKB_MAP_NOTIFY:
        loadKeymap();
        return true;
    case XCB_XKB_STATE_NOTIFY: {
        if (!m_state)
            return false;
        // Modifier presses come as state notices too. Comparing the effective group before and
        // after makes shift alone report false, and a step from group 0 to 1 true.
        const xkb_layout_index_t before = xkb_state_serialize_layout(m_state, XKB_STATE_LAYOUT_EFFECTIVE);
        xkb_state_update_mask(m_state, any.baseMods, any.latchedMods, any.lockedMods,
                              static_cast<xkb_layout_index_t>(any.baseGroup),
                              static_cast<xkb_layout_index_t>(any.latchedGroup),
                              static_cast<xkb_layout_index_t>(any.lockedGroup));
        return xkb_state_serialize_layout(m_state, XKB_STATE_LAYOUT_EFFECTIVE) != before;
    }
    default:
        return false;
    }
}

} // namespace nokto
