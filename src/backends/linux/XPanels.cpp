/*
 * Shows the program's panels as X windows that bypass the window manager, and keeps them stacked
 * by level among the windows of other programs. Panels live in m_panels by id; m_levelOrder lists,
 * bottom to top, those kept in level order, and an id in it must also be in m_panels. Notices
 * about other top-level windows reach handleEvent(), which queues a check on the run loop;
 * restoreOrder() compares the real stack with the wanted one and restacks only where they differ.
 * Pointer events come through the same listener and end in the panel's mouse handler.
 */
#include "backends/linux/XPanels.h"

#include "backends/linux/OwnWindowMoves.h"
#include "backends/linux/PanelPixels.h"
#include "backends/linux/XReply.h"

#include <xcb/xfixes.h>

#include <algorithm>
#include <cmath>

namespace nokto {

namespace {

// X counts left, middle and right as 1, 2 and 3. Here left is 0 and right is 1, while the middle
// and any further button, such as 8, share 2.
int buttonOf(xcb_button_t button) {
    switch (button) {
    case 1:
        return 0;
    case 3:
        return 1;
    default:
        return 2;
    }
}

// X reports a wheel step as a press and release of button 4 to 7, two for each axis.
bool isWheel(xcb_button_t button) { return button >= 4 && button <= 7; }

// Counted by restoreNow() over spans of one second, so two programs that keep raising their
// windows over each other cannot fill the server with requests.
constexpr int maxRestoresPerSecond = 30;
// How long a window that came or moved below all our panels may wait before their order is checked.
constexpr Seconds restoreBelowDelay = 0.1;
// While the desktop's notices are paced, the read that takes them in on the quarter second comes first.
constexpr Seconds pacedRestoreBelowDelay = 0.5;

} // namespace

// Without a connection no listener is added, and create() answers 0.
XPanels::XPanels(XConnection& connection, RunLoop& runLoop, const Clock& clock, EwmhWindowList& windowList)
    : m_connection(connection), m_runLoop(runLoop), m_clock(clock), m_windowList(windowList), m_alive(std::make_shared<bool>(true)) {
    if (!m_connection.isConnected())
        return;
    // Substructure notices on the root tell of top-level windows of all programs being mapped,
    // moved or restacked, which is what sets off the order checks.
    m_connection.selectRootEvents(XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
    findArgbVisual();
    // Has to run before the event kinds are gathered: it sets m_xfixesEventBase, and without that
    // the selection notice would not be listened for.
    watchCompositor();
    XEventKinds kinds{XCB_CREATE_NOTIFY,   XCB_DESTROY_NOTIFY, XCB_REPARENT_NOTIFY,  XCB_CONFIGURE_NOTIFY,
                      XCB_CIRCULATE_NOTIFY, XCB_MAP_NOTIFY,     XCB_UNMAP_NOTIFY,     XCB_EXPOSE,
                      XCB_BUTTON_PRESS,     XCB_BUTTON_RELEASE, XCB_MOTION_NOTIFY,    XCB_ENTER_NOTIFY,
                      XCB_LEAVE_NOTIFY};
    if (m_xfixesEventBase)
        kinds.add(std::uint8_t(*m_xfixesEventBase + XCB_XFIXES_SELECTION_NOTIFY));
    m_listener = m_connection.addListener(kinds, [this](const xcb_generic_event_t& event) { handleEvent(event); });
}

// Takes the first true colour visual of depth 32. Where the screen has none, m_argbVisual stays
// unset and create() falls back to the root's visual.
void XPanels::findArgbVisual() {
    xcb_connection_t* c = m_connection.raw();
    for (auto depths = xcb_screen_allowed_depths_iterator(m_connection.screen()); depths.rem; xcb_depth_next(&depths)) {
        if (depths.data->depth != 32)
            continue;
        for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem; xcb_visualtype_next(&visuals)) {
            if (visuals.data->_class != XCB_VISUAL_CLASS_TRUE_COLOR)
                continue;
            m_argbVisual = visuals.data->visual_id;
            m_argbColormap = xcb_generate_id(c);
            xcb_create_colormap(c, XCB_COLORMAP_ALLOC_NONE, m_argbColormap, m_connection.root(), m_argbVisual);
            return;
        }
    }
}

bool XPanels::compositorFollowed() const {
    // Told by the selection's notices where XFixes follows it: a wake must not wait on a round trip behind
    // whatever the server is busy with.
    return m_xfixesEventBase ? m_compositing : m_connection.compositorRunning();
}

// Asks for the present state once; from then on, where XFixes is there, handleEvent() keeps
// m_compositing current.
void XPanels::watchCompositor() {
    m_compositing = m_connection.compositorRunning();
    if (!m_connection.hasXFixes())
        return;
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(m_connection.raw(), &xcb_xfixes_id);
    if (!xfixes || !xfixes->present)
        return;
    // The server assigns extension event codes at run time, so the notice is recognised by its
    // offset from this base.
    m_xfixesEventBase = xfixes->first_event;
    // A compositing manager owns a selection named after its screen, _NET_WM_CM_S0 for screen 0,
    // so a change of owner tells that one came or went.
    const xcb_atom_t selection = m_connection.atom("_NET_WM_CM_S" + std::to_string(m_connection.screenNumber()));
    xcb_xfixes_select_selection_input(m_connection.raw(), m_connection.root(), selection,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    m_connection.flush();
}

// Clearing m_alive first turns closures still waiting in the run loop into no-ops, since they may
// run after this object is gone.
XPanels::~XPanels() {
    *m_alive = false;
    if (m_listener)
        m_connection.removeListener(m_listener);
    if (m_argbColormap && m_connection.isConnected())
        xcb_free_colormap(m_connection.raw(), m_argbColormap);
    for (auto& [id, panel] : m_panels) {
        // Posted, not called, so the completion does not run in the middle of the teardown.
        if (panel.fade && panel.fade->completion)
            m_runLoop.post(std::move(panel.fade->completion));
        if (m_shown)
            m_shown->remove(panel.window);
        if (m_connection.isConnected())
            xcb_destroy_window(m_connection.raw(), panel.window);
    }
    m_connection.flush();
}

XPanels::Panel* XPanels::find(PanelId id) {
    auto it = m_panels.find(id);
    return it == m_panels.end() ? nullptr : &it->second;
}

const XPanels::Panel* XPanels::find(PanelId id) const {
    auto it = m_panels.find(id);
    return it == m_panels.end() ? nullptr : &it->second;
}

// Returns 0 for a window that is no panel, and callers test the result as a truth value.
PanelId XPanels::panelOf(xcb_window_t window) const {
    for (const auto& [id, panel] : m_panels)
        if (panel.window == window)
            return id;
    return 0;
}

// The new panel is not mapped yet; orderFront() or orderRelative() shows it. Returns 0 without a
// connection.
PanelId XPanels::create(const PanelConfig& config) {
    if (!m_connection.isConnected())
        return 0;
    xcb_connection_t* c = m_connection.raw();
    Panel panel;
    panel.config = config;
    panel.window = xcb_generate_id(c);
    // A window's depth is fixed when it is made, so a compositing manager that starts later does
    // not change this panel.
    panel.argb = m_compositing && m_argbVisual;
    const RootRect root = m_connection.screenToRoot(config.frame);
    // The values follow the order of the mask bits: background, border, override-redirect, events,
    // colormap. The colormap stands last, so it is simply not read when its bit is unset. The
    // border pixel is needed because a window whose depth differs from its parent's cannot take
    // over the parent's border, and the server would refuse to create it.
    const std::uint32_t values[] = {
        panel.argb ? panelpixels::argbPixelOf(config.background) : panelpixels::pixelOf(config.background), 0, 1,
        XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
            XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW,
        m_argbColormap};
    std::uint32_t valueMask = XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK;
    if (panel.argb)
        valueMask |= XCB_CW_COLORMAP; // a visual other than the root's needs a colormap of its own
    // X refuses a window of zero width or height, so a width of 0.3, which rounds to 0, becomes 1.
    xcb_create_window(c, panel.argb ? 32 : XCB_COPY_FROM_PARENT, panel.window, m_connection.root(),
                      std::int16_t(std::lround(root.x)), std::int16_t(std::lround(root.y)),
                      std::uint16_t(std::max(1L, std::lround(root.width))),
                      std::uint16_t(std::max(1L, std::lround(root.height))), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      panel.argb ? m_argbVisual : XCB_COPY_FROM_PARENT, valueMask, values);
    m_rootChildren.markStale(); // our own restacks are known before the server tells of them
    const std::uint32_t pid = std::uint32_t(getpid());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, panel.window, m_connection.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL,
                        32, 1, &pid);
    // WM_CLASS is two strings, instance and class, each ended by a zero. sizeof counts both zeros,
    // 12 bytes in all, where a string length would stop at the first.
    static const char windowClass[] = "nokto\0Nokto";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, panel.window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        sizeof windowClass, windowClass);
    const PanelId id = m_nextId++;
    // Stored before the title and level are set, because those methods look the panel up by id.
    Panel& stored = m_panels.emplace(id, std::move(panel)).first->second;
    setTitle(id, config.title);
    setLevel(id, config.level);
    applyShape(stored);
    m_connection.flush();
    return id;
}

