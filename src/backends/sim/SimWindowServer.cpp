/*
 * Models a desktop's window server in memory: ordinary windows, raw records and the program's own
 * panels share one stack of numbers, m_stack, held back to front and ordered by level. Listing and
 * hit testing walk it in reverse, so they meet the front entry first. Panels are in the stack only
 * while visible, whereas hidden windows keep their place and are filtered by their onScreen flag.
 * Changes bump counters that callers can compare, and fades and move notices finish later through
 * the run loop.
 */
#include "backends/sim/SimWindowServer.h"

#include "backends/sim/SimPanelPaint.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace nokto {

namespace {

Value boundsValue(const WindowRect& r) {
    return Value(Value::Object{{"x", r.x}, {"y", r.y}, {"width", r.width}, {"height", r.height}});
}

} // namespace

SimWindowServer::SimWindowServer(SimRunLoop& runLoop, const SimScreens& screens, std::function<pid_t()> ownPid)
    : m_runLoop(runLoop), m_screens(screens), m_ownPid(std::move(ownPid)), m_alive(std::make_shared<bool>(true)) {}

// Posted callbacks that use the server hold a weak pointer to this flag, so one that fires after
// the server is gone finds it expired and leaves the members alone.
SimWindowServer::~SimWindowServer() { *m_alive = false; }

// ---- stacking -------------------------------------------------------------------------------------------

SimWindowServer::EntryKind SimWindowServer::kindOf(std::uint32_t number) const {
    if (m_panelByNumber.count(number))
        return EntryKind::panel;
    if (m_raw.count(number))
        return EntryKind::raw;
    // A number found in neither map counts as a window. hitTest then looks it up with at(), which
    // throws for an unknown number, so m_stack must hold only numbers that still exist.
    return EntryKind::window;
}

int SimWindowServer::levelOf(std::uint32_t number) const {
    if (auto it = m_panelByNumber.find(number); it != m_panelByNumber.end())
        return m_panels.at(it->second).config.level;
    if (auto it = m_raw.find(number); it != m_raw.end())
        return it->second.layer;
    if (auto it = m_windows.find(number); it != m_windows.end())
        return it->second.spec.layer;
    return 0;
}

void SimWindowServer::unstack(std::uint32_t number) {
    noteChanged();
    std::erase(m_stack, number);
}

void SimWindowServer::stackAt(std::size_t index, std::uint32_t number) {
    noteChanged();
    // The index counts from the back, and one past the end is clamped to the front.
    m_stack.insert(m_stack.begin() + std::ptrdiff_t(std::min(index, m_stack.size())), number);
}

// Puts the entry in front of its own level but behind higher ones. With levels 0, 0, 3, 25 from
// the back, an entry of level 3 passes the first three and lands at index 3. Taking it out and
// putting it in both note a change, so m_changes grows by 2 even when the order ends up the same.
void SimWindowServer::stackAtFront(std::uint32_t number) {
    unstack(number);
    const int level = levelOf(number);
    std::size_t index = 0;
    while (index < m_stack.size() && levelOf(m_stack[index]) <= level)
        ++index;
    stackAt(index, number);
}

void SimWindowServer::stackAtBack(std::uint32_t number) {
    unstack(number);
    const int level = levelOf(number);
    std::size_t index = 0;
    // The strict comparison stops at the first entry of the same level: with levels 0, 0, 3, 25,
    // an entry of level 3 lands at index 2, behind its equals.
    while (index < m_stack.size() && levelOf(m_stack[index]) < level)
        ++index;
    stackAt(index, number);
}

std::vector<std::uint32_t> SimWindowServer::stackingOrder() const {
    return {m_stack.rbegin(), m_stack.rend()};
}

// ---- the window list -------------------------------------------------------------------------------------

