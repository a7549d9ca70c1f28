// Other apps' accessibility on this desktop: AT-SPI2 on the accessibility bus for everything inside a
// window, X11 for the windows themselves.
//
// Elements. An application element is a process id. Its "AXWindows" are the X11 client windows of that
// process (_NET_CLIENT_LIST and _NET_WM_PID), its "AXChildren" the children of the process's AT-SPI
// applications (empty when it registered none or shows nothing in them); a window's frame, title, position and
// raise come from X11 (its position and size are the window as the user sees it, title bar included, as the
// window list has it), and its children from the app's AT-SPI frame of the same title (or its only frame, or the one whose
// extents match best). Everything below is an AT-SPI object (bus name and path). An application's
// "AXFocusedUIElement" is the object of the process that last gained the keyboard focus, as the apps' focus
// events told it (AtSpiFocusWatch); an app that sent none has no focused element.
//
// Reads. AT-SPI has no batch read: one batch sends every call it needs at once and waits for all of them
// under the batch's one time-out. A call that gets no reply in time makes the batch "cannot complete";
// an object that is gone makes it fail; a method the object lacks leaves only that value empty.
//
// Attributes of an AT-SPI object:
//   "AXRole"             the role table below, from the role name (GetRoleName); an element whose "tag"
//                        object attribute is "video" or "audio" is "AXVideo" or "AXAudio" whatever its
//                        role (Firefox ESR exposes a video element as a panel)
//   "AXSubrole"          "AXEmptyGroup" for a group without children, else empty
//   "AXRoleDescription"  the localized role name (GetLocalizedRoleName)
//   "AXTitle"            the accessible name
//   "AXPosition", "AXSize" the component extents on screen
//   "AXChildren", "AXParent"
//   "AXDOMClassList"     the "class" object attribute split at blanks; both Debian's Chromium and Firefox
//                        ESR give it for page elements that carry a class (checked under Xvfb)
//   "AXIdentifier", "AXDOMIdentifier" the "id" object attribute
//   "AXDocument"         the document's "DocURL" attribute (web documents only)
//   "AXEditable"         the EDITABLE state
// "AXValue" is settable where the object offers the EditableText interface.
#include "backends/linux/AtSpiAccessibility.h"
#include "backends/linux/AccessibilityStatusWatch.h"
#include "backends/linux/AtSpiFocusWatch.h"
#include "backends/linux/AtSpiReply.h"

#include "backends/linux/VisibleWindowRect.h"
#include "backends/linux/XConnection.h"

#include <dbus/dbus.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <sstream>

namespace nokto {

namespace {

using SteadyClock = std::chrono::steady_clock;

// AT-SPI role names to the role names the logic tests. One place, so every reader agrees.
const std::map<std::string, std::string>& roleTable() {
    // Built once, on the first call, and shared by later ones. Several AT-SPI names may lead to
    // one role: "panel", "filler" and "paragraph" each give "AXGroup". A name missing here isn't
    // an error; readObject turns it into "AXUnknown".
    static const std::map<std::string, std::string> table = {
        {"application", "AXApplication"},  {"frame", "AXWindow"},           {"window", "AXWindow"},
        {"dialog", "AXWindow"},            {"document web", "AXWebArea"},   {"document frame", "AXWebArea"},
        {"video", "AXVideo"},              {"audio", "AXAudio"},            {"section", "AXGroup"},
        {"panel", "AXGroup"},              {"grouping", "AXGroup"},         {"filler", "AXGroup"},
        {"form", "AXGroup"},               {"landmark", "AXGroup"},         {"article", "AXGroup"},
        {"block quote", "AXGroup"},        {"paragraph", "AXGroup"},        {"list item", "AXGroup"},
        {"embedded", "AXGroup"},           {"canvas", "AXImage"},           {"image", "AXImage"},
        {"icon", "AXImage"},               {"image map", "AXImage"},        {"push button", "AXButton"},
        {"toggle button", "AXButton"},     {"push button menu", "AXButton"}, {"link", "AXLink"},
        {"static", "AXStaticText"},        {"label", "AXStaticText"},       {"text", "AXStaticText"},
        {"heading", "AXHeading"},          {"scroll pane", "AXScrollArea"}, {"viewport", "AXScrollArea"},
        {"slider", "AXSlider"},            {"entry", "AXTextField"},        {"password text", "AXTextField"},
        {"editbar", "AXTextField"},
        {"list", "AXList"},                {"list box", "AXList"},          {"menu bar", "AXMenuBar"},
        {"tool bar", "AXToolbar"},         {"combo box", "AXComboBox"},     {"check box", "AXCheckBox"},
        {"radio button", "AXRadioButton"}, {"table", "AXTable"},            {"progress bar", "AXProgressIndicator"},
        {"page tab list", "AXTabGroup"},   {"page tab", "AXRadioButton"},   {"menu", "AXMenu"},
        {"menu item", "AXMenuItem"},       {"tool tip", "AXHelpTag"},       {"scroll bar", "AXScrollBar"},
    };
    return table;
}

// Serves both as the interface of the method calls below and as the interface argument of the
// property reads in propertyGet.
constexpr const char* accessibleInterface = "org.a11y.atspi.Accessible";

using atspi::ObjectRef;
using atspi::Reply;
using atspi::replyAttributes;
using atspi::replyEditable;
using atspi::replyExtents;
using atspi::replyInt;
using atspi::replyObject;
using atspi::replyObjects;
using atspi::replyString;
using atspi::replyStrings;

// Tells which fields of an ElementRef count and which of the read methods answers for it.
enum class Kind { application, window, object };

// What an element id stands for. An application uses only the pid, a window the pid and the X11
// window, an object the pid and the bus name with its path. An object's pid is taken over from the
// element it was reached through, so reading children or a parent costs no extra pid lookup.
struct ElementRef {
    Kind kind = Kind::object;
    pid_t pid = 0;
    xcb_window_t window = 0;
    ObjectRef object;
};

// Runs of blanks count as one separator and blanks at the ends vanish: "  btn   primary " gives
// "btn" and "primary". An empty text gives an empty list.
std::vector<std::string> splitBlanks(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        out.push_back(word);
    return out;
}

} // namespace

// The element table, the bus connection and the X11 helpers behind the public methods. The methods
// here take no lock themselves: whoever calls them must hold the lock already, as the public
// methods that reach into this state do.
struct AtSpiAccessibility::State {
    // Both references are kept, not copied, so the X connection and the focus watch must outlive
    // this object. The atoms are fetched once here and reused by every later property read and
    // window manager request.
    State(XConnection& connection, const AtSpiFocusWatch& focusWatch) : x(connection), focus(focusWatch) {
        netClientList = x.atom("_NET_CLIENT_LIST");
        netWmPid = x.atom("_NET_WM_PID");
        netWmName = x.atom("_NET_WM_NAME");
        utf8String = x.atom("UTF8_STRING");
        netRestackWindow = x.atom("_NET_RESTACK_WINDOW");
        netMoveResizeWindow = x.atom("_NET_MOVERESIZE_WINDOW");
        netFrameExtents = x.atom(windowManagerFrameProperty);
        gtkFrameExtents = x.atom(clientShadowProperty);
    }
    // A private libdbus connection has to be closed by its owner before the last reference is
    // dropped; letting go of the reference alone is not enough.
    ~State() {
        if (bus) {
            dbus_connection_close(bus);
            dbus_connection_unref(bus);
        }
    }