void XPanels::destroy(PanelId id) {
    Panel* panel = find(id);
    if (!panel)
        return;
    // Comes while the panel still exists, so the completion of a running fade is posted and not
    // lost with it.
    finishFade(*panel);
    m_keyboard.release(panel->window);
    if (m_shown)
        m_shown->remove(panel->window);
    xcb_destroy_window(m_connection.raw(), panel->window);
    m_rootChildren.markStale();
    m_windowList.ownWindowsChanged();
    m_connection.flush();
    // The id must leave the level order as well: sorting, inserting and restoring use find() on
    // its ids without testing for null.
    m_levelOrder.erase(std::remove(m_levelOrder.begin(), m_levelOrder.end(), id), m_levelOrder.end());
    m_panels.erase(id);
}

std::uint32_t XPanels::windowNumber(PanelId id) const {
    const Panel* panel = find(id);
    return panel ? panel->window : 0;
}

void XPanels::setFrame(PanelId id, const Rect& frame) {
    Panel* panel = find(id);
    if (!panel || !frame.isFinite())
        return;
    // Compared before the new frame replaces the old one. A plain move then only sends the new
    // geometry and leaves picture and shape alone.
    const bool resized = frame.size() != panel->config.frame.size();
    panel->config.frame = frame;
    applyGeometry(*panel);
    if (resized) {
        // Shapes and drawings are laid out from the bottom edge, so a new height moves every pixel.
        render(*panel);
        applyShape(*panel);
    }
    m_connection.flush();
}

