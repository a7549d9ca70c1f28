#pragma once

#include "platform/Clock.h"
#include "platform/Input.h"

#include <map>
#include <set>
#include <string>
#include <functional>
#include <utility>

namespace nokto {

// Where an injected event goes: to another application (global monitors see it) or to one of our own
// windows (local monitors see it).
enum class EventRoute { otherApp, ownApp };

// Pointer, keyboard and idle time of the simulated desktop. Events are injected by the test and delivered at
// once, on the test's thread, which plays the part of the main thread's event loop:
// - every event stamps its type's last-event time (idle ages are virtual uptime minus that time; every type
//   starts at the moment the input was made, as if the user had just touched the machine);
// - a key-down goes first to the key taps, then to a matching hot key (which takes it, as a global shortcut
//   does), else to the monitors of its route;
// - while secure input is on, key events reach no tap and no monitor (they still count for idle ages).
class SimInput final : public Input {
public:
    explicit SimInput(const Clock& clock);

    Point pointerLocation() const override { return m_pointer; }
    std::optional<Seconds> secondsSinceLastEvent(InputEventType type) const override;
    // Every simulated input comes with its event: the pace is only kept, for tests to read.
    void setInputFollowing(InputFollowing following) override { m_following = following; }
    InputFollowing inputFollowing() const { return m_following; }
    // Simulated notices come one by one in virtual time: the pacing is only kept, for tests to read.
    void setDesktopNoticesPaced(bool paced) override { m_noticesPaced = paced; }
    bool desktopNoticesPaced() const { return m_noticesPaced; }
    std::optional<MonitorId> addGlobalMonitor(EventMask mask, std::function<void(const InputEvent&)> handler) override;
    std::optional<MonitorId> addLocalMonitor(EventMask mask, std::function<void(const InputEvent&)> handler) override;
    std::optional<MonitorId> addKeyTap(std::function<void(const InputEvent&)> handler) override;
    void removeMonitor(MonitorId id) override { m_monitors.erase(id); }
    HotKeyRegistration registerHotKey(std::uint16_t keyCode, std::uint32_t modifiers,
                                      std::function<void()> handler) override;
    void unregisterHotKey(HotKeyId id) override { m_hotKeys.erase(id); }
    std::optional<std::string> keyCharacter(std::uint16_t keyCode) const override;
    SubscriptionId onKeyboardLayoutChange(std::function<void()> handler) override;
    void removeKeyboardLayoutObserver(SubscriptionId id) override { m_layoutObservers.erase(id); }
    void hideCursor() override { ++m_cursorBalance; }
    void showCursor() override { --m_cursorBalance; }
    bool isSecureInputEnabled() const override { return m_secureInput; }
    bool isTrusted() const override { return m_trusted; }
    bool observeTrust(std::function<void()> observer) override {
        m_trustObserver = std::move(observer);
        return true;
    }
    bool isLeftButtonDown() const override { return m_leftButtonDown; }

    // Moves the pointer and sends a mouse-moved event to other apps.
    void movePointer(Point screenPoint);
    // Moves the pointer without any event, as a click's own location does.
    void placePointer(Point screenPoint) { m_pointer = screenPoint; }
    // A key-down followed by its key-up, both to other apps.
    void pressKey(std::uint16_t keyCode, std::uint32_t modifiers = modifierNone);
    // Delivers one event; its timestamp becomes the current uptime.
    void injectEvent(InputEvent event, EventRoute route = EventRoute::otherApp);

    // The cursor is hidden while more hides than shows were asked for. The balance may go below 0 when shows
    // outnumber hides, which tests can catch.
    bool cursorHidden() const { return m_cursorBalance > 0; }
    int cursorHideBalance() const { return m_cursorBalance; }

    void setSecureInput(bool on) { m_secureInput = on; }
    void setTrusted(bool trusted) {
        if (std::exchange(m_trusted, trusted) != trusted && m_trustObserver)
            m_trustObserver();
    }
    // The left button's state without an event, as when a release reaches no monitor.
    void setLeftButtonDown(bool down) { m_leftButtonDown = down; }
    // When off, no monitor or key tap can be added (they answer none); existing ones keep working.
    void setMonitorsAvailable(bool available) { m_monitorsAvailable = available; }
    // When off, idle ages cannot be read (they answer none).
    void setIdleReadable(bool readable) { m_idleReadable = readable; }
    // Another program holds this chord: registering it is refused with the X server's "access" error (10).
    void occupyHotKey(std::uint16_t keyCode, std::uint32_t modifiers) { m_occupied.insert({keyCode, modifiers}); }
    static constexpr std::int32_t occupiedStatus = 10;

    // The layout starts as a US one; a test changes what a key types (none: nothing visible), then tells the
    // program the layout changed.
    void setKeyCharacter(std::uint16_t keyCode, std::optional<std::string> character);
    void changeKeyboardLayout();

    std::size_t monitorCount() const { return m_monitors.size(); }
    std::size_t hotKeyCount() const { return m_hotKeys.size(); }

private:
    enum class MonitorKind { global, local, keyTap };
    struct Monitor {
        MonitorKind kind;
        EventMask mask;
        std::function<void(const InputEvent&)> handler;
    };
    struct HotKey {
        std::uint16_t keyCode;
        std::uint32_t modifiers;
        std::function<void()> handler;
    };
    std::optional<MonitorId> addMonitor(MonitorKind kind, EventMask mask, std::function<void(const InputEvent&)> handler);
    void deliver(MonitorKind kind, const InputEvent& event);

    const Clock& m_clock;
    Point m_pointer;
    std::map<InputEventType, Seconds> m_lastEvent;
    Seconds m_start;
    std::map<MonitorId, Monitor> m_monitors;
    std::map<HotKeyId, HotKey> m_hotKeys;
    std::set<std::pair<std::uint16_t, std::uint32_t>> m_occupied;
    std::map<std::uint16_t, std::optional<std::string>> m_layoutChanges;
    std::map<SubscriptionId, std::function<void()>> m_layoutObservers;
    std::uint64_t m_nextId = 1;
    int m_cursorBalance = 0;
    bool m_secureInput = false;
    bool m_trusted = true;
    std::function<void()> m_trustObserver;
    bool m_leftButtonDown = false;
    bool m_monitorsAvailable = true;
    bool m_idleReadable = true;
    InputFollowing m_following = InputFollowing::closely;
    bool m_noticesPaced = false;
};

} // namespace nokto