    XConnection& x;
    const AtSpiFocusWatch& focus;
    xcb_atom_t netClientList, netWmPid, netWmName, utf8String, netRestackWindow, netMoveResizeWindow, netFrameExtents,
        gtkFrameExtents;

    // Guards the fields below. It isn't recursive, so a method of this struct that locked it again
    // would hang under a public method already holding it.
    std::mutex lock;
    // Null until connected() has opened and registered a connection. The methods that send calls
    // use it unchecked, so connected() must have returned true before them.
    DBusConnection* bus = nullptr;
    // The default value means that no attempt was made yet, which lets the first call of
    // connected() through at once.
    SteadyClock::time_point lastConnectAttempt{};
    // Only ever appended to. Ids given out earlier thus keep their meaning for the life of this
    // state, and removing an entry would make the later ids point at other elements.
    std::vector<ElementRef> elements; // element id - 1
    // From the key built in intern to the element's id, so the same thing met twice gets the same
    // id.
    std::map<std::string, std::uint64_t> ids;
    // Process ids already asked of the bus, by unique bus name. Only successful answers are
    // stored.
    std::map<std::string, pid_t> busPids;

    // --- Elements ------------------------------------------------------------------------------------
    AXElement intern(const ElementRef& ref) {
        // The prefix keeps the kinds apart: process 42 is "a:42" and window 42 is "w:42". The pid
        // is not part of a window's or an object's key, so the entry stored first goes on serving
        // later lookups.
        std::string key;
        switch (ref.kind) {
        case Kind::application: key = "a:" + std::to_string(ref.pid); break;
        case Kind::window: key = "w:" + std::to_string(ref.window); break;
        case Kind::object: key = "o:" + ref.object.bus + ":" + ref.object.path; break;
        }
        if (auto it = ids.find(key); it != ids.end())
            return AXElement{it->second};
        // May reallocate the table, which invalidates pointers that ref() gave out before. The
        // size after the push is the new id: the first element is stored at index 0 and gets id 1,
        // which leaves 0 free to mean no element.
        elements.push_back(ref);
        ids[key] = elements.size();
        return AXElement{elements.size()};
    }
    // Null for id 0 and for ids past the end of the table. The pointer holds only until the next
    // intern, so a caller that interns afterwards has to copy the entry or the fields it needs
    // first.
    const ElementRef* ref(AXElement e) const {
        return e.id == 0 || e.id > elements.size() ? nullptr : &elements[e.id - 1];
    }

    // --- The accessibility bus ------------------------------------------------------------------------
    static std::string busAddress() {
        // A non-empty environment variable wins over asking the session bus, and then no session
        // connection is opened at all.
        if (const char* env = std::getenv("AT_SPI_BUS_ADDRESS"); env && *env)
            return env;
        DBusError error;
        dbus_error_init(&error);
        // A private connection, since this one is closed again below; the shared session
        // connection must not be closed by one of its users.
        DBusConnection* session = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
        if (!session) {
            dbus_error_free(&error);
            return {};
        }
        // libdbus sets bus connections it opens this way to end the whole process when the bus
        // goes away. Turning that off keeps a lost session bus from taking this program down.
        dbus_connection_set_exit_on_disconnect(session, FALSE);
        std::string address;
        DBusMessage* call = dbus_message_new_method_call("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress");
        // Waits up to three seconds for the answer. On an error or no reply the address stays
        // empty, which connected() takes as a failed attempt.
        if (DBusMessage* reply = dbus_connection_send_with_reply_and_block(session, call, 3000, &error)) {
            // The string read into this pointer belongs to the reply message, so it is copied into
            // the address before the reply is released.
            const char* text = nullptr;
            if (dbus_message_get_args(reply, &error, DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID) && text)
                address = text;
            dbus_message_unref(reply);
        }
        dbus_message_unref(call);
        dbus_error_free(&error);
        dbus_connection_close(session);
        dbus_connection_unref(session);
        return address;
    }

    // Makes sure there is a live, registered connection, opening one where needed. This may block
    // on the session bus, so failed attempts are spaced out: after one begun at second 10, calls
    // before second 12 return false at once, and the next one tries again.
    bool connected() {
        if (bus && dbus_connection_get_is_connected(bus))
            return true;
        const auto now = SteadyClock::now();
        if (lastConnectAttempt != SteadyClock::time_point{} && now - lastConnectAttempt < std::chrono::seconds(2))
            return false;
        // Set before the attempt, so that every way of failing below counts towards the two-second
        // pause.
        lastConnectAttempt = now;
        // Reached with a connection only when it was found disconnected. It is released and nulled
        // here, so that a failure further down leaves null and not a stale pointer.
        if (bus) {
            dbus_connection_close(bus);
            dbus_connection_unref(bus);
            bus = nullptr;
        }
        const std::string address = busAddress();
        if (address.empty())
            return false;
        DBusError error;
        dbus_error_init(&error);
        DBusConnection* c = dbus_connection_open_private(address.c_str(), &error);
        // A connection opened by address isn't yet known to the bus. Registering gets it a unique
        // name, and the bus expects that before any other call.
        if (c && dbus_bus_register(c, &error)) {
            // Losing the accessibility bus must not end the process; the next connected() notices
            // the loss and opens a new connection.
            dbus_connection_set_exit_on_disconnect(c, FALSE);
            bus = c;
            // A new bus hands out its unique names afresh: an old name may now belong to another process.
            busPids.clear();
        } else if (c) {
            // Opened but not registered: of no use for calls, so it is closed and the attempt
            // counts as failed.
            dbus_connection_close(c);
            dbus_connection_unref(c);
        }
        dbus_error_free(&error);
        return bus != nullptr;
    }

