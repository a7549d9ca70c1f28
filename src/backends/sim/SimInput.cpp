/*
 * Plays the input system in memory: injected events pass through one function, which updates the
 * idle times and button state and then calls the handlers registered for them. `movePointer` and
 * `pressKey` build events for that path. Handlers run synchronously inside the injecting call and
 * may register or remove others, so each loop here copies what it needs before calling out.
 * Monitors, hot keys and layout observers draw their ids from one counter, so no two share an id.
 */
#include "backends/sim/SimInput.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace nokto {

namespace {

// The modifiers a chord is told apart by; lock and device bits do not count.
constexpr std::uint32_t chordModifiers = modifierShift | modifierControl | modifierOption | modifierCommand;

// Modifier changes count as key events, so secure input hides them as well as the key presses.
bool isKeyEvent(InputEventType type) {
    return type == InputEventType::keyDown || type == InputEventType::keyUp || type == InputEventType::flagsChanged;
}

} // namespace

SimInput::SimInput(const Clock& clock) : m_clock(clock), m_start(clock.uptime()) {}

std::optional<Seconds> SimInput::secondsSinceLastEvent(InputEventType type) const {
    if (!m_idleReadable)
        return std::nullopt;
    // A type with no event yet counts its age from the construction of this object.
    auto it = m_lastEvent.find(type);
    const Seconds last = it == m_lastEvent.end() ? m_start : it->second;
    return std::max(0.0, m_clock.uptime() - last);
}

std::optional<MonitorId> SimInput::addMonitor(MonitorKind kind, EventMask mask,
                                              std::function<void(const InputEvent&)> handler) {
    if (!m_monitorsAvailable)
        return std::nullopt;
    const MonitorId id = m_nextId++;
    m_monitors.emplace(id, Monitor{kind, mask, std::move(handler)});
    return id;
}

std::optional<MonitorId> SimInput::addGlobalMonitor(EventMask mask, std::function<void(const InputEvent&)> handler) {
    return addMonitor(MonitorKind::global, mask, std::move(handler));
}

std::optional<MonitorId> SimInput::addLocalMonitor(EventMask mask, std::function<void(const InputEvent&)> handler) {
    return addMonitor(MonitorKind::local, mask, std::move(handler));
}

// The mask limits taps to key-downs; key-ups and modifier changes do not reach them.
std::optional<MonitorId> SimInput::addKeyTap(std::function<void(const InputEvent&)> handler) {
    return addMonitor(MonitorKind::keyTap, maskOf(InputEventType::keyDown), std::move(handler));
}

HotKeyRegistration SimInput::registerHotKey(std::uint16_t keyCode, std::uint32_t modifiers,
                                            std::function<void()> handler) {
    // Masked before the comparison and before storing, because `injectEvent` masks the pressed
    // modifiers the same way. A lock bit kept here would make the chord impossible to match.
    modifiers &= chordModifiers;
    if (m_occupied.count({keyCode, modifiers}))
        return {std::nullopt, occupiedStatus};
    for (const auto& [id, hotKey] : m_hotKeys) {
        if (hotKey.keyCode == keyCode && hotKey.modifiers == modifiers)
            return {std::nullopt, occupiedStatus};
    }
    const HotKeyId id = m_nextId++;
    m_hotKeys.emplace(id, HotKey{keyCode, modifiers, std::move(handler)});
    return {id, 0};
}

std::optional<std::string> SimInput::keyCharacter(std::uint16_t keyCode) const {
    // A changed key wins over the table even when its entry holds none, which is how a key is made
    // to type nothing.
    if (auto changed = m_layoutChanges.find(keyCode); changed != m_layoutChanges.end())
        return changed->second;
    // What a US layout types on the keys of the shortcut key space, in key-code order.
    static const char* const us[] = {"a", "s", "d", "f", "h", "g", "z", "x", "c", "v", nullptr, "b", "q", "w",
                                     "e", "r", "y", "t", "1", "2", "3", "4", "6", "5", "=", "9", "7", "-",
                                     "8", "0", "]", "o", "u", "[", "i", "p", nullptr, "l", "j", "'", "k", ";",
                                     "\\", ",", "/", "n", "m", ".", nullptr, nullptr, "`"};
    // The table is indexed by key code: 12 gives "q", while 10 holds a null and gives none, as
    // does a code past the end.
    if (keyCode < std::size(us) && us[keyCode])
        return std::string(us[keyCode]);
    return std::nullopt;
}

