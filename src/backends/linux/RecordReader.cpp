/*
 * Builds a window-list record from X11 data in two halves: the questions go out first and the
 * answers are read later. `request` stores one cookie per question in a `PendingRecord`, and that
 * record must then go to either `collect` or `discard`, so that no answer stays queued on the
 * connection. `collect` turns the answers into a `Value` holding owner, title, layer, bounds and
 * opacity, and falls back to other sources where a property is absent. Both halves depend on the
 * atoms the constructor looks up.
 */
#include "backends/linux/RecordReader.h"

#include "backends/linux/EwmhWindowList.h"
#include "backends/linux/VisibleWindowRect.h"
#include "backends/linux/XPropertyValues.h"
#include "common/LauncherPrograms.h"

#include <algorithm>
#include <fstream>

namespace nokto {

namespace {

// A bar along the top of the desktop takes the menu strip's level, whatever program draws it.
constexpr int topBarLayer = 24;

// Reads the first line of the process's `comm` file, which the kernel cuts to 15 characters. The
// result is empty when the process has gone or the file can't be opened, so callers must test for
// that.
std::string processName(std::int64_t pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

} // namespace

// Keeps a reference to the connection and its raw handle, so the connection must outlive the
// reader. Looking the atoms up once lets `request` and `collect` work with plain numbers for each
// window.
RecordReader::RecordReader(XConnection& connection) : m_x(connection), m_c(connection.raw()) {
    m_utf8 = m_x.atom("UTF8_STRING");
    m_typeDesktop = m_x.atom("_NET_WM_WINDOW_TYPE_DESKTOP");
    m_typeDock = m_x.atom("_NET_WM_WINDOW_TYPE_DOCK");
    m_typeNormal = m_x.atom("_NET_WM_WINDOW_TYPE_NORMAL");
    m_stateAbove = m_x.atom("_NET_WM_STATE_ABOVE");
    for (const char* name : {"_NET_WM_WINDOW_TYPE_MENU", "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU",
                             "_NET_WM_WINDOW_TYPE_POPUP_MENU", "_NET_WM_WINDOW_TYPE_TOOLTIP",
                             "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_WINDOW_TYPE_NOTIFICATION"})
        m_popUpTypes.push_back(m_x.atom(name));
    // Tested in `collect` after the pop-up types, so a window that lists a type from both groups
    // is layered as a pop-up.
    for (const char* name : {"_NET_WM_WINDOW_TYPE_DIALOG", "_NET_WM_WINDOW_TYPE_UTILITY", "_NET_WM_WINDOW_TYPE_TOOLBAR"})
        m_panelTypes.push_back(m_x.atom(name));
    m_pid = m_x.atom("_NET_WM_PID");
    m_netName = m_x.atom("_NET_WM_NAME");
    m_type = m_x.atom("_NET_WM_WINDOW_TYPE");
    m_state = m_x.atom("_NET_WM_STATE");
    m_opacity = m_x.atom("_NET_WM_WINDOW_OPACITY");
    m_level = m_x.atom(panelLevelProperty);
    m_strut = m_x.atom("_NET_WM_STRUT");
    m_strutPartial = m_x.atom("_NET_WM_STRUT_PARTIAL");
    m_frameExtents = m_x.atom(windowManagerFrameProperty);
    m_shadowExtents = m_x.atom(clientShadowProperty);
}

// The caller sets `client` and `frame` beforehand, as well as `overrideRedirect` and `viewable`,
// which `collect` reads later. A cookie added here also needs its line in `collect` and in
// `discard`.
void RecordReader::request(PendingRecord& r) {
    r.geometry = xcb_get_geometry(m_c, r.client);
    // Geometry gives a position relative to the parent, which is the frame once a window manager
    // has reparented the client. Translating the client's own origin gives its place on the root
    // window instead.
    r.position = xcb_translate_coordinates(m_c, r.client, m_x.root(), 0, 0);
    r.pid = m_x.requestProperty(r.client, m_pid, XCB_ATOM_CARDINAL, 1);
    r.netName = m_x.requestProperty(r.client, m_netName, m_utf8, 1024);
    // Any type is accepted because older clients store this title in encodings other than UTF-8.
    r.name = m_x.requestProperty(r.client, XCB_ATOM_WM_NAME, XCB_ATOM_ANY, 1024);
    r.windowClass = m_x.requestProperty(r.client, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 256);
    r.type = m_x.requestProperty(r.client, m_type, XCB_ATOM_ATOM, 32);
    r.state = m_x.requestProperty(r.client, m_state, XCB_ATOM_ATOM, 32);
    r.opacity = m_x.requestProperty(r.client, m_opacity, XCB_ATOM_CARDINAL, 1);
    r.frameOpacity = m_x.requestProperty(r.frame, m_opacity, XCB_ATOM_CARDINAL, 1);
    r.level = m_x.requestProperty(r.client, m_level, XCB_ATOM_INTEGER, 1);
    r.strut = m_x.requestProperty(r.client, m_strut, XCB_ATOM_CARDINAL, 4);
    r.strutPartial = m_x.requestProperty(r.client, m_strutPartial, XCB_ATOM_CARDINAL, 12);
    r.frameExtents = m_x.requestProperty(r.client, m_frameExtents, XCB_ATOM_CARDINAL, 4);
    r.shadowExtents = m_x.requestProperty(r.client, m_shadowExtents, XCB_ATOM_CARDINAL, 4);
    r.transientFor = m_x.requestProperty(r.client, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 1);
}

// Must name the same cookies that `request` fills: the reply to one left out would stay in xcb's
// queue for as long as the connection lives.
void RecordReader::discard(xcb_connection_t* c, const PendingRecord& r) {
    for (const std::uint32_t sequence :
         {r.geometry.sequence, r.position.sequence, r.pid.sequence, r.netName.sequence, r.name.sequence,
          r.windowClass.sequence, r.type.sequence, r.state.sequence, r.opacity.sequence, r.frameOpacity.sequence,
          r.level.sequence, r.strut.sequence, r.strutPartial.sequence, r.frameExtents.sequence,
          r.shadowExtents.sequence, r.transientFor.sequence})
        xcb_discard_reply(c, sequence);
}

// Waits for the answers where they haven't arrived yet. Every reply is taken before the first
// early return, so a window that is skipped leaves nothing behind in the queue.
std::optional<Value> RecordReader::collect(PendingRecord& r) {
    using namespace xproperty;
    // With no place given for the error, a window that was destroyed meanwhile simply yields a
    // null reply.
    auto geometry = own(xcb_get_geometry_reply(m_c, r.geometry, nullptr));
    auto position = own(xcb_translate_coordinates_reply(m_c, r.position, nullptr));
    auto pid = propertyReply(m_c, r.pid);
    auto netName = propertyReply(m_c, r.netName);
    auto name = propertyReply(m_c, r.name);
    auto windowClass = propertyReply(m_c, r.windowClass);
    auto type = propertyReply(m_c, r.type);
    auto state = propertyReply(m_c, r.state);
    auto opacity = propertyReply(m_c, r.opacity);
    auto frameOpacity = propertyReply(m_c, r.frameOpacity);
    auto level = propertyReply(m_c, r.level);
    auto strut = propertyReply(m_c, r.strut);
    auto strutPartial = propertyReply(m_c, r.strutPartial);
    auto frameExtents = propertyReply(m_c, r.frameExtents);
    auto shadowExtents = propertyReply(m_c, r.shadowExtents);
    auto transientFor = propertyReply(m_c, r.transientFor);
    // Only geometry and position are indispensable; a missing property has a fallback or leaves
    // its key out of the record.
    if (!geometry || !position)
        return std::nullopt;
    const std::vector<xcb_atom_t> types = atoms(type.get());
    if (contains(types, m_typeDesktop))
        return std::nullopt;

    Value::Object record;
    record[WindowKeys::number] = Value(std::int64_t(r.client));
    const std::optional<std::uint32_t> ownerPid = firstCardinal(pid.get());
    if (ownerPid)
        record[WindowKeys::ownerPid] = Value(std::int64_t(*ownerPid));
    // The class part of WM_CLASS names the application; the process name stands in without one.
    if (auto classes = text(windowClass.get())) {
        // WM_CLASS holds two strings, each ended by a NUL: the instance, then the class. For
        // "term\0Terminal\0" the split is at 4, the rest is "Terminal\0", and dropping the last
        // NUL leaves "Terminal". A lone "term\0" leaves nothing, so the process name is tried.
        const std::size_t split = classes->find('\0');
        std::string className = split == std::string::npos ? *classes : classes->substr(split + 1);
        if (!className.empty() && className.back() == '\0')
            className.pop_back();
        if (!className.empty())
            record[WindowKeys::ownerName] = Value(className);
    }
    if (!record.count(WindowKeys::ownerName) && ownerPid) {
        if (std::string process = processName(*ownerPid); !process.empty())
            record[WindowKeys::ownerName] = Value(process);
    }
    // The UTF-8 title wins over the older WM_NAME. With neither, the record has no name key.
    if (auto title = text(netName.get()))
        record[WindowKeys::name] = Value(*title);
    else if (auto plain = text(name.get()))
        record[WindowKeys::name] = Value(*plain);

    const std::vector<xcb_atom_t> states = atoms(state.get());
    const auto ownerName = record.count(WindowKeys::ownerName) ? record[WindowKeys::ownerName].asString()
                                                                 : std::nullopt;
    const bool launcher = ownerName && isLinuxLauncherClass(*ownerName);
    // The newer strut property, where set, outranks the older one; both begin with the four edges.
    const xcb_get_property_reply_t* edges = reservedEdges(strutPartial.get()) ? strutPartial.get() : strut.get();
    // The first matching case decides, so the order matters. The launcher case must precede the
    // pop-up case, which would otherwise claim the same untyped override-redirect window. The
    // "above" state comes last, so a dialog kept above is still a panel.
    int layer = WindowLayers::normal;
    // The property is signed but read as an unsigned number; the cast restores negative levels, so
    // 4294967295 becomes -1.
    if (auto ownLevel = firstCardinal(level.get()))
        layer = std::int32_t(*ownLevel);
    else if (contains(types, m_typeDock) || reservedEdges(edges))
        // A panel that reserves a screen edge is a dock whatever type it gives itself.
        layer = isTopBar(edges, position->dst_y, geometry->width, geometry->height) ? topBarLayer
                                                                                 : WindowLayers::dock;
    else if (r.overrideRedirect && types.empty() && launcher)
        layer = WindowLayers::panel; // a launcher's panel, not a menu
    else if (std::any_of(m_popUpTypes.begin(), m_popUpTypes.end(), [&](xcb_atom_t t) { return contains(types, t); }) ||
             (r.overrideRedirect && (types.empty() || (types == std::vector<xcb_atom_t>{m_typeNormal} &&
                                                        firstCardinal(transientFor.get()).value_or(0) != 0))))
        // A window the window manager never takes on pops up over the rest: untyped, or typed no more than
        // "normal" while it belongs to another window (as some toolkits make their menus, the tray menus
        // among them).
        layer = WindowLayers::popUpMenu;
    else if (std::any_of(m_panelTypes.begin(), m_panelTypes.end(), [&](xcb_atom_t t) { return contains(types, t); }))
        layer = WindowLayers::panel;
    else if (contains(states, m_stateAbove))
        layer = WindowLayers::floating;
    record[WindowKeys::layer] = Value(layer);

    // The window as the user sees it: what lights, covers or outlines it takes its title bar along.
    const RootRect client{double(position->dst_x), double(position->dst_y), double(geometry->width),
                          double(geometry->height)};
    const RootRect root =
        visibleWindowRect(client, cardinalList(frameExtents.get()), cardinalList(shadowExtents.get()));
    // `root` itself stays in root coordinates, because it is compared with `drawn` further down.
    const WindowRect server = m_x.rootToServer(root);
    record[WindowKeys::bounds] = Value(Value::Object{{"x", Value(server.x)},
                                                     {"y", Value(server.y)},
                                                     {"width", Value(server.width)},
                                                     {"height", Value(server.height)}});
    // The client's own opacity wins; the frame's counts only when the client has none.
    std::optional<std::uint32_t> alpha = firstCardinal(opacity.get());
    if (!alpha)
        alpha = firstCardinal(frameOpacity.get());
    if (shadowExtents) {
        // The client draws beyond the window as the user sees it: what hides it hides all of that too.
        const RootRect drawn = visibleWindowRect(client, cardinalList(frameExtents.get()), std::nullopt);
        // Written only when the two rectangles differ, so a record without this key has nothing
        // drawn beyond its bounds that is known here.
        if (drawn != root) {
            const WindowRect whole = m_x.rootToServer(drawn);
            record[WindowKeys::coverBounds] = Value(Value::Object{{"x", Value(whole.x)},
                                                                  {"y", Value(whole.y)},
                                                                  {"width", Value(whole.width)},
                                                                  {"height", Value(whole.height)}});
        }
    }
    // Opacity spans the full 32-bit range: 4294967295 gives 1.0 and 2147483648 about 0.5. A window
    // without the property is opaque.
    record[WindowKeys::alpha] = Value(alpha ? double(*alpha) / 4294967295.0 : 1.0);
    record[WindowKeys::isOnscreen] = Value(r.viewable);
    return Value(std::move(record));
}

// The pointer leads into the reply's own memory, so it is valid only while the caller holds that
// reply. Four 32-bit values need 16 bytes; a shorter or differently formatted property counts as
// absent. The edges {0, 0, 32, 0} are returned, while {0, 0, 0, 0} gives null.
const std::uint32_t* RecordReader::reservedEdges(const xcb_get_property_reply_t* strut) {
    if (!strut || strut->format != 32 || xcb_get_property_value_length(strut) < 16)
        return nullptr;
    const auto* sides = static_cast<const std::uint32_t*>(xcb_get_property_value(strut));
    return sides[0] || sides[1] || sides[2] || sides[3] ? sides : nullptr;
}

// A strut that reserves something settles the matter alone: {0, 0, 0, 48} is no top bar, wherever
// the window lies. Otherwise shape decides: at y 0, a window of 1920 by 32 is a top bar and one of
// 64 by 1080 is not.
bool RecordReader::isTopBar(const xcb_get_property_reply_t* strut, std::int16_t y, std::uint16_t width,
                            std::uint16_t height) {
    if (const std::uint32_t* sides = reservedEdges(strut))
        return sides[2] > 0;
    return y == 0 && width > height;
}

} // namespace nokto