    // The caller owns the returned message and normally hands it to batch, which releases it.
    static DBusMessage* methodCall(const ObjectRef& o, const char* interface, const char* method) {
        return dbus_message_new_method_call(o.bus.c_str(), o.path.c_str(), interface, method);
    }
    // Builds the standard D-Bus property read: the interface name first, then the property name.
    // libdbus takes the address of each string pointer, hence the local variable for the
    // interface.
    static DBusMessage* propertyGet(const ObjectRef& o, const char* property) {
        DBusMessage* m = methodCall(o, "org.freedesktop.DBus.Properties", "Get");
        const char* iface = accessibleInterface;
        dbus_message_append_args(m, DBUS_TYPE_STRING, &iface, DBUS_TYPE_STRING, &property, DBUS_TYPE_INVALID);
        return m;
    }

    // Sends every call at once and waits for all of them until `timeout` has passed.
    std::vector<Reply> batch(std::vector<DBusMessage*> calls, Seconds timeout) {
        // Replies keep the order of the calls: reply i belongs to call i, whatever order the
        // answers come in. Callers rely on this when they index the result. The messages passed in
        // are released here, sent or not.
        std::vector<Reply> replies(calls.size());
        // Seconds to whole milliseconds, at least one: 0.5 becomes 500, while 0.0002 would round
        // to 0 and is raised to 1.
        const int ms = std::max(1, int(std::lround(timeout * 1000)));
        std::vector<DBusPendingCall*> pending(calls.size(), nullptr);
        for (std::size_t i = 0; i < calls.size(); ++i) {
            // A call that could not be sent, as when the connection has dropped, leaves no pending
            // call to wait for. It is marked gone and skipped in the loop below.
            if (!calls[i] || !dbus_connection_send_with_reply(bus, calls[i], &pending[i], ms) || !pending[i])
                replies[i].gone = true;
            // libdbus holds its own reference to a queued message, so this one can go right after
            // sending.
            if (calls[i])
                dbus_message_unref(calls[i]);
        }
        // Pushes out the whole queue before the first wait, so the apps can work on all calls
        // while the loop blocks on one.
        dbus_connection_flush(bus);
        for (std::size_t i = 0; i < pending.size(); ++i) {
            if (!pending[i])
                continue;
            // Blocking on one pending call doesn't lose the others: their replies are kept with
            // their own pending calls until the loop gets to them.
            dbus_pending_call_block(pending[i]);
            replies[i].message = dbus_pending_call_steal_reply(pending[i]);
            dbus_pending_call_unref(pending[i]);
            if (!replies[i].message) {
                replies[i].timedOut = true;
                continue;
            }
            if (dbus_message_get_type(replies[i].message) == DBUS_MESSAGE_TYPE_ERROR) {
                const char* name = dbus_message_get_error_name(replies[i].message);
                const std::string error = name ? name : "";
                // When the time runs out, libdbus itself makes up a NoReply error as the reply, so
                // lateness shows up here as an error name and not only as a missing message.
                replies[i].timedOut = error == DBUS_ERROR_NO_REPLY || error == DBUS_ERROR_TIMEOUT ||
                                      error == DBUS_ERROR_TIMED_OUT;
                // The receiver itself is missing: its bus name has no owner, or it knows no such
                // object. Other errors, such as an unknown method, set neither flag and cost only
                // that one value.
                replies[i].gone = error == DBUS_ERROR_SERVICE_UNKNOWN || error == DBUS_ERROR_NAME_HAS_NO_OWNER ||
                                  error == "org.freedesktop.DBus.Error.UnknownObject";
            }
        }
        // Nothing reads the signals this connection may be sent; drop them so they do not pile up.
        while (DBusMessage* stray = dbus_connection_pop_message(bus))
            dbus_message_unref(stray);
        return replies;
    }

    // --- Apps on the bus -------------------------------------------------------------------------------
    std::optional<pid_t> pidOfBus(const std::string& name, Seconds timeout) {
        // A unique name keeps its owner as long as the bus lives, so an answer once given can be
        // reused without another round trip.
        if (auto it = busPids.find(name); it != busPids.end())
            return it->second;
        // Sent to the bus daemon and not to the app, so an app that hangs doesn't hold this answer
        // up.
        DBusMessage* m = dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                      "org.freedesktop.DBus", "GetConnectionUnixProcessID");
        const char* n = name.c_str();
        dbus_message_append_args(m, DBUS_TYPE_STRING, &n, DBUS_TYPE_INVALID);
        auto replies = batch({m}, timeout);
        const auto pid = replyInt(replies[0]);
        // A failure is not remembered; the next lookup of this name asks again.
        if (!pid)
            return std::nullopt;
        busPids[name] = *pid;
        return *pid;
    }

    // The AT-SPI applications of a process (a browser may register more than one).
    std::vector<ObjectRef> appsOf(pid_t pid, Seconds timeout, bool& timedOut) {
        // The registry's root object lists the registered applications of all processes as its
        // children; the loop below picks out those of this process.
        const ObjectRef registry{"org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root"};
        auto replies = batch({methodCall(registry, accessibleInterface, "GetChildren")}, timeout);
        // Assigned, not merged: whatever the flag held before is lost. Callers that go on to send
        // calls of their own add their time-outs to it afterwards.
        timedOut = replies[0].timedOut;
        std::vector<ObjectRef> out;
        for (const ObjectRef& app : replyObjects(replies[0])) {
            // An empty result never equals a pid, so an application whose process can't be found
            // out is left out.
            if (pidOfBus(app.bus, timeout) == pid)
                out.push_back(app);
        }
        return out;
    }

