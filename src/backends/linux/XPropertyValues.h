#pragma once

// The values of X window properties as the window list reads them: a reply owned, and its first cardinal,
// cardinals, atoms, text or windows. A missing property, or one of another format or type, reads as none.

#include "backends/linux/XReply.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nokto::xproperty {

XReply<xcb_get_property_reply_t> propertyReply(xcb_connection_t* c, xcb_get_property_cookie_t cookie);
std::optional<std::uint32_t> firstCardinal(const xcb_get_property_reply_t* reply);
std::optional<std::vector<std::uint32_t>> cardinalList(const xcb_get_property_reply_t* reply);
std::vector<xcb_atom_t> atoms(const xcb_get_property_reply_t* reply);
std::optional<std::string> text(const xcb_get_property_reply_t* reply);
std::optional<std::vector<std::uint32_t>> windows(const xcb_get_property_reply_t* reply);
// Whether the list holds the atom (never for no atom).
bool contains(const std::vector<xcb_atom_t>& list, xcb_atom_t atom);

} // namespace nokto::xproperty