Rect XPanels::frame(PanelId id) const {
    const Panel* panel = find(id);
    return panel ? panel->config.frame : Rect{};
}

// Position and size are rounded separately: x 10.6 becomes 11 and width 0.2 becomes 1. The caller
// flushes.
void XPanels::applyGeometry(Panel& panel) {
    const RootRect root = m_connection.screenToRoot(panel.config.frame);
    const std::int32_t values[] = {std::int32_t(std::lround(root.x)), std::int32_t(std::lround(root.y)),
                                   std::int32_t(std::max(1L, std::lround(root.width))),
                                   std::int32_t(std::max(1L, std::lround(root.height)))};
    xcb_configure_window(m_connection.raw(), panel.window,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    m_windowList.ownWindowsChanged();
}

void XPanels::setLevel(PanelId id, int level) {
    Panel* panel = find(id);
    if (!panel)
        return;
    panel->config.level = level;
    const std::int32_t value = level;
    xcb_change_property(m_connection.raw(), XCB_PROP_MODE_REPLACE, panel->window, m_connection.atom(panelLevelProperty),
                        XCB_ATOM_INTEGER, 32, 1, &value);
    m_windowList.ownWindowsChanged();
    // A hidden panel only stores its level, which counts once it is ordered front; one placed
    // relative to a window stays where it is.
    if (panel->visible && panel->placement == Placement::levelOrder) {
        // The stable sort keeps panels of equal level in their sequence. With A, B, C at levels 1,
        // 2, 3, moving A to 2 leaves A below B, whereas orderFront() would put it above B.
        std::stable_sort(m_levelOrder.begin(), m_levelOrder.end(),
                         [this](PanelId a, PanelId b) { return find(a)->config.level < find(b)->config.level; });
        restoreOrder();
    }
    m_connection.flush();
}

int XPanels::level(PanelId id) const {
    const Panel* panel = find(id);
    return panel ? panel->config.level : 0;
}

void XPanels::setTitle(PanelId id, const std::string& title) {
    Panel* panel = find(id);
    if (!panel)
        return;
    panel->config.title = title;
    xcb_connection_t* c = m_connection.raw();
    // Written in both forms: WM_NAME is the older property, _NET_WM_NAME the UTF-8 one that
    // desktops following EWMH look for.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, panel->window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        std::uint32_t(title.size()), title.data());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, panel->window, m_connection.atom("_NET_WM_NAME"),
                        m_connection.atom("UTF8_STRING"), 8, std::uint32_t(title.size()), title.data());
    m_windowList.ownWindowsChanged();
    m_connection.flush();
}

// Sets the opacity without touching a running fade, so that stepFade() can use it for each step;
// setAlpha() is the one that ends the fade.
void XPanels::applyAlpha(Panel& panel, double alpha) {
    panel.alpha = std::clamp(alpha, 0.0, 1.0);
    const xcb_atom_t opacity = m_connection.atom("_NET_WM_WINDOW_OPACITY");
    if (panel.alpha >= 1.0) {
        // A window without the property counts as opaque, so full opacity needs no value.
        xcb_delete_property(m_connection.raw(), panel.window, opacity);
    } else {
        // The property is a fraction of the largest 32-bit number: 0.5 gives 2147483648 after
        // rounding.
        const std::uint32_t value = std::uint32_t(std::llround(panel.alpha * 4294967295.0));
        xcb_change_property(m_connection.raw(), XCB_PROP_MODE_REPLACE, panel.window, opacity, XCB_ATOM_CARDINAL, 32,
                            1, &value);
    }
    m_windowList.ownWindowsChanged();
    m_connection.flush();
}

void XPanels::setAlpha(PanelId id, double alpha) {
    Panel* panel = find(id);
    if (!panel)
        return;
    // Otherwise the next step of the fade would overwrite the value set here.
    finishFade(*panel);
    applyAlpha(*panel, alpha);
}

double XPanels::alpha(PanelId id) const {
    const Panel* panel = find(id);
    return panel ? panel->alpha : 0;
}