    // --- X11 windows ---------------------------------------------------------------------------------
    std::vector<xcb_window_t> clientWindows(pid_t pid) {
        // Keeps the order of the window manager's list, which elementAtPoint relies on when it
        // takes the first window that contains the point. A missing list gives no windows.
        std::vector<xcb_window_t> out;
        const auto clients = x.cardinals(x.root(), netClientList, XCB_ATOM_WINDOW);
        if (!clients)
            return out;
        for (std::uint32_t w : *clients) {
            // A window that doesn't name its process can't be matched to one and is passed over.
            const auto owner = x.cardinals(w, netWmPid, XCB_ATOM_CARDINAL);
            if (owner && !owner->empty() && pid_t((*owner)[0]) == pid)
                out.push_back(w);
        }
        return out;
    }

    // The window as the user sees it, as the window list gives its bounds, so the two match.
    std::optional<WindowRect> windowFrame(xcb_window_t w) {
        // Empty when the window no longer exists, which readWindow and performAction use as their
        // test for a live window.
        const std::optional<WindowRect> client = clientRect(w);
        if (!client)
            return std::nullopt;
        // The frame and shadow widths are applied in root coordinates, so the client rectangle is
        // converted there and the result back into server coordinates.
        return x.rootToServer(visibleWindowRect(x.serverToRoot(*client), x.cardinals(w, netFrameExtents, XCB_ATOM_CARDINAL),
                                                x.cardinals(w, gtkFrameExtents, XCB_ATOM_CARDINAL)));
    }