Value SimWindowServer::recordOf(std::uint32_t number) const {
    // A raw record is returned exactly as it was given, with no field added or checked.
    if (auto it = m_raw.find(number); it != m_raw.end())
        return it->second.record;
    if (auto it = m_panelByNumber.find(number); it != m_panelByNumber.end()) {
        const SimPanel& panel = m_panels.at(it->second);
        return Value(Value::Object{
            {WindowKeys::number, number},
            {WindowKeys::ownerPid, static_cast<long long>(m_ownPid ? m_ownPid() : 0)},
            {WindowKeys::ownerName, ownOwnerName},
            {WindowKeys::name, panel.config.title},
            {WindowKeys::layer, panel.config.level},
            {WindowKeys::bounds, boundsValue(toWindowServer(panel.config.frame, m_screens.firstScreenHeight()))},
            {WindowKeys::alpha, alpha(it->second)},
            {WindowKeys::isOnscreen, panel.visible},
        });
    }
    auto it = m_windows.find(number);
    if (it == m_windows.end())
        return Value();
    const SimWindowSpec& spec = it->second.spec;
    Value::Object record{
        {WindowKeys::number, number},
        {WindowKeys::ownerPid, static_cast<long long>(spec.pid)},
        {WindowKeys::ownerName, spec.owner},
        {WindowKeys::name, spec.title},
        {WindowKeys::layer, spec.layer},
        {WindowKeys::bounds, boundsValue(spec.bounds)},
        {WindowKeys::alpha, spec.alpha},
        {WindowKeys::isOnscreen, spec.onScreen},
    };
    // Erasures and overrides are applied last, so they change only what a reader of the record
    // sees; stacking, visibility and hit testing go on using the spec.
    for (const std::string& key : it->second.erased)
        record.erase(key);
    for (const auto& [key, value] : it->second.overrides)
        record[key] = value;
    return Value(std::move(record));
}

Value SimWindowServer::onScreenWindows() {
    ++m_listReads;
    if (m_listFails)
        return Value();
    Value::Array list;
    for (auto it = m_stack.rbegin(); it != m_stack.rend(); ++it) {
        // The filter reads the spec, so overriding the on-screen field of the record does not hide
        // a window. Panels and raw records are not in m_windows and pass straight through.
        if (auto w = m_windows.find(*it); w != m_windows.end() && !w->second.spec.onScreen)
            continue;
        list.push_back(recordOf(*it));
    }
    return Value(std::move(list));
}

void SimWindowServer::noteChanged(WindowListChange change) {
    // The counters move before the observer runs, so it can read the new counts. Callers such as
    // moveWindow and unstack note the change before they make it, so an observer that reads the
    // list from inside the call still gets the old state.
    ++m_changes;
    if (change == WindowListChange::stacking)
        ++m_stackingChanges;
    if (m_changesObserver)
        m_changesObserver(change);
}

std::optional<std::uint64_t> SimWindowServer::changeCount() {
    // During a fade the alpha in the records moves with the clock while no counter does, so no
    // count could vouch for an unchanged list.
    if (m_listFails || !m_fades.empty())
        return std::nullopt;
    return m_changes;
}

std::optional<std::uint64_t> SimWindowServer::stackingChangeCount() {
    if (m_listFails || !m_fades.empty())
        return std::nullopt;
    return m_stackingChanges;
}

// Keeps two outcomes apart: a failing list gives a missing value, an unknown number an empty
// array. A hidden window still has a record, since onScreen is not looked at here.
Value SimWindowServer::windowRecord(std::uint32_t windowNumber) {
    ++m_recordReads;
    if (m_listFails)
        return Value();
    Value record = recordOf(windowNumber);
    if (record.isMissing())
        return Value(Value::Array{});
    return Value(Value::Array{std::move(record)});
}