// Leaves the alpha at the last step shown; it does not jump to the fade's target. Taking the
// completion out before the reset keeps it from being destroyed with the fade.
void XPanels::finishFade(Panel& panel) {
    if (!panel.fade)
        return;
    // An interrupted fade still reports its end, once, after the change that interrupted it.
    auto completion = std::move(panel.fade->completion);
    panel.fade.reset();
    if (completion)
        m_runLoop.post(std::move(completion));
}

// The completion is owed in each case, also for an unknown panel, so a caller waiting for the end
// is not left hanging. Where there is nothing to animate it is posted, and thus runs after this
// call has returned.
void XPanels::animateAlpha(PanelId id, double alpha, double seconds, std::function<void()> completion) {
    Panel* panel = find(id);
    if (!panel) {
        if (completion)
            m_runLoop.post(std::move(completion));
        return;
    }
    finishFade(*panel);
    // Opacity shows only through a compositing manager; without one the fade jumps to its end.
    if (!(seconds > 0) || !compositorFollowed()) {
        // The condition is written as a negated comparison so that a duration that is not a number
        // lands here too, as do zero and negative ones.
        applyAlpha(*panel, alpha);
        if (completion)
            m_runLoop.post(std::move(completion));
        return;
    }
    constexpr Seconds frame = 1.0 / 60.0;
    Fade fade;
    fade.from = panel->alpha;
    fade.to = std::clamp(alpha, 0.0, 1.0);
    fade.duration = seconds;
    fade.completion = std::move(completion);
    // The first step shows at once, a frame into the fade, instead of a frame after the fade was asked for;
    // the steps that follow keep the frame's lead, and the end still comes from the timer.
    fade.start = m_clock.uptime() - frame;
    // The timer knows the panel only by id, and stepFade() looks it up anew, so a panel destroyed
    // in between is noticed.
    fade.timer = m_runLoop.makeTimer(frame, TimerRepeat::repeating, 0, [this, id] { stepFade(id); });
    // From 0 to 1 in 0.1 seconds the first step shows about 0.17, one sixtieth over one tenth. For
    // a fade shorter than a frame the limit of 1 shows the final value at once.
    const double first = fade.from + (fade.to - fade.from) * std::min(frame / seconds, 1.0);
    panel->fade = std::move(fade);
    applyAlpha(*panel, first);
}

void XPanels::stepFade(PanelId id) {
    Panel* panel = find(id);
    if (!panel || !panel->fade)
        return;
    // Progress comes from the clock and not from a count of steps, so a late timer skips ahead and
    // the fade keeps its duration.
    const Seconds elapsed = m_clock.uptime() - panel->fade->start;
    const double t = std::clamp(elapsed / panel->fade->duration, 0.0, 1.0);
    applyAlpha(*panel, panel->fade->from + (panel->fade->to - panel->fade->from) * t);
    if (t >= 1.0) {
        // The fade is cleared before the completion runs, because that call may start another fade
        // on this panel or destroy it. Nothing here touches the panel afterwards.
        auto completion = std::move(panel->fade->completion);
        panel->fade.reset();
        if (completion)
            completion();
    }
}

// The panel must exist. With B and D at level 3 and C at 5, inserting A at level 3 gives B, D, A,
// C. Removing the id first keeps it from being listed twice.
void XPanels::insertInLevelOrder(PanelId id) {
    m_levelOrder.erase(std::remove(m_levelOrder.begin(), m_levelOrder.end(), id), m_levelOrder.end());
    const int level = find(id)->config.level;
    // In front of every panel of its level and below every higher one.
    auto position = std::find_if(m_levelOrder.begin(), m_levelOrder.end(),
                                 [&](PanelId other) { return find(other)->config.level > level; });
    m_levelOrder.insert(position, id);
}

void XPanels::orderFront(PanelId id) {
    Panel* panel = find(id);
    if (!panel)
        return;
    if (!panel->visible)
        mapPanel(*panel);
    // Also takes a panel that was placed relative to some window back under the rule of levels.
    panel->placement = Placement::levelOrder;
    insertInLevelOrder(id);
    restoreOrder();
    m_connection.flush();
}

// For hidden panels only; the caller sets the placement, stacks the window and flushes.
void XPanels::mapPanel(Panel& panel) {
    xcb_map_window(m_connection.raw(), panel.window);
    m_windowList.ownWindowsChanged();
    panel.visible = true;
    if (m_shown)
        m_shown->add(panel.window);
    // The server need not keep what an unmapped window showed, so the stored picture is drawn
    // again.
    if (!panel.picture.isNull())
        putPicture(panel);
}

// The pointer is borrowed and used until it is replaced, also in the destructor, so its target
// must live that long. Null ends the reports. Panels already visible are added at once, so the
// receiver starts with the full set.
void XPanels::reportShownWindowsTo(ShownPanelWindows* shown) {
    m_shown = shown;
    if (!m_shown)
        return;
    for (const auto& [id, panel] : m_panels)
        if (panel.visible)
            m_shown->add(panel.window);
}

