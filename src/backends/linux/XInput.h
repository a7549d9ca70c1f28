#pragma once

#include "backends/linux/XConnection.h"
#include "platform/Input.h"
#include "platform/RunLoop.h"

#include <array>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>

struct _XCBKeySymbols;

namespace nokto {

class PointerProbe;
class InputSentinel;
class XIdleAlarm;
class XKeyboardLayout;

// Pointer, keyboard and idle time of the X session. Raw events of XInput 2.1 or later reach us without any
// grab and without taking anything from other programs; their arrival times are kept per event type.
// Hot keys grab physical keys (platform/PhysicalKeys.h), so a chord stays on its key whatever the layout;
// the server's detectable auto-repeat lets a held chord fire once.
// Idle time falls back to the MIT-SCREEN-SAVER extension for types not seen since start, and only where
// no raw events arrive at all is the server's idle counter the input: it also restarts when a player keeps
// the screen on (a screen-saver reset), when the displays' power changes or the screen saver's suspension
// ends, none of which is the user. Input the server gets without raw events is found whenever idle time
// is read: a pointer that moved without raw motion (a warp, an absolute move some servers leave out of
// them) is a mouse move. The server tells of it with a motion event where the motion reaches the root or
// our own panels, and then it counts at once and the pointer's place needs no asking; a warp over another
// program's window that takes motion itself is found at once when the server's idle-time alarm
// (`XIdleAlarm`) tells of input that no raw event explains (a warp restarts the idle counter), and by
// looking at the pointer: about once a second, dated when asked, up to a second late, with the answer taken
// a step later from a `PointerProbe` so that no one waits for it; every tenth of a second while followed
// closely where no motion events come. Followed loosely while the alarm watches, the pointer is looked at
// only after raw motion, so that a still session asks the server nothing. A restarted counter with the
// pointer in its place counts as nothing. Hot keys are passive key grabs, and a chord's own keys are input for
// nothing else; the cursor is hidden with XFixes. X
// has no secure keyboard mode and needs no permission to watch keys, so input is never secure and always
// trusted.
class XInput final : public Input {
public:
    XInput(XConnection& connection, const Clock& clock);
    ~XInput() override;

    Point pointerLocation() const override;
    std::optional<Seconds> secondsSinceLastEvent(InputEventType type) const override;
    void setInputFollowing(InputFollowing following) override;
    // Paced only where raw input events come, which a sentinel of its own then watches for. A busy desktop
    // (`XConnection::addBusyDesktopListener`) paces them too, until it is calm again.
    void setDesktopNoticesPaced(bool paced) override;

    std::optional<MonitorId> addGlobalMonitor(EventMask mask, std::function<void(const InputEvent&)> handler) override;
    std::optional<MonitorId> addLocalMonitor(EventMask mask, std::function<void(const InputEvent&)> handler) override;
    std::optional<MonitorId> addKeyTap(std::function<void(const InputEvent&)> handler) override;
    void removeMonitor(MonitorId id) override;

    HotKeyRegistration registerHotKey(std::uint16_t keyCode, std::uint32_t modifiers,
                                      std::function<void()> handler) override;
    void unregisterHotKey(HotKeyId id) override;
    std::optional<std::string> keyCharacter(std::uint16_t keyCode) const override;
    SubscriptionId onKeyboardLayoutChange(std::function<void()> handler) override;
    void removeKeyboardLayoutObserver(SubscriptionId id) override;

    void hideCursor() override;
    void showCursor() override;

    bool isSecureInputEnabled() const override { return false; }
    bool isTrusted() const override { return true; }
    // Trust never changes here: there is nothing to tell.
    bool observeTrust(std::function<void()>) override { return true; }
    bool isLeftButtonDown() const override;

    // Whether raw events are being received (XInput 2.1 or later answered).
    bool hasRawEvents() const { return m_rawEvents; }

private:
    enum class MonitorScope { global, local, keyTap };
    struct Monitor {
        MonitorScope scope = MonitorScope::global;
        EventMask mask = 0;
        std::function<void(const InputEvent&)> handler;
    };
    struct HotKey {
        std::vector<xcb_keycode_t> keycodes;
        std::uint16_t modifiers = 0; // X modifier mask
        std::function<void()> handler;
    };

    // What the input without raw events was last seen as.
    struct Followed {
        Seconds checkedAt = -1;
        std::optional<RootPoint> pointer;
    };

