#pragma once

#include "platform/Clock.h"
#include "platform/Geometry.h"
#include "platform/Subscription.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace nokto {

// Event types, numbered as the logic's tables number them.
enum class InputEventType : int {
    leftMouseDown = 1,
    leftMouseUp = 2,
    rightMouseDown = 3,
    rightMouseUp = 4,
    mouseMoved = 5,
    leftMouseDragged = 6,
    rightMouseDragged = 7,
    keyDown = 10,
    keyUp = 11,
    flagsChanged = 12,
    scrollWheel = 22,
    otherMouseDown = 25,
    otherMouseUp = 26,
    otherMouseDragged = 27,
};

using EventMask = std::uint64_t;
constexpr EventMask maskOf(InputEventType type) { return EventMask{1} << static_cast<int>(type); }
inline constexpr EventMask keyEvents = maskOf(InputEventType::keyDown) | maskOf(InputEventType::flagsChanged);
inline constexpr EventMask pointerEvents =
    maskOf(InputEventType::leftMouseDown) | maskOf(InputEventType::rightMouseDown) |
    maskOf(InputEventType::otherMouseDown) | maskOf(InputEventType::mouseMoved) |
    maskOf(InputEventType::leftMouseDragged) | maskOf(InputEventType::rightMouseDragged) |
    maskOf(InputEventType::otherMouseDragged) | maskOf(InputEventType::scrollWheel);

// Held modifier keys.
enum ModifierFlags : std::uint32_t {
    modifierNone = 0,
    modifierShift = 1u << 17,
    modifierControl = 1u << 18,
    modifierOption = 1u << 19,
    modifierCommand = 1u << 20,
    modifierFunction = 1u << 23,
};

// Key codes the logic uses, in one numbering on every backend (the backend maps its own codes to these).
namespace KeyCode {
inline constexpr std::uint16_t a = 0;
inline constexpr std::uint16_t digit3 = 20;
inline constexpr std::uint16_t digit4 = 21;
inline constexpr std::uint16_t digit6 = 22;
inline constexpr std::uint16_t digit5 = 23;
inline constexpr std::uint16_t j = 38;
inline constexpr std::uint16_t k = 40;
inline constexpr std::uint16_t l = 37;
inline constexpr std::uint16_t m = 46;
inline constexpr std::uint16_t returnKey = 36;
inline constexpr std::uint16_t tab = 48;
inline constexpr std::uint16_t space = 49;
inline constexpr std::uint16_t deleteKey = 51;
inline constexpr std::uint16_t escape = 53;
inline constexpr std::uint16_t volumeUp = 72;
inline constexpr std::uint16_t volumeDown = 73;
inline constexpr std::uint16_t mute = 74;
inline constexpr std::uint16_t f14 = 107;
inline constexpr std::uint16_t f15 = 113;
inline constexpr std::uint16_t brightnessDown = 144;
inline constexpr std::uint16_t brightnessUp = 145;
inline constexpr std::uint16_t leftArrow = 123;
inline constexpr std::uint16_t rightArrow = 124;
inline constexpr std::uint16_t downArrow = 125;
inline constexpr std::uint16_t upArrow = 126;
inline constexpr std::uint16_t unknown = 0xFFFF;
} // namespace KeyCode

struct InputEvent {
    InputEventType type = InputEventType::mouseMoved;
    Point location;            // screen coordinates
    std::uint16_t keyCode = 0; // key events only
    std::uint32_t modifiers = modifierNone;
    bool isRepeat = false;
    int clickCount = 0;
    Seconds timestamp = 0; // uptime
};

// How soon input that comes without an event of its own (a pointer warped by a program) must be noticed:
// closely while steps act on the pointer at once (the black's fast steps), loosely (within about a second)
// while nothing waits on it.
enum class InputFollowing { loosely, closely };

using MonitorId = std::uint64_t;
using HotKeyId = std::uint64_t;

// What became of a hot-key grab: its id when the desktop took it, else the desktop's refusal status (never
// 0 on a refusal).
struct HotKeyRegistration {
    std::optional<HotKeyId> id;
    std::int32_t status = 0;
    explicit operator bool() const { return id.has_value(); }
    HotKeyId operator*() const { return *id; }
};

// Pointer, keyboard and idle time of the whole session.
class Input {
public:
    virtual ~Input() = default;

    // The pointer's location in screen coordinates.
    virtual Point pointerLocation() const = 0;

    // Seconds since the last event of a type anywhere in the session; none when it cannot be read.
    virtual std::optional<Seconds> secondsSinceLastEvent(InputEventType type) const = 0;
    // How closely idle ages follow input that comes without an event; a backend whose every input comes with
    // its event has nothing to change. `pointerLocation` always answers the pointer's place of now.
    virtual void setInputFollowing(InputFollowing following) = 0;
    // While the black rests over a desktop it lights nothing of, the desktop's notices of its windows (windows
    // coming, going and moving, their properties) may be taken in up to a quarter second late, together;
    // input still comes at once. A backend that reads its notices otherwise has nothing to change.
    virtual void setDesktopNoticesPaced(bool paced) { (void)paced; }

    // Events that go to other applications (global) or to this one (local). Monitors only observe; they
    // never consume an event. None when the system does not let us watch.
    virtual std::optional<MonitorId> addGlobalMonitor(EventMask mask, std::function<void(const InputEvent&)> handler) = 0;
    virtual std::optional<MonitorId> addLocalMonitor(EventMask mask, std::function<void(const InputEvent&)> handler) = 0;
    // A listen-only tap of key-downs at the input level, seeing every key once, before any application.
    virtual std::optional<MonitorId> addKeyTap(std::function<void(const InputEvent&)> handler) = 0;
    virtual void removeMonitor(MonitorId id) = 0;

    // Global shortcuts: the handler runs on the main thread when the chord is pressed, once per press even
    // while the key is held. The key is a physical key (platform/PhysicalKeys.h), whatever the layout.
    virtual HotKeyRegistration registerHotKey(std::uint16_t keyCode, std::uint32_t modifiers,
                                              std::function<void()> handler) = 0;
    virtual void unregisterHotKey(HotKeyId id) = 0;

    // The character a physical key types in the current keyboard layout, else in the first layout that
    // types Latin letters; none when neither gives one.
    virtual std::optional<std::string> keyCharacter(std::uint16_t keyCode) const = 0;
    // Called on the main thread whenever the keyboard layout changes.
    virtual SubscriptionId onKeyboardLayoutChange(std::function<void()> handler) = 0;
    virtual void removeKeyboardLayoutObserver(SubscriptionId id) = 0;

    virtual void hideCursor() = 0;
    virtual void showCursor() = 0;

    // Whether another program holds the keyboard exclusively (a password field); keys are then invisible.
    virtual bool isSecureInputEnabled() const = 0;
    // Whether the program may watch keys and read other apps' windows.
    virtual bool isTrusted() const = 0;
    // Tells of each change of `isTrusted` on the main thread. False where changes are not told: then only
    // asking again finds one.
    virtual bool observeTrust(std::function<void()> observer) {
        (void)observer;
        return false;
    }
    // Whether the left mouse button is held down now, as the pointer's button state says (not as events
    // told it: one release missed would leave it down for good).
    virtual bool isLeftButtonDown() const = 0;
};

} // namespace nokto