// Asks the server about each visible panel, one round trip apiece, and brings the own records in
// line. With visible cleared, a later orderFront() maps the panel again instead of taking it for
// shown.
void XPanels::forgetPanelsUnmappedElsewhere() {
    xcb_connection_t* c = m_connection.raw();
    for (auto& [id, panel] : m_panels) {
        if (!panel.visible)
            continue;
        auto attributes = own(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, panel.window), nullptr));
        // Only a clear answer that the window is unmapped counts; after a failed request the panel
        // is still held to be visible.
        if (!attributes || attributes->map_state != XCB_MAP_STATE_UNMAPPED)
            continue;
        panel.visible = false;
        if (m_shown)
            m_shown->remove(panel.window);
        m_levelOrder.erase(std::remove(m_levelOrder.begin(), m_levelOrder.end(), id), m_levelOrder.end());
    }
}

// Placement, picture and level are kept, so the panel can be shown again without being set up
// anew.
void XPanels::orderOut(PanelId id) {
    Panel* panel = find(id);
    if (!panel || !panel->visible)
        return;
    m_keyboard.release(panel->window);
    xcb_unmap_window(m_connection.raw(), panel->window);
    m_windowList.ownWindowsChanged();
    panel->visible = false;
    if (m_shown)
        m_shown->remove(panel->window);
    m_levelOrder.erase(std::remove(m_levelOrder.begin(), m_levelOrder.end(), id), m_levelOrder.end());
    m_connection.flush();
}

void XPanels::orderRelative(PanelId id, PanelOrder order, std::uint32_t windowNumber) {
    Panel* panel = find(id);
    if (!panel || windowNumber == panel->window)
        return;
    const PanelId target = panelOf(windowNumber);
    const Panel* targetPanel = target ? find(target) : nullptr;
    if (targetPanel && targetPanel->visible && targetPanel->placement == Placement::levelOrder) {
        // Beside one of our panels in level order: it joins that order right next to it.
        m_levelOrder.erase(std::remove(m_levelOrder.begin(), m_levelOrder.end(), id), m_levelOrder.end());
        // Searched after the panel was taken out, since that shifts the places. To put A above B
        // in A, B, C: without A the list is B, C, B is found at 0, and inserting at 1 gives B, A,
        // C.
        auto position = std::find(m_levelOrder.begin(), m_levelOrder.end(), target);
        m_levelOrder.insert(order == PanelOrder::above ? position + 1 : position, id);
        panel->placement = Placement::levelOrder;
    } else {
        // Outside the level order restoreOrder() no longer moves this panel, and treats it like a
        // window of another program.
        panel->placement = Placement::relative;
        m_levelOrder.erase(std::remove(m_levelOrder.begin(), m_levelOrder.end(), id), m_levelOrder.end());
    }
    // Another app's client sits inside its window manager's frame: the order is taken against the frame.
    const std::optional<xcb_window_t> sibling = targetPanel ? targetPanel->window : m_connection.topLevelOf(windowNumber);
    if (!sibling) {
        m_connection.log("x11: cannot order a panel against window " + std::to_string(windowNumber) + ", it is gone");
        // Comes before the mapping, so a hidden panel does not appear at a place nobody asked for.
        return;
    }
    if (!panel->visible)
        mapPanel(*panel);
    // Sibling and mode follow the order of the mask bits. X accepts only a child of the same
    // parent as sibling, which is why a top-level window is needed.
    const std::uint32_t values[] = {*sibling, order == PanelOrder::above ? std::uint32_t(XCB_STACK_MODE_ABOVE)
                                                                         : std::uint32_t(XCB_STACK_MODE_BELOW)};
    xcb_configure_window(m_connection.raw(), panel->window, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE,
                         values);
    m_rootChildren.markStale();
    m_windowList.ownWindowsChanged();
    // The request above only sets the panel beside its target; this checks it against the
    // remaining windows too.
    if (panel->placement == Placement::levelOrder)
        restoreOrder();
    m_connection.flush();
}

// For windows of the program that are not panels; a panel's number is refused because its place
// comes from the level order. The order is checked even when no panel is in level order, as
// restoreOrder() sees to these windows first.
void XPanels::placeOwnWindow(std::uint32_t windowNumber, int level) {
    if (!m_connection.isConnected() || windowNumber == 0 || panelOf(windowNumber))
        return;
    m_ownWindows.place(windowNumber, level);
    restoreOrder();
}

void XPanels::setOwnWindowMovedHandler(std::function<void(std::uint32_t)> handler) {
    // The former watcher is gone before a new one is made, and an empty handler leaves none.
    m_ownWindowMoves.reset();
    if (handler)
        m_ownWindowMoves = std::make_unique<OwnWindowMoves>(std::move(handler));
}

void XPanels::forgetOwnWindow(std::uint32_t windowNumber) { m_ownWindows.forget(windowNumber); }

bool XPanels::isVisible(PanelId id) const {
    const Panel* panel = find(id);
    return panel && panel->visible;
}

void XPanels::makeKey(PanelId id) {
    Panel* panel = find(id);
    if (!panel || !panel->visible || !panel->config.canBecomeKey)
        return;
    m_keyboard.hold(panel->window);
    m_connection.flush();
}