    void handleEvent(const xcb_generic_event_t& event);
    void handleRaw(std::uint16_t type, const xcb_generic_event_t& event);
    // Where the pointer went, as a motion event says; one that no raw motion explains is counted as a move.
    void followPointerMotion(const RootPoint& position);
    bool lastRawMotionSince(Seconds since) const;
    // Whether motion the server sent waits still unread: a kept pointer answer is then old.
    bool motionUndispatched() const;
    // Likewise a button pressed or released: a kept answer on the buttons is then old.
    bool buttonUndispatched() const;
    void followInputWithoutRawEvents() const;
    bool alarmTellsOfWarps() const;
    // Sends a loose follow's question on the probe; false when the check must ask and wait as usual.
    bool probePointer(Seconds now, Seconds previousCheck) const;
    // Judges the probe's answer once it came (or gave up on it).
    void takeProbedPointer(Seconds now) const;
    void forgetProbedCheck() const;
    // What the pointer answered at one check says of input without raw events.
    void judgeFollowedInput(Seconds now, Seconds previousCheck, const std::optional<RootPoint>& pointer) const;
    void followNoticedInput() const;
    void countInputWithoutRawEvents(InputEventType type, Seconds at) const;
    // Keeps a pointer answer for the rest of the step and as the place later input is compared with.
    void notePointerAnswer(const RootPoint& position, Seconds at) const;
    // Whether a raw key event is one of a hot key's chord: its key pressed, repeated and let go, and the
    // modifiers let go after it. The chord runs its hot key and is no input of the user's anywhere else, so
    // monitors never hear of it and it counts toward no idle time.
    bool belongsToHotKeyChord(xcb_keycode_t key, bool press, bool modifier);
    // The last raw event of any kind, a chord's keys included: the idle alarm's notice of it is explained.
    std::optional<Seconds> lastRawEvent() const;
    void deliver(InputEvent event) const;
    bool belongsToUs(xcb_window_t window) const;
    void grab(const HotKey& hotKey, bool on);
    void handleHotKeyPress(const xcb_key_press_event_t& key);
    std::optional<Seconds> sessionIdle(Seconds now) const;
    // How often input that raw events miss is looked for (pointer and idle counter in one round trip).
    Seconds followCheckInterval() const;
    bool followsLoosely() const;

    XConnection& m_connection;
    const Clock& m_clock;
    Seconds m_start = 0;
    bool m_rawEvents = false;
    bool m_motionEvents = false; // the pointer's motion on the root (warps included) is told, not asked
    mutable bool m_idleWithinWatch = false; // the session's idle time is known to be shorter than our watch
    _XCBKeySymbols* m_keySymbols = nullptr;
    mutable std::array<std::optional<Seconds>, 32> m_lastSeen{};
    mutable Followed m_followed;
    // The idle-time alarm's last notice that no raw event explained yet, and whether input without raw
    // events goes on (or no alarm tells of it): it is then followed by asking.
    std::unique_ptr<XIdleAlarm> m_inputAlarm;
    // Made when the notices are first paced.
    std::unique_ptr<InputSentinel> m_sentinel;
    bool m_pacingAsked = false; // by `setDesktopNoticesPaced`
    bool m_desktopBusy = false;
    SubscriptionId m_busyListener = 0;
    void applyPacing();
    mutable std::optional<Seconds> m_inputNoticedAt;
    mutable bool m_followByAsking = true;
    // The pointer's place as last answered, kept while no raw motion came since: what an input without raw
    // events is compared with.
    mutable std::optional<RootPoint> m_pointerBeforeInput;
    std::set<std::uint32_t> m_pressedKeys;
    std::set<std::uint32_t> m_pressedButtons;
    std::uint32_t m_modifiers = modifierNone;
    std::map<MonitorId, Monitor> m_monitors;
    MonitorId m_nextMonitor = 1;
    std::map<HotKeyId, HotKey> m_hotKeys;
    HotKeyId m_nextHotKey = 1;
    // Keys of grabbed chords that are down: the server repeats them as presses without releases.
    std::set<xcb_keycode_t> m_heldHotKeys;
    // The same seen through the raw events, and whether the modifiers' events still belong to a chord.
    std::set<xcb_keycode_t> m_chordKeys;
    bool m_chordOpen = false;
    std::optional<Seconds> m_lastChordKeyAt;
    std::unique_ptr<XKeyboardLayout> m_layout;
    std::map<SubscriptionId, std::function<void()>> m_layoutObservers;
    SubscriptionId m_nextLayoutObserver = 1;
    mutable std::unordered_map<xcb_window_t, bool> m_ownWindows; // a cache of `belongsToUs`
    bool m_cursorHidden = false;
    // The screen saver's last answer on the session's idle time and when it came: one step of the idle
    // measure asks for a dozen event types in a row, and one round trip answers them all.
    mutable std::optional<Seconds> m_idleAnswer;
    static constexpr Seconds answerKept = 0.01;
    // How closely input without raw events is followed, as the program last asked.
    InputFollowing m_following = InputFollowing::closely;
    static constexpr Seconds closeFollowInterval = 0.1;
    static constexpr Seconds looseFollowInterval = 1.0;
    static constexpr Seconds checkSlack = 0.01;
    // The loose follow's pointer question, sent without waiting, and the check it answers.
    struct ProbedCheck {
        Seconds askedAt = 0;
        Seconds previousCheck = -1;
    };
    mutable std::unique_ptr<PointerProbe> m_pointerProbe;
    mutable std::optional<ProbedCheck> m_probedCheck;
    static constexpr Seconds probeAnswerTaken = 0.03;
    static constexpr Seconds probeAnswerAwaited = 1.0;
    mutable Seconds m_idleAnsweredAt = 0;
    // Likewise the pointer's place: several parts of one step ask for it.
    mutable std::optional<Point> m_pointerAnswer;
    mutable std::optional<RootPoint> m_pointerRootAnswer;
    mutable Seconds m_pointerAnsweredAt = 0;
    // The buttons held at the pointer's last answer (the core protocol's key-and-button mask).
    mutable std::optional<std::uint16_t> m_buttonsAnswer;
    mutable Seconds m_buttonsAnsweredAt = 0;
    void noteButtonsAnswer(std::uint16_t mask, Seconds at) const;
    SubscriptionId m_listener = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace nokto