std::optional<WindowImage> SimWindowServer::windowImage(std::uint32_t windowNumber, const WindowRect& area) {
    // Counted and reported before the checks below, so refused captures show up too.
    ++m_captures;
    if (m_captureObserver)
        m_captureObserver(windowNumber);
    if (m_listFails || m_failingCaptures.count(windowNumber) || !area.isFinite() || area.width > 32767 ||
        area.height > 32767)
        return std::nullopt;
    // Only ordinary windows have an image; panels and raw records give nullopt. A window with
    // onScreen false can still be captured.
    auto it = m_windows.find(windowNumber);
    if (it == m_windows.end())
        return std::nullopt;
    const WindowRect bounds = it->second.spec.bounds;
    if (!intersection(area, bounds))
        return std::nullopt;
    const auto picture = m_pictures.find(windowNumber);
    const std::uint32_t flat = simpaint::overPixel(it->second.spec.color, 0);
    WindowImage out;
    out.width = int(std::lround(area.width));
    out.height = int(std::lround(area.height));
    // Starts fully transparent, and pixels of the area that fall outside the window stay that way.
    out.rgba.assign(std::size_t(out.width) * std::size_t(out.height) * 4, 0);
    out.hdr = picture != m_pictures.end() && picture->second.hdr;
    for (int y = 0; y < out.height; ++y) {
        // Position of this row inside the window. If the area starts 10 points above the window,
        // the first ten rows get -10 to -1 and are skipped.
        const double localY = std::floor(area.y - bounds.y) + y;
        if (localY < 0 || localY >= bounds.height)
            continue;
        for (int x = 0; x < out.width; ++x) {
            const double localX = std::floor(area.x - bounds.x) + x;
            if (localX < 0 || localX >= bounds.width)
                continue;
            std::uint8_t* target = out.rgba.data() + (std::size_t(y) * std::size_t(out.width) + std::size_t(x)) * 4;
            if (picture == m_pictures.end()) {
                // The flat colour is packed with alpha in the top byte, then red, green and blue,
                // while the image wants the bytes in the order red, green, blue, alpha.
                target[0] = std::uint8_t(flat >> 16);
                target[1] = std::uint8_t(flat >> 8);
                target[2] = std::uint8_t(flat);
                target[3] = std::uint8_t(flat >> 24);
                continue;
            }
            const WindowImage& p = picture->second;
            // Stretches the picture over the window by nearest pixel: in a window 200 wide with a
            // picture 400 wide, column 50 reads pixel 100. Because localX is below the width of
            // the bounds, the result stays below the width of the picture.
            const int px = int(localX * p.width / bounds.width);
            const int py = int(localY * p.height / bounds.height);
            const std::uint8_t* source = p.rgba.data() + (std::size_t(py) * std::size_t(p.width) + std::size_t(px)) * 4;
            std::copy(source, source + 4, target);
        }
    }
    return out;
}

// The picture is kept by number apart from the window, so it can be set before the window exists;
// closeWindow drops it. No change is noted.
void SimWindowServer::setWindowPicture(std::uint32_t number, WindowImage picture) {
    m_pictures[number] = std::move(picture);
}

void SimWindowServer::setCaptureFails(std::uint32_t number, bool fails) {
    if (fails)
        m_failingCaptures.insert(number);
    else
        m_failingCaptures.erase(number);
}

// ---- other apps' windows ---------------------------------------------------------------------------------

std::uint32_t SimWindowServer::addWindow(const SimWindowSpec& spec) {
    const std::uint32_t number = m_nextNumber++;
    m_windows.emplace(number, ForeignWindow{spec, {}, {}});
    stackAtFront(number);
    return number;
}

// Reusing a number replaces the window whole, including its overridden and erased fields, and
// restacks it at the front of its layer.
void SimWindowServer::addWindowNumbered(std::uint32_t number, const SimWindowSpec& spec) {
    m_windows.insert_or_assign(number, ForeignWindow{spec, {}, {}});
    stackAtFront(number);
}

const SimWindowSpec* SimWindowServer::window(std::uint32_t number) const {
    auto it = m_windows.find(number);
    return it == m_windows.end() ? nullptr : &it->second.spec;
}

