/*
 * Reads the lit displays from RandR and keeps the list current, and follows whether DPMS has put
 * them to sleep. Layout notices, work area changes and root window resizes schedule one refresh on
 * the run loop, which reads everything again and notifies only when the result differs. Reading
 * also sets the connection's geometry, which the conversion from root to screen coordinates rests
 * on. Power changes come from DPMS notices or from polling, and both paths end in notePower.
 */
#include "backends/linux/XrandrScreens.h"

#include "backends/linux/XReply.h"
#include "common/RandomUuid.h"

#include <QCryptographicHash>

#include <X11/extensions/dpmsconst.h>
#include <sys/uio.h>
#include <xcb/dpms.h>
#include <xcb/randr.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace nokto {

namespace {

// DPMS 1.2's request for its notices (SelectInput), by its number.
constexpr std::uint8_t dpmsSelectInput = 8;

// One lit output while the list is being built. The root rectangle is kept beside the info because
// the screen frames can be worked out only after all outputs are sorted and the first one has set
// the geometry.
struct OutputReading {
    xcb_randr_output_t output = 0;
    xcb_rectangle_t root{};
    ScreenInfo info;
};

} // namespace

// A stable identity from the EDID block: the same monitor gives the same uuid on every connector and
// after every reconnect, as long as it reports the same block.
EdidIdentity XrandrScreens::identityFromEdid(const std::uint8_t* bytes, std::size_t size) {
    static const std::uint8_t header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    EdidIdentity facts;
    // A base EDID block is 128 bytes, and the size is tested first so that the header comparison
    // and the fixed offsets below stay inside the data. Anything else gives an identity with
    // nothing filled in.
    if (size < 128 || !std::equal(header, header + 8, bytes))
        return facts;
    // Only the base block is hashed, so extension blocks after it do not affect the uuid.
    const QByteArray digest = QCryptographicHash::hash(
        QByteArray(reinterpret_cast<const char*>(bytes), 128), QCryptographicHash::Sha1);
    facts.uuid = uuidText(reinterpret_cast<const std::uint8_t*>(digest.constData()));
    // The four 18-byte descriptors start at 54, 72, 90 and 108; the last ends at 126, before the
    // extension count and the checksum. Three zero bytes mark a descriptor that is not a timing,
    // and tag 0xFC one that holds the monitor's name.
    for (std::size_t offset = 54; offset + 18 <= 126; offset += 18) {
        const std::uint8_t* block = bytes + offset;
        if (block[0] == 0 && block[1] == 0 && block[2] == 0 && block[3] == 0xFC) {
            std::string name;
            // The text fills bytes 5 to 17 and ends early at a line feed, with spaces as padding
            // after it.
            for (int i = 5; i < 18 && block[i] != 0x0A && block[i] != 0; ++i)
                name.push_back(char(block[i]));
            while (!name.empty() && name.back() == ' ')
                name.pop_back();
            // A blank name is left unset, so read() keeps the connector's name for the display.
            if (!name.empty())
                facts.name = name;
        }
    }
    return facts;
}

namespace {

// Refresh rate in hertz: the pixel clock divided by the pixels of a whole frame, blanking
// included. A clock of 148500000 with totals of 2200 by 1125 gives 60. Double scan sends each line
// twice, and an interlaced field carries half the lines, so the line count is adjusted first.
double modeRate(const xcb_randr_mode_info_t& mode) {
    double lines = mode.vtotal;
    if (mode.mode_flags & XCB_RANDR_MODE_FLAG_DOUBLE_SCAN)
        lines *= 2;
    if (mode.mode_flags & XCB_RANDR_MODE_FLAG_INTERLACE)
        lines /= 2;
    // Zero stands for an unknown rate; read() replaces it for the current mode and leaves it out
    // of the offered ones.
    if (mode.htotal == 0 || lines <= 0)
        return 0;
    // Rounding to hundredths lets read() find duplicates by plain equality, while 59.94 and 60
    // stay apart.
    return std::round(double(mode.dot_clock) / (double(mode.htotal) * lines) * 100.0) / 100.0;
}

bool isBuiltInName(const std::string& name) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // eDP-1 passes, HDMI-1 does not.
    return name.rfind("eDP", 0) == 0 || name.rfind("LVDS", 0) == 0 || name.rfind("DSI", 0) == 0;
}

} // namespace