void XPanels::setMouseHandler(PanelId id, std::function<void(const MouseEvent&)> handler) {
    if (Panel* panel = find(id))
        panel->mouseHandler = std::move(handler);
}

std::vector<PanelId> XPanels::visiblePanels() const {
    std::vector<PanelId> result;
    if (!m_connection.isConnected())
        return result;
    // The children come bottom to top and are walked backwards, so the result runs from the
    // frontmost panel down. Panels placed relative to a window are included.
    const std::vector<xcb_window_t>& children = m_rootChildren.bottomToTop();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        const PanelId id = panelOf(*it);
        if (id && find(id)->visible)
            result.push_back(id);
    }
    return result;
}

// Gathers a burst of notices into one check: three windows changed before the run loop gets to it
// give one posted closure that judges all three. With nothing to keep in order, nothing is posted.
void XPanels::scheduleRestore(xcb_window_t changed) {
    if (m_levelOrder.empty() && m_ownWindows.empty())
        return;
    // Recorded even while a check is pending, because that check may only wait if none of the
    // changed windows stands above a panel.
    m_changedWindows.push_back(changed);
    if (m_restorePending)
        return;
    m_restorePending = true;
    auto alive = m_alive;
    m_runLoop.post([this, alive] {
        if (!*alive)
            return;
        // Cleared before the work, so that a notice arriving from here on posts a new check.
        m_restorePending = false;
        if (changesOnlyBelowOurPanels(std::exchange(m_changedWindows, {})))
            restoreSoon();
        else
            restoreNow();
    });
}

// True only if each changed window stands below all panels in level order, so that the check can
// wait. When in doubt the answer is false, which means checking at once.
bool XPanels::changesOnlyBelowOurPanels(const std::vector<xcb_window_t>& changed) const {
    // Our own windows made elsewhere are kept above others wherever they stand: those are looked at at once.
    if (!m_ownWindows.empty() || m_levelOrder.empty())
        return false;
    std::vector<xcb_window_t> ours;
    ours.reserve(m_levelOrder.size());
    for (PanelId id : m_levelOrder)
        ours.push_back(find(id)->window);
    return m_rootChildren.standBelowAll(changed, ours);
}

void XPanels::restoreSoon() {
    // A window that came or moved below every panel of ours covers none of them. It may still belong above
    // some (a menu above the black), which a check a moment later finds: on the next list another part
    // reads anyway (the black reads it many times a second), or after a short while. One check for all
    // such windows of that moment instead of a read of the whole list for each. A window manager stacks
    // the windows it manages among its own, below our panels, which stand above them all.
    if (m_restoreSoon && m_restoreSoon->isValid())
        return;
    const Seconds delay = m_connection.noticesPaced() ? pacedRestoreBelowDelay : restoreBelowDelay;
    m_restoreSoon = m_runLoop.makeTimer(delay, TimerRepeat::once, delay / 5, [this] { restoreNow(); });
    // Timer and list reading both lead to restoreNow(), whichever comes first. It empties
    // m_restoreSoon, and the closure tests that to see whether the check is still due.
    m_windowList.afterNextRead([this, alive = m_alive] {
        if (!*alive)
            return;
        // Posting keeps restoreNow(), which reads the list itself, out of the list's own callback.
        m_runLoop.post([this, alive] {
            if (*alive && m_restoreSoon)
                restoreNow();
        });
    });
}

void XPanels::restoreNow() {
    m_restoreSoon.reset();
    const Seconds now = m_clock.uptime();
    // A span begins with the first check made a second or more after the last one began, not at
    // fixed times.
    if (now - m_restoreWindowStart >= 1.0) {
        m_restoreWindowStart = now;
        m_restoresInWindow = 0;
    }
    if (m_restoresInWindow >= maxRestoresPerSecond)
        return;
    // Only checks that really restacked something count. The thirtieth in a span writes the
    // message; later ones return above, so it appears once per span.
    if (restoreOrder() && ++m_restoresInWindow == maxRestoresPerSecond)
        m_connection.log("x11: another window keeps raising itself over our panels; their order is restored at "
                         "most " + std::to_string(maxRestoresPerSecond) + " times a second");
}

