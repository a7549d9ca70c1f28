#include "backends/linux/XInput.h"

#include "backends/linux/PointerProbe.h"
#include "backends/linux/InputSentinel.h"
#include "backends/linux/XIdleAlarm.h"
#include "backends/linux/XKeyCodes.h"
#include "backends/linux/XKeyboardLayout.h"
#include "backends/linux/XReply.h"
#include "platform/PhysicalKeys.h"

#include <QTimer>

#include <xcb/screensaver.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xfixes.h>
#include <xcb/xinput.h>
// xcb's XKB header names a field `explicit`, a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <algorithm>
#include <unistd.h>

namespace nokto {

namespace {

// Lock and Num Lock must not change what a hot key is, so each grab is made with and without them.
constexpr std::uint16_t ignoredModifiers[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

std::uint16_t xModifiers(std::uint32_t modifiers) {
    std::uint16_t mask = 0;
    if (modifiers & modifierShift)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & modifierControl)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & modifierOption)
        mask |= XCB_MOD_MASK_1;
    if (modifiers & modifierCommand)
        mask |= XCB_MOD_MASK_4;
    return mask;
}

std::uint32_t modifierFlagOf(std::uint32_t keysym) {
    switch (keysym) {
    case 0xffe1:
    case 0xffe2:
        return modifierShift;
    case 0xffe3:
    case 0xffe4:
        return modifierControl;
    case 0xffe9:
    case 0xffea:
    case 0xfe03:
        return modifierOption;
    case 0xffeb:
    case 0xffec:
    case 0xffe7:
    case 0xffe8:
        return modifierCommand;
    default:
        return modifierNone;
    }
}

bool isWheelButton(std::uint32_t button) { return button >= 4 && button <= 7; }

// Raw events reach us a moment after the server counted the input; closer than this, it was one of them.
constexpr Seconds sameInput = 0.15;

} // namespace

XInput::XInput(XConnection& connection, const Clock& clock)
    : m_connection(connection), m_clock(clock), m_start(clock.uptime()) {
    if (!m_connection.isConnected())
        return;
    xcb_connection_t* c = m_connection.raw();
    m_keySymbols = xcb_key_symbols_alloc(c);
    m_layout = std::make_unique<XKeyboardLayout>(c);
    if (m_layout->isAvailable()) {
        // A held chord then arrives as presses without releases in between, so it can fire once.
        xcb_discard_reply(c, xcb_xkb_per_client_flags(c, XCB_XKB_ID_USE_CORE_KBD,
                                                      XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
                                                      XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0)
                                 .sequence);
    } else {
        m_connection.log("x11: no XKB keyboard layout; shortcut keys are shown by number");
    }
    if (m_connection.xinputOpcode()) {
        // Raw events arrive without a grab only for clients that declare version 2.1 or later.
        auto version = own(xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr));
        if (version && (version->major_version > 2 || (version->major_version == 2 && version->minor_version >= 1))) {
            struct {
                xcb_input_event_mask_t head;
                std::uint32_t mask;
            } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
                   XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE |
                       XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE |
                       XCB_INPUT_XI_EVENT_MASK_RAW_MOTION | XCB_INPUT_XI_EVENT_MASK_MOTION};
            auto error = own(xcb_request_check(c, xcb_input_xi_select_events_checked(c, m_connection.root(), 1, &mask.head)));
            m_rawEvents = !error;
            m_motionEvents = m_rawEvents;
        }
    }
    if (!m_rawEvents)
        m_connection.log("x11: no raw input events (XInput 2.1 or later); idle time from the screen saver only");
    if (m_rawEvents) {
        // Input that raw events miss is looked for only once the server's idle time says some came.
        m_inputAlarm = std::make_unique<XIdleAlarm>(m_connection, sameInput);
        // The alarm tells only of input that ends a pause: until the session is seen resting that long, input
        // is followed by asking.
        m_followByAsking = true;
    }
    m_listener = m_connection.addListener([this](const xcb_generic_event_t& event) { handleEvent(event); });
    m_busyListener = m_connection.addBusyDesktopListener([this](bool busy) {
        m_desktopBusy = busy;
        applyPacing();
    });
    m_connection.flush();
}

XInput::~XInput() {
    *m_alive = false;
    if (m_listener)
        m_connection.removeListener(m_listener);
    if (m_busyListener)
        m_connection.removeBusyDesktopListener(m_busyListener);
    for (const auto& [id, hotKey] : m_hotKeys)
        grab(hotKey, false);
    if (m_cursorHidden)
        showCursor();
    if (m_keySymbols)
        xcb_key_symbols_free(m_keySymbols);
    m_connection.flush();
}