SubscriptionId SimInput::onKeyboardLayoutChange(std::function<void()> handler) {
    const SubscriptionId id = m_nextId++;
    m_layoutObservers.emplace(id, std::move(handler));
    return id;
}

// Observers are not told here; several keys can be changed before one call to
// `changeKeyboardLayout`.
void SimInput::setKeyCharacter(std::uint16_t keyCode, std::optional<std::string> character) {
    m_layoutChanges[keyCode] = std::move(character);
}

void SimInput::changeKeyboardLayout() {
    // Works on a copy so that an observer may subscribe or unsubscribe while being called; one
    // added during the round first hears of the next change.
    std::vector<std::function<void()>> observers;
    for (const auto& [id, observer] : m_layoutObservers)
        observers.push_back(observer);
    for (auto& observer : observers)
        observer();
}

void SimInput::movePointer(Point screenPoint) {
    // Set before the event goes out, so a handler asking for `pointerLocation` sees the new place.
    m_pointer = screenPoint;
    InputEvent event;
    event.type = InputEventType::mouseMoved;
    event.location = screenPoint;
    injectEvent(event);
}

void SimInput::pressKey(std::uint16_t keyCode, std::uint32_t modifiers) {
    for (InputEventType type : {InputEventType::keyDown, InputEventType::keyUp}) {
        InputEvent event;
        event.type = type;
        event.keyCode = keyCode;
        event.modifiers = modifiers;
        event.location = m_pointer;
        injectEvent(event);
    }
}

void SimInput::injectEvent(InputEvent event, EventRoute route) {
    // Replaces whatever timestamp the caller set, so idle ages and handlers agree on the virtual
    // clock.
    event.timestamp = m_clock.uptime();
    m_lastEvent[event.type] = event.timestamp;
    if (event.type == InputEventType::leftMouseDown || event.type == InputEventType::leftMouseUp)
        m_leftButtonDown = event.type == InputEventType::leftMouseDown;
    // Must come after the last-event time is stored, since hidden keys still reset the idle age.
    // Returning here also keeps hot keys from firing.
    if (isKeyEvent(event.type) && m_secureInput)
        return;
    if (event.type == InputEventType::keyDown) {
        deliver(MonitorKind::keyTap, event);
        // Repeats skip the hot keys, so a held chord fires once; the repeats go on to the monitors
        // of their route.
        if (!event.isRepeat) {
            const std::uint32_t chord = event.modifiers & chordModifiers;
            for (const auto& [id, hotKey] : m_hotKeys) {
                if (hotKey.keyCode == event.keyCode && hotKey.modifiers == chord) {
                    // Copied because the handler may unregister its own hot key, which would
                    // destroy the function while it runs. The return then leaves the loop before
                    // its iterator is used again.
                    auto handler = hotKey.handler;
                    handler();
                    return;
                }
            }
        }
    }
    // The key-up of a hot key's chord still arrives here, as only key-downs are matched against
    // hot keys.
    deliver(route == EventRoute::ownApp ? MonitorKind::local : MonitorKind::global, event);
}

void SimInput::deliver(MonitorKind kind, const InputEvent& event) {
    // Collect first: a handler may add or remove monitors.
    std::vector<MonitorId> ids;
    for (const auto& [id, monitor] : m_monitors) {
        if (monitor.kind == kind && (monitor.mask & maskOf(event.type)))
            ids.push_back(id);
    }
    for (MonitorId id : ids) {
        // Looked up again for each id: a monitor removed by an earlier handler gets nothing more,
        // and one added meanwhile waits for the next event.
        auto it = m_monitors.find(id);
        if (it == m_monitors.end())
            continue;
        auto handler = it->second.handler;
        handler(event);
    }
}

} // namespace nokto
