#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <string>

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace nokto {

// The server's keyboard layout through XKB: what a physical key types in the layout group in use, and
// notice of layout changes (a new keymap such as `setxkbmap de`, or another group chosen).
class XKeyboardLayout {
public:
    explicit XKeyboardLayout(xcb_connection_t* connection);
    ~XKeyboardLayout();
    XKeyboardLayout(const XKeyboardLayout&) = delete;
    XKeyboardLayout& operator=(const XKeyboardLayout&) = delete;

    bool isAvailable() const { return m_keymap && m_state; }

    // The character of the key (an X key code) in the current group, else in the first group that types
    // ASCII on it; none when neither does.
    std::optional<std::string> character(std::uint32_t xKeyCode) const;

    // Follows one event of the server; true when the layout changed.
    bool handleEvent(const xcb_generic_event_t& event);

private:
    void loadKeymap();
    std::optional<std::string> characterInGroup(std::uint32_t xKeyCode, std::uint32_t group) const;

    xcb_connection_t* m_connection;
    xkb_context* m_context = nullptr;
    xkb_keymap* m_keymap = nullptr;
    xkb_state* m_state = nullptr;
    std::int32_t m_deviceID = -1;
    std::uint8_t m_firstEvent = 0;
};

} // namespace nokto