Point XInput::pointerLocation() const {
    if (!m_connection.isConnected())
        return {};
    // An answer of the last few milliseconds stands while no motion came meanwhile; where motion events
    // tell where the pointer went, it stands until raw motion says it moved without one reaching us.
    const Seconds now = m_clock.uptime();
    if (m_pointerAnswer && now >= m_pointerAnsweredAt &&
        (now - m_pointerAnsweredAt < answerKept || (m_motionEvents && !motionUndispatched())))
        return m_connection.rootToScreen(*m_pointerRootAnswer);
    m_pointerAnswer.reset();
    xcb_connection_t* c = m_connection.raw();
    auto pointer = own(xcb_query_pointer_reply(c, xcb_query_pointer(c, m_connection.root()), nullptr));
    if (!pointer)
        return {};
    notePointerAnswer(RootPoint{double(pointer->root_x), double(pointer->root_y)}, now);
    noteButtonsAnswer(pointer->mask, now);
    return *m_pointerAnswer;
}

bool XInput::isLeftButtonDown() const {
    if (!m_connection.isConnected())
        return false;
    // With raw events, an answer stands until a button is pressed or released: each one comes as one.
    const Seconds now = m_clock.uptime();
    if (!(m_buttonsAnswer && now >= m_buttonsAnsweredAt && (now - m_buttonsAnsweredAt < answerKept || (m_rawEvents && !buttonUndispatched())))) {
        xcb_connection_t* c = m_connection.raw();
        auto pointer = own(xcb_query_pointer_reply(c, xcb_query_pointer(c, m_connection.root()), nullptr));
        if (!pointer)
            return false;
        notePointerAnswer(RootPoint{double(pointer->root_x), double(pointer->root_y)}, now);
        noteButtonsAnswer(pointer->mask, now);
    }
    return (*m_buttonsAnswer & XCB_BUTTON_MASK_1) != 0;
}

void XInput::noteButtonsAnswer(std::uint16_t mask, Seconds at) const {
    m_buttonsAnswer = mask;
    m_buttonsAnsweredAt = at;
}

void XInput::notePointerAnswer(const RootPoint& position, Seconds at) const {
    m_pointerAnswer = m_connection.rootToScreen(position);
    m_pointerRootAnswer = position;
    m_pointerAnsweredAt = at;
    m_pointerBeforeInput = position;
}

void XInput::setInputFollowing(InputFollowing following) {
    if (following == m_following)
        return;
    m_following = following;
    // Followed loosely, a warp may be found up to a second after it came, when no one can tell whether it
    // came before or after what made the following close (the black shown): like a change over a long
    // pause, it only sets the starting point of the close following, and never counts as input after it.
    if (following == InputFollowing::closely) {
        m_followed = Followed{};
        forgetProbedCheck();
    }
}

void XInput::setDesktopNoticesPaced(bool paced) {
    m_pacingAsked = paced;
    applyPacing();
}

void XInput::applyPacing() {
    const bool paced = m_pacingAsked || m_desktopBusy;
    if (!m_rawEvents || paced == m_connection.noticesPaced())
        return;
    if (!m_sentinel)
        m_sentinel = std::make_unique<InputSentinel>(m_connection.root(), [this] {
            // The input waits in the paced connection's socket: it is taken in now, as it would have been.
            m_connection.setNoticesPaced(false);
            m_connection.dispatchPending();
        });
    // Without a sentinel's watch, input would wait with the notices: they are then taken as they come.
    if (m_sentinel->watch(paced) || !paced)
        m_connection.setNoticesPaced(paced);
}

bool XInput::followsLoosely() const {
    // Where motion events tell of a pointer that moved without raw motion (a warp), the pointer is looked at
    // only for a warp a window of another program took before it reached the root: at the loose pace.
    return m_following == InputFollowing::loosely || m_motionEvents;
}

Seconds XInput::followCheckInterval() const { return followsLoosely() ? looseFollowInterval : closeFollowInterval; }

std::optional<Seconds> XInput::secondsSinceLastEvent(InputEventType type) const {
    if (m_rawEvents) {
        followNoticedInput();
        followInputWithoutRawEvents();
    }
    const Seconds now = m_clock.uptime();
    const std::size_t index = std::size_t(type);
    if (m_rawEvents && index < m_lastSeen.size() && m_lastSeen[index])
        return std::max(0.0, now - *m_lastSeen[index]);
    // Not seen since start: at least as long as we have watched, and at least the session's idle time. Once
    // that idle time fell within our watch (input of any kind came after start), it never again exceeds the
    // watch, as both grow alike and input only shortens it: it need not be asked any more.
    if (m_rawEvents && m_idleWithinWatch)
        return now - m_start;
    const std::optional<Seconds> idle = sessionIdle(now);
    if (!m_rawEvents)
        return idle;
    if (idle && *idle <= now - m_start)
        m_idleWithinWatch = true;
    return std::max(idle.value_or(0.0), now - m_start);
}