// Notes a change even for an unknown number or equal bounds, but tells m_ownWindowMoved only when
// a window with our pid really moved.
void SimWindowServer::moveWindow(std::uint32_t number, const WindowRect& bounds) {
    noteChanged(WindowListChange::inPlace);
    const auto it = m_windows.find(number);
    if (it == m_windows.end())
        return;
    const bool moved = !(it->second.spec.bounds == bounds);
    it->second.spec.bounds = bounds;
    if (!moved || !m_ownPid || it->second.spec.pid != m_ownPid())
        return;
    std::weak_ptr<bool> alive = m_alive;
    // Posted rather than called, so the handler runs from the run loop after the caller has
    // finished its own work. The handler is looked up at that time, not now.
    m_runLoop.post([this, alive, number] {
        if (!alive.expired() && *alive.lock() && m_ownWindowMoved)
            m_ownWindowMoved(number);
    });
}

void SimWindowServer::setWindowAlpha(std::uint32_t number, double alpha) {
    noteChanged();
    if (auto it = m_windows.find(number); it != m_windows.end())
        it->second.spec.alpha = alpha;
}

void SimWindowServer::setWindowColor(std::uint32_t number, Color color) {
    if (auto it = m_windows.find(number); it != m_windows.end())
        it->second.spec.color = color;
}

void SimWindowServer::setWindowTitle(std::uint32_t number, const std::string& title) {
    noteChanged(WindowListChange::inPlace);
    if (auto it = m_windows.find(number); it != m_windows.end())
        it->second.spec.title = title;
}

void SimWindowServer::setWindowOnScreen(std::uint32_t number, bool onScreen) {
    noteChanged();
    if (auto it = m_windows.find(number); it != m_windows.end())
        it->second.spec.onScreen = onScreen;
}

void SimWindowServer::setWindowPassesClicks(std::uint32_t number, bool passes) {
    noteChanged();
    if (auto it = m_windows.find(number); it != m_windows.end())
        it->second.spec.passesClicks = passes;
}

// The layer is stored first because stackAtFront reads it back through levelOf. Unlike setLevel
// for panels, this restacks even when the layer stays the same.
void SimWindowServer::setWindowLayer(std::uint32_t number, int layer) {
    auto it = m_windows.find(number);
    if (it == m_windows.end())
        return;
    it->second.spec.layer = layer;
    stackAtFront(number);
}

void SimWindowServer::raiseWindow(std::uint32_t number) {
    if (m_windows.count(number))
        stackAtFront(number);
}

int SimWindowServer::restackAbove(std::uint32_t number) {
    constexpr int badWindow = 3; // the code the X server gives a window that is gone
    if (!m_windows.count(number))
        return badWindow;
    stackAtFront(number);
    return 0;
}

// Goes to the back of its own layer only, so windows in lower layers remain behind it.
int SimWindowServer::restackBelow(std::uint32_t number) {
    constexpr int badWindow = 3;
    if (!m_windows.count(number))
        return badWindow;
    stackAtBack(number);
    return 0;
}

void SimWindowServer::lowerWindow(std::uint32_t number) {
    if (m_windows.count(number))
        stackAtBack(number);
}

void SimWindowServer::closeWindow(std::uint32_t number) {
    // Dropping the remembered layer makes a later forgetOwnWindow for this number do nothing.
    m_ownWindowLayers.erase(number);
    m_pictures.erase(number);
    m_failingCaptures.erase(number);
    // The number may belong to either map, and the sum tells whether one held it. For an unknown
    // number or a panel nothing is erased, so neither the stack nor the counters change.
    if (m_windows.erase(number) + m_raw.erase(number) > 0)
        unstack(number);
}

void SimWindowServer::closeWindowsOf(pid_t pid) {
    // Numbers are gathered first because closeWindow erases from m_windows, which would invalidate
    // the iterator of a loop still running over it.
    std::vector<std::uint32_t> gone;
    for (const auto& [number, window] : m_windows) {
        if (window.spec.pid == pid)
            gone.push_back(number);
    }
    for (std::uint32_t number : gone)
        closeWindow(number);
}

