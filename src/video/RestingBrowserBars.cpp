// Resting browser bars: the per-pass driver that measures the bars and follows their use, the cut of the
// strip out of a lit browser window, and the completion of a measurement. The bar record is the hub's.
#include "video/RestingBrowserBars.h"

#include "common/Log.h"
#include "common/SettingsTable.h"
#include "video/BarGeometry.h"
#include "video/BrowserBarReads.h"
#include "video/BrowserIdentity.h"
#include "video/VideoDetection.h"

#include <algorithm>
#include <unordered_set>

namespace nokto {

namespace {

constexpr Seconds barsRestAfter = 1.5;      // from the last use until the strip goes dark again
constexpr Seconds rereadWhileMissing = 1.5; // while no bars were found, up to `missesBeforeSlowing` misses
constexpr Seconds rereadAtLeisure = 10;
constexpr int missesBeforeSlowing = 5;
constexpr Seconds zoomSettles = 0.35; // a shrunk size must hold this long before it is measured
constexpr Seconds zoomRereadEvery = 1.5;
constexpr double tallestLocationField = 420;

WallTime valueOr(const std::map<std::uint32_t, WallTime>& map, std::uint32_t key, WallTime fallback) {
    const auto it = map.find(key);
    return it == map.end() ? fallback : it->second;
}

template <class Map> void dropGone(Map& map, const std::unordered_set<std::uint32_t>& gone) {
    std::erase_if(map, [&](const auto& entry) { return gone.count(entry.first) > 0; });
}

} // namespace

void RestingBrowserBars::connect(VideoHub& hub) {
    m_hub = &hub;
    // The weak token is kept beside the raw pointer because the pointer alone cannot tell whether
    // the hub still exists.
    m_hubAlive = hub.lifetime();
}

bool RestingBrowserBars::hubAlive() const {
    const auto alive = m_hubAlive.lock();
    return m_hub && alive && *alive;
}

// --- The pass ------------------------------------------------------------------------------------------

void RestingBrowserBars::restBrowserBars(WallTime now) {
    if (!hubAlive())
        return;
    VideoHub& hub = *m_hub;
    // Runs before the settings check, so records of closed windows go even while the feature is
    // switched off.
    dropLeftWindows();
    if (!settings::restBrowserBars.read(hub.platform().defaults) || !hub.platform().accessibility.isEnabled())
        return;
    const std::vector<WindowInfo> windows = litBrowserWindows();
    BrowserBarState& s = hub.browserBars();
    const bool pressed = hub.leftMouseDown();
    // Drags end with the button, whichever window they began in, so this comes before the early
    // return for an empty list.
    if (!pressed)
        s.stillBarDrag.clear();
    if (windows.empty())
        return;
    const WindowPoint pointer = hub.pointer();
    for (const WindowInfo& w : windows) {
        // The read only gets queued here; followBarUse below still works with the bars stored by
        // an earlier read.
        if (barsDue(w, now))
            startBarRead(w, now);
        followBarUse(w, now, pointer, pressed);
    }
}

// X11 hands a closed window's number to a later window: the record of a window that left the list goes
// with it, except while its read is in flight (the read ends first and the next pass drops what it stored).
void RestingBrowserBars::dropLeftWindows() {
    VideoHub& hub = *m_hub;
    BrowserBarState& s = hub.browserBars();
    const std::shared_ptr<const Windows::Snapshot>& snapshot = hub.scene().geometrySnapshot;
    // Without a snapshot the window list is unknown, which must not be taken for every window
    // having closed.
    if (!snapshot || (s.stillBars.empty() && s.stillMissed.empty() && s.stillLastUse.empty()))
        return;
    std::unordered_set<std::uint32_t> listed;
    for (const WindowInfo& w : snapshot->occluders)
        listed.insert(w.id);
    std::unordered_set<std::uint32_t> gone;
    // Collects ids that are neither listed nor being read. The ids are gathered first and erased
    // afterwards, so no map changes while it is being walked.
    const auto noteGone = [&](const auto& map) {
        for (const auto& entry : map)
            if (!listed.count(entry.first) && !s.stillReading.count(entry.first))
                gone.insert(entry.first);
    };
    noteGone(s.stillBars);
    noteGone(s.stillMissed);
    noteGone(s.stillLastUse);
    if (gone.empty())
        return;
    dropGone(s.stillBars, gone);
    dropGone(s.stillMissed, gone);
    dropGone(s.stillLastUse, gone);
    dropGone(s.stillRevealed, gone);
    dropGone(s.stillZoomPending, gone);
    dropGone(s.stillZoomReadAt, gone);
    std::erase_if(s.stillBarDrag, [&](std::uint32_t id) { return gone.count(id) > 0; });
}

// The browser windows lit now for anything but a screen edge, each once, in the lit parts' order.
std::vector<WindowInfo> RestingBrowserBars::litBrowserWindows() {
    VideoHub& hub = *m_hub;
    const std::int32_t own = hub.platform().workspace.ownPid();
    std::vector<WindowInfo> out;
    // One window can appear in several lit parts; the set keeps it from being measured and
    // followed twice in a pass.
    std::unordered_set<std::uint32_t> seen;
    for (const LitPart& part : hub.litParts()) {
        const WindowInfo& w = part.lit.window;
        if (part.by == LitBy::edge || w.pid == own || seen.count(w.id) ||
            !isBrowserPID(hub.platform().workspace, w.pid))
            continue;
        seen.insert(w.id);
        out.push_back(w);
    }
    return out;
}

// Says whether a window's bars should be measured again. A window without a record, or with a new
// size that is not a uniform shrink, is due at once; otherwise the age of the last read decides.
bool RestingBrowserBars::barsDue(const WindowInfo& w, WallTime now) {
    BrowserBarState& s = m_hub->browserBars();
    const auto entry = s.stillBars.find(w.id);
    const bool known = entry != s.stillBars.end();
    const bool withBars = known && entry->second.bars.has_value();
    const Size size = w.bounds.size();
    // A uniform shrink of a window with known bars is handled apart, because the stored bars can
    // be scaled to it in the meantime.
    const bool zooming =
        withBars && !(entry->second.size == size) &&
        isUniformShrink(entry->second.size.width, entry->second.size.height, size.width, size.height);
    if (!zooming) {
        // Leaving the shrunk state clears its timers, so the next shrink has to hold still for the
        // full settling time again.
        s.stillZoomPending.erase(w.id);
        s.stillZoomReadAt.erase(w.id);
        const auto missed = s.stillMissed.find(w.id);
        const int misses = missed == s.stillMissed.end() ? 0 : missed->second;
        // A window without bars is read again after 1.5 s for its first misses; from the fifth
        // miss on, or once bars are known, the wait is 10 s.
        const Seconds interval =
            !withBars && misses < missesBeforeSlowing ? rereadWhileMissing : rereadAtLeisure;
        return !known || !(entry->second.size == size) || now - entry->second.readAt > interval;
    }
    // The settling clock restarts whenever the size differs from the last pass. A shrink whose
    // size last changed at 20.0 s is due from 20.35 s, and after a read that found nothing, 1.5 s
    // after that read was started.
    const auto [pending, first] = s.stillZoomPending.try_emplace(w.id);
    if (first || !(pending->second.size == size))
        pending->second = {size, now};
    const bool settled = now - pending->second.since >= zoomSettles;
    const auto readAt = s.stillZoomReadAt.find(w.id);
    return settled && (readAt == s.stillZoomReadAt.end() || now - readAt->second >= zoomRereadEvery);
}

void RestingBrowserBars::startBarRead(const WindowInfo& w, WallTime now) {
    VideoHub& hub = *m_hub;
    BrowserBarState& s = hub.browserBars();
    // The id stays in this set until browserBarsRead removes it, so a slow read is not queued a
    // second time by later passes.
    if (!s.stillReading.insert(w.id).second)
        return;
    const Platform& platform = hub.platform();
    hub.prepareAppAccessibility(w.pid);
    Accessibility& ax = platform.accessibility;
    const Clock& clock = platform.clock;
    RunLoop& runLoop = platform.runLoop;
    std::weak_ptr<bool> alive = m_hubAlive;
    // The tree walk may be slow, so it runs on the accessibility queue with a copy of the window.
    // The record is touched only back on the run loop, once the token shows that the hub is still
    // there.
    hub.accessibilityQueue().async([&ax, &clock, &runLoop, alive, w, now, this] {
        const std::optional<WindowRect> bars =
            barsFromWebArea(findWebArea(ax, clock, w.pid, w.bounds), w.bounds);
        runLoop.post([alive, w, now, bars, this] {
            const auto live = alive.lock();
            if (live && *live)
                browserBarsRead(w.id, bars, now, w, w.bounds);
        });
    });
}

// Turns pointer, focus and drag into a time of last use, then derives from it whether the strip is
// lit. A window whose bars are not known yet is left alone.
void RestingBrowserBars::followBarUse(const WindowInfo& w, WallTime now, WindowPoint pointer, bool pressed) {
    VideoHub& hub = *m_hub;
    BrowserBarState& s = hub.browserBars();
    const auto entry = s.stillBars.find(w.id);
    if (entry == s.stillBars.end())
        return;
    // The stored bars are relative to the window and belong to the size they were read at, so they
    // are placed on the present bounds before the pointer is compared with them.
    const std::optional<WindowRect> bars = placedBars(entry->second, w.bounds);
    if (!bars)
        return;
    const bool onBars = bars->contains(pointer);
    if (pressed && onBars)
        s.stillBarDrag.insert(w.id);
    const bool focused = focusInBars(w, *bars);
    // A drag that began on the bars keeps them in use while the button is held over the window.
    const bool dragging = pressed && s.stillBarDrag.count(w.id);
    const bool used = onBars || focused || (dragging && w.bounds.contains(pointer));
    if (used) {
        // Taking the later of the two times keeps an older pass time from shortening a use that
        // was already recorded.
        WallTime& last = s.stillLastUse.try_emplace(w.id, distantPast).first->second;
        last = std::max(last, now);
    }
    // With a last use at 100.0 s the strip is lit at 101.4 s and rests from 101.5 s, the same
    // boundary restBarsInLitPart applies.
    const bool revealed = now - valueOr(s.stillLastUse, w.id, distantPast) < barsRestAfter;
    const auto shown = s.stillRevealed.find(w.id);
    // A new layout is asked for only when the state flips or is first recorded, not on each pass.
    if (shown == s.stillRevealed.end() || shown->second != revealed) {
        s.stillRevealed[w.id] = revealed;
        hub.scene().geometryNeedsLayout = true;
    }
}

// The text focus of the browser lies in its location bar (or another field of the bars).
bool RestingBrowserBars::focusInBars(const WindowInfo& w, const WindowRect& bars) const {
    // Focus counts only when it belongs to this process, is positively a text input and has a
    // frame; an unknown answer is taken as no focus.
    const BrowserFocus& focus = m_hub->browserFocus();
    if (focus.pid != w.pid || focus.isTextInput != true || !focus.frame)
        return false;
    const WindowRect& f = *focus.frame;
    if (bars.contains(WindowPoint{f.midX(), f.midY()}))
        return true;
    // Accepts a field that starts in the strip but reaches below it. With bars from 0 to 80 and a
    // field from 40 to 340 the middle lies at 190, outside the bars, yet the field still counts.
    return f.minY() >= bars.minY() && f.minY() < bars.maxY() - 2 && f.height <= tallestLocationField &&
           f.minX() >= bars.minX() - 8 && f.maxX() <= bars.maxX() + 8;
}

// --- A measurement comes back ---------------------------------------------------------------------------

void RestingBrowserBars::browserBarsRead(std::uint32_t id, const std::optional<WindowRect>& bars,
                                         WallTime startedAt, const WindowInfo& window,
                                         const WindowRect& bounds) {
    VideoHub& hub = *m_hub;
    BrowserBarState& s = hub.browserBars();
    // Cleared before any return, since an id left in the set would block all further reads of this
    // window.
    s.stillReading.erase(id);
    const auto old = s.stillBars.find(id);
    const bool hadOld = old != s.stillBars.end();
    std::optional<WindowRect> relative;
    if (bars) {
        // Stored relative to the window's corner, so a window that is merely moved keeps its bars
        // without a new read.
        relative = bars->offsetBy(-bounds.minX(), -bounds.minY());
    } else if (hadOld && old->second.bars &&
               isUniformShrink(old->second.size.width, old->second.size.height, bounds.width,
                               bounds.height)) {
        // Shown shrunk while it was read: the stored bars stay and are scaled; the next try waits.
        s.stillZoomReadAt[id] = startedAt;
        // Returns with the stored size and bars untouched, so barsDue goes on seeing the window as
        // shrunk and placedBars can still scale from the measured size.
        return;
    }
    s.stillZoomPending.erase(id);
    s.stillZoomReadAt.erase(id);
    // Finding nothing where nothing was recorded counts as unchanged, so the scene is not rebuilt;
    // it is still logged the first time.
    const bool unchanged = hadOld ? old->second.bars == relative : !relative;
    const bool logged = !(hadOld && unchanged);
    // The age runs from the end of the read, so a slow tree walk does not eat into the wait before
    // the next one. A miss is stored too, with empty bars.
    s.stillBars[id] = MeasuredBrowserBars{bounds.size(), relative, hub.platform().clock.now()};
    int& misses = s.stillMissed.try_emplace(id, 0).first->second;
    misses = relative ? 0 : misses + 1;
    if (logged) {
        const std::string what =
            relative ? "rest: " + std::to_string(static_cast<long long>(relative->height)) + " pt"
                     : std::string("not found: nothing rests");
        logLine("browser bars " + what + " (" + window.owner + ")");
    }
    if (!unchanged)
        hub.applyLitScene();
}

// --- The cut --------------------------------------------------------------------------------------------

std::optional<WindowRect> RestingBrowserBars::browserBarFrames(const WindowInfo& window) const {
    // May be asked at any time, so a missing hub or record gives none, as does a record whose bars
    // cannot be placed.
    if (!hubAlive())
        return std::nullopt;
    const BrowserBarState& s = m_hub->browserBars();
    const auto entry = s.stillBars.find(window.id);
    return entry == s.stillBars.end() ? std::nullopt : placedBars(entry->second, window.bounds);
}

LitPart RestingBrowserBars::restBarsInLitPart(const LitPart& part) {
    if (!hubAlive())
        return part;
    VideoHub& hub = *m_hub;
    const Platform& platform = hub.platform();
    const WindowInfo& w = part.lit.window;
    // Holes are in screen coordinates and window bounds are not; this height is what toScreen
    // needs to convert one to the other.
    const double H = firstScreenHeight(platform.screens.screens());
    // Only a browser window lit as a whole rests its bars; a window lit for its video keeps its hole.
    if (!settings::restBrowserBars.read(platform.defaults) || part.by == LitBy::edge ||
        w.pid == platform.workspace.ownPid() || !(part.lit.hole == toScreen(w.bounds, H)) ||
        !isBrowserPID(platform.workspace, w.pid))
        return part;
    const WallTime now = platform.clock.now();
    // A window with no recorded use counts as idle since the distant past, so its bars rest as
    // soon as they are known.
    const Seconds idle = now - valueOr(hub.browserBars().stillLastUse, w.id, distantPast);
    WindowRect rect = w.bounds;
    const std::optional<WindowRect> bars = browserBarFrames(w);
    // A window from y 100 to 900 with bars down to 180 keeps a hole from 180 to 900. Bars that
    // reach the window's bottom edge would leave nothing lit, so then the whole window stays.
    if (bars && idle >= barsRestAfter && bars->maxY() < w.bounds.maxY())
        rect = WindowRect{w.bounds.minX(), bars->maxY(), w.bounds.width, w.bounds.maxY() - bars->maxY()};
    LitPart out = part;
    out.lit.hole = toScreen(rect, H);
    // The corner settings are dropped whether or not the bars are cut, so the hole keeps the same
    // square corners when the strip comes and goes.
    out.lit.cornerRadius = 0;
    out.lit.cornerBounds.reset();
    return out;
}

} // namespace nokto