    // The client's own rectangle, as its toolkit tells it to the accessibility bus.
    std::optional<WindowRect> clientRect(xcb_window_t w) {
        xcb_connection_t* c = x.raw();
        xcb_generic_error_t* error = nullptr;
        // A window may vanish between being listed and being asked. The reply is then null and an
        // error is handed over instead; both are the caller's to free, and freeing null does
        // nothing.
        auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), &error);
        free(error);
        error = nullptr;
        // The geometry's own x and y are relative to the parent, which is often a frame the window
        // manager put around the client. Translating the client's corner 0,0 to the root gives its
        // place on the screen whatever the nesting.
        auto* at = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, x.root(), 0, 0), &error);
        free(error);
        std::optional<WindowRect> out;
        if (geometry && at)
            out = x.rootToServer(RootRect{double(at->dst_x), double(at->dst_y), double(geometry->width), double(geometry->height)});
        free(geometry);
        free(at);
        return out;
    }

    std::string windowTitle(xcb_window_t w) {
        // The UTF-8 name is preferred, and the older WM_NAME is read only without it. With neither
        // the title is empty, and frameOf then doesn't match by title at all.
        if (auto t = x.text(w, netWmName, utf8String))
            return *t;
        return x.text(w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING).value_or("");
    }

    // The app's AT-SPI frame that shows window `w`.
    std::optional<ObjectRef> frameOf(pid_t pid, xcb_window_t w, Seconds timeout, bool& timedOut) {
        // One deadline for the many calls made here, so that they share the time instead of each
        // starting anew: with 0.5 seconds given and 0.3 used, the next call gets 0.2. Past the
        // deadline each call still gets 0.01, since a time-out can't be zero or negative.
        const auto deadline = SteadyClock::now() + std::chrono::duration<double>(timeout);
        const auto remaining = [&] {
            return std::max(0.01, std::chrono::duration<double>(deadline - SteadyClock::now()).count());
        };
        std::vector<ObjectRef> frames;
        // appsOf runs once, before the loop body, and sets the flag; the body only adds to it.
        for (const ObjectRef& app : appsOf(pid, remaining(), timedOut)) {
            auto replies = batch({methodCall(app, accessibleInterface, "GetChildren")}, remaining());
            timedOut = timedOut || replies[0].timedOut;
            for (const ObjectRef& f : replyObjects(replies[0]))
                frames.push_back(f);
        }
        if (frames.empty())
            return std::nullopt;
        const std::string title = windowTitle(w);
        // The client rectangle and not the visible one: toolkits report their extents without the
        // window manager's title bar, so comparing with the visible frame would add its height to
        // each score.
        const auto frame = clientRect(w);
        std::optional<ObjectRef> best;
        // Larger than any distance between real windows, so the first frame with extents becomes
        // the best one.
        double bestScore = 1e18;
        for (const ObjectRef& f : frames) {
            auto replies = batch({propertyGet(f, "Name"), extentsCall(f)}, remaining());
            // An equal title settles it at once. With two frames of the same title, the one listed
            // first is taken.
            if (!title.empty() && replyString(replies[0]) == title)
                return f;
            const auto extents = replyExtents(replies[1]);
            if (extents && frame) {
                const WindowRect e = x.rootToServer(*extents);
                // Sum of the differences in place and size; lower is better. A window at 100,100
                // of 800 by 600 against extents at 102,100 of 800 by 590 scores 2 + 0 + 0 + 10 =
                // 12. On a tie the earlier frame stays, as only a lower score replaces it.
                const double score = std::fabs(e.x - frame->x) + std::fabs(e.y - frame->y) +
                                     std::fabs(e.width - frame->width) + std::fabs(e.height - frame->height);
                if (score < bestScore) {
                    bestScore = score;
                    best = f;
                }
            }
        }
        // A single frame is taken even if it gave no extents. With several, the result is empty
        // when none of them could be compared.
        if (frames.size() == 1)
            return frames.front();
        return best;
    }

    // Asks the window manager to put the window of `w`, as the user sees it, at `origin`. The request
    // places the frame (north-west gravity), which is that window but for the shadow a client drawing its
    // own decorations keeps around it; the window then reads back at the written origin.
    bool moveWindow(xcb_window_t w, WindowPoint origin) {
        const std::optional<WindowRect> client = clientRect(w);
        if (!client)
            return false;
        // Both rectangles start from a client at 0,0, because only the distance between their
        // corners matters: one with the window manager's frame alone, the other with the client's
        // shadow counted too.
        const RootRect outer = visibleWindowRect(RootRect{0, 0, client->width, client->height},
                                                 x.cardinals(w, netFrameExtents, XCB_ATOM_CARDINAL), std::nullopt);
        const RootRect shown = visibleWindowRect(RootRect{0, 0, client->width, client->height},
                                                 x.cardinals(w, netFrameExtents, XCB_ATOM_CARDINAL),
                                                 x.cardinals(w, gtkFrameExtents, XCB_ATOM_CARDINAL));
        // How far the visible corner lies inside the corner that the request places. If it lies 20
        // to the right and the window should show at 100, the request has to ask for 80.
        const std::int32_t left = std::int32_t(std::lround(shown.x - outer.x));
        const std::int32_t top = std::int32_t(std::lround(shown.y - outer.y));
        const RootPoint root = x.serverToRoot(origin);
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = w;
        event.type = netMoveResizeWindow;
        // The first data word holds the gravity in its low byte, from bit 8 on the flags for which
        // of x, y, width and height are given, and from bit 12 on who asks. Together that makes 1
        // + 256 + 512 + 8192 = 8961. Width and height are not flagged, so their zero fields are
        // ignored and the size stays.
        constexpr std::uint32_t northWestGravity = 1, xGiven = 1u << 8, yGiven = 1u << 9, fromTool = 2u << 12;
        event.data.data32[0] = northWestGravity | xGiven | yGiven | fromTool;
        // Computed as a signed number and only then stored as unsigned, so a place left of or
        // above the root's corner keeps its bits: -5 travels as 0xFFFFFFFB.
        event.data.data32[1] = std::uint32_t(std::int32_t(std::lround(root.x)) - left);
        event.data.data32[2] = std::uint32_t(std::int32_t(std::lround(root.y)) - top);
        xcb_connection_t* c = x.raw();
        // Window manager requests go to the root window with exactly these two masks: the window
        // manager holds the redirect selection there and so receives the event, though it is about
        // another window.
        xcb_send_event(c, 0, x.root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
        // xcb only buffers the event until a flush. True therefore means that the request was
        // sent; the window manager may place the window later or elsewhere.
        xcb_flush(c);
        return true;
    }

    // The argument is the coordinate type, where 0 asks for extents relative to the screen and not
    // to the window. Callers convert the result from root to server coordinates.
    static DBusMessage* extentsCall(const ObjectRef& o) {
        DBusMessage* m = methodCall(o, "org.a11y.atspi.Component", "GetExtents");
        std::uint32_t screen = 0;
        dbus_message_append_args(m, DBUS_TYPE_UINT32, &screen, DBUS_TYPE_INVALID);
        return m;
    }

    // --- Reads ---------------------------------------------------------------------------------------
    // The object of `pid` that last gained the keyboard focus; none when the process has none.
    AXValue focusedElement(pid_t pid, Seconds timeout) {
        std::vector<AtSpiFocusWatch::Focused> focused = focus.focusedObjects();
        // Newest first, so the first entry that belongs to the process is the one that gained the
        // focus last.
        std::sort(focused.begin(), focused.end(), [](const auto& a, const auto& b) { return a.order > b.order; });
        if (focused.empty() || !connected())
            return std::monostate{};
        for (const AtSpiFocusWatch::Focused& f : focused) {
            if (pidOfBus(f.bus, timeout) == pid)
                return intern({Kind::object, pid, 0, ObjectRef{f.bus, f.path}});
        }
        return std::monostate{};
    }

    // Answers from X11 alone except for the focused element and the children, so the window list
    // works without an accessibility bus. One value is pushed per name, in the order asked, so
    // that value i belongs to name i; an unknown name gets an empty value to keep that pairing.
    AXRead readApplication(pid_t pid, const std::vector<std::string>& names, Seconds timeout) {
        AXRead read{AXStatus::ok, {}};
        std::vector<AXElement> windows;
        for (xcb_window_t w : clientWindows(pid))
            windows.push_back(intern({Kind::window, pid, w, {}}));
        for (const std::string& name : names) {
            if (name == "AXRole")
                read.values.push_back(std::string("AXApplication"));
            else if (name == "AXWindows")
                read.values.push_back(windows);
            else if (name == "AXFocusedWindow" && !windows.empty())
                read.values.push_back(windows.front());
            else if (name == "AXFocusedUIElement")
                read.values.push_back(focusedElement(pid, timeout));
            else if (name == "AXChildren") {
                // A time-out here drops the whole read, values already gathered included, so a
                // caller never takes a partly read list for an app without children.
                bool timedOut = false;
                std::vector<AXElement> children = accessibleChildren(pid, timeout, timedOut);
                if (timedOut)
                    return {AXStatus::cannotComplete, {}};
                read.values.push_back(std::move(children));
            } else
                read.values.push_back(std::monostate{});
        }
        return read;
    }

    // The children of the process's own AT-SPI applications (its frames); none when the process shows no
    // accessible object at all.
    std::vector<AXElement> accessibleChildren(pid_t pid, Seconds timeout, bool& timedOut) {
        // Without a bus connection the list is empty and the time-out flag stays as it was, so the
        // rest of the application read still succeeds.
        std::vector<AXElement> children;
        if (!connected())
            return children;
        for (const ObjectRef& app : appsOf(pid, timeout, timedOut)) {
            auto replies = batch({methodCall(app, accessibleInterface, "GetChildren")}, timeout);
            timedOut = timedOut || replies[0].timedOut;
            for (const ObjectRef& c : replyObjects(replies[0]))
                children.push_back(intern({Kind::object, pid, 0, c}));
        }
        return children;
    }

    AXRead readWindow(const ElementRef& e, const std::vector<std::string>& names, Seconds timeout) {
        // Read even if neither position nor size is wanted, because it also shows whether the
        // window still exists; a window that is gone fails the whole read.
        const auto frame = windowFrame(e.window);
        if (!frame)
            return {AXStatus::failed, {}};
        AXRead read{AXStatus::ok, {}};
        for (const std::string& name : names) {
            if (name == "AXRole") {
                read.values.push_back(std::string("AXWindow"));
            } else if (name == "AXSubrole") {
                read.values.push_back(std::string("AXStandardWindow"));
            } else if (name == "AXRoleDescription") {
                read.values.push_back(std::string("window"));
            } else if (name == "AXTitle") {
                read.values.push_back(windowTitle(e.window));
            } else if (name == "AXPosition") {
                read.values.push_back(frame->origin());
            } else if (name == "AXSize") {
                read.values.push_back(frame->size());
            } else if (name == "AXParent") {
                read.values.push_back(intern({Kind::application, e.pid, 0, {}}));
            } else if (name == "AXWindow") {
                // The window's own key is already in the table, so this gives back the same id
                // that was asked about.
                read.values.push_back(intern(e));
            } else if (name == "AXChildren") {
                // The one attribute of a window that needs the bus. With no connection or no
                // matching frame the window simply has no children; only a time-out fails the
                // read.
                bool timedOut = false;
                std::vector<AXElement> children;
                if (connected()) {
                    if (auto f = frameOf(e.pid, e.window, timeout, timedOut)) {
                        auto replies = batch({methodCall(*f, accessibleInterface, "GetChildren")}, timeout);
                        timedOut = timedOut || replies[0].timedOut;
                        for (const ObjectRef& c : replyObjects(replies[0]))
                            children.push_back(intern({Kind::object, e.pid, 0, c}));
                    }
                }
                if (timedOut)
                    return {AXStatus::cannotComplete, {}};
                read.values.push_back(children);
            } else {
                read.values.push_back(std::monostate{});
            }
        }
        return read;
    }

    // Works in three steps: mark which calls the names need, send just those as one batch, then
    // build the values from the replies. Names that share a source cost one call: position and
    // size together need a single GetExtents.
    AXRead readObject(const ElementRef& e, const std::vector<std::string>& names, Seconds timeout) {
        if (!connected())
            return {AXStatus::notTrusted, {}};
        // The last entry isn't a call but the number of calls, and sizes the two arrays below; new
        // calls belong before it.
        enum Call { roleName, localizedRole, name, extents, children, attributes, parent, childCount, state, callCount };
        bool wanted[callCount] = {};
        // The role needs the attributes too, since the "tag" attribute can override it, and the
        // subrole needs the role, the tag and the child count. A name not listed here asks for no
        // call and ends up empty.
        for (const std::string& n : names) {
            if (n == "AXRole")
                wanted[roleName] = wanted[attributes] = true;
            else if (n == "AXSubrole")
                wanted[roleName] = wanted[attributes] = wanted[childCount] = true;
            else if (n == "AXRoleDescription")
                wanted[localizedRole] = true;
            else if (n == "AXTitle")
                wanted[name] = true;
            else if (n == "AXPosition" || n == "AXSize")
                wanted[extents] = true;
            else if (n == "AXChildren")
                wanted[children] = true;
            else if (n == "AXDOMClassList" || n == "AXIdentifier" || n == "AXDOMIdentifier" || n == "AXDocument")
                wanted[attributes] = true;
            else if (n == "AXParent")
                wanted[parent] = true;
            else if (n == "AXEditable")
                wanted[state] = true;
        }
        std::vector<DBusMessage*> calls;
        int slot[callCount];
        // Records where in the batch a call's reply will be, or -1 when it isn't wanted. For
        // "AXTitle" and "AXSize" the name gets slot 0, the extents slot 1 and the rest -1. The
        // message is built either way, so an unwanted one has to be released here.
        const auto add = [&](Call c, DBusMessage* m) {
            slot[c] = wanted[c] ? int(calls.size()) : -1;
            if (wanted[c])
                calls.push_back(m);
            else
                dbus_message_unref(m);
        };
        const ObjectRef& o = e.object;
        add(roleName, methodCall(o, accessibleInterface, "GetRoleName"));
        add(localizedRole, methodCall(o, accessibleInterface, "GetLocalizedRoleName"));
        add(name, propertyGet(o, "Name"));
        add(extents, extentsCall(o));
        add(children, methodCall(o, accessibleInterface, "GetChildren"));
        add(attributes, methodCall(o, accessibleInterface, "GetAttributes"));
        add(parent, propertyGet(o, "Parent"));
        add(childCount, propertyGet(o, "ChildCount"));
        add(state, methodCall(o, accessibleInterface, "GetState"));
        std::vector<Reply> replies = batch(calls, timeout);
        // One late reply fails the whole read, so that an empty value can't be mistaken for one
        // that merely came too late.
        for (const Reply& r : replies) {
            if (r.timedOut)
                return {AXStatus::cannotComplete, {}};
        }
        // All calls go to the same object, so the first reply tells whether it is still there. The
        // check for emptiness matters: if none of the names needs a call, the batch has no
        // replies.
        if (!replies.empty() && replies.front().gone)
            return {AXStatus::failed, {}};
        // Null for a call that was not sent. Sent calls are found through their slot, as the batch
        // holds only the wanted ones.
        const auto reply = [&](Call c) -> const Reply* { return slot[c] >= 0 ? &replies[slot[c]] : nullptr; };

        std::string role;
        if (const Reply* r = reply(roleName)) {
            const std::string raw = replyString(*r).value_or("");
            const auto it = roleTable().find(raw);
            // A role name outside the table becomes "AXUnknown", while no role name at all leaves
            // the role empty; the two stay distinct for the caller.
            role = it != roleTable().end() ? it->second : (raw.empty() ? "" : "AXUnknown");
        }
        const std::map<std::string, std::string> attrs = reply(attributes) ? replyAttributes(*reply(attributes))
                                                                           : std::map<std::string, std::string>{};
        // Comes after the table lookup so that the tag wins. It also affects the subrole: a
        // childless video element exposed as a panel is no longer "AXGroup" and so isn't reported
        // as an empty group.
        if (const auto tag = attrs.find("tag"); tag != attrs.end() && (tag->second == "video" || tag->second == "audio"))
            role = tag->second == "video" ? "AXVideo" : "AXAudio";
        std::optional<WindowRect> frame;
        if (const Reply* r = reply(extents)) {
            if (auto rect = replyExtents(*r))
                frame = x.rootToServer(*rect);
        }
        // A missing attribute gives an empty value, while one that is present but blank gives an
        // empty string.
        const auto attribute = [&](const char* key) -> AXValue {
            auto it = attrs.find(key);
            return it == attrs.end() ? AXValue{} : AXValue{it->second};
        };

        AXRead read{AXStatus::ok, {}};
        // Goes through the same names as the marking loop above, and the branches that dereference
        // a reply without a test rely on that loop having asked for it. A new attribute must be
        // added in both places, or the lookup here returns null.
        for (const std::string& n : names) {
            if (n == "AXRole") {
                read.values.push_back(role.empty() ? AXValue{} : AXValue{role});
            } else if (n == "AXSubrole") {
                // Only a count that was read and is zero makes the group empty; an unreadable
                // count leaves the subrole empty.
                const auto count = reply(childCount) ? replyInt(*reply(childCount)) : std::nullopt;
                read.values.push_back(role == "AXGroup" && count && *count == 0 ? AXValue{std::string("AXEmptyGroup")}
                                                                                : AXValue{});
            } else if (n == "AXRoleDescription") {
                const auto text = replyString(*reply(localizedRole));
                read.values.push_back(text ? AXValue{*text} : AXValue{});
            } else if (n == "AXTitle") {
                const auto text = replyString(*reply(name));
                read.values.push_back(text ? AXValue{*text} : AXValue{});
            } else if (n == "AXPosition") {
                read.values.push_back(frame ? AXValue{frame->origin()} : AXValue{});
            } else if (n == "AXSize") {
                read.values.push_back(frame ? AXValue{frame->size()} : AXValue{});
            } else if (n == "AXChildren") {
                std::vector<AXElement> list;
                // Interning may grow the element table. The element being read is the caller's
                // copy and not a table entry, so it stays valid throughout.
                for (const ObjectRef& c : replyObjects(*reply(children)))
                    list.push_back(intern({Kind::object, e.pid, 0, c}));
                read.values.push_back(list);
            } else if (n == "AXDOMClassList") {
                const auto it = attrs.find("class");
                read.values.push_back(it == attrs.end() ? AXValue{} : AXValue{splitBlanks(it->second)});
            } else if (n == "AXIdentifier" || n == "AXDOMIdentifier") {
                read.values.push_back(attribute("id"));
            } else if (n == "AXDocument") {
                read.values.push_back(attribute("DocURL"));
            } else if (n == "AXParent") {
                const auto p = replyObject(*reply(parent));
                read.values.push_back(p ? AXValue{intern({Kind::object, e.pid, 0, *p})} : AXValue{});
            } else if (n == "AXEditable") {
                const auto editable = replyEditable(*reply(state));
                read.values.push_back(editable ? AXValue{*editable} : AXValue{});
            } else {
                read.values.push_back(std::monostate{});
            }
        }
        return read;
    }
};