void SimWindowServer::setWindowField(std::uint32_t number, const std::string& key, const Value& value) {
    noteChanged();
    auto it = m_windows.find(number);
    if (it == m_windows.end())
        return;
    // A key is held in either erased or overrides, not both, so the latest of setWindowField and
    // eraseWindowField decides what the record shows.
    it->second.erased.erase(key);
    it->second.overrides[key] = value;
}

void SimWindowServer::eraseWindowField(std::uint32_t number, const std::string& key) {
    noteChanged();
    auto it = m_windows.find(number);
    if (it == m_windows.end())
        return;
    it->second.overrides.erase(key);
    it->second.erased.insert(key);
}

// The layer is passed separately because stacking never looks inside the record. Raw entries are
// listed like windows, but hit tests pass through them.
std::uint32_t SimWindowServer::addRawRecord(const Value& record, int layer) {
    const std::uint32_t number = m_nextNumber++;
    m_raw.emplace(number, RawRecord{record, layer});
    stackAtFront(number);
    return number;
}

// ---- our panels ------------------------------------------------------------------------------------------

SimPanel* SimWindowServer::panelFor(PanelId id) {
    auto it = m_panels.find(id);
    return it == m_panels.end() ? nullptr : &it->second;
}

const SimPanel* SimWindowServer::panel(PanelId id) const {
    auto it = m_panels.find(id);
    return it == m_panels.end() ? nullptr : &it->second;
}

// Shared entry of the calls that change a panel: it looks the panel up and counts the call, even
// if the new value equals the old one. An unknown id counts nothing and gives null, which callers
// must check. Plain queries go through panel() and stay uncounted.
SimPanel* SimWindowServer::counted(PanelId id) {
    SimPanel* panel = panelFor(id);
    if (panel) {
        noteChanged();
        ++m_panelCalls;
        ++panel->calls;
    }
    return panel;
}

std::size_t SimWindowServer::panelCallCount(PanelId id) const {
    const SimPanel* p = panel(id);
    return p ? p->calls : 0;
}

void SimWindowServer::resetPanelCallCounts() {
    m_panelCalls = 0;
    for (auto& [id, panel] : m_panels)
        panel.calls = 0;
}

PanelId SimWindowServer::panelForNumber(std::uint32_t number) const {
    auto it = m_panelByNumber.find(number);
    return it == m_panelByNumber.end() ? 0 : it->second;
}

// The new panel is not stacked, so it stays out of the list until orderFront or orderRelative
// shows it. Its number comes from the same counter as the windows' numbers, and the creation
// itself counts as its first call.
PanelId SimWindowServer::create(const PanelConfig& config) {
    const PanelId id = m_nextPanel++;
    SimPanel panel;
    panel.config = config;
    panel.number = m_nextNumber++;
    panel.calls = 1;
    m_panelByNumber.emplace(panel.number, id);
    m_panels.emplace(id, std::move(panel));
    ++m_panelCalls;
    return id;
}

void SimWindowServer::destroy(PanelId id) {
    SimPanel* panel = counted(id);
    if (!panel)
        return;
    // Must run while the panel still exists, as endFade writes its alpha. A waiting completion is
    // still posted, so destroying a panel mid-fade does not lose it.
    endFade(id, false);
    unstack(panel->number);
    m_panelByNumber.erase(panel->number);
    if (m_keyPanel == id)
        m_keyPanel.reset();
    // Last, because the panel pointer used above points into this map.
    m_panels.erase(id);
}

std::uint32_t SimWindowServer::windowNumber(PanelId id) const {
    const SimPanel* p = panel(id);
    return p ? p->number : 0;
}

void SimWindowServer::setFrame(PanelId id, const Rect& frame) {
    if (SimPanel* panel = counted(id))
        panel->config.frame = frame;
}