std::optional<Seconds> XInput::sessionIdle(Seconds now) const {
    // An answer of the last few milliseconds stands, grown by the time since; input seen meanwhile drops it.
    // With raw events, input arriving drops it too, and what they miss is looked for at the follow's pace:
    // until then the answer, grown, stays good. While the idle-time alarm watches, what they miss drops it
    // as well (its notice), so it stays good until input comes.
    const bool alarmWatches = m_inputAlarm && m_inputAlarm->isArmed() && !m_followByAsking;
    const Seconds kept = m_rawEvents ? followCheckInterval() : answerKept;
    if (m_idleAnswer && now >= m_idleAnsweredAt && (alarmWatches || now - m_idleAnsweredAt < kept))
        return *m_idleAnswer + (now - m_idleAnsweredAt);
    m_idleAnswer.reset();
    if (!m_connection.hasScreenSaver())
        return std::nullopt;
    xcb_connection_t* c = m_connection.raw();
    auto info = own(xcb_screensaver_query_info_reply(c, xcb_screensaver_query_info(c, m_connection.root()), nullptr));
    if (!info)
        return std::nullopt;
    m_idleAnswer = info->ms_since_user_input / 1000.0;
    m_idleAnsweredAt = now;
    return m_idleAnswer;
}

void XInput::followInputWithoutRawEvents() const {
    // Idle time is read several times per tick; once per tenth of a second is enough to follow input closely,
    // and once a second while nothing acts on it at once. Followed loosely, input found here is dated when
    // the pointer was asked, up to a second after it came.
    const Seconds now = m_clock.uptime();
    if (m_probedCheck) {
        takeProbedPointer(now);
        // Once its answer is taken the next check may be asked on the same turn, so a loop that turns once
        // a check keeps the check's pace.
        if (m_probedCheck)
            return;
    }
    // A turn that comes a hair before a whole interval (a timer rounded to the millisecond) still checks.
    const Seconds checkInterval = followCheckInterval();
    if (m_followed.checkedAt >= 0 && now - m_followed.checkedAt < checkInterval - checkSlack)
        return;
    if (alarmTellsOfWarps())
        return;
    // What changed over a long pause (no one read idle time meanwhile) cannot be dated: it only sets the
    // new starting point.
    const Seconds longestGap = std::max(1.0, 2 * checkInterval);
    const Seconds previousCheck = m_followed.checkedAt;
    m_followed.checkedAt = now;
    if (previousCheck < 0 || now - previousCheck > longestGap)
        m_followed.pointer.reset();
    if (probePointer(now, previousCheck))
        return;
    xcb_connection_t* c = m_connection.raw();
    // A pointer moved by a warp comes with no raw event and leaves the idle counter alone: the pointer is
    // looked at each time. An answer of this step serves; otherwise the pointer and, while the idle alarm
    // does not watch, the idle counter are asked together, in one round trip, and the answers serve the
    // rest of this step as the readers' own would.
    const bool pointerFresh = m_pointerAnswer && m_pointerRootAnswer && now >= m_pointerAnsweredAt &&
                              now - m_pointerAnsweredAt < answerKept;
    const bool askIdle = m_followByAsking &&
                         !(m_idleAnswer && now >= m_idleAnsweredAt && now - m_idleAnsweredAt < answerKept) &&
                         m_connection.hasScreenSaver();
    xcb_query_pointer_cookie_t pointerAsked{};
    if (!pointerFresh)
        pointerAsked = xcb_query_pointer(c, m_connection.root());
    xcb_screensaver_query_info_cookie_t idleAsked{};
    if (askIdle)
        idleAsked = xcb_screensaver_query_info(c, m_connection.root());
    std::optional<RootPoint> pointer = pointerFresh ? m_pointerRootAnswer : std::nullopt;
    if (!pointerFresh) {
        if (auto reply = own(xcb_query_pointer_reply(c, pointerAsked, nullptr))) {
            pointer = RootPoint{double(reply->root_x), double(reply->root_y)};
            notePointerAnswer(*pointer, now);
            noteButtonsAnswer(reply->mask, now);
        }
    }
    if (askIdle) {
        m_idleAnswer.reset();
        if (auto info = own(xcb_screensaver_query_info_reply(c, idleAsked, nullptr))) {
            m_idleAnswer = info->ms_since_user_input / 1000.0;
            m_idleAnsweredAt = now;
        }
    }
    std::optional<Seconds> idle;
    if (m_followByAsking)
        idle = sessionIdle(now);
    // Resting again for as long as the alarm's pause: the alarm tells of the next input.
    if (m_inputAlarm && m_inputAlarm->isArmed() && idle && *idle >= m_inputAlarm->pause())
        m_followByAsking = false;
    judgeFollowedInput(now, previousCheck, pointer);
}