// The state takes a reference to the focus watch, so the watch must exist first. Members are
// initialized in the order the class declares them, not in the order written here, so m_focus has
// to be declared before m_state.
AtSpiAccessibility::AtSpiAccessibility(XConnection& connection)
    : m_status(std::make_unique<AccessibilityStatusWatch>()), m_focus(std::make_unique<AtSpiFocusWatch>()),
      m_state(std::make_unique<State>(connection, *m_focus)) {
    dbus_threads_init_default();
}

// Defined here, where State is complete, because a unique_ptr needs the full type to delete it.
AtSpiAccessibility::~AtSpiAccessibility() = default;

// Trusted here means that the accessibility registry answers: a connection must stand or be
// opened, and the registry must reply to a cheap call within half a second. An error or a late
// reply counts as no.
bool AtSpiAccessibility::isTrusted() {
    std::lock_guard guard(m_state->lock);
    if (!m_state->connected())
        return false;
    const ObjectRef registry{"org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root"};
    auto replies = m_state->batch({State::methodCall(registry, accessibleInterface, "GetChildren")}, 0.5);
    return replies[0].ok();
}

// Answered by the status watch alone, without this class's lock, so a long read in progress on
// another thread doesn't hold it up.
bool AtSpiAccessibility::isEnabled() const { return m_status->isEnabled(); }