Rect SimWindowServer::frame(PanelId id) const {
    const SimPanel* p = panel(id);
    return p ? p->config.frame : Rect{};
}

void SimWindowServer::setLevel(PanelId id, int level) {
    SimPanel* panel = counted(id);
    if (!panel || panel->config.level == level)
        return;
    // Set before restacking, which sorts by the stored level. A hidden panel is not in the stack,
    // so it only remembers the level for when it is shown.
    panel->config.level = level;
    if (panel->visible)
        stackAtFront(panel->number);
}

int SimWindowServer::level(PanelId id) const {
    const SimPanel* p = panel(id);
    return p ? p->config.level : 0;
}

void SimWindowServer::setTitle(PanelId id, const std::string& title) {
    if (SimPanel* panel = counted(id))
        panel->config.title = title;
}

void SimWindowServer::setShape(PanelId id, std::optional<PanelShape> shape) {
    if (SimPanel* panel = counted(id))
        panel->shape = std::move(shape);
}

void SimWindowServer::setBackground(PanelId id, Color color) {
    if (SimPanel* panel = counted(id))
        panel->config.background = color;
}

void SimWindowServer::setDrawing(PanelId id, std::optional<Drawing> drawing) {
    if (SimPanel* panel = counted(id))
        panel->drawing = std::move(drawing);
}

void SimWindowServer::setIgnoresMouse(PanelId id, bool ignores) {
    if (SimPanel* panel = counted(id))
        panel->config.ignoresMouse = ignores;
}

// Stops a fade early, leaving the alpha at the target or where it stands now. alpha() needs the
// fade entry to work out the current value, so the entry is erased only afterwards. The completion
// is posted rather than called, so it cannot run in the middle of the caller's change.
void SimWindowServer::endFade(PanelId id, bool reachTarget) {
    auto it = m_fades.find(id);
    if (it == m_fades.end())
        return;
    if (SimPanel* panel = panelFor(id))
        panel->alpha = reachTarget ? it->second.to : alpha(id);
    std::function<void()> completion = std::move(it->second.completion);
    m_fades.erase(it);
    if (completion)
        m_runLoop.post(std::move(completion));
}

void SimWindowServer::setAlpha(PanelId id, double alpha) {
    SimPanel* panel = counted(id);
    if (!panel)
        return;
    // The fade has to go first: left in place, it would hide the new value from alpha() and later
    // overwrite it with its own target.
    endFade(id, false);
    panel->alpha = simpaint::clamp01(alpha);
}

double SimWindowServer::alpha(PanelId id) const {
    const SimPanel* p = panel(id);
    if (!p)
        return 0;
    auto it = m_fades.find(id);
    if (it == m_fades.end())
        return p->alpha;
    const Fade& fade = it->second;
    // Linear in time and held between the two ends. A fade from 0 to 1 over 0.2 seconds gives 0.25
    // when 0.05 seconds have passed.
    const double progress = std::clamp((m_runLoop.uptime() - fade.start) / fade.duration, 0.0, 1.0);
    return fade.from + (fade.to - fade.from) * progress;
}