// Events are selected and the listener added before the first read, so a layout change that falls
// in between still leads to a refresh. Without a connection nothing is set up and the screen list
// stays empty.
XrandrScreens::XrandrScreens(XConnection& connection, RunLoop& runLoop)
    : m_connection(connection), m_runLoop(runLoop), m_alive(std::make_shared<bool>(true)) {
    if (!m_connection.isConnected())
        return;
    if (m_connection.randrEventBase()) {
        xcb_randr_select_input(m_connection.raw(), m_connection.root(),
                               XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                                   XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE);
    }
    m_connection.selectRootEvents(XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    const xcb_atom_t workArea = m_connection.atom("_NET_WORKAREA");
    XEventKinds kinds{XCB_PROPERTY_NOTIFY, XCB_CONFIGURE_NOTIFY};
    if (const auto base = m_connection.randrEventBase())
        kinds.add(std::uint8_t(*base + XCB_RANDR_SCREEN_CHANGE_NOTIFY)).add(std::uint8_t(*base + XCB_RANDR_NOTIFY));
    m_listener = m_connection.addListener(kinds, [this, workArea](const xcb_generic_event_t& event) {
        // The top bit only marks events sent by another client; it is masked off so that these
        // match as well.
        const std::uint8_t type = event.response_type & 0x7F;
        const auto base = m_connection.randrEventBase();
        if (base && (type == *base + XCB_RANDR_SCREEN_CHANGE_NOTIFY || type == *base + XCB_RANDR_NOTIFY)) {
            scheduleRefresh();
        } else if (type == XCB_PROPERTY_NOTIFY) {
            const auto& property = reinterpret_cast<const xcb_property_notify_event_t&>(event);
            // Window managers rewrite many root properties, and only the work area affects the
            // visible frames.
            if (property.window == m_connection.root() && property.atom == workArea)
                scheduleRefresh();
        } else if (type == XCB_CONFIGURE_NOTIFY) {
            const auto& configure = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
            if (configure.window == m_connection.root())
                scheduleRefresh();
        }
    });
    m_screens = read();
    // A request of an extension the server lacks would close the connection: its presence is asked first.
    xcb_connection_t* c = m_connection.raw();
    // This data belongs to xcb's cache, so it is not wrapped in own() and must not be freed.
    const xcb_query_extension_reply_t* dpms = xcb_get_extension_data(c, &xcb_dpms_id);
    if (dpms && dpms->present) {
        auto version = own(xcb_dpms_get_version_reply(c, xcb_dpms_get_version(c, 1, 2), nullptr));
        m_hasDpms = version != nullptr;
        if (version && powerNoticesOffered(version->server_major_version, version->server_minor_version))
            followPowerNotices(dpms->major_opcode);
    }
    if (m_hasDpms) {
        // The starting state is stored directly, without a notice; a failed reading counts as
        // awake.
        m_asleep = readPowerAsleep().value_or(false);
    } else {
        // Told once the event loop runs, when the program's log is in place.
        auto alive = m_alive;
        m_runLoop.post([this, alive] {
            if (*alive)
                m_connection.log("x11: no DPMS extension; the displays count as awake");
        });
    }
}

// Nullopt means the query failed, which callers must tell apart from awake.
std::optional<bool> XrandrScreens::readPowerAsleep() const {
    xcb_connection_t* c = m_connection.raw();
    auto info = own(xcb_dpms_info_reply(c, xcb_dpms_info(c), nullptr));
    if (!info)
        return std::nullopt;
    // With DPMS turned off the server keeps the displays on whatever level it last reported.
    return info->state && info->power_level != XCB_DPMS_DPMS_MODE_ON;
}

void XrandrScreens::checkDisplaysPower() {
    // Without DPMS nothing can change it; with its notices they tell every change.
    if (!displaysPowerNeedsReading())
        return;
    // A failed reading leaves the last known state in place rather than reporting a wake.
    if (const std::optional<bool> asleep = readPowerAsleep())
        notePower(*asleep);
}

// Both polling and notices end here. Repeats are dropped, so the handler hears only real changes:
// going from standby to off is still asleep and tells nothing.
void XrandrScreens::notePower(bool asleep) {
    if (asleep == m_asleep)
        return;
    // Stored before the handler runs, so a handler that asks for the state gets the new one.
    m_asleep = asleep;
    if (m_powerNotice)
        m_powerNotice(m_asleep);
}

bool XrandrScreens::powerNoticesOffered(int serverMajor, int serverMinor) {
    // The minor number counts only within major version 1: 1.1 is refused, while 1.2 and 2.0 are
    // accepted.
    return serverMajor > 1 || (serverMajor == 1 && serverMinor >= 2);
}

void XrandrScreens::followPowerNotices(std::uint8_t dpmsOpcode) {
    // DPMS 1.2 tells a client that asks of every change of the power level, as a generic event. The
    // request is sent by hand: the protocol library at hand may predate it.
    xcb_connection_t* c = m_connection.raw();
    // Has to match the request's wire layout: a four-byte head, then the 32-bit event mask, eight
    // bytes in all.
    struct {
        std::uint8_t majorOpcode = 0; // the head is filled in as the request goes
        std::uint8_t minorOpcode = 0;
        std::uint16_t length = 0;
        std::uint32_t mask = DPMSInfoNotifyMask;
    } body;
    // xcb uses the two entries before the vector it is given for its own purposes, so the request
    // sits in the third and parts + 2 is passed.
    iovec parts[3];
    parts[2].iov_base = &body;
    parts[2].iov_len = sizeof body;
    const xcb_protocol_request_t request{1, &xcb_dpms_id, dpmsSelectInput, 0};
    const xcb_void_cookie_t sent = {xcb_send_request(c, XCB_REQUEST_CHECKED, parts + 2, &request)};
    if (own(xcb_request_check(c, sent)))
        return;
    // Reached only when no error came back; otherwise the flag stays false and no power listener
    // is added.
    m_powerEvents = true;
    m_powerListener = m_connection.addListener({XCB_GE_GENERIC}, [this, dpmsOpcode](const xcb_generic_event_t& event) {
        if (const std::optional<bool> asleep = powerInNotice(event, dpmsOpcode))
            notePower(*asleep);
    });
}

// Reads the power state out of a generic event, or gives nullopt when the event is not a DPMS
// notice.
std::optional<bool> XrandrScreens::powerInNotice(const xcb_generic_event_t& event, std::uint8_t dpmsOpcode) {
    if ((event.response_type & 0x7F) != XCB_GE_GENERIC)
        return std::nullopt;
    // Laid out as on the wire: the generic event's head, then the time, the power level and DPMS's state.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&event);
    std::uint16_t type = 0;
    // Copied out byte by byte, so the read depends on neither the alignment nor the type of the
    // event structure.
    std::memcpy(&type, bytes + 8, sizeof type);
    // Generic events of all extensions arrive under one event code; the major opcode in byte 1
    // tells whose it is, and the type is numbered within that extension.
    if (bytes[1] != dpmsOpcode || type != DPMSInfoNotify)
        return std::nullopt;
    std::uint16_t level = 0;
    std::memcpy(&level, bytes + 16, sizeof level);
    const bool enabled = bytes[18] != 0;
    return enabled && level != XCB_DPMS_DPMS_MODE_ON;
}

// Clearing the shared flag turns tasks already posted to the run loop into no-ops; they hold their
// own copy of the pointer, so they can test it after this object is gone. A zero listener id means
// that none was added.
XrandrScreens::~XrandrScreens() {
    *m_alive = false;
    if (m_listener)
        m_connection.removeListener(m_listener);
    if (m_powerListener)
        m_connection.removeListener(m_powerListener);
}

void XrandrScreens::scheduleRefresh() {
    // One change of layout sends a burst of notices; they are read once.
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    auto alive = m_alive;
    m_runLoop.post([this, alive] {
        if (!*alive)
            return;
        // Cleared before reading, so a notice handled from here on schedules another refresh
        // instead of being lost.
        m_refreshPending = false;
        refresh();
    });
}

// The geometry is set inside read() even when the list turns out equal and nobody is notified.
void XrandrScreens::refresh() {
    std::vector<ScreenInfo> fresh = read();
    if (fresh == m_screens)
        return;
    // The new list is in place before the handlers run, so they see the current screens.
    m_screens = std::move(fresh);
    m_handlers.notify();
}

// Builds the list in three steps: collect the lit outputs, sort them so that the reference display
// comes first, then convert their frames with the geometry taken from it. Each query waits for its
// reply, and an output whose reply fails is skipped.
std::vector<ScreenInfo> XrandrScreens::read() {
    if (!m_connection.isConnected())
        return {};
    xcb_connection_t* c = m_connection.raw();
    const xcb_window_t root = m_connection.root();
    std::vector<OutputReading> outputs;

    if (m_connection.randrEventBase()) {
        // The current variant returns what the server already knows; the plain request may probe
        // the connectors, which is slow.
        auto resources = own(xcb_randr_get_screen_resources_current_reply(
            c, xcb_randr_get_screen_resources_current(c, root), nullptr));
        auto primary = own(xcb_randr_get_output_primary_reply(c, xcb_randr_get_output_primary(c, root), nullptr));
        const xcb_atom_t edidAtom = m_connection.atom("EDID");
        if (resources) {
            const xcb_randr_output_t* ids = xcb_randr_get_screen_resources_current_outputs(resources.get());
            const int outputCount = xcb_randr_get_screen_resources_current_outputs_length(resources.get());
            const xcb_randr_mode_info_t* modes = xcb_randr_get_screen_resources_current_modes(resources.get());
            const int modeCount = xcb_randr_get_screen_resources_current_modes_length(resources.get());
            // The mode list is shared by all outputs, which name their modes by id; an id that is
            // not listed gives null.
            auto findMode = [&](xcb_randr_mode_t id) -> const xcb_randr_mode_info_t* {
                for (int i = 0; i < modeCount; ++i)
                    if (modes[i].id == id)
                        return &modes[i];
                return nullptr;
            };
            for (int i = 0; i < outputCount; ++i) {
                auto output = own(xcb_randr_get_output_info_reply(
                    c, xcb_randr_get_output_info(c, ids[i], resources->config_timestamp), nullptr));
                // A connected output without a CRTC is switched off and shows no part of the root
                // window.
                if (!output || output->crtc == XCB_NONE || output->connection != XCB_RANDR_CONNECTION_CONNECTED)
                    continue;
                auto crtc = own(xcb_randr_get_crtc_info_reply(
                    c, xcb_randr_get_crtc_info(c, output->crtc, resources->config_timestamp), nullptr));
                if (!crtc || crtc->mode == XCB_NONE || crtc->width == 0 || crtc->height == 0)
                    continue;
                OutputReading reading;
                reading.output = ids[i];
                reading.root = {crtc->x, crtc->y, crtc->width, crtc->height};
                const std::string outputName(reinterpret_cast<const char*>(xcb_randr_get_output_info_name(output.get())),
                                             std::size_t(xcb_randr_get_output_info_name_length(output.get())));
                reading.info.displayNumber = ids[i];
                reading.info.name = outputName;
                reading.info.builtIn = isBuiltInName(outputName);
                if (const xcb_randr_mode_info_t* current = findMode(crtc->mode)) {
                    reading.info.refreshRate = modeRate(*current);
                    const xcb_randr_mode_t* offered = xcb_randr_get_output_info_modes(output.get());
                    const int offeredCount = xcb_randr_get_output_info_modes_length(output.get());
                    for (int m = 0; m < offeredCount; ++m) {
                        const xcb_randr_mode_info_t* mode = findMode(offered[m]);
                        // Only modes of the current resolution count, so the list holds the rates
                        // reachable without a change of size. The size compared is the mode's own,
                        // since the CRTC's is swapped when the display is rotated.
                        if (mode && mode->width == current->width && mode->height == current->height) {
                            const double rate = modeRate(*mode);
                            if (rate > 0 && std::find(reading.info.refreshRates.begin(), reading.info.refreshRates.end(),
                                                      rate) == reading.info.refreshRates.end())
                                reading.info.refreshRates.push_back(rate);
                        }
                    }
                    std::sort(reading.info.refreshRates.begin(), reading.info.refreshRates.end());
                }
                // Virtual displays report no timing; they are paced like a common panel.
                if (reading.info.refreshRate <= 0)
                    reading.info.refreshRate = 60.0;
                if (reading.info.refreshRates.empty())
                    reading.info.refreshRates = {reading.info.refreshRate};
                if (edidAtom != XCB_ATOM_NONE) {
                    // The length is counted in 32-bit units, so 256 allows up to 1024 bytes, the
                    // base block and several extensions.
                    auto edid = own(xcb_randr_get_output_property_reply(
                        c, xcb_randr_get_output_property(c, ids[i], edidAtom, XCB_ATOM_INTEGER, 0, 256, 0, 0), nullptr));
                    // An output without the property answers with format 0 and keeps its connector
                    // name.
                    if (edid && edid->format == 8) {
                        const EdidIdentity facts = identityFromEdid(xcb_randr_get_output_property_data(edid.get()),
                                                         std::size_t(xcb_randr_get_output_property_data_length(edid.get())));
                        reading.info.uuid = facts.uuid;
                        if (facts.name)
                            reading.info.name = *facts.name;
                    }
                }
                outputs.push_back(std::move(reading));
            }
        }
        // No output has the id XCB_NONE, so without a primary the order falls to position alone.
        const xcb_randr_output_t primaryId = primary ? primary->output : XCB_NONE;
        // The primary comes first, then the rest from left to right and top to bottom: a primary
        // at x 1920 still precedes a display at x 0. Mirrored displays share a position and keep
        // the server's order.
        std::stable_sort(outputs.begin(), outputs.end(), [primaryId](const OutputReading& a, const OutputReading& b) {
            if ((a.output == primaryId) != (b.output == primaryId))
                return a.output == primaryId;
            return a.root.x != b.root.x ? a.root.x < b.root.x : a.root.y < b.root.y;
        });
    }

    if (outputs.empty()) {
        // No RandR, or no lit output: the root window is the one display.
        // The connection's setup keeps the size at connection time; the root's geometry is current.
        OutputReading reading;
        reading.root = {0, 0, m_connection.screen()->width_in_pixels, m_connection.screen()->height_in_pixels};
        if (auto rootGeometry = own(xcb_get_geometry_reply(c, xcb_get_geometry(c, root), nullptr)))
            reading.root = {0, 0, rootGeometry->width, rootGeometry->height};
        reading.info.displayNumber = 1;
        reading.info.name = "Screen";
        reading.info.refreshRates = {60.0};
        outputs.push_back(std::move(reading));
    }

    // The first display's origin and height anchor the conversion, so this must be set before any
    // call to rootToScreen below.
    RootGeometry geometry;
    geometry.originX = outputs.front().root.x;
    geometry.originY = outputs.front().root.y;
    geometry.firstHeight = outputs.front().root.height;
    m_connection.setGeometry(geometry);

    // The work area of the current desktop is what windows may use; each display's visible frame is its
    // part of it.
    std::optional<RootRect> workArea;
    if (auto desktop = m_connection.cardinals(root, m_connection.atom("_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL)) {
        if (auto areas = m_connection.cardinals(root, m_connection.atom("_NET_WORKAREA"), XCB_ATOM_CARDINAL)) {
            // The work area property holds four numbers for each desktop: desktop 2 starts at
            // index 8 and needs at least 12 values. With a shorter list no work area is taken, and
            // the displays count as wholly usable.
            const std::size_t index = desktop->empty() ? 0 : std::size_t((*desktop)[0]) * 4;
            if (index + 4 <= areas->size())
                workArea = RootRect{double((*areas)[index]), double((*areas)[index + 1]), double((*areas)[index + 2]),
                                    double((*areas)[index + 3])};
        }
    }

    std::vector<ScreenInfo> result;
    for (OutputReading& reading : outputs) {
        const RootRect rootFrame{double(reading.root.x), double(reading.root.y), double(reading.root.width),
                             double(reading.root.height)};
        reading.info.frame = m_connection.rootToScreen(rootFrame);
        // With a work area of 3840 by 1053 at (0, 27), a 1920 by 1080 display at (1920, 0) keeps
        // 1920 by 1053 at (1920, 27).
        const std::optional<RootRect> visible =
            workArea ? intersection(*workArea, rootFrame) : std::optional<RootRect>(rootFrame);
        // A display that the work area does not touch gets its whole frame, so its visible frame
        // is not left empty.
        reading.info.visibleFrame = m_connection.rootToScreen(visible ? *visible : rootFrame);
        result.push_back(std::move(reading.info));
    }
    return result;
}

} // namespace nokto