bool AtSpiAccessibility::observeEnabled(std::function<void()> observer) {
    m_status->observeChanges(std::move(observer));
    return true;
}

// Hands the callback to the status watch; the outcome comes through it and not through a return
// value.
void AtSpiAccessibility::switchOn(std::function<void(AccessibilitySwitchOutcome)> done) {
    m_status->switchOn(std::move(done));
}

// Doesn't check that the process exists. The same pid gives the same element, and a process
// without windows or AT-SPI applications only shows as empty lists when read.
AXElement AtSpiAccessibility::applicationElement(pid_t pid) {
    std::lock_guard guard(m_state->lock);
    return m_state->intern({Kind::application, pid, 0, {}});
}

AXRead AtSpiAccessibility::readAttributes(AXElement element, const std::vector<std::string>& names, Seconds timeout) {
    std::lock_guard guard(m_state->lock);
    const ElementRef* ref = m_state->ref(element);
    if (!ref)
        return {AXStatus::failed, {}};
    const ElementRef copy = *ref; // interning more elements may move the table
    switch (copy.kind) {
    case Kind::application:
        return m_state->readApplication(copy.pid, names, timeout);
    case Kind::window:
        return m_state->readWindow(copy, names, timeout);
    case Kind::object:
        return m_state->readObject(copy, names, timeout);
    }
    return {AXStatus::failed, {}};
}