void SimWindowServer::animateAlpha(PanelId id, double alpha, double seconds, std::function<void()> completion) {
    SimPanel* panel = counted(id);
    if (!panel) {
        // The completion still runs once, so callers waiting for it are not left hanging.
        if (completion)
            m_runLoop.post(std::move(completion));
        return;
    }
    // Leaves the present alpha in the panel, which becomes the start of the new fade: one from 0
    // to 1 cut off halfway continues from 0.5 without a jump.
    endFade(id, false);
    alpha = simpaint::clamp01(alpha);
    // Zero, negative, NaN or infinite durations, and a desktop without compositing, set the alpha
    // at once. The completion still comes later through the run loop.
    if (!(seconds > 0) || !std::isfinite(seconds) || !m_compositing) {
        panel->alpha = alpha;
        if (completion)
            m_runLoop.post(std::move(completion));
        return;
    }
    const std::uint64_t token = m_nextFadeToken++;
    m_fades[id] = Fade{panel->alpha, alpha, m_runLoop.uptime(), seconds, token, std::move(completion)};
    std::weak_ptr<bool> alive = m_alive;
    m_runLoop.postAfter(seconds, [this, alive, id, token] {
        if (alive.expired())
            return;
        // The timer of an earlier fade cannot be cancelled, so it may fire while a newer fade runs
        // under the same id. The token differs then, and the newer fade is left alone.
        auto it = m_fades.find(id);
        if (it == m_fades.end() || it->second.token != token)
            return;
        if (SimPanel* p = panelFor(id))
            p->alpha = it->second.to;
        // Moved out and the entry erased before the call, so the completion can start another fade
        // on this panel.
        std::function<void()> done = std::move(it->second.completion);
        m_fades.erase(it);
        if (done)
            done();
    });
}

void SimWindowServer::orderFront(PanelId id) {
    SimPanel* panel = counted(id);
    if (!panel)
        return;
    panel->visible = true;
    stackAtFront(panel->number);
}

void SimWindowServer::orderOut(PanelId id) {
    SimPanel* panel = counted(id);
    if (!panel)
        return;
    // A running fade is not stopped here, but a hidden panel gives up the key state.
    panel->visible = false;
    unstack(panel->number);
    if (m_keyPanel == id)
        m_keyPanel.reset();
}

void SimWindowServer::orderRelative(PanelId id, PanelOrder order, std::uint32_t target) {
    SimPanel* panel = counted(id);
    if (!panel)
        return;
    const std::uint32_t number = panel->number;
    // Relative to itself, a visible panel keeps its place and a hidden one goes to the front of
    // its level.
    if (target == number) {
        if (!panel->visible) {
            panel->visible = true;
            stackAtFront(number);
        }
        return;
    }
    // With no target, the order is taken against the whole level: above means its front, below its
    // back.
    if (target == 0) {
        panel->visible = true;
        if (order == PanelOrder::above)
            stackAtFront(number);
        else
            stackAtBack(number);
        return;
    }
    // A target that is not stacked leaves the panel as it was, hidden or not, though the call has
    // been counted.
    if (std::find(m_stack.begin(), m_stack.end(), target) == m_stack.end())
        return;
    panel->visible = true;
    unstack(number);
    // Searched again because unstack may have shifted the target. With A, P, B from the back on
    // one level, placing P above B first leaves A, B; B is at index 1, so P goes in at 2.
    auto at = std::find(m_stack.begin(), m_stack.end(), target);
    const int own = panel->config.level;
    const int other = levelOf(target);
    // Levels outrank the request: beside a lower target the panel goes to the back of its own
    // level, beside a higher one to the front, whichever order was asked for.
    if (other < own)
        stackAtBack(number);
    else if (other > own)
        stackAtFront(number);
    else
        stackAt(std::size_t(at - m_stack.begin()) + (order == PanelOrder::above ? 1 : 0), number);
}

bool SimWindowServer::isVisible(PanelId id) const {
    const SimPanel* p = panel(id);
    return p && p->visible;
}

void SimWindowServer::makeKey(PanelId id) {
    SimPanel* panel = counted(id);
    if (panel && panel->config.canBecomeKey)
        m_keyPanel = id;
}

void SimWindowServer::setMouseHandler(PanelId id, std::function<void(const MouseEvent&)> handler) {
    if (SimPanel* panel = counted(id))
        panel->mouseHandler = std::move(handler);
}

void SimWindowServer::placeOwnWindow(std::uint32_t windowNumber, int level) {
    auto it = m_windows.find(windowNumber);
    if (it == m_windows.end())
        return;
    ++m_panelCalls;
    // emplace keeps an existing entry, so repeated calls preserve the first layer: a window from
    // layer 0 placed at 3 and then at 5 returns to 0 in forgetOwnWindow.
    m_ownWindowLayers.emplace(windowNumber, it->second.spec.layer);
    setWindowLayer(windowNumber, level);
}