bool XInput::alarmTellsOfWarps() const {
    // A warp restarts the server's idle counter: after a pause the idle alarm tells of it, and the pointer is
    // then compared with where it was last seen. Followed loosely, the pointer need only be looked at again
    // once raw motion may have taken it where no motion event of ours followed it; so a still session asks
    // the server nothing.
    return followsLoosely() && !m_followByAsking && m_inputAlarm && m_inputAlarm->isArmed() && m_pointerRootAnswer &&
           !lastRawMotionSince(m_pointerAnsweredAt);
}

bool XInput::probePointer(Seconds now, Seconds previousCheck) const {
    // Followed loosely while the idle alarm watches the counter, only the pointer is asked for, and nothing
    // waits on its answer: the probe's own connection keeps it until the next read takes it.
    if (!followsLoosely() || m_followByAsking)
        return false;
    if (!m_pointerProbe)
        m_pointerProbe = std::make_unique<PointerProbe>(m_connection.root());
    if (!m_pointerProbe->ask())
        return false;
    m_probedCheck = ProbedCheck{now, previousCheck};
    return true;
}

void XInput::takeProbedPointer(Seconds now) const {
    // The reads of the step that asked come too soon for the answer; the next step's take it.
    if (now - m_probedCheck->askedAt < probeAnswerTaken)
        return;
    std::optional<RootPoint> pointer;
    switch (m_pointerProbe->take(pointer)) {
    case PointerProbe::Answer::waiting:
        // An answer that never comes leaves the check unanswered, as a failed round trip would.
        if (now - m_probedCheck->askedAt < probeAnswerAwaited)
            return;
        m_pointerProbe->forget();
        break;
    case PointerProbe::Answer::answered:
        // Another reader may have asked the pointer since: its answer is the newer one.
        if (m_probedCheck->askedAt >= m_pointerAnsweredAt)
            notePointerAnswer(*pointer, m_probedCheck->askedAt);
        break;
    case PointerProbe::Answer::none:
    case PointerProbe::Answer::failed:
        break;
    }
    const ProbedCheck check = *m_probedCheck;
    m_probedCheck.reset();
    // Judged as of the question: the server answered it then.
    judgeFollowedInput(check.askedAt, check.previousCheck, pointer);
}

void XInput::forgetProbedCheck() const {
    if (m_pointerProbe)
        m_pointerProbe->forget();
    m_probedCheck.reset();
}

void XInput::judgeFollowedInput(Seconds now, Seconds previousCheck, const std::optional<RootPoint>& pointer) const {
    auto latest = [&](std::initializer_list<InputEventType> types) {
        std::optional<Seconds> result;
        for (InputEventType type : types)
            if (const auto& seen = m_lastSeen[std::size_t(type)]; seen && (!result || *seen > *result))
                result = seen;
        return result;
    };
    const std::optional<Seconds> lastRawMotion =
        latest({InputEventType::mouseMoved, InputEventType::leftMouseDragged, InputEventType::rightMouseDragged,
                InputEventType::otherMouseDragged});
    std::optional<InputEventType> found;
    bool moved = false;
    if (pointer) {
        const RootPoint position = *pointer;
        moved = m_followed.pointer && *m_followed.pointer != position;
        const bool explained = lastRawMotion && previousCheck >= 0 && *lastRawMotion >= previousCheck - sameInput;
        if (moved && !explained)
            found = InputEventType::mouseMoved;
        m_followed.pointer = position;
    }
    // The idle counter restarting without a raw event is no input of the user's: a player keeping the
    // screen on (a screen-saver reset), a display power change, the screen saver's suspension lifted, all
    // restart it. Raw events tell of every key and button.
    if (found)
        countInputWithoutRawEvents(*found, now);
}

void XInput::followNoticedInput() const {
    if (!m_inputNoticedAt)
        return;
    const Seconds noticedAt = *m_inputNoticedAt;
    if (const std::optional<Seconds> lastRaw = lastRawEvent(); lastRaw && *lastRaw >= noticedAt - sameInput) {
        m_inputNoticedAt.reset();
        return;
    }
    const Seconds now = m_clock.uptime();
    if (now - noticedAt < sameInput)
        return; // its raw event may still be on its way
    m_inputNoticedAt.reset();
    // Input the raw events missed is a pointer that stands elsewhere than last answered. A counter that
    // restarted with the pointer where it was is no one's input (a screen-saver reset and the like).
    xcb_connection_t* c = m_connection.raw();
    auto pointer = own(xcb_query_pointer_reply(c, xcb_query_pointer(c, m_connection.root()), nullptr));
    std::optional<RootPoint> position;
    if (pointer)
        position = RootPoint{double(pointer->root_x), double(pointer->root_y)};
    const bool moved = position && m_pointerBeforeInput && *position != *m_pointerBeforeInput;
    m_pointerBeforeInput = position;
    if (moved)
        countInputWithoutRawEvents(InputEventType::mouseMoved, noticedAt);
    // More of it without a pause raises no notice: it is followed by asking until it rests, from here. A
    // loose check still under way is older than this look and is dropped.
    forgetProbedCheck();
    m_followByAsking = true;
    m_followed.checkedAt = now;
    m_followed.pointer = position;
}

