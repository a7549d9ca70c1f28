// The settings window's life: building it when it is shown, fitting it to its screen, zooming, closing and
// letting it go, and keeping its level above the black while the black asks for it.
#include "settings/SettingsWindow.h"

#include "common/SettingsTable.h"
#include "platform/Input.h"
#include "settings/SettingsWindowGeometry.h"

#include <algorithm>
#include <cmath>

namespace nokto {

namespace {

// Disjoint or merely touching rectangles give 0. Both extents are tested before multiplying
// because two negative ones, as for screens set diagonally apart, would give a positive area.
double overlapArea(const Rect& a, const Rect& b) {
    const double w = std::min(a.maxX(), b.maxX()) - std::max(a.minX(), b.minX());
    const double h = std::min(a.maxY(), b.maxY()) - std::max(a.minY(), b.minY());
    return w > 0 && h > 0 ? w * h : 0;
}

bool differs(double a, double b, double tolerance) { return std::abs(a - b) > tolerance; }

} // namespace

// The caches are filled before the subscription exists, so settingsChanged first compares against
// what is really stored. The model's observer and the defaults callback both capture this; the
// observer's deferred part also carries a weak reference to m_alive, since the run loop may reach
// it after the window object is gone.
SettingsWindow::SettingsWindow(Services services, SettingsModel::Services model)
    : m_services(std::move(services)), m_model(std::move(model)) {
    m_zoom = settings::settingsZoom.read(m_services.defaults);
    m_advanced = settings::settingsAdvanced.read(m_services.defaults);
    m_defaultsSubscription = m_services.defaults.onChange([this] { settingsChanged(); });
    // Leaving home in Essentials outside the tour needs the Advanced layout. The model is looked at once the
    // change that moved it is complete (a tour restarting passes through "not running").
    m_model.observe([this, alive = std::weak_ptr<bool>(m_alive)] {
        // A burst of model changes posts a single check. The check reads the page when it runs, so
        // the last change counts.
        if (m_layoutCheckPending)
            return;
        m_layoutCheckPending = true;
        m_services.runLoop.post([this, alive] {
            if (alive.expired())
                return;
            // Cleared before the write below, because that write can lead through settingsChanged
            // to further model changes, and those must be able to post a check of their own.
            m_layoutCheckPending = false;
            if (m_model.page() != Page::home && m_model.page() != Page::onboarding && !m_model.tutorialActive &&
                !settings::settingsAdvanced.read(m_services.defaults))
                settings::settingsAdvanced.write(m_services.defaults, true);
        });
    });
}

SettingsWindow::~SettingsWindow() {
    *m_alive = false;
    m_services.defaults.unsubscribe(m_defaultsSubscription);
    // Zero means no subscription: no window was built, or tearDownClosedWindow has already ended
    // it.
    if (m_screensSubscription)
        m_services.screens.unsubscribe(m_screensSubscription);
}

void SettingsWindow::open(SettingsViewContext& context, std::optional<Page> page) {
    SettingsWindowHost& host = m_services.host;
    const bool created = !host.exists();
    if (created) {
        const std::vector<ScreenInfo> screens = m_services.screens.screens();
        // With no screen listed, a 1280 by 900 area stands in so that the window still gets a
        // usable size. The fitToScreen call further down then returns early and leaves that frame
        // as it is.
        const Rect visible = screens.empty() ? Rect{0, 0, 1280, 900} : screens.front().visibleFrame;
        const bool advanced = settings::settingsAdvanced.read(m_services.defaults) ||
                              (page && *page != Page::home && *page != Page::onboarding);
        const double zoom = settings::settingsZoom.read(m_services.defaults);
        const Size size = settingsContentSize(visible.size(), advanced, zoom);
        const Rect frame{visible.midX() - size.width / 2, visible.midY() - size.height / 2, size.width, size.height};
        host.create(context, frame);
        // These handlers capture this and are set again for each window built, since
        // tearDownClosedWindow destroys the previous one. Keys and close requests therefore reach
        // the same close().
        host.setKeyHandler([this](const SettingsKeyPress& key) { return handleKey(key); });
        host.setCloseRequestHandler([this] { close(); });
        host.setAttentionHandler([this] { m_model.attention(); });
        watchScreens();
        // Must precede applyLayout, which passes m_zoom to the host along with the width.
        m_zoom = zoom;
        applyLayout(settingsLayoutWidth(size.width, zoom));
        // setLevel may have run while no window existed and could then just store the level, so
        // the new window receives it here.
        if (m_level > 0)
            m_services.panels.placeOwnWindow(host.windowNumber(), m_level);
    }
    // A new window is centred; one that still exists keeps its top-left corner and is just brought
    // back within the margins. Without a page, the model stays on the page it had.
    fitToScreen(created);
    if (page == Page::onboarding)
        m_model.startTour(GuidedTourStep::screens);
    else if (page)
        m_model.setPage(*page);
    // Asking whether the black is up puts the window at its level before it shows.
    m_model.actions().isBlack();
    host.orderFront();
    m_model.recordActivity();
    m_model.windowOpened();
}

// A screen that changes its size, or the move to another screen, fits the window to the screen it then stands
// on, keeping its top-left corner: a window left at the size of a larger screen would run past the edges.
void SettingsWindow::watchScreens() {
    // This subscription belongs to the screens service and outlives the host's window, so it has
    // to be ended explicitly at teardown. The handler below covers the window moving between
    // screens that themselves stay unchanged.
    m_screensSubscription = m_services.screens.onScreensChanged([this] { fitToScreen(false); });
    m_services.host.setScreenChangeHandler([this] { fitToScreen(false); });
}

// Picks the screen whose visible frame overlaps the window most. The result is a copy because the
// list it is found in is local to this call.
std::optional<ScreenInfo> SettingsWindow::screenOfWindow() const {
    const std::vector<ScreenInfo> screens = m_services.screens.screens();
    if (screens.empty())
        return std::nullopt;
    const Rect frame = m_services.host.frame();
    const ScreenInfo* best = &screens.front();
    // Starting below zero lets the first screen win even when the window overlaps none. On equal
    // areas the earlier screen is kept, as the comparison is strict.
    double bestArea = -1;
    for (const ScreenInfo& screen : screens) {
        const double area = overlapArea(screen.visibleFrame, frame);
        if (area > bestArea) {
            bestArea = area;
            best = &screen;
        }
    }
    return *best;
}

// Rates below 0.5 would round to 0 frames, so they count as unknown, like a rate that is not
// finite. For example, 59.94 gives 60, and anything above 1000 gives 1000.
int SettingsWindow::hostScreenMaxFPS() const {
    if (!m_services.host.exists())
        return 0;
    const std::optional<ScreenInfo> screen = screenOfWindow();
    if (!screen || !std::isfinite(screen->refreshRate) || screen->refreshRate < 0.5)
        return 0;
    return int(std::lround(std::min(screen->refreshRate, 1000.0)));
}

// The rectangle carries a size with its origin at zero; callers place it. The layout width is
// derived from the size after capping, so it can be smaller than the unzoomed width when the
// screen limits the zoomed window.
SettingsWindow::Fit SettingsWindow::fitFor(const ScreenInfo& screen, bool advanced) const {
    const double zoom = settings::settingsZoom.read(m_services.defaults);
    // The window is frameless: its frame is its content.
    const Size size = settingsContentSize(screen.visibleFrame.size(), advanced, zoom);
    return {Rect{0, 0, size.width, size.height}, settingsLayoutWidth(size.width, zoom)};
}

// Keeps up to 20 points free on each side, or half of the spare room when there is less. In an
// area 1000 wide, a frame of 970 gets a margin of 15 and can stand just at 15 from the left. If
// the frame is larger than the area, the margin is 0 and the later std::min wins: the right and
// top edges stay flush, and the excess runs out at the left and bottom.
Rect SettingsWindow::clampedInto(Rect frame, const Rect& visible) {
    const double horizontal = std::max(0.0, std::min((visible.width - frame.width) / 2, 20.0));
    const double vertical = std::max(0.0, std::min((visible.height - frame.height) / 2, 20.0));
    frame.x = std::max(frame.x, visible.minX() + horizontal);
    frame.x = std::min(frame.x, visible.maxX() - frame.width - horizontal);
    frame.y = std::max(frame.y, visible.minY() + vertical);
    frame.y = std::min(frame.y, visible.maxY() - frame.height - vertical);
    return frame;
}

void SettingsWindow::fitToScreen(bool center) {
    // Changing the layout or frame can set off the screen handlers, which call this method again;
    // the flag makes such a nested call return at once.
    if (m_fitting || !m_services.host.exists())
        return;
    const std::optional<ScreenInfo> screen = screenOfWindow();
    if (!screen)
        return;
    m_fitting = true;
    const Fit fit = fitFor(*screen, settings::settingsAdvanced.read(m_services.defaults));
    const Rect current = m_services.host.frame();
    const Rect& visible = screen->visibleFrame;
    Rect frame = fit.frame;
    if (center) {
        frame.x = visible.midX() - frame.width / 2;
        frame.y = visible.midY() - frame.height / 2;
    } else {
        frame.x = current.minX();
        // y grows upwards, so holding the top edge means deriving the origin from maxY. A window
        // 800 high with its top at 850 that shrinks to 600 moves its origin from 50 to 250.
        frame.y = current.maxY() - frame.height;
    }
    frame = clampedInto(frame, visible);
    // The view learns its new width before the frame changes, so that it is laid out for the size
    // it is about to get. Differences up to half a point are ignored.
    if (differs(m_contentWidth, fit.contentWidth, 0.5))
        applyLayout(fit.contentWidth);
    if (frame != current)
        m_services.host.setFrame(frame, false);
    m_fitting = false;
}

void SettingsWindow::refit(bool advanced, bool animate) {
    if (!m_services.host.exists())
        return;
    const std::optional<ScreenInfo> screen = screenOfWindow();
    if (!screen)
        return;
    const Fit fit = fitFor(*screen, advanced);
    const Rect current = m_services.host.frame();
    const bool newLayout = differs(m_contentWidth, fit.contentWidth, 0.5);
    // Differences of up to a point in the frame do not count, so a setting change that leaves the
    // size as it was does not move the window back from where the user put it.
    if (!newLayout && !differs(current.width, fit.frame.width, 1) && !differs(current.height, fit.frame.height, 1))
        return;
    Rect frame = fit.frame;
    frame.x = current.midX() - frame.width / 2;
    frame.y = current.maxY() - frame.height;
    frame = clampedInto(frame, screen->visibleFrame);
    if (newLayout)
        applyLayout(fit.contentWidth);
    // Animation needs both the caller's wish and reduced motion being off.
    m_services.host.setFrame(frame, animate && !m_model.actions().reduceMotion());
}

void SettingsWindow::applyLayout(double contentWidth) {
    m_contentWidth = contentWidth;
    m_services.host.setLayout(contentWidth, m_zoom);
}

// Only the stored value is changed here. The subscription made in the constructor brings the
// change to settingsChanged, which resizes the window, so a zoom written elsewhere takes the same
// path.
double SettingsWindow::stepZoom(int direction) {
    const double result = settingsZoomStep(settings::settingsZoom.read(m_services.defaults), direction);
    settings::settingsZoom.write(m_services.defaults, std::min(result, 1.5));
    return result;
}

// Runs for a change to any stored setting, so the cached zoom and layout decide whether there is
// something to do. The caches are updated first: later steps read m_zoom, and a nested call then
// finds nothing new and returns.
void SettingsWindow::settingsChanged() {
    const double zoom = settings::settingsZoom.read(m_services.defaults);
    const bool advanced = settings::settingsAdvanced.read(m_services.defaults);
    const bool zoomChanged = zoom != m_zoom;
    const bool layoutChanged = advanced != m_advanced;
    if (!zoomChanged && !layoutChanged)
        return;
    m_zoom = zoom;
    m_advanced = advanced;
    if (zoomChanged)
        m_model.recordActivity();
    // The other pages need the Advanced layout. Staying on one would let the constructor's
    // deferred check switch Advanced on again.
    if (layoutChanged && !advanced && m_model.page() != Page::home)
        m_model.setPage(Page::home);
    // Without a window the caches are still kept current; open reads the stored values afresh when
    // it builds one.
    if (!m_services.host.exists())
        return;
    // The new zoom goes out with the old width at once, because refit skips the layout call when
    // the width stays the same. At a larger zoom on a roomy screen the frame grows while the
    // layout width does not.
    if (zoomChanged)
        m_services.host.setLayout(m_contentWidth, m_zoom);
    refit(advanced, true);
}

bool SettingsWindow::handleKey(const SettingsKeyPress& key) {
    // Shift is not looked at, which is why the shifted forms "W", "+" and "_" can match below.
    // Option or Command held as well leaves the key to others.
    const bool control = key.modifiers & modifierControl;
    const bool others = key.modifiers & (modifierOption | modifierCommand);
    if (!control || others || (m_services.recordingShortcut && m_services.recordingShortcut()))
        return false;
    using Keypad = SettingsKeyPress::Keypad;
    if (key.text == "w" || key.text == "W") {
        close();
        return true;
    }
    if (key.text == "+" || key.text == "=" || key.keypad == Keypad::plus) {
        stepZoom(+1);
        return true;
    }
    if (key.text == "-" || key.text == "_" || key.keypad == Keypad::minus) {
        stepZoom(-1);
        return true;
    }
    if (key.text == "0" || key.keypad == Keypad::zero) {
        settings::settingsZoom.write(m_services.defaults, 1.0);
        return true;
    }
    return false;
}

// Does nothing for a window already hidden, so the model hears of each closing once. The
// destruction is deferred because close can be running inside the host's own key or close handler,
// which must return before the host's window goes.
void SettingsWindow::close() {
    if (!m_services.host.exists() || !m_services.host.isVisible())
        return;
    m_model.windowClosed();
    m_model.removeScreensObserver();
    m_services.host.orderOut();
    std::weak_ptr<bool> alive = m_alive;
    m_services.runLoop.post([this, alive] {
        if (!alive.expired())
            tearDownClosedWindow();
    });
}

// A turn after closing, the window goes with its view and all they hold, unless it was shown again at once.
void SettingsWindow::tearDownClosedWindow() {
    SettingsWindowHost& host = m_services.host;
    // open may have shown the window again before this turn, and closing twice can post this
    // twice; either way there is nothing to destroy.
    if (!host.exists() || host.isVisible())
        return;
    // The number has to be read while the window still exists. m_level itself is kept, so the next
    // window built is placed at it again.
    if (m_level > 0)
        m_services.panels.forgetOwnWindow(host.windowNumber());
    if (m_screensSubscription) {
        m_services.screens.unsubscribe(m_screensSubscription);
        m_screensSubscription = 0;
    }
    host.destroy();
}

void SettingsWindow::setLevel(int level) {
    if (level == m_level)
        return;
    // Stored even without a window, for open to apply. The model's observers are told after the
    // store, so they read the new level.
    m_level = level;
    // The views draw differently above the black (their chrome follows the pointer there).
    m_model.changed();
    const std::uint32_t number = m_services.host.windowNumber();
    if (!number)
        return;
    if (level > 0)
        m_services.panels.placeOwnWindow(number, level);
    else
        m_services.panels.forgetOwnWindow(number);
}

} // namespace nokto
