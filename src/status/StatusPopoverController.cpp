/*
 * Opens, sizes and closes the quick panel, either below the tray icon or on its own near a
 * screen's top-right corner. Opening settles the available height, gives the model a fresh
 * snapshot from the hub and lays out the content, in that order, because the window's height is
 * the smaller of the room and the content. While the panel is shown, a repeating timer renews the
 * snapshot and size, and mouse monitors close it on a click elsewhere. Closing stops both.
 * Callbacks handed out test a weak reference to `m_alive` before they touch the controller.
 */
#include "status/StatusPopoverController.h"

#include "common/Log.h"

#include <algorithm>
#include <cmath>

namespace nokto {

namespace {

constexpr EventMask mouseDowns = maskOf(InputEventType::leftMouseDown) | maskOf(InputEventType::rightMouseDown) |
                                 maskOf(InputEventType::otherMouseDown);

// The visible frame assumed when no display is connected at all.
constexpr Rect noScreenVisibleFrame{0, 0, 1440, 900};

} // namespace

StatusPopoverController::StatusPopoverController(const Platform& platform, std::function<bool()> readPlain)
    : m_platform(platform), m_model(std::move(readPlain)) {
    // Passing false keeps a height report from starting another layout pass.
    m_model.onContentHeightChange = weakly([](StatusPopoverController& c) { c.fitSize(false); });
    // Has an effect only if the panel's window is already visible.
    fitSize(true);
    std::weak_ptr<bool> alive = m_alive;
    m_screensSubscription = m_platform.screens.onScreensChanged([this, alive] {
        if (alive.lock())
            displayChanged();
    });
}

StatusPopoverController::~StatusPopoverController() {
    *m_alive = false;
    m_timer.reset();
    // The platform holds these monitors and the screen subscription, so they have to be taken back
    // by id.
    for (MonitorId id : m_clickMonitors)
        m_platform.input.removeMonitor(id);
    m_platform.screens.unsubscribe(m_screensSubscription);
}

void StatusPopoverController::connect(StatusPopoverHub hub) { m_hub = std::move(hub); }

// The step runs only if the flag object still exists at the time of the call; the test is on its
// existence, not on its value.
std::function<void()> StatusPopoverController::weakly(std::function<void(StatusPopoverController&)> step) {
    std::weak_ptr<bool> alive = m_alive;
    return [this, alive, step = std::move(step)] {
        if (alive.lock())
            step(*this);
    };
}

StatusPopoverSnapshot StatusPopoverController::freshSnapshot() const {
    // Each function of the hub may be unset. Before `connect`, the panel therefore shows a default
    // snapshot and its commands only close it.
    return m_hub.state ? m_hub.state() : StatusPopoverSnapshot{};
}

bool StatusPopoverController::isShown() const { return m_form != Form::closed; }

StatusPopoverViewActions StatusPopoverController::viewActions() {
    std::weak_ptr<bool> alive = m_alive;
    auto live = [alive] { return static_cast<bool>(alive.lock()); };
    StatusPopoverViewActions a;
    a.action = [this, live](const StatusPopoverAction& action) {
        if (!live())
            return;
        // Closes before the hub acts, so a command that shows the panel again is not turned away
        // by the isShown test.
        close();
        if (m_hub.perform)
            m_hub.perform(action);
    };
    a.close = [this, live] {
        if (live())
            close();
    };
    a.blackOutKept = [this, live](bool always) {
        if (!live())
            return;
        // The window the card named, taken before the panel closes.
        const std::optional<std::uint32_t> window = m_model.snapshot().keptWindowID;
        close();
        if (m_hub.blackOutKept)
            m_hub.blackOutKept(always, window);
    };
    // Takes a pointer to the member, so the toggle is looked up in `m_hub` at the click and a hub
    // connected later still counts. Unlike the other commands, a toggle leaves the panel open, so
    // the content and size are renewed at once instead of at the next timer tick.
    auto toggleThenRefresh = [this, live](std::function<void()> StatusPopoverHub::*toggle) {
        return [this, live, toggle] {
            if (!live())
                return;
            if (m_hub.*toggle)
                (m_hub.*toggle)();
            m_model.update(freshSnapshot());
            m_platform.quickPanelWindow.layoutContent();
            fitSize(true);
        };
    };
    a.installUpdate = [this, live] {
        if (!live())
            return;
        close();
        if (m_hub.installUpdate)
            m_hub.installUpdate();
    };
    a.toggleStayAwake = toggleThenRefresh(&StatusPopoverHub::toggleStayAwake);
    a.toggleAgentMode = toggleThenRefresh(&StatusPopoverHub::toggleAgentMode);
    return a;
}

StatusPopoverUpdateState StatusPopoverController::updateState() const {
    return m_hub.updateState ? m_hub.updateState() : StatusPopoverUpdateState{};
}

std::optional<std::string> StatusPopoverController::workFocusShortcut() const {
    return m_hub.workFocusShortcut ? m_hub.workFocusShortcut() : std::nullopt;
}

// The room is rounded down and the content up, so rounding neither overruns the screen nor cuts
// the content: a room of 700.8 and content of 412.2 give 413. Both are at least 1, and
// `unmeasuredHeight` stands in until the content has been measured.
int StatusPopoverController::windowHeight() const {
    const double room = std::max(std::floor(m_model.availableHeight()), 1.0);
    const double content = std::max(std::ceil(m_model.contentHeight().value_or(unmeasuredHeight)), 1.0);
    return static_cast<int>(std::min(room, content));
}

// Pass true when the content may have changed, so that the height is read after a new layout. The
// y axis points up, so keeping the top means moving the origin: a frame at y 500 with height 300
// that grows to 400 moves to y 400, and its top stays at 800.
void StatusPopoverController::fitSize(bool layoutFirst) {
    QuickPanelWindow& window = m_platform.quickPanelWindow;
    if (!window.isVisible())
        return;
    if (layoutFirst)
        window.layoutContent();
    const double h = windowHeight();
    const Rect old = window.frame();
    if (old.width == width && old.height == h)
        return;
    // The top-right corner stays where it is while the content grows or shrinks.
    window.setFrame(Rect{old.maxX() - width, old.maxY() - h, width, h});
}

// The middle decides, so a rectangle that spans two displays belongs to just one; none is returned
// when its middle lies outside every display.
std::optional<ScreenInfo> StatusPopoverController::screenOf(const Rect& rect) const {
    const Point middle{rect.midX(), rect.midY()};
    for (const ScreenInfo& screen : m_platform.screens.screens())
        if (screen.frame.contains(middle))
            return screen;
    return std::nullopt;
}

// Prefers the display under the pointer, then the first one listed, then the assumed frame, so the
// caller gets a usable screen even with no display connected.
ScreenInfo StatusPopoverController::standaloneScreen() const {
    const std::vector<ScreenInfo> screens = m_platform.screens.screens();
    const Point pointer = m_platform.input.pointerLocation();
    for (const ScreenInfo& screen : screens)
        if (screen.frame.contains(pointer))
            return screen;
    if (!screens.empty())
        return screens.front();
    ScreenInfo none;
    none.frame = noScreenVisibleFrame;
    none.visibleFrame = noScreenVisibleFrame;
    return none;
}

void StatusPopoverController::updateAvailableHeight(std::optional<bool> anchored) {
    // showAnchored passes the argument because `m_form` is still closed while it measures; later
    // calls go by the form.
    const bool wantsItem = anchored.has_value() || m_form == Form::anchored;
    if (wantsItem && m_item) {
        if (const std::optional<ScreenInfo> screen = screenOf(*m_item)) {
            const Rect& visible = screen->visibleFrame;
            // Measures from the icon's bottom edge, or the top of the visible frame if that is
            // lower, down to the frame's bottom. With a frame from 0 to 875 and an icon starting
            // at 880, this gives 875 before the margin. An icon below the frame would give a
            // negative number, hence the clamp and the minimum of 1.
            const double below = std::min(visible.maxY(), m_item->minY()) - visible.minY();
            const double room = std::clamp(below, 0.0, visible.height) - bottomMargin;
            m_model.setAvailableHeight(std::max(std::floor(room), 1.0));
            return;
        }
    }
    // Reached when standalone, or when the icon's display is gone. Without any display the earlier
    // height is kept.
    std::optional<ScreenInfo> screen;
    if (m_platform.quickPanelWindow.isVisible())
        screen = screenOf(m_platform.quickPanelWindow.frame());
    if (!screen) {
        const std::vector<ScreenInfo> screens = m_platform.screens.screens();
        if (screens.empty())
            return;
        screen = screens.front();
    }
    m_model.setAvailableHeight(std::max(screen->visibleFrame.height - bottomMargin, leastStandaloneRoom));
}

Rect StatusPopoverController::anchoredFrame(const Rect& item, double height) const {
    const ScreenInfo screen = screenOf(item).value_or(standaloneScreen());
    const Rect& visible = screen.visibleFrame;
    // Centres the panel under the icon, then pushes it inside the visible frame. The inner max
    // matters on a screen narrower than the panel: std::clamp requires that the upper bound is not
    // below the lower one.
    const double x = std::clamp(item.midX() - width / 2, visible.minX(), std::max(visible.minX(), visible.maxX() - width));
    const double top = std::min(item.minY(), visible.maxY());
    return Rect{std::round(x), std::round(top - height), width, height};
}

void StatusPopoverController::showAnchored(const Rect& item) {
    if (isShown())
        return;
    // A tray in a panel at the bottom (or low on a side) leaves no room below its icon: the panel then
    // opens on its own, as it does without an icon.
    if (const std::optional<ScreenInfo> screen = screenOf(item); screen && item.midY() < screen->visibleFrame.midY()) {
        showStandalone();
        return;
    }
    // The order counts: the room is measured from `m_item`, and windowHeight needs both the room
    // and the height of the content just laid out.
    m_item = item;
    updateAvailableHeight(true);
    m_model.update(freshSnapshot());
    m_model.renewFocusToken();
    m_platform.quickPanelWindow.layoutContent();
    open(Form::anchored, anchoredFrame(item, windowHeight()));
    m_platform.statusBarItem.setHighlighted(true);
}

void StatusPopoverController::showStandalone() {
    if (isShown())
        return;
    // Drops the icon of an earlier opening, which has no bearing on a standalone panel.
    m_item.reset();
    const Rect visible = standaloneScreen().visibleFrame;
    m_model.setAvailableHeight(std::max(visible.height - bottomMargin, leastStandaloneRoom));
    m_model.update(freshSnapshot());
    m_model.renewFocusToken();
    m_platform.quickPanelWindow.layoutContent();
    const double h = windowHeight();
    // On a screen too small for the panel and its insets, the left and bottom insets win and the
    // panel runs over on the other sides.
    const double x = std::max(visible.minX() + standaloneInset, visible.maxX() - width - standaloneInset);
    const double y = std::max(visible.minY() + standaloneInset, visible.maxY() - h - standaloneInset);
    open(Form::standalone, Rect{x, y, width, h});
    logLine("quick panel: shown standalone at " + std::to_string(std::lround(x)) + "," +
            std::to_string(std::lround(y)) + " level " + std::to_string(level) + " (tray icon or panel hidden)");
}

void StatusPopoverController::open(Form form, const Rect& frame) {
    // Set before the window shows, so anything that runs during `show` already finds the panel
    // open. The later fit goes through `weakly` because the controller may be gone by then; if the
    // panel has merely closed, fitSize returns by itself.
    m_form = form;
    m_platform.quickPanelWindow.show(frame);
    raiseAboveBlack(form);
    // The first layout after showing may change the content's height.
    m_platform.runLoop.post(weakly([](StatusPopoverController& c) { c.fitSize(true); }));
    startWatching();
}

void StatusPopoverController::raiseAboveBlack(Form form) {
    const std::uint32_t number = m_platform.quickPanelWindow.windowNumber();
    // Without a window number there is nothing to place, and `m_placedLevel` stays as it was.
    if (number == 0)
        return;
    if (form == Form::anchored && m_placedLevel < level)
        logLine("quick panel: window level " + std::to_string(m_placedLevel) + ", raised to " + std::to_string(level) +
                " above the black");
    m_platform.panels.placeOwnWindow(number, level);
    m_placedLevel = level;
}

void StatusPopoverController::releaseLevel() {
    // Zero means that no level is held, so each placement is given back once.
    if (m_placedLevel == 0)
        return;
    m_platform.panels.forgetOwnWindow(m_platform.quickPanelWindow.windowNumber());
    m_placedLevel = 0;
}

void StatusPopoverController::startWatching() {
    // Assigning replaces a timer left from before, and the test below keeps the monitors from
    // being added twice.
    m_timer = m_platform.runLoop.makeTimer(refreshPeriod, TimerRepeat::repeating, refreshTolerance,
                                           weakly([](StatusPopoverController& c) { c.refresh(); }));
    if (!m_clickMonitors.empty())
        return;
    std::weak_ptr<bool> alive = m_alive;
    auto watch = [this, alive](const InputEvent& event) {
        if (alive.lock())
            outsideClick(event);
    };
    // Either registration can come back without an id; only the ids received are kept for removal.
    if (auto id = m_platform.input.addGlobalMonitor(mouseDowns, watch))
        m_clickMonitors.push_back(*id);
    if (auto id = m_platform.input.addLocalMonitor(mouseDowns, watch))
        m_clickMonitors.push_back(*id);
}

void StatusPopoverController::outsideClick(const InputEvent& event) {
    if (!isShown())
        return;
    // A click on the panel is its own; one on the status item runs the item's action, which closes it.
    if (m_platform.quickPanelWindow.frame().contains(event.location))
        return;
    // Closing here as well would leave the item's own action facing a panel that is already
    // closed.
    if (const std::optional<Rect> item = m_platform.statusBarItem.rectangle(); item && item->contains(event.location))
        return;
    close();
}

void StatusPopoverController::refresh() {
    if (!isShown())
        return;
    // The room comes first, since it caps the height that the fit at the end applies.
    updateAvailableHeight();
    m_model.update(freshSnapshot());
    m_platform.quickPanelWindow.layoutContent();
    fitSize(true);
}

void StatusPopoverController::close() {
    if (!isShown())
        return;
    m_platform.quickPanelWindow.hide();
    releaseLevel();
    didClose();
}

// Can run inside a click monitor's own callback, by way of outsideClick and `close`, so the
// monitors are then removed while that callback is still running. Clearing the list lets the next
// opening add them again.
void StatusPopoverController::didClose() {
    m_form = Form::closed;
    m_lastClosedAt = m_platform.clock.uptime();
    m_timer.reset();
    m_platform.statusBarItem.setHighlighted(false);
    for (MonitorId id : m_clickMonitors)
        m_platform.input.removeMonitor(id);
    m_clickMonitors.clear();
}

// Updates only the room; the next refresh fits the window to it.
void StatusPopoverController::displayChanged() {
    if (isShown())
        updateAvailableHeight();
}

} // namespace nokto
