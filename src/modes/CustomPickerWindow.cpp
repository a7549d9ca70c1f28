// The on-screen Custom picker: the offered windows and their refresh, the choices and their undo, the keys,
// and the veils, cards, controls and list drawn on our own panels.
#include "modes/CustomPickerWindow.h"

#include "common/Localization.h"
#include "common/SettingsTable.h"
#include "modes/PickerOffer.h"
#include "scene/Windows.h"

#include <algorithm>
#include <cmath>

namespace nokto {

namespace {

// Runs a chooser laid over the given screens: it lists the windows found there, lets a person keep
// or vanish each by button or key, and writes each choice to the store. Opening builds the panels,
// a key monitor and a repeating timer, which all lead back into reload, choose, undo and the other
// handlers. A reload queries the window list, asks the store for the matching actions, and redraws
// only if a text signature of both has changed or the caller forces it. Choices record the marks
// before and after, so undo can reverse one step while keeping unrelated later changes. Closing
// drops the panels, the selection and the undo history.
constexpr int veilLevel = 110;

// True when the mark with this id was added, removed or altered between the two lists. An id found
// in neither list also counts as changed, so callers pass ids taken from at least one of them.
bool markChanged(const std::vector<CustomMark>& before, const std::vector<CustomMark>& after, const std::string& id) {
    const auto find = [&](const std::vector<CustomMark>& list) -> const CustomMark* {
        const auto it = std::find_if(list.begin(), list.end(), [&](const CustomMark& m) { return m.id == id; });
        return it == list.end() ? nullptr : &*it;
    };
    const CustomMark* a = find(before);
    const CustomMark* b = find(after);
    return !a || !b || !(*a == *b);
}

std::string rectText(const WindowRect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," + std::to_string(r.height);
}

} // namespace

// The store is fetched through the function at each use, so the picker keeps no reference to it
// between calls.
CustomPickerWindow::CustomPickerWindow(const Platform& platform, std::function<CustomStore&()> store)
    : m_platform(platform), m_store(std::move(store)) {}

CustomPickerWindow::~CustomPickerWindow() {
    *m_alive = false;
    close();
}

std::string CustomPickerWindow::text(std::string_view english) const { return localized(english, uiLanguageCode()); }

std::string CustomPickerWindow::scopeWord() const { return m_windowOnly ? "One window" : "Whole app"; }

// Gives the panels in the order of the screens passed to show, and nothing while the picker is
// closed.
std::vector<PanelId> CustomPickerWindow::veilPanels() const {
    std::vector<PanelId> out;
    for (const Veil& v : m_veils)
        out.push_back(v.panel);
    return out;
}

PanelId CustomPickerWindow::makePanel(const std::string& title, const Rect& frame, int level) {
    PanelConfig config;
    // The desktop shows these titles (window lists, pagers), so they are in the person's language.
    config.title = text(title);
    config.frame = frame;
    config.level = level;
    config.background = Color::clear();
    config.canBecomeKey = true;
    Panels& panels = m_platform.panels;
    const PanelId id = panels.create(config);
    // The panel's handler holds only a weak reference to the flag, so a click delivered once the
    // picker is gone finds it expired and never touches the dangling this.
    std::weak_ptr<bool> alive = m_alive;
    panels.setMouseHandler(id, [this, alive](const MouseEvent& e) {
        if (auto live = alive.lock(); live && *live)
            click(e);
    });
    panels.orderFront(id);
    return id;
}

// --- Opening and closing -----------------------------------------------------------------------------------

void CustomPickerWindow::show(const std::vector<ScreenInfo>& screens, std::optional<Rect> preferredScreen) {
    // Showing again starts afresh: the earlier panels, timer and monitor go first, so none is
    // doubled. With no screens the picker simply stays closed.
    close();
    if (screens.empty())
        return;
    m_screens = screens;
    m_shownFrames.clear();
    for (const ScreenInfo& s : screens)
        m_shownFrames.push_back(s.frame);
    m_selectedID.reset();
    // Each opening begins with choices that cover the whole app, whatever scope was last used.
    m_windowOnly = false;
    m_titles.clear();
    m_undoHistory.clear();
    m_lastGeometry.clear();
    m_status = text("Tab/Shift-Tab: window · K: Keep · V: Vanish · U: Undo");
    // Must be set before the first reload below, which returns at once while the picker isn't
    // shown.
    m_shown = true;
    for (const ScreenInfo& s : screens)
        m_veils.push_back({s.frame, makePanel("Custom picker veil", s.frame, veilLevel)});
    // The preferred screen is matched by its exact frame. With no preference, or no match among
    // the chosen screens, the controls go on the first one.
    const auto preferred = std::find_if(screens.begin(), screens.end(),
                                        [&](const ScreenInfo& s) { return preferredScreen && s.frame == *preferredScreen; });
    makeControls(preferred != screens.end() ? *preferred : screens.front());
    // Forced because a signature of no windows and no marks has nothing in it, just like the
    // cleared m_lastGeometry, and the first drawing would then be skipped.
    reload(true);

    std::weak_ptr<bool> alive = m_alive;
    m_keyboard = m_platform.input.addLocalMonitor(maskOf(InputEventType::keyDown), [this, alive](const InputEvent& e) {
        if (auto live = alive.lock(); live && *live)
            handleKey(e.keyCode, e.modifiers);
    });
    // Polling notices windows that open, close or move, and marks changed elsewhere. Being
    // unforced, a tick that finds nothing new redraws nothing.
    m_timer = m_platform.runLoop.makeTimer(0.5, TimerRepeat::repeating, 0.05, [this, alive] {
        if (auto live = alive.lock(); live && *live)
            reload(false);
    });
    if (m_controls)
        m_platform.panels.makeKey(*m_controls);
}

void CustomPickerWindow::close() {
    if (!m_shown)
        return;
    // Cleared before the teardown, so a reload or key arriving from here on returns early, and a
    // second close does nothing.
    m_shown = false;
    if (m_timer)
        m_timer->invalidate();
    m_timer.reset();
    if (m_keyboard)
        m_platform.input.removeMonitor(*m_keyboard);
    m_keyboard.reset();
    Panels& panels = m_platform.panels;
    // The list and the controls are optional and each is reset once destroyed, so no stale panel
    // id is left for listOpen or controlsPanel to report.
    for (std::optional<PanelId>* panel : {&m_listPanel, &m_controls})
        if (*panel) {
            panels.orderOut(**panel);
            panels.destroy(**panel);
            panel->reset();
        }
    for (const Veil& v : m_veils) {
        panels.orderOut(v.panel);
        panels.destroy(v.panel);
    }
    m_veils.clear();
    m_items.clear();
    m_actions.clear();
    m_titles.clear();
    m_undoHistory.clear();
    m_screens.clear();
    m_shownFrames.clear();
    m_selectedID.reset();
    m_lastGeometry.clear();
    m_buttons.clear();
    m_controlButtons.clear();
    m_listButtons.clear();
}

// --- The offered windows -----------------------------------------------------------------------------------

std::vector<WindowInfo> CustomPickerWindow::pickerWindows() {
    Windows::Context context;
    context.ownPid = m_platform.workspace.ownPid();
    context.screens = &m_platform.screens;
    context.workspace = &m_platform.workspace;
    // Our visible panels are excluded by window number as well as by process. A number of zero is
    // left out of the set.
    for (PanelId panel : m_platform.panels.visiblePanels())
        if (std::uint32_t n = m_platform.panels.windowNumber(panel))
            context.ownWindowNumbers.insert(n);
    const Value records = m_platform.windowList.onScreenWindows();
    const Value::Array* list = records.asArray();
    std::vector<WindowInfo> out;
    if (!list)
        return out;
    // The window list's bounds are converted with the first screen's height, so they can be
    // compared with the shown frames in screen coordinates.
    const double H = firstScreenHeight(m_platform.screens.screens());
    for (const Value& record : *list) {
        // None of our own windows, our panels included, is offered.
        const auto w = Windows::occluder(context, record, context.ownPid, {}, std::nullopt);
        if (!w || !pickersOffer(*w, m_platform.workspace))
            continue;
        const Rect frame = toScreen(w->bounds, H);
        // Touching one shown screen is enough: a window lying half on a chosen screen is still
        // offered, while one wholly elsewhere is dropped.
        if (std::none_of(m_shownFrames.begin(), m_shownFrames.end(), [&](const Rect& s) { return s.intersects(frame); }))
            continue;
        out.push_back(*w);
    }
    return out;
}

// Sums up what a redraw depends on: the windows in order with their bounds and actions, then the
// store's marks. Window 7 without an action adds "7:", its rectangle and ":none|". Titles, the
// selection, the scope and the rest setting are not in it, so code that changes those must redraw
// by itself or force a reload. It reads m_actions, which must already be up to date.
std::string CustomPickerWindow::signature(const std::vector<WindowInfo>& windows) const {
    std::string s;
    for (const WindowInfo& w : windows) {
        const auto action = m_actions.find(w.id);
        s += std::to_string(w.id) + ":" + rectText(w.bounds) + ":" +
             (action == m_actions.end() ? "none" : std::string(actionText(action->second))) + "|";
    }
    for (const CustomMark& m : m_store().marks())
        s += m.id + ":" + std::string(actionText(m.action)) + "|";
    return s;
}

void CustomPickerWindow::buildItems(const std::vector<WindowInfo>& windows) {
    // Forgets the titles of windows no longer offered, which bounds the cache and makes a
    // returning id read its title anew.
    std::erase_if(m_titles, [&](const auto& t) {
        return std::none_of(windows.begin(), windows.end(), [&](const WindowInfo& w) { return w.id == t.first; });
    });
    const double H = firstScreenHeight(m_platform.screens.screens());
    m_items.clear();
    for (const WindowInfo& w : windows) {
        CustomPickerItem item{w, w.owner, "", toScreen(w.bounds, H)};
        if (const auto app = m_platform.workspace.app(w.pid); app && !app->name.empty())
            item.app = app->name;
        // A title costs a separate window query, so it is read once and kept while the window
        // stays offered. An unreadable title is remembered too, and a later rename isn't picked up
        // until the entry is dropped.
        auto title = m_titles.find(w.id);
        if (title == m_titles.end()) {
            const Value records = m_platform.windowList.windowRecord(w.id);
            const Value::Array* list = records.asArray();
            const auto read = list && !list->empty() ? list->front()[WindowKeys::name].asString() : std::nullopt;
            title = m_titles.emplace(w.id, read.value_or("")).first;
        }
        item.title = title->second;
        m_items.push_back(std::move(item));
    }
}

void CustomPickerWindow::reload(bool force) {
    if (!m_shown)
        return;
    const std::vector<WindowInfo> windows = pickerWindows();
    // Refreshed before the signature is taken, since the signature includes these actions.
    m_actions = m_store().actionsFor(windows);
    const std::string geometry = signature(windows);
    if (!force && geometry == m_lastGeometry)
        return;
    m_lastGeometry = geometry;
    buildItems(windows);
    // Runs after the items are rebuilt, because selectedItem searches them. A selection survives
    // while its window is still offered; otherwise it moves to the first item, or to none when the
    // list is empty.
    if (!m_selectedID || !selectedItem())
        m_selectedID = m_items.empty() ? std::nullopt : std::optional<std::uint32_t>(m_items.front().window.id);
    m_listButtonTitle = text("All windows (" + std::to_string(m_items.size()) + ")… (L)");
    // Replaces whatever status a choice or undo has just set, so it must come before the controls
    // are drawn.
    if (m_items.empty())
        m_status = text("No windows to choose on these screens.");
    drawControls();
    refreshVeils();
    if (m_listPanel)
        rebuildList(false);
}

// The pointer leads into m_items and is valid only until the next buildItems. Null means nothing
// is selected or the selected window is gone.
const CustomPickerItem* CustomPickerWindow::selectedItem() const {
    for (const CustomPickerItem& item : m_items)
        if (m_selectedID && item.window.id == *m_selectedID)
            return &item;
    return nullptr;
}

void CustomPickerWindow::select(const CustomPickerItem& item) { m_selectedID = item.window.id; }

void CustomPickerWindow::setStatus(std::string status) {
    m_status = std::move(status);
    drawControls();
}

// --- Choices and undo --------------------------------------------------------------------------------------

void CustomPickerWindow::choose(CustomAction action, const CustomPickerItem& chosen) {
    const CustomPickerItem item = chosen; // the items are rebuilt below
    select(item);
    CustomStore& store = m_store();
    const std::vector<CustomMark> before = store.marks();
    // A refused mark shows the store's error and beeps; no undo step is recorded and onChange
    // isn't called.
    if (!store.setMark(action, item.window, m_windowOnly)) {
        setStatus(text(store.lastError().value_or("")));
        beep();
        return;
    }
    // The step is filed under the mark that now covers the window, which is the key undo looks up.
    // A choice that leaves the marks as they were adds no step, so undo never spends a press on
    // nothing.
    if (const auto mark = store.resolveMark(item.window); mark && store.marks() != before)
        m_undoHistory[mark->id].push_back({before, store.marks()});
    setStatus(text(std::string(action == CustomAction::keep ? "Kept " : "Vanished ") + item.app + " · " + scopeWord()));
    onChange();
    // Forced because the selection may have moved without altering the signature.
    reload(true);
}

void CustomPickerWindow::undo(const CustomPickerItem& chosen) {
    const CustomPickerItem item = chosen;
    select(item);
    CustomStore& store = m_store();
    const auto mark = store.resolveMark(item.window);
    // Without a mark covering this window there is nothing to take back, though it still becomes
    // the selected one.
    if (!mark)
        return;
    auto& steps = m_undoHistory[mark->id];
    if (!steps.empty()) {
        const UndoStep step = steps.back();
        // Only marks that this step added, removed or altered are rolled back. Ids come from both
        // lists so that an added mark, found only in after, is considered as well.
        std::set<std::string> ids;
        for (const auto* list : {&step.before, &step.after})
            for (const CustomMark& m : *list)
                ids.insert(m.id);
        std::set<std::string> changed;
        for (const std::string& id : ids)
            if (markChanged(step.before, step.after, id))
                changed.insert(id);
        // Starts from the store's present marks rather than from step.before, so later choices for
        // other marks survive the undo.
        std::vector<CustomMark> candidates;
        for (const CustomMark& m : store.marks())
            if (!changed.count(m.id))
                candidates.push_back(m);
        // Puts the old versions back near their former places; marks the step had added are absent
        // from before and so drop out. Say before is A, B, the step altered A, and C came later:
        // the candidates are B, C, then A goes in at min(0, 2) = 0, giving A, B, C. The min keeps
        // the position within a list that has since become shorter.
        for (std::size_t index = 0; index < step.before.size(); ++index)
            if (changed.count(step.before[index].id))
                candidates.insert(candidates.begin() + std::ptrdiff_t(std::min(index, candidates.size())),
                                  step.before[index]);
        store.restoreApp(mark->bundleID, candidates);
        m_undoHistory[mark->id].pop_back();
        setStatus(text("Restored previous choice for " + item.app));
    } else {
        // No step is left from this opening of the picker, so the mark itself is removed, even one
        // made before it was shown.
        store.removeMark(mark->id);
        setStatus(text("Removed choice for " + item.app));
    }
    onChange();
    reload(true);
}

// The rest setting isn't in the signature, so the controls are redrawn here rather than left to
// the next timer tick.
void CustomPickerWindow::changeRest(bool goDark) {
    m_store().setRestDark(goDark);
    drawControls();
    onChange();
}

// Affects only later choices: no mark is rewritten, so onChange isn't called. The veils and an
// open list are redrawn along with the controls.
void CustomPickerWindow::changeScope(bool windowOnly) {
    m_windowOnly = windowOnly;
    drawControls();
    refreshVeils();
    if (m_listPanel)
        rebuildList(false);
}

// --- Keys --------------------------------------------------------------------------------------------------

void CustomPickerWindow::moveSelection(bool forward) {
    if (m_items.empty())
        return;
    const auto current = std::find_if(m_items.begin(), m_items.end(),
                                      [&](const CustomPickerItem& i) { return m_selectedID && i.window.id == *m_selectedID; });
    // Wraps at both ends. With three items, going back from 0 gives (0 + 3 - 1) % 3 = 2, and
    // adding the size first keeps the unsigned index from passing below zero. With no current
    // item, forward starts at the first and backward at the last.
    std::size_t index;
    if (current == m_items.end())
        index = forward ? 0 : m_items.size() - 1;
    else {
        const std::size_t at = std::size_t(current - m_items.begin());
        index = forward ? (at + 1) % m_items.size() : (at + m_items.size() - 1) % m_items.size();
    }
    select(m_items[index]);
    setStatus(itemLabel(m_items[index].app, m_items[index].title) + " · " + text("K: Keep · V: Vanish · U: Undo"));
    refreshVeils();
    // Here the list is asked to scroll to the selection, since stepping by key can reach a row out
    // of view; the other rebuilds pass false.
    if (m_listPanel)
        rebuildList(true);
}

bool CustomPickerWindow::handleKey(std::uint16_t keyCode, std::uint32_t modifiers) {
    if (!m_shown)
        return false;
    const CustomPickerKey kind = pickerKeyKind(keyCode, modifiers);
    // Gives a copy of the selected item, or of the first when none is selected. With no items, the
    // keep, vanish and undo keys are consumed without effect.
    const auto target = [&]() -> std::optional<CustomPickerItem> {
        if (const CustomPickerItem* item = selectedItem())
            return *item;
        return m_items.empty() ? std::nullopt : std::optional<CustomPickerItem>(m_items.front());
    };
    switch (kind) {
    case CustomPickerKey::done: {
        // Copied before closing, and no member is used after the call, so the callback may replace
        // onDone or destroy the picker.
        std::function<void()> done = onDone;
        close();
        done();
        return keyCode != KeyCode::escape; // Escape is passed on as well
    }
    case CustomPickerKey::next:
    case CustomPickerKey::previous: moveSelection(kind == CustomPickerKey::next); return true;
    case CustomPickerKey::keep:
    case CustomPickerKey::vanish:
        if (const auto item = target())
            choose(kind == CustomPickerKey::keep ? CustomAction::keep : CustomAction::vanish, *item);
        return true;
    case CustomPickerKey::undo:
        if (const auto item = target())
            undo(*item);
        return true;
    case CustomPickerKey::scope: changeScope(!m_windowOnly); return true;
    case CustomPickerKey::rest: changeRest(!m_store().restDark()); return true;
    case CustomPickerKey::list: toggleList(); return true;
    case CustomPickerKey::other: return false;
    }
    return false;
}

// --- Clicks ------------------------------------------------------------------------------------------------

void CustomPickerWindow::click(const MouseEvent& event) {
    // Acts on the press of button 0, not on its release; other mouse events are ignored.
    if (event.kind != MouseEventKind::down || event.button != 0)
        return;
    for (const Button& button : std::vector<Button>(m_buttons)) // a button may rebuild them
        if (button.frame.contains(event.location)) {
            // The first button containing the point wins, and the search ends there, so one click
            // can't also trigger a button that this one has just caused to be drawn.
            button.perform();
            return;
        }
}

} // namespace nokto
