#pragma once

// Reading windows' records for the window list: the requests of each record sent together, so a whole list
// costs one round trip, then each record put together from the replies, with the layer its type, state and
// struts give it.

#include "backends/linux/XConnection.h"
#include "platform/Value.h"

#include <optional>
#include <vector>

namespace nokto {

// The requests of one record, sent together so a whole list costs one round trip.
struct PendingRecord {
    xcb_window_t client = 0;
    xcb_window_t frame = 0; // the top-level window that holds the client (the client itself without a frame)
    bool overrideRedirect = false;
    bool viewable = false;
    xcb_get_geometry_cookie_t geometry{};
    xcb_translate_coordinates_cookie_t position{};
    xcb_get_property_cookie_t pid{}, netName{}, name{}, windowClass{}, type{}, state{}, opacity{}, frameOpacity{},
        level{}, strut{}, strutPartial{}, frameExtents{}, shadowExtents{}, transientFor{};
};

class RecordReader {
public:
    explicit RecordReader(XConnection& connection);

    void request(PendingRecord& r);
    // The record, or none for a window that vanished meanwhile or is part of the desktop.
    std::optional<Value> collect(PendingRecord& r);
    // Lets a record asked for go unread: its answers are thrown away as they come.
    static void discard(xcb_connection_t* c, const PendingRecord& r);

private:
    // The four reserved edges (left, right, top, bottom) of a strut property; none when it reserves nothing.
    static const std::uint32_t* reservedEdges(const xcb_get_property_reply_t* strut);
    // A dock that reserves room along the top (its strut), or without a strut lies wide along the top edge.
    static bool isTopBar(const xcb_get_property_reply_t* strut, std::int16_t y, std::uint16_t width,
                         std::uint16_t height);

    XConnection& m_x;
    xcb_connection_t* m_c;
    xcb_atom_t m_utf8, m_typeDesktop, m_typeDock, m_typeNormal, m_stateAbove, m_pid, m_netName, m_type, m_state, m_opacity, m_level,
        m_strut, m_strutPartial, m_frameExtents, m_shadowExtents;
    std::vector<xcb_atom_t> m_popUpTypes, m_panelTypes;
};

} // namespace nokto