// Reads the stack, tests whether our panels already stand right, and if not places them one by
// one. Returns true only when it sent restacking requests, which restoreNow() counts. The test
// matters: restacking without need would cause fresh notices for other programs that watch the
// stack.
bool XPanels::restoreOrder() {
    if (!m_connection.isConnected())
        return false;
    if (!m_ownWindows.empty())
        m_ownWindows.keepOwnWindowsAbove(m_windowList.currentWindows());
    if (m_levelOrder.empty())
        return false;
    struct Entry {
        std::uint32_t number = 0;
        int layer = 0;
        PanelId ours = 0; // set for our panels kept in level order
    };
    // The stack bottom to top, as the window list reads it.
    const Value list = m_windowList.currentWindows();
    if (!list.asArray())
        return false;
    std::vector<Entry> stack;
    const std::vector<EwmhWindowList::LayeredWindow>& listed = m_windowList.layeredWindows();
    stack.reserve(listed.size());
    // The list runs from the front to the back. Reversed, a higher index in stack means nearer to
    // the front, as the comparisons below assume.
    for (auto it = listed.rbegin(); it != listed.rend(); ++it) {
        Entry entry{it->number, it->layer, 0};
        const PanelId id = panelOf(entry.number);
        // A panel placed relative to a window keeps 0 here and is treated as a foreign window.
        if (id && std::find(m_levelOrder.begin(), m_levelOrder.end(), id) != m_levelOrder.end())
            entry.ours = id;
        stack.push_back(entry);
    }

    // In order when our panels stand in their sequence, each above every other window of its layer or
    // lower and below every window of a higher layer.
    bool inOrder = true;
    std::vector<PanelId> seen;
    for (std::size_t i = 0; i < stack.size() && inOrder; ++i) {
        if (!stack[i].ours)
            continue;
        seen.push_back(stack[i].ours);
        const int level = find(stack[i].ours)->config.level;
        for (std::size_t j = 0; j < stack.size() && inOrder; ++j) {
            if (stack[j].ours)
                continue;
            // For a panel of level 3, a window of layer 3 above it breaks the order, and so does
            // one of layer 5 below it.
            if ((j > i && stack[j].layer <= level) || (j < i && stack[j].layer > level))
                inOrder = false;
        }
    }
    // The wanted sequence, cut down to the panels the list contains. If B of A, B, C is not
    // listed, A, C still counts as complete.
    std::vector<PanelId> expected;
    for (PanelId id : m_levelOrder)
        if (std::find(seen.begin(), seen.end(), id) != seen.end())
            expected.push_back(id);
    if (inOrder && seen == expected)
        return false;

    // The new stack starts from the other windows in their present sequence, and our panels are
    // put back into it from the lowest up.
    std::vector<Entry> others;
    for (const Entry& entry : stack)
        if (!entry.ours)
            others.push_back(entry);
    std::vector<std::pair<Entry, xcb_window_t>> placed; // bottom to top, with each entry's top-level window
    for (const Entry& entry : others)
        placed.emplace_back(entry, XCB_WINDOW_NONE);
    xcb_connection_t* c = m_connection.raw();
    std::size_t floor = 0; // our previous panel's place: the next one goes above it
    for (PanelId id : m_levelOrder) {
        Panel& panel = *find(id);
        std::size_t index = floor;
        // Looks from the top for the highest other window the panel may cover and takes the place
        // just above it. With layers 0, 0, 5 and level 3 that is index 2, between the second 0 and
        // the 5. A second panel of level 3 finds none above floor 3 and so lands right on the
        // first.
        for (std::size_t j = placed.size(); j > floor; --j) {
            if (!placed[j - 1].first.ours && placed[j - 1].first.layer <= panel.config.level) {
                index = j;
                break;
            }
        }
        // Looks up a top-level window only when it is needed and remembers it in placed, so
        // several panels beside the same window cost one lookup. Empty means the window is gone.
        auto topLevel = [&](std::size_t k) -> std::optional<xcb_window_t> {
            if (placed[k].second == XCB_WINDOW_NONE) {
                // The list just read knows its windows' top-level windows; only others are looked up.
                std::optional<xcb_window_t> window = m_windowList.listedTopLevelOf(placed[k].first.number);
                if (!window)
                    window = m_connection.topLevelOf(placed[k].first.number);
                if (window)
                    placed[k].second = *window;
                else
                    return std::nullopt;
            }
            return placed[k].second;
        };
        // Directly below the lowest window that stays above it, or at the very top: above the windows a
        // window manager stacks its own among, so that the windows it takes on later go below ours.
        std::optional<xcb_window_t> sibling;
        std::uint32_t mode = XCB_STACK_MODE_ABOVE;
        // An index at the end means nothing has to stay above the panel, so no sibling is sought.
        if (index < placed.size()) {
            if ((sibling = topLevel(index)))
                mode = XCB_STACK_MODE_BELOW;
            else if (index > 0) // that window is gone: above the one below it
                sibling = topLevel(index - 1);
        }
        if (sibling) {
            const std::uint32_t values[] = {*sibling, mode};
            xcb_configure_window(c, panel.window, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
        } else {
            // Without a sibling, this mode raises the panel above all other windows.
            const std::uint32_t values[] = {mode};
            xcb_configure_window(c, panel.window, XCB_CONFIG_WINDOW_STACK_MODE, values);
        }
        m_rootChildren.markStale();
        m_windowList.ownWindowRestacked(panel.window, sibling, mode == XCB_STACK_MODE_ABOVE);
        // Entered into the model at once, so that the next panel sees this one and can use it as
        // sibling.
        placed.insert(placed.begin() + std::ptrdiff_t(index), {Entry{panel.window, panel.config.level, id}, panel.window});
        floor = index + 1;
    }
    m_connection.flush();
    return true;
}

void XPanels::handleEvent(const xcb_generic_event_t& event) {
    const std::uint8_t type = event.response_type & 0x7F;
    // Goes first, because the cases below ask isUnmapped() and need this event already taken into
    // account.
    m_rootChildren.follow(event, [this](xcb_window_t window) { return panelOf(window) != 0; });
    if (m_xfixesEventBase && type == *m_xfixesEventBase + XCB_XFIXES_SELECTION_NOTIFY) {
        // The compositing manager came or went: panels made from now on take the matching visual.
        const auto& e = reinterpret_cast<const xcb_xfixes_selection_notify_event_t&>(event);
        // An owner of none, or a notice that the owner's window or client went away, means no
        // compositing. Existing panels keep the visual they were made with.
        m_compositing = e.subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER && e.owner != XCB_WINDOW_NONE;
        return;
    }
    switch (type) {
    case XCB_CONFIGURE_NOTIFY: {
        // An unmapped window is in no one's way wherever it is stacked: its mapping is looked at when it comes.
        // A window moved or resized in its place changes no one's order either.
        const auto& e = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
        // Only notices for direct children of the root count. Our own panels are left out, or each
        // restacking would set off the next check.
        if (e.event == m_connection.root() && !panelOf(e.window) && !m_rootChildren.isUnmapped(e.window) &&
            m_windowList.mayHaveRestacked(event))
            scheduleRestore(e.window);
        break;
    }
    case XCB_MAP_NOTIFY: {
        const auto& e = reinterpret_cast<const xcb_map_notify_event_t&>(event);
        if (e.event == m_connection.root() && !panelOf(e.window))
            scheduleRestore(e.window);
        break;
    }
    case XCB_CIRCULATE_NOTIFY: {
        const auto& e = reinterpret_cast<const xcb_circulate_notify_event_t&>(event);
        if (e.event == m_connection.root() && !panelOf(e.window) && !m_rootChildren.isUnmapped(e.window))
            scheduleRestore(e.window);
        break;
    }
    case XCB_EXPOSE: {
        const auto& e = reinterpret_cast<const xcb_expose_event_t&>(event);
        // The count tells how many expose events are still to follow. Drawing only at 0 paints the
        // whole picture once for a series such as 2, 1, 0.
        if (e.count == 0)
            if (const PanelId id = panelOf(e.window))
                putPicture(*find(id));
        break;
    }
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE: {
        const auto& e = reinterpret_cast<const xcb_button_press_event_t&>(event);
        if (isWheel(e.detail) || !panelOf(e.event))
            break;
        // Taken from root coordinates, so the location does not depend on where the panel stands.
        const Point location = m_connection.rootToScreen(RootPoint{double(e.root_x), double(e.root_y)});
        const int button = buttonOf(e.detail);
        // The press is recorded before the count is read below, while a release records nothing
        // and reads the count its press left.
        if (type == XCB_BUTTON_PRESS)
            m_clicks.press(e.time, button, location);
        deliverMouse(e.event, MouseEvent{type == XCB_BUTTON_PRESS ? MouseEventKind::down : MouseEventKind::up, button,
                                         m_clicks.countFor(button), location});
        break;
    }
    case XCB_MOTION_NOTIFY: {
        const auto& e = reinterpret_cast<const xcb_motion_notify_event_t&>(event);
        if (!panelOf(e.event))
            break;
        const Point location = m_connection.rootToScreen(RootPoint{double(e.root_x), double(e.root_y)});
        // The state lists the buttons held during the move; wheel buttons are not tested, so they
        // do not make it a drag.
        const bool dragging = e.state & (XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3);
        // With several buttons held the left one wins, then the right: left and right together
        // give 0. The value is used only while dragging.
        const int button = (e.state & XCB_BUTTON_MASK_1) ? 0 : (e.state & XCB_BUTTON_MASK_3) ? 1 : 2;
        deliverMouse(e.event, MouseEvent{dragging ? MouseEventKind::dragged : MouseEventKind::moved,
                                         dragging ? button : 0, 0, location});
        break;
    }
    case XCB_ENTER_NOTIFY:
    case XCB_LEAVE_NOTIFY: {
        const auto& e = reinterpret_cast<const xcb_enter_notify_event_t&>(event);
        if (!panelOf(e.event))
            break;
        deliverMouse(e.event, MouseEvent{type == XCB_ENTER_NOTIFY ? MouseEventKind::entered : MouseEventKind::exited, 0,
                                         0, m_connection.rootToScreen(RootPoint{double(e.root_x), double(e.root_y)})});
        break;
    }
    default:
        break;
    }
}

void XPanels::deliverMouse(xcb_window_t window, MouseEvent event) {
    const PanelId id = panelOf(window);
    Panel* panel = find(id);
    if (!panel || !panel->mouseHandler || panel->config.ignoresMouse)
        return;
    // Called through a copy, since the handler may replace itself or destroy its panel, which
    // would otherwise destroy the function while it runs.
    auto handler = panel->mouseHandler;
    handler(event);
}

} // namespace nokto