bool XInput::belongsToHotKeyChord(xcb_keycode_t key, bool press, bool modifier) {
    if (modifier) {
        // The chord's modifiers let go after it (or pressed again for the next chord) are the chord's too,
        // until another key comes.
        const bool open = m_chordOpen;
        if (m_modifiers == modifierNone && m_chordKeys.empty())
            m_chordOpen = false;
        return open;
    }
    if (!press)
        return m_chordKeys.erase(key) > 0;
    if (m_chordKeys.count(key))
        return true; // the chord held: the server repeats its key
    const std::uint16_t held = xModifiers(m_modifiers);
    const bool chord = std::any_of(m_hotKeys.begin(), m_hotKeys.end(), [&](const auto& entry) {
        const HotKey& hotKey = entry.second;
        return hotKey.modifiers == held &&
               std::find(hotKey.keycodes.begin(), hotKey.keycodes.end(), key) != hotKey.keycodes.end();
    });
    m_chordOpen = chord;
    if (chord)
        m_chordKeys.insert(key);
    return chord;
}

std::optional<Seconds> XInput::lastRawEvent() const {
    std::optional<Seconds> last = m_lastChordKeyAt;
    for (const auto& seen : m_lastSeen)
        if (seen && (!last || *seen > *last))
            last = seen;
    return last;
}

void XInput::countInputWithoutRawEvents(InputEventType type, Seconds at) const {
    m_lastSeen[std::size_t(type)] = at;
    InputEvent event;
    event.type = type;
    event.timestamp = at;
    event.keyCode = KeyCode::unknown;
    event.modifiers = m_modifiers;
    // Monitors hear of it after the read that found it, never inside a reader's own work.
    QTimer::singleShot(0, [this, alive = m_alive, event] {
        if (*alive)
            deliver(event);
    });
}

std::optional<MonitorId> XInput::addGlobalMonitor(EventMask mask, std::function<void(const InputEvent&)> handler) {
    if (!m_rawEvents)
        return std::nullopt;
    const MonitorId id = m_nextMonitor++;
    m_monitors.emplace(id, Monitor{MonitorScope::global, mask, std::move(handler)});
    return id;
}

std::optional<MonitorId> XInput::addLocalMonitor(EventMask mask, std::function<void(const InputEvent&)> handler) {
    if (!m_rawEvents)
        return std::nullopt;
    const MonitorId id = m_nextMonitor++;
    m_monitors.emplace(id, Monitor{MonitorScope::local, mask, std::move(handler)});
    return id;
}

std::optional<MonitorId> XInput::addKeyTap(std::function<void(const InputEvent&)> handler) {
    if (!m_rawEvents)
        return std::nullopt;
    const MonitorId id = m_nextMonitor++;
    m_monitors.emplace(id, Monitor{MonitorScope::keyTap, maskOf(InputEventType::keyDown), std::move(handler)});
    return id;
}

void XInput::removeMonitor(MonitorId id) { m_monitors.erase(id); }