// Finds the process's first listed window under the point, matches it to its AT-SPI frame, and
// then walks down from there to the deepest object at the point. The lock is held for the whole
// walk.
AXHit AtSpiAccessibility::elementAtPoint(AXElement application, WindowPoint point, Seconds timeout) {
    std::lock_guard guard(m_state->lock);
    const ElementRef* ref = m_state->ref(application);
    if (!ref || ref->kind != Kind::application)
        return {AXStatus::failed, {}};
    // Copied out because the interning further down can move the table that the pointer leads
    // into.
    const pid_t pid = ref->pid;
    if (!m_state->connected())
        return {AXStatus::notTrusted, {}};
    for (xcb_window_t w : m_state->clientWindows(pid)) {
        const auto frame = m_state->windowFrame(w);
        if (!frame || !frame->contains(point))
            continue;
        bool timedOut = false;
        auto current = m_state->frameOf(pid, w, timeout, timedOut);
        if (timedOut)
            return {AXStatus::cannotComplete, {}};
        // The process has no AT-SPI frame for this window, so the window itself is the deepest
        // element that can be named.
        if (!current)
            return {AXStatus::ok, m_state->intern({Kind::window, pid, w, {}})};
        // The point comes in server coordinates, while the objects are asked in root coordinates,
        // the same space their extents are in.
        const RootPoint root = m_state->x.serverToRoot(point);
        // Each object is asked which object below it lies at the point, as in frame, then panel,
        // then button. The walk ends when the answer is nothing or the object itself. The limit of
        // 40 steps ends it too if objects keep pointing at each other.
        for (int depth = 0; depth < 40; ++depth) {
            DBusMessage* m = State::methodCall(*current, "org.a11y.atspi.Component", "GetAccessibleAtPoint");
            // Rounds down and not towards zero, so that a point just outside the root's corner
            // stays outside: -0.5 becomes -1, while 12.9 becomes 12.
            std::int32_t px = std::int32_t(std::floor(root.x)), py = std::int32_t(std::floor(root.y));
            std::uint32_t screen = 0;
            dbus_message_append_args(m, DBUS_TYPE_INT32, &px, DBUS_TYPE_INT32, &py, DBUS_TYPE_UINT32, &screen,
                                     DBUS_TYPE_INVALID);
            auto replies = m_state->batch({m}, timeout);
            if (replies[0].timedOut)
                return {AXStatus::cannotComplete, {}};
            const auto next = replyObject(replies[0]);
            if (!next || (next->bus == current->bus && next->path == current->path))
                break;
            current = next;
        }
        // The last object that answered. One that refuses the question or has nothing below the
        // point ends the walk without failing it, so the result is as deep as the app could tell.
        return {AXStatus::ok, m_state->intern({Kind::object, pid, 0, *current})};
    }
    // None of the process's windows contains the point.
    return {AXStatus::failed, {}};
}

// Knows three pairs: raise for windows, press and focus for AT-SPI objects. Any other combination
// fails without sending anything.
AXStatus AtSpiAccessibility::performAction(AXElement element, const std::string& action, Seconds timeout) {
    std::lock_guard guard(m_state->lock);
    const ElementRef* ref = m_state->ref(element);
    if (!ref)
        return AXStatus::failed;
    const ElementRef copy = *ref;
    if (copy.kind == Kind::window && action == "AXRaise") {
        // Raising is asking the window manager to restack the window above its siblings.
        if (!m_state->windowFrame(copy.window))
            return AXStatus::failed;
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = copy.window;
        event.type = m_state->netRestackWindow;
        event.data.data32[0] = 2; // from a pager or tool, as the user asked
        // No sibling is named, so together with the stack mode below this asks for a place above
        // all the others and not above one certain window.
        event.data.data32[1] = XCB_WINDOW_NONE;
        event.data.data32[2] = XCB_STACK_MODE_ABOVE;
        xcb_connection_t* c = m_state->x.raw();
        xcb_send_event(c, 0, m_state->x.root(),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
        xcb_flush(c);
        // The request is on its way; the window manager decides whether and when the window comes
        // up.
        return AXStatus::ok;
    }
    if (copy.kind == Kind::object && action == "AXPress") {
        if (!m_state->connected())
            return AXStatus::notTrusted;
        DBusMessage* m = State::methodCall(copy.object, "org.a11y.atspi.Action", "DoAction");
        // Actions are numbered from 0, and pressing means the first one that the object offers.
        std::int32_t first = 0;
        dbus_message_append_args(m, DBUS_TYPE_INT32, &first, DBUS_TYPE_INVALID);
        auto replies = m_state->batch({m}, timeout);
        // Reported apart from a failure because the call did go out: the app may still carry out
        // the press after the wait has ended.
        if (replies[0].timedOut)
            return AXStatus::cannotComplete;
        return replies[0].ok() ? AXStatus::ok : AXStatus::failed;
    }
    if (copy.kind == Kind::object && action == "AXFocus") {
        if (!m_state->connected())
            return AXStatus::notTrusted;
        DBusMessage* m = State::methodCall(copy.object, "org.a11y.atspi.Component", "GrabFocus");
        auto replies = m_state->batch({m}, timeout);
        if (replies[0].timedOut)
            return AXStatus::cannotComplete;
        return replies[0].ok() ? AXStatus::ok : AXStatus::failed;
    }
    return AXStatus::failed;
}

// An empty result means that the question couldn't be answered: not an AT-SPI object, another
// attribute, no bus or no usable reply. False is a real answer: the object was asked and doesn't
// offer the EditableText interface.
std::optional<bool> AtSpiAccessibility::isAttributeSettable(AXElement element, const std::string& name,
                                                           Seconds timeout) {
    std::lock_guard guard(m_state->lock);
    const ElementRef* ref = m_state->ref(element);
    if (!ref || ref->kind != Kind::object || name != "AXValue" || !m_state->connected())
        return std::nullopt;
    const ObjectRef object = ref->object;
    auto replies = m_state->batch({State::methodCall(object, accessibleInterface, "GetInterfaces")}, timeout);
    if (!replies[0].ok())
        return std::nullopt;
    const std::vector<std::string> interfaces = replyStrings(replies[0]);
    return std::find(interfaces.begin(), interfaces.end(), "org.a11y.atspi.EditableText") != interfaces.end();
}

// Only a window's position can be written, and only with a point as the value. The time-out is
// left unnamed because this goes through X11 and makes no accessibility bus call.
AXStatus AtSpiAccessibility::writeAttribute(AXElement element, const std::string& name, const AXValue& value,
                                             Seconds) {
    std::lock_guard guard(m_state->lock);
    const ElementRef* ref = m_state->ref(element);
    // Null when the value holds any other type, so a size or a string is turned down below instead
    // of being read as a point.
    const auto* origin = std::get_if<WindowPoint>(&value);
    if (!ref || ref->kind != Kind::window || name != "AXPosition" || !origin)
        return AXStatus::failed;
    return m_state->moveWindow(ref->window, *origin) ? AXStatus::ok : AXStatus::failed;
}

} // namespace nokto
