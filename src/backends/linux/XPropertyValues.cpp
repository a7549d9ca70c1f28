/*
 * Waits for property replies and turns their raw bytes into typed values. A reply is fetched and
 * owned through propertyReply, then handed to the reader that fits; a null reply is accepted and
 * reads as nothing. Results are copies, so they outlive the reply.
 */
#include "backends/linux/XPropertyValues.h"

#include <algorithm>

namespace nokto::xproperty {

XReply<xcb_get_property_reply_t> propertyReply(xcb_connection_t* c, xcb_get_property_cookie_t cookie) {
    return own(xcb_get_property_reply(c, cookie, nullptr));
}

std::optional<std::uint32_t> firstCardinal(const xcb_get_property_reply_t* reply) {
    // The length is in bytes, so an empty property fails here before its value is read. The type
    // is not checked: the first 32-bit item of a property of another type is returned too.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply) < 4)
        return std::nullopt;
    return *static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
}

std::optional<std::vector<std::uint32_t>> cardinalList(const xcb_get_property_reply_t* reply) {
    if (!reply || reply->format != 32 || reply->type != XCB_ATOM_CARDINAL)
        return std::nullopt;
    const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    // Bytes become items of four: a length of 16 gives 4 cardinals. An empty CARDINAL property
    // gives an empty list, not nullopt.
    return std::vector<std::uint32_t>(data, data + xcb_get_property_value_length(reply) / 4);
}

std::vector<xcb_atom_t> atoms(const xcb_get_property_reply_t* reply) {
    if (!reply || reply->format != 32)
        return {};
    const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
    return std::vector<xcb_atom_t>(data, data + xcb_get_property_value_length(reply) / 4);
}

std::optional<std::string> text(const xcb_get_property_reply_t* reply) {
    if (!reply || reply->format != 8 || reply->type == XCB_ATOM_NONE)
        return std::nullopt;
    // Built from the length, as property text need not end in a null byte.
    return std::string(static_cast<const char*>(xcb_get_property_value(reply)),
                       std::size_t(xcb_get_property_value_length(reply)));
}

std::optional<std::vector<std::uint32_t>> windows(const xcb_get_property_reply_t* reply) {
    if (!reply || reply->format != 32 || reply->type != XCB_ATOM_WINDOW)
        return std::nullopt;
    const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    return std::vector<std::uint32_t>(data, data + xcb_get_property_value_length(reply) / 4);
}

bool contains(const std::vector<xcb_atom_t>& list, xcb_atom_t atom) {
    return atom != XCB_ATOM_NONE && std::find(list.begin(), list.end(), atom) != list.end();
}

} // namespace nokto::xproperty