void SimWindowServer::forgetOwnWindow(std::uint32_t windowNumber) {
    auto it = m_ownWindowLayers.find(windowNumber);
    if (it == m_ownWindowLayers.end())
        return;
    ++m_panelCalls;
    const int layer = it->second;
    m_ownWindowLayers.erase(it);
    setWindowLayer(windowNumber, layer);
}

std::vector<PanelId> SimWindowServer::visiblePanels() const {
    std::vector<PanelId> result;
    for (auto it = m_stack.rbegin(); it != m_stack.rend(); ++it) {
        // panelForNumber gives 0 for windows and raw records, which leaves them out of the result.
        if (PanelId id = panelForNumber(*it))
            result.push_back(id);
    }
    return result;
}

// ---- clicks ----------------------------------------------------------------------------------------------

SimHit SimWindowServer::hitTest(Point p) const {
    for (auto it = m_stack.rbegin(); it != m_stack.rend(); ++it) {
        switch (kindOf(*it)) {
        case EntryKind::panel: {
            const PanelId id = m_panelByNumber.at(*it);
            const SimPanel& panel = m_panels.at(id);
            const Rect& f = panel.config.frame;
            if (panel.config.ignoresMouse || !f.contains(p))
                break;
            // Shapes are in the panel's own coordinates: with a frame at 100, 50, the point 110,
            // 60 is tested as 10, 10.
            if (panel.shape && !simpaint::inShape(*panel.shape, {p.x - f.x, p.y - f.y}))
                break;
            return {SimHit::Kind::panel, id, *it};
        }
        case EntryKind::window: {
            const SimWindowSpec& spec = m_windows.at(*it).spec;
            if (spec.onScreen && !spec.passesClicks && toScreen(spec.bounds, m_screens.firstScreenHeight()).contains(p))
                return {SimHit::Kind::window, 0, *it};
            break;
        }
        case EntryKind::raw:
            break;
        }
    }
    return {};
}

std::optional<std::uint32_t> SimWindowServer::windowNumberAt(WindowPoint point, std::uint32_t below) {
    const Point p = toScreen(point, m_screens.firstScreenHeight());
    // A nonzero number starts the search just behind that entry. With 9, 7, 4 from the front and
    // below = 7, both 9 and 7 are skipped and 4 is tested first. If the number is not stacked, the
    // search never starts and the result is 0.
    bool searching = below == 0;
    for (auto it = m_stack.rbegin(); it != m_stack.rend(); ++it) {
        if (!searching) {
            searching = *it == below;
            continue;
        }
        switch (kindOf(*it)) {
        case EntryKind::panel: {
            const SimPanel& panel = m_panels.at(m_panelByNumber.at(*it));
            const Rect& f = panel.config.frame;
            if (!panel.config.ignoresMouse && f.contains(p) &&
                (!panel.shape || simpaint::inShape(*panel.shape, {p.x - f.x, p.y - f.y})))
                return *it;
            break;
        }
        case EntryKind::window: {
            const SimWindowSpec& spec = m_windows.at(*it).spec;
            if (spec.onScreen && !spec.passesClicks && toScreen(spec.bounds, m_screens.firstScreenHeight()).contains(p))
                return *it;
            break;
        }
        case EntryKind::raw:
            break;
        }
    }
    return 0;
}

void SimWindowServer::deliverMouse(PanelId id, const MouseEvent& event) {
    SimPanel* panel = panelFor(id);
    if (!panel || !panel->mouseHandler)
        return;
    // Called through a copy, since the handler may replace itself or destroy the panel that holds
    // it.
    auto handler = panel->mouseHandler;
    handler(event);
}

} // namespace nokto