void XInput::grab(const HotKey& hotKey, bool on) {
    xcb_connection_t* c = m_connection.raw();
    for (xcb_keycode_t keycode : hotKey.keycodes)
        for (std::uint16_t extra : ignoredModifiers) {
            if (on)
                xcb_grab_key(c, 1, m_connection.root(), std::uint16_t(hotKey.modifiers | extra), keycode,
                             XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
            else
                xcb_ungrab_key(c, keycode, m_connection.root(), std::uint16_t(hotKey.modifiers | extra));
        }
}

HotKeyRegistration XInput::registerHotKey(std::uint16_t keyCode, std::uint32_t modifiers,
                                          std::function<void()> handler) {
    // The status of a key that is not a physical key of the key space (as a bad parameter is answered).
    constexpr std::int32_t noSuchKey = -50;
    if (!m_connection.isConnected())
        return {std::nullopt, XCB_CONN_ERROR};
    const std::optional<std::uint16_t> scanCode = scanCodeForKey(keyCode);
    if (!scanCode)
        return {std::nullopt, noSuchKey};
    HotKey hotKey;
    hotKey.modifiers = xModifiers(modifiers);
    hotKey.handler = std::move(handler);
    hotKey.keycodes.push_back(static_cast<xcb_keycode_t>(*scanCode + 8));
    // Another program may hold the chord already; the server refuses the grab then with its error code.
    xcb_connection_t* c = m_connection.raw();
    std::int32_t refusal = 0;
    for (xcb_keycode_t keycode : hotKey.keycodes)
        for (std::uint16_t extra : ignoredModifiers) {
            auto error = own(xcb_request_check(
                c, xcb_grab_key_checked(c, 1, m_connection.root(), std::uint16_t(hotKey.modifiers | extra), keycode,
                                        XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)));
            if (error && refusal == 0)
                refusal = error->error_code;
        }
    if (refusal != 0) {
        grab(hotKey, false);
        m_connection.flush();
        m_connection.log("x11: the hot key " + std::to_string(keyCode) + " is taken by another program (X error " +
                         std::to_string(refusal) + ")");
        return {std::nullopt, refusal};
    }
    const HotKeyId id = m_nextHotKey++;
    m_hotKeys.emplace(id, std::move(hotKey));
    return {id, 0};
}

void XInput::unregisterHotKey(HotKeyId id) {
    auto it = m_hotKeys.find(id);
    if (it == m_hotKeys.end())
        return;
    grab(it->second, false);
    m_hotKeys.erase(it);
    m_connection.flush();
}

std::optional<std::string> XInput::keyCharacter(std::uint16_t keyCode) const {
    const std::optional<std::uint16_t> scanCode = scanCodeForKey(keyCode);
    if (!scanCode || !m_layout)
        return std::nullopt;
    return m_layout->character(*scanCode + 8u);
}

SubscriptionId XInput::onKeyboardLayoutChange(std::function<void()> handler) {
    const SubscriptionId id = m_nextLayoutObserver++;
    m_layoutObservers.emplace(id, std::move(handler));
    return id;
}

void XInput::removeKeyboardLayoutObserver(SubscriptionId id) { m_layoutObservers.erase(id); }

void XInput::handleHotKeyPress(const xcb_key_press_event_t& key) {
    // A repeat of a held chord: the key is still down.
    if (!m_heldHotKeys.insert(key.detail).second)
        return;
    const std::uint16_t state = key.state & ~std::uint16_t(XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2);
    for (const auto& [id, hotKey] : m_hotKeys) {
        if (hotKey.modifiers == state &&
            std::find(hotKey.keycodes.begin(), hotKey.keycodes.end(), key.detail) != hotKey.keycodes.end()) {
            auto handler = hotKey.handler;
            handler();
            break;
        }
    }
}

void XInput::hideCursor() {
    if (m_cursorHidden || !m_connection.hasXFixes())
        return;
    xcb_xfixes_hide_cursor(m_connection.raw(), m_connection.root());
    m_cursorHidden = true;
    m_connection.flush();
}

void XInput::showCursor() {
    if (!m_cursorHidden || !m_connection.hasXFixes())
        return;
    xcb_xfixes_show_cursor(m_connection.raw(), m_connection.root());
    m_cursorHidden = false;
    m_connection.flush();
}

void XInput::handleEvent(const xcb_generic_event_t& event) {
    const std::uint8_t type = event.response_type & 0x7F;
    if (m_inputAlarm && m_inputAlarm->isNotice(event)) {
        m_idleAnswer.reset();
        m_idleWithinWatch = true;
        // While input without raw events is followed by asking, that following finds this one too.
        if (!m_followByAsking)
            m_inputNoticedAt = m_clock.uptime();
    } else if (type == XCB_GE_GENERIC) {
        const auto& generic = reinterpret_cast<const xcb_ge_generic_event_t&>(event);
        if (!m_connection.xinputOpcode() || generic.extension != *m_connection.xinputOpcode())
            return;
        if (generic.event_type == XCB_INPUT_MOTION) {
            const auto& motion = reinterpret_cast<const xcb_input_motion_event_t&>(event);
            followPointerMotion(RootPoint{motion.root_x / 65536.0, motion.root_y / 65536.0});
        } else {
            handleRaw(generic.event_type, event);
        }
    } else if (type == XCB_MOTION_NOTIFY && m_motionEvents) {
        // Over our own panels, which take pointer motion, the motion ends there instead of at the root.
        const auto& motion = reinterpret_cast<const xcb_motion_notify_event_t&>(event);
        followPointerMotion(RootPoint{double(motion.root_x), double(motion.root_y)});
    } else if (type == XCB_KEY_PRESS) {
        handleHotKeyPress(reinterpret_cast<const xcb_key_press_event_t&>(event));
    } else if (type == XCB_KEY_RELEASE) {
        m_heldHotKeys.erase(reinterpret_cast<const xcb_key_release_event_t&>(event).detail);
    } else if (m_layout && m_layout->handleEvent(event)) {
        std::vector<std::function<void()>> observers;
        for (const auto& [id, observer] : m_layoutObservers)
            observers.push_back(observer);
        for (auto& observer : observers)
            observer();
    } else if (type == XCB_MAPPING_NOTIFY) {
        xcb_mapping_notify_event_t mapping = reinterpret_cast<const xcb_mapping_notify_event_t&>(event);
        if (m_keySymbols)
            xcb_refresh_keyboard_mapping(m_keySymbols, &mapping);
    }
}

void XInput::followPointerMotion(const RootPoint& position) {
    const Seconds now = m_clock.uptime();
    const bool moved = !m_pointerRootAnswer || *m_pointerRootAnswer != position || !m_pointerAnswer;
    notePointerAnswer(position, now);
    m_followed.pointer = position;
    // The raw motion of the same move comes just before it; a motion without one is a warp, the user's.
    if (moved && !lastRawMotionSince(now - sameInput))
        countInputWithoutRawEvents(InputEventType::mouseMoved, now);
}

bool XInput::motionUndispatched() const {
    const std::optional<std::uint8_t> opcode = m_connection.xinputOpcode();
    return m_connection.anyUndispatched([&](const xcb_generic_event_t& event) {
        const std::uint8_t type = event.response_type & 0x7F;
        if (type == XCB_MOTION_NOTIFY)
            return true;
        const auto& generic = reinterpret_cast<const xcb_ge_generic_event_t&>(event);
        return type == XCB_GE_GENERIC && opcode && generic.extension == *opcode &&
               (generic.event_type == XCB_INPUT_MOTION || generic.event_type == XCB_INPUT_RAW_MOTION);
    });
}

bool XInput::buttonUndispatched() const {
    const std::optional<std::uint8_t> opcode = m_connection.xinputOpcode();
    return m_connection.anyUndispatched([&](const xcb_generic_event_t& event) {
        const auto& generic = reinterpret_cast<const xcb_ge_generic_event_t&>(event);
        return (event.response_type & 0x7F) == XCB_GE_GENERIC && opcode && generic.extension == *opcode &&
               (generic.event_type == XCB_INPUT_RAW_BUTTON_PRESS || generic.event_type == XCB_INPUT_RAW_BUTTON_RELEASE);
    });
}

bool XInput::lastRawMotionSince(Seconds since) const {
    for (InputEventType type : {InputEventType::mouseMoved, InputEventType::leftMouseDragged,
                                InputEventType::rightMouseDragged, InputEventType::otherMouseDragged})
        if (const auto& seen = m_lastSeen[std::size_t(type)]; seen && *seen >= since)
            return true;
    return false;
}

void XInput::handleRaw(std::uint16_t rawType, const xcb_generic_event_t& event) {
    const Seconds now = m_clock.uptime();
    m_idleAnswer.reset();
    m_pointerAnswer.reset();
    m_idleWithinWatch = true;
    InputEvent input;
    input.timestamp = now;
    std::optional<InputEventType> kind;
    switch (rawType) {
    case XCB_INPUT_RAW_KEY_PRESS:
    case XCB_INPUT_RAW_KEY_RELEASE: {
        const auto& raw = reinterpret_cast<const xcb_input_raw_key_press_event_t&>(event);
        const bool press = rawType == XCB_INPUT_RAW_KEY_PRESS;
        const std::uint32_t keysym = m_keySymbols ? xcb_key_symbols_get_keysym(m_keySymbols, xcb_keycode_t(raw.detail), 0) : 0;
        input.keyCode = keyCodeForKeysym(keysym);
        if (isModifierKeysym(keysym)) {
            kind = InputEventType::flagsChanged;
            const std::uint32_t flag = modifierFlagOf(keysym);
            m_modifiers = press ? (m_modifiers | flag) : (m_modifiers & ~flag);
        } else {
            kind = press ? InputEventType::keyDown : InputEventType::keyUp;
        }
        input.isRepeat = press && m_pressedKeys.count(raw.detail);
        if (press)
            m_pressedKeys.insert(raw.detail);
        else
            m_pressedKeys.erase(raw.detail);
        if (belongsToHotKeyChord(xcb_keycode_t(raw.detail), press, kind == InputEventType::flagsChanged)) {
            m_lastChordKeyAt = now;
            return;
        }
        break;
    }
    case XCB_INPUT_RAW_BUTTON_PRESS:
    case XCB_INPUT_RAW_BUTTON_RELEASE: {
        const auto& raw = reinterpret_cast<const xcb_input_raw_button_press_event_t&>(event);
        const bool press = rawType == XCB_INPUT_RAW_BUTTON_PRESS;
        m_buttonsAnswer.reset();
        if (isWheelButton(raw.detail)) {
            if (press)
                kind = InputEventType::scrollWheel;
            break;
        }
        if (press)
            m_pressedButtons.insert(raw.detail);
        else
            m_pressedButtons.erase(raw.detail);
        if (raw.detail == 1)
            kind = press ? InputEventType::leftMouseDown : InputEventType::leftMouseUp;
        else if (raw.detail == 3)
            kind = press ? InputEventType::rightMouseDown : InputEventType::rightMouseUp;
        else
            kind = press ? InputEventType::otherMouseDown : InputEventType::otherMouseUp;
        input.clickCount = 1;
        break;
    }
    case XCB_INPUT_RAW_MOTION:
        m_pointerBeforeInput.reset();
        if (m_pressedButtons.count(1))
            kind = InputEventType::leftMouseDragged;
        else if (m_pressedButtons.count(3))
            kind = InputEventType::rightMouseDragged;
        else if (!m_pressedButtons.empty())
            kind = InputEventType::otherMouseDragged;
        else
            kind = InputEventType::mouseMoved;
        break;
    default:
        break;
    }
    if (!kind)
        return;
    input.type = *kind;
    input.modifiers = m_modifiers;
    if (std::size_t(*kind) < m_lastSeen.size())
        m_lastSeen[std::size_t(*kind)] = now;
    deliver(input);
}

void XInput::deliver(InputEvent event) const {
    const EventMask bit = maskOf(event.type);
    bool wanted = false;
    for (const auto& [id, monitor] : m_monitors)
        wanted = wanted || (monitor.mask & bit);
    if (!wanted)
        return;
    // Raw events carry no position or target: the pointer and the focus tell where the event went.
    xcb_connection_t* c = m_connection.raw();
    auto pointer = own(xcb_query_pointer_reply(c, xcb_query_pointer(c, m_connection.root()), nullptr));
    if (pointer)
        event.location = m_connection.rootToScreen(RootPoint{double(pointer->root_x), double(pointer->root_y)});
    const bool isKey = event.type == InputEventType::keyDown || event.type == InputEventType::keyUp ||
                       event.type == InputEventType::flagsChanged;
    xcb_window_t target = pointer ? pointer->child : xcb_window_t(XCB_WINDOW_NONE);
    if (isKey && m_connection.keyboardHolder() != XCB_WINDOW_NONE) {
        target = m_connection.keyboardHolder(); // our panel holds the keyboard, wherever the focus went
    } else if (isKey) {
        auto focus = own(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        target = focus ? focus->focus : xcb_window_t(XCB_WINDOW_NONE);
    }
    const bool ours = belongsToUs(target);

    std::vector<MonitorId> ids;
    for (const auto& [id, monitor] : m_monitors)
        ids.push_back(id);
    for (MonitorId id : ids) {
        auto it = m_monitors.find(id);
        if (it == m_monitors.end() || !(it->second.mask & bit))
            continue;
        const MonitorScope scope = it->second.scope;
        if ((scope == MonitorScope::global && ours) || (scope == MonitorScope::local && !ours))
            continue;
        auto handler = it->second.handler;
        handler(event);
    }
}

bool XInput::belongsToUs(xcb_window_t window) const {
    if (window == XCB_WINDOW_NONE || window == XCB_INPUT_FOCUS_POINTER_ROOT || window == m_connection.root())
        return false;
    if (auto it = m_ownWindows.find(window); it != m_ownWindows.end())
        return it->second;
    // Our panels and Qt's windows carry our pid, on the window or on the client inside a frame.
    const xcb_atom_t pidAtom = m_connection.atom("_NET_WM_PID");
    const pid_t self = getpid();
    bool ours = false;
    if (auto pid = m_connection.cardinals(window, pidAtom, XCB_ATOM_CARDINAL); pid && !pid->empty()) {
        ours = pid_t((*pid)[0]) == self;
    } else {
        xcb_connection_t* c = m_connection.raw();
        auto tree = own(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
        if (tree) {
            const xcb_window_t* children = xcb_query_tree_children(tree.get());
            for (int i = 0; i < xcb_query_tree_children_length(tree.get()) && !ours; ++i)
                if (auto pid = m_connection.cardinals(children[i], pidAtom, XCB_ATOM_CARDINAL); pid && !pid->empty())
                    ours = pid_t((*pid)[0]) == self;
        }
    }
    if (m_ownWindows.size() > 512)
        m_ownWindows.clear();
    m_ownWindows[window] = ours;
    return ours;
}

} // namespace nokto
