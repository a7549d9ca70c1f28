// The modes provider of the program: Custom mode's store, actions and reveals, Follow the mouse and Work
// Focus through the hub's own operations, and the companion rule, behind the hub's questions.
#include "modes/ProgramModes.h"

#include "common/Log.h"
#include "common/SettingsTable.h"
#include "modes/PointerPanels.h"
#include "platform/Platform.h"

#include <cmath>

namespace nokto {

// The readers capture references to the platform's services, not to the Platform argument, so they
// may outlive that argument but not the services.
CustomStore::Readers customStoreReaders(const Platform& platform) {
    CustomStore::Readers readers;
    Workspace& workspace = platform.workspace;
    WindowList& windowList = platform.windowList;
    // An unknown process and an app with an empty id give the same answer: none.
    readers.bundleID = [&workspace](const WindowInfo& w) -> std::optional<std::string> {
        const auto app = workspace.app(w.pid);
        if (!app || app->bundleId.empty())
            return std::nullopt;
        return app->bundleId;
    };
    readers.processIdentity = [&workspace](std::int32_t pid) -> std::optional<CustomStore::ProcessToken> {
        if (pid <= 0)
            return std::nullopt;
        const auto app = workspace.app(pid);
        // Written as !(x > 0) so that NaN is refused too; the isfinite test then catches infinity,
        // which could not be converted to an integer below.
        if (!app || !(app->launchDate > 0) || !std::isfinite(app->launchDate))
            return std::nullopt;
        const double whole = std::floor(app->launchDate);
        // A launch date of 100.25 becomes 100 seconds and 250000 microseconds. A fraction such as
        // 0.9999997 rounds to 1000000, which the cap below brings back to 999999 so that the
        // microseconds stay within one second.
        const auto micro = std::uint64_t(std::llround((app->launchDate - whole) * 1e6));
        return CustomStore::ProcessToken{std::uint64_t(whole), std::min<std::uint64_t>(micro, 999'999)};
    };
    // Asks the window list for the record by id at each call instead of using what the WindowInfo
    // carries. A window that is gone, has no title or has an empty one gives none.
    readers.windowTitle = [&windowList](const WindowInfo& w) -> std::optional<std::string> {
        const Value records = windowList.windowRecord(w.id);
        const Value::Array* list = records.asArray();
        if (!list || list->empty())
            return std::nullopt;
        const auto title = list->front()[WindowKeys::name].asString();
        if (!title || title->empty())
            return std::nullopt;
        return title;
    };
    readers.windowPresence = [&windowList](std::uint32_t id) { return Windows::presence(windowList, id); };
    Clock& clock = platform.clock;
    readers.now = [&clock] { return clock.now(); };
    return readers;
}

ProgramModes::ProgramModes(const Platform& platform) : m_platform(platform) {}

// The monitor's callback holds a reference to the focus hub, so it must not stay registered once
// this object is gone.
ProgramModes::~ProgramModes() {
    if (m_clickMonitor)
        m_platform.input.removeMonitor(*m_clickMonitor);
}

// Neither hub is owned, so both must outlive this object's use of them. Until this call the
// forwarding methods below do nothing or give an empty answer, and customMode() must not be used
// because it dereferences m_custom.
void ProgramModes::connectHub(CustomHub& hub, FocusHub& focus) {
    m_hub = &hub;
    m_focus = &focus;
    Defaults& defaults = m_platform.defaults;
    // The store and the trigger setting are handed over as callables: the store can still be made
    // on first use, and a changed setting is seen the next time it is asked for.
    m_custom = std::make_unique<CustomMode>(
        hub, [this]() -> CustomStore& { return customStore(); },
        [&defaults] { return settings::customTrigger.read(defaults) == "click"; });
}

CustomStore& ProgramModes::customStore() {
    // Made once and kept until this object is destroyed, so references handed out earlier stay
    // valid across later calls.
    if (!m_store)
        m_store = std::make_unique<CustomStore>(m_platform.defaults, customStoreReaders(m_platform),
                                                [](const std::string& line) { logLine(line); });
    return *m_store;
}

// Called for its side effect: it makes the store now, so that a later question does not have to.
void ProgramModes::loadCustomStore() { customStore(); }

void ProgramModes::installClickMonitor() {
    // A second monitor would pass every click to the hub twice, and without a focus hub there is
    // nothing to pass it to. A call made before connectHub therefore installs nothing and has to
    // be repeated afterwards.
    if (m_clickMonitor || !m_focus)
        return;
    FocusHub& focus = *m_focus;
    m_clickMonitor = m_platform.input.addGlobalMonitor(maskOf(InputEventType::leftMouseDown),
                                                       [&focus](const InputEvent& e) { focus.handleGlobalClick(e.location); });
}

void ProgramModes::fillCustomScene(CustomScene& scene) {
    if (m_custom)
        m_custom->fillScene(scene);
}

void ProgramModes::refreshCustomActions() {
    if (m_custom)
        m_custom->refreshActions();
}

void ProgramModes::pruneCustomReveals() {
    if (m_custom)
        m_custom->clearReveals();
}

// Goes straight to the store, so it answers before connectHub as well and may be the call that
// creates the store.
bool ProgramModes::customRestDark() { return customStore().restDark(); }

std::optional<std::pair<WindowInfo, bool>> ProgramModes::customWindowAt(Point point) {
    return m_custom ? m_custom->windowAt(point) : std::nullopt;
}

std::vector<Rect> ProgramModes::customWindowFrames() {
    std::vector<Rect> out;
    if (!m_custom)
        return out;
    // Custom mode's windows have window-server bounds; one height, read before the loop, converts
    // them all to screen coordinates in the same way.
    const double H = firstScreenHeight(m_platform.screens.screens());
    for (const WindowInfo& w : m_custom->windows())
        out.push_back(toScreen(w.bounds, H));
    return out;
}

// Names no window: it runs the upkeep of the reveals with the given time and input state.
void ProgramModes::revealCustomWindow(WallTime now, bool recentInput) {
    if (m_custom)
        m_custom->maintainReveals(now, recentInput);
}

void ProgramModes::updateCustomRevealDrag(const WindowInfo& window, WallTime now) {
    if (m_custom)
        m_custom->revealVanishedWindow(window, now);
}

// Without Custom mode no effect can be closing, so the answer is false.
bool ProgramModes::customEffectClosing(std::uint32_t windowNumber) {
    return m_custom && m_custom->isClosing(windowNumber);
}

void ProgramModes::finishCustomEffect(std::uint32_t windowNumber) {
    if (m_custom)
        m_custom->finishGoingDark(windowNumber);
}

// --- Work Focus ---------------------------------------------------------------------------------------------

void ProgramModes::applyWorkFocusState() {
    if (m_focus)
        m_focus->resumePendingMode();
}

void ProgramModes::trackActiveWindow() {
    if (m_focus)
        m_focus->trackActiveWindow();
}

bool ProgramModes::activeWindowTrackDue() { return m_focus && m_focus->activeWindowTrackDue(); }

// None can mean that no hub is connected or that the hub has no such window; callers cannot tell
// the two apart.
std::optional<std::uint32_t> ProgramModes::lastActiveWindow() {
    return m_focus ? m_focus->lastActiveWindow() : std::nullopt;
}

std::vector<WindowInfo> ProgramModes::workFocusLitWindows(const std::vector<WindowInfo>& windows,
                                                          const std::vector<ScreenInfo>& screens) {
    return m_focus ? m_focus->workFocusLitWindows(windows, screens) : std::vector<WindowInfo>{};
}

void ProgramModes::fadeBlackPanels(double level) {
    if (m_focus)
        m_focus->fadeBlackPanels(level);
}

void ProgramModes::rememberWorkWindow(const WindowInfo& window) {
    // Only the id is handed on, so the hub does not get the bounds or title in this WindowInfo.
    if (m_focus)
        m_focus->rememberWorkWindow(window.id);
}

void ProgramModes::applyWorkFocusLighting() {
    if (m_focus)
        m_focus->applyWorkFocusLighting();
}

// --- Follow the mouse, clicks and drags -----------------------------------------------------------------

bool ProgramModes::clickHitsLitWindow(Point point) {
    // The hub has already taken a click on a lit hole as one on a video's controls: the window clicked
    // through the black becomes the last used one.
    if (m_focus)
        m_focus->noteClickedWindow(point);
    // False on every path: the method is called for the note it takes, not for its answer.
    return false;
}

void ProgramModes::trackPointer(Point point, const std::string& who) {
    if (m_focus)
        m_focus->followClick(point, who);
}

void ProgramModes::raiseClickedWindow(Point point) {
    if (m_focus)
        m_focus->raiseClickedWindow(point);
}

bool ProgramModes::noteVideoControlClick(Point point) { return m_focus && m_focus->noteVideoControlClick(point); }

void ProgramModes::updateDragHoverTarget(WallTime now) {
    if (m_focus)
        m_focus->updateDragHoverTarget(now);
}

bool ProgramModes::windowDragMoveActive() { return m_focus && m_focus->windowDragMoveActive(); }

void ProgramModes::followPointer(bool force) {
    if (m_focus)
        m_focus->followPointer(force);
}

void ProgramModes::updateWindowDrag() {
    if (m_focus)
        m_focus->updateWindowDrag();
}

void ProgramModes::pointerMotionTick(WallTime now) {
    if (m_focus)
        m_focus->pointerMotionTick(now);
}

// Starts nothing itself; it reports whether the hub wants the high rate for a window drag.
bool ProgramModes::beginWindowDragTracking() { return m_focus && m_focus->highRateWindowDrag(); }

bool ProgramModes::startPointerMotion() {
    // Every pulse first does the pointer bookkeeping; the hub then goes on with its own pulse.
    if (m_focus)
        m_focus->pointerMotionTick(m_platform.clock.now());
    return false;
}

// One of the few questions put to the custom hub and not to the focus hub.
bool ProgramModes::leftMouseDown() { return m_hub && m_hub->leftMouseDown(); }

std::optional<std::pair<std::uint32_t, std::int32_t>> ProgramModes::lastVideoControlWindow() {
    return m_focus ? m_focus->lastVideoControlWindow() : std::nullopt;
}

// The distant past stands for a grace period that ended long ago, so a comparison with the present
// finds none running.
WallTime ProgramModes::videoControlGraceUntil() { return m_focus ? m_focus->videoControlGraceUntil() : distantPast; }

void ProgramModes::restoreModeLighting(const ModeLightingRequest& request) {
    // The request carries the window, the reason and the hold time; the moment it starts from is
    // read here, when the call is made.
    if (m_focus)
        m_focus->lightWindowInUse(request.window, m_platform.clock.now(), request.who, request.holdSeconds);
}

void ProgramModes::raiseSpotlightWindow(int session, const WindowInfo& window, const std::vector<WindowInfo>& hiding,
                                        const std::string& suffix) {
    if (m_focus)
        m_focus->logSpotRaise(session, window, hiding, suffix);
}

bool ProgramModes::popUpMenuAt(WindowPoint point) {
    // The qualifier is needed because the unqualified name would find this member and hide the
    // free function. Absent records give false there.
    return m_focus && nokto::popUpMenuAt(m_focus->sceneSystemRecords(), point);
}

void ProgramModes::keyTyped(std::int32_t pid, const InputEvent& key) {
    if (m_focus)
        m_focus->lightTypingWindow(pid, key);
}

// --- Companions -------------------------------------------------------------------------------------------

std::vector<WindowInfo> ProgramModes::addCompanionWindows(const std::set<std::uint32_t>& anchors,
                                                          const std::vector<WindowInfo>& windows) {
    // The companion rule is a member of this object and needs no hub, so these calls work before
    // connectHub too.
    return m_companions.addCompanionWindows(anchors, windows);
}

bool ProgramModes::isCompanionWindow(const WindowInfo& window, const WindowInfo& of) {
    return m_companions.isCompanionWindow(window, of, CompanionRecord::yes);
}

// Without the qualifier this would call itself without end, as the member has the same name and
// parameter.
bool ProgramModes::isUtilityApp(const std::string& owner) { return nokto::isUtilityApp(owner); }

// Prunes the companion memory alone; the custom store and the reveals are left as they are.
void ProgramModes::pruneWindowCaches(const std::unordered_set<std::uint32_t>& listed) { m_companions.prune(listed); }

} // namespace nokto
