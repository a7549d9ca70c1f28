// Centring the kept video window and putting it back. The record of what was moved lives here; the kept
// window, the black-out session and the scene are the hub's, read through the connected hub.
#include "video/VideoCentering.h"

#include "common/CoveredScreens.h"
#include "common/Log.h"
#include "common/SettingsTable.h"
#include "common/StatusLine.h"
#include "common/TextFormat.h"
#include "scene/KeptWindowMove.h"
#include "scene/Windows.h"
#include "video/TranslatedFound.h"
#include "video/WindowFillsScreen.h"

#include <cmath>

namespace nokto {

namespace {

// Used for the way out and the way back alike, since both go through `startMove`.
constexpr Seconds moveDuration = 0.7;
// Given to each accessibility call on its own, so `windowForBounds`, which makes one call for the
// list and one more per window, can wait for several of these in a row.
constexpr Seconds messagingTimeout = 0.25;
// How far, summed over the four numbers, an accessibility window may lie from the kept bounds and still be it.
constexpr double windowMatchTolerance = 16;

std::string pointText(WindowPoint p) { return "(" + shortestDecimal(p.x) + ", " + shortestDecimal(p.y) + ")"; }

// A result found at the `page` step doesn't count as a video element. `centerInScene` then centres
// the whole window instead of the picture.
bool foundVideoElement(const std::optional<VideoFinder::Found>& video) {
    return video && video->step != VideoFinder::Step::page;
}

} // namespace

// Keeps the plain pointer together with the hub's lifetime flag, because moves end in callbacks
// that may run after the hub has gone.
void VideoCentering::connect(VideoHub& hub) {
    m_hub = &hub;
    m_hubAlive = hub.lifetime();
}

// True only after `connect`, while the flag still exists and still reads true. Check it before
// following `m_hub` in anything that runs later, such as the callbacks of a move.
bool VideoCentering::hubAlive() const {
    auto alive = m_hubAlive.lock();
    return m_hub && alive && *alive;
}

// Without a geometry snapshot, and with the black shown, the work is handed to the hub's window
// scene. In the other cases `centerInScene` runs directly; with no black `mayCenter` refuses
// there, but a stale record is still retired first.
void VideoCentering::centerKeptWindow() {
    if (!hubAlive())
        return;
    VideoHub& hub = *m_hub;
    if (!hub.scene().geometrySnapshot && hub.blackShown()) {
        hub.withWindowScene([this] { centerInScene(); });
        return;
    }
    centerInScene();
}

// Everything that must hold before the kept window may move, in the order it is checked.
bool VideoCentering::mayCenter() {
    VideoHub& hub = *m_hub;
    // The session check allows one centring per session, and `!m_centered` holds off a new one
    // while an earlier window still has a place to go back to. The final check is what lets
    // `centerInScene` dereference the kept window.
    return settings::centerVideo.read(hub.platform().defaults) && !hub.customRunning() && hub.blackShown() &&
           m_centerSession != hub.session() && !m_centered && !m_mover.busy() && hub.scene().spot.empty() &&
           !hub.newsLit() && !hub.workFocusAtWork() && !hub.leftMouseDown() && hub.keptWindow().has_value();
}

// Also called for windows that are left where they are, too large or already centred, so that the
// same session doesn't work them out and log them again.
void VideoCentering::markCentered(std::uint32_t keptWindow) {
    m_centerSession = m_hub->session();
    m_centerKeptWindowID = keptWindow;
}

void VideoCentering::centerInScene() {
    VideoHub& hub = *m_hub;
    const Platform& platform = hub.platform();
    // Has to come before `mayCenter`, which refuses as long as `m_centered` is set: a record of a
    // closed window would otherwise block centring.
    retireStaleCenterRecord();
    const std::optional<WindowInfo>& keptNow = hub.keptWindow();
    const bool sameKept = keptNow ? m_centerKeptWindowID == keptNow->id : !m_centerKeptWindowID;
    // Another kept window in the same session gets its own turn. If session 3 was marked for
    // window 40 and window 41 is kept now, the mark becomes -1 and the session check in
    // `mayCenter` passes again.
    if (m_centerSession == hub.session() && !sameKept)
        m_centerSession = -1;
    if (!mayCenter())
        return;
    const WindowInfo kept = *hub.keptWindow();
    // `rfind` with position 0 tests for a prefix: only reasons that begin with "media" go on.
    if (hub.keptReason().rfind("media", 0) != 0 || hub.keptDarkWindow() == kept.id)
        return;
    const std::vector<ScreenInfo> screens = platform.screens.screens();
    // These refusals leave the session unmarked, so a later call can still centre once the
    // condition has changed.
    if (screens.empty() || windowFillsScreenOrTile(kept, hub.sceneWindows(), screens) || !m_ax.isEnabled())
        return;
    const std::optional<ScreenInfo> main = chosenMainScreen(platform.defaults, platform.screens);
    if (!main)
        return;

    // Converted with the height of the first screen, not of the chosen one, to get the area into
    // the same coordinates as the window bounds it is compared with below.
    const WindowRect area = toWindowServer(main->visibleFrame, screens.front().frame.height);
    const std::optional<VideoFinder::Found>& video = hub.keptVideo();
    const WindowRect picture = foundVideoElement(video) ? video->frame : kept.bounds;
    // A window larger than the area can't satisfy both limits of the clamp below. One unit of
    // excess is let through.
    if (kept.bounds.width > area.width + 1 || kept.bounds.height > area.height + 1) {
        markCentered(kept.id);
        logLine("center: skipped, " + kept.owner + " is larger than " + main->name);
        return;
    }
    // The window moves by the distance between the two centres, so the picture, not the window,
    // lands in the middle. With the area's middle at 720, the picture's at 620 and the window at x
    // 200, the shift is 100 and x becomes 300.
    double x = kept.bounds.x + std::round(area.midX() - picture.midX());
    double y = kept.bounds.y + std::round(area.midY() - picture.midY());
    // Keeping the window inside the area wins over exact centring. In an area from 0 to 1440, a
    // window 1200 wide that should go to x 300 stops at 240. The upper limit is applied last, so
    // it decides for a window up to one unit too wide.
    x = std::min(std::max(x, area.minX()), area.maxX() - kept.bounds.width);
    y = std::min(std::max(y, area.minY()), area.maxY() - kept.bounds.height);
    // A total shift of 4 or less isn't worth a move. The session is marked only if a video element
    // was found; without one it stays open, so a picture found later can still be centred.
    if (std::fabs(x - kept.bounds.x) + std::fabs(y - kept.bounds.y) <= 4) {
        if (foundVideoElement(hub.keptVideo())) {
            markCentered(kept.id);
            logLine("center: already centered");
        }
        return;
    }
    // Both the match and a readable position are required before anything is recorded or raised. A
    // failure leaves the session unmarked, so the next call tries again.
    const std::optional<AXElement> element = windowForBounds(kept.pid, kept.bounds);
    if (!element || !position(*element)) {
        logLine("center: no Accessibility window for " + kept.owner);
        return;
    }
    const WindowRect target{x, y, kept.bounds.width, kept.bounds.height};
    raiseWhenCovered(kept, target, *element);
    markCentered(kept.id);
    // Must be set before the move starts: `startMove` carries the hole, video and chat along only
    // if the kept window is the one in this record. The bounds saved here are where the window
    // later returns to.
    m_centered = Record{*element, kept.id, kept.bounds};
    m_centeredPID = kept.pid;
    logLine("center: moving " + kept.owner + " from " + rectText(kept.bounds) + " to " + rectText(target));
    centerKeptVideo(*element, target.origin());
}

// Windows in front of the kept one that would hide it on its way, and that nothing lights, are passed by
// raising it; its app coming forward within 2 s does not count as the user's.
void VideoCentering::raiseWhenCovered(const WindowInfo& kept, const WindowRect& target, AXElement element) {
    VideoHub& hub = *m_hub;
    const Platform& platform = hub.platform();
    const std::int32_t ownPid = platform.workspace.ownPid();
    const std::optional<RunningApp> front = platform.workspace.frontmostApp();
    bool covered = false;
    // Reaching the kept window ends the search, since the windows listed after it are not in front
    // of it.
    for (const WindowInfo& w : hub.sceneWindows()) {
        if (w.id == kept.id)
            break;
        const bool crosses = intersection(w.bounds, kept.bounds).has_value() || intersection(w.bounds, target).has_value();
        const bool active = front && front->pid == w.pid;
        // Windows of the active app, our own windows and lit ones are no reason to raise the kept
        // window.
        if (crosses && !active && w.pid != ownPid && !hub.isLit(w.id)) {
            covered = true;
            break;
        }
    }
    if (!covered)
        return;
    // Announced before the raise, so the hub already knows of it when the app comes forward.
    hub.noteActivatingProcess(kept.pid, platform.clock.now() + 2);
    m_ax.performAction(element, "AXRaise", messagingTimeout);
}

void VideoCentering::centerKeptVideo(AXElement element, WindowPoint to) {
    // The move starts from the position read now, not from the kept bounds, which may be slightly
    // off: the match tolerates a small difference.
    const std::optional<WindowPoint> from = position(element);
    if (!from) {
        logCenterResult(false, element);
        return;
    }
    startMove(element, *from, to, [this, element](bool success) { logCenterResult(success, element); });
}

// Both directions move alike: each step has the scene engine carry the lit hole, the video and the chat
// column along with the window, and the end looks for the video again.
void VideoCentering::startMove(AXElement element, WindowPoint from, WindowPoint to, std::function<void(bool)> done) {
    VideoHub& hub = *m_hub;
    std::optional<KeptWindowMove> follow;
    const std::optional<WindowInfo>& kept = hub.keptWindow();
    // If the kept window has changed since, as can happen on the way back, `follow` stays empty
    // and the window moves without touching the scene.
    if (kept && m_centered && kept->id == m_centered->window) {
        // A copy from the start of the move. `restoreVideo` translates this copy, not the result
        // of the step before, so errors don't add up. With no carried rectangles the hub's video
        // is left empty.
        const std::optional<VideoFinder::Found> captured = hub.keptVideo();
        KeptWindowMove move;
        move.session = hub.session();
        move.kept = *kept;
        move.cropGeneration = hub.cropGeneration();
        move.hadVideo = captured.has_value();
        const std::map<std::uint32_t, WindowRect>& chats = hub.chatColumns();
        if (auto chat = chats.find(move.kept.id); chat != chats.end())
            move.chat = chat->second;
        move.restoreVideo = [this, captured](std::optional<std::pair<WindowRect, WindowRect>> carried) {
            if (!hubAlive())
                return;
            std::optional<VideoFinder::Found>& video = m_hub->keptVideo();
            video.reset();
            if (carried && captured)
                video = translatedFound(carried->first, carried->second, *captured);
        };
        follow = std::move(move);
    }
    m_mover.move(
        element,
        [this, follow](double, double) {
            if (follow && hubAlive())
                m_hub->sceneAfterKeptWindowMove(*follow);
        },
        [this, done = std::move(done)](bool success) {
            // `done` is handed to the hub together with the result; if the hub has gone by then,
            // it is dropped uncalled.
            if (hubAlive())
                m_hub->recheckVideoWindow(success, done);
        },
        from, to, moveDuration);
}

void VideoCentering::logCenterResult(bool success, AXElement element) {
    const std::optional<WindowPoint> now = position(element);
    logLine(std::string("center: ") + (success ? "done" : "failed") + ", now " + (now ? pointText(*now) : "?"));
}

void VideoCentering::moveCenteredBack() {
    if (!hubAlive())
        return;
    retireStaleCenterRecord();
    // Cleared before the early returns below, so the session is open again even when there is
    // nothing to move back.
    m_centerSession = -1;
    m_centerKeptWindowID.reset();
    if (!m_centered || m_returningCenter)
        return;
    const Windows::Presence presence = Windows::presence(m_hub->platform().windowList, m_centered->window);
    // With the window's presence unknown or its process different, nothing is moved and the record
    // stays.
    if (!m_centeredPID || presence.kind != Windows::Presence::Kind::present || presence.pid != *m_centeredPID)
        return;
    // An outward move still running has to end first, or it would compete with the return and
    // `from` would be outdated.
    m_mover.stop();
    const std::uint64_t token = newToken();
    // Marks the return as pending: further calls stop at the check above until
    // `finishCenterReturn` clears it.
    m_returningCenter = token;
    const Record record = *m_centered;
    const std::int32_t pid = *m_centeredPID;
    logLine("center: moving back to " + rectText(record.original));
    const std::optional<WindowPoint> from = position(record.element);
    if (!from) {
        finishCenterReturn(false, token, record, pid);
        return;
    }
    startMove(record.element, *from, record.original.origin(),
              [this, token, record, pid](bool success) { finishCenterReturn(success, token, record, pid); });
}

void VideoCentering::finishCenterReturn(bool success, std::uint64_t token, const Record& record, std::int32_t pid) {
    // The end of a return that was cancelled or replaced no longer matches the pending token and
    // must not touch the present record.
    if (!hubAlive() || m_returningCenter != token)
        return;
    m_returningCenter.reset();
    const std::optional<WindowPoint> now = position(record.element);
    const WindowPoint origin = record.original.origin();
    // Each axis may be off by 2. For an original x of 100, 101.5 counts as exact and 103 doesn't.
    const bool exact = now && std::fabs(now->x - origin.x) <= 2 && std::fabs(now->y - origin.y) <= 2;
    const Windows::Presence presence = Windows::presence(m_hub->platform().windowList, record.window);
    const bool gone = presence.kind == Windows::Presence::Kind::absent ||
                      (presence.kind == Windows::Presence::Kind::present && presence.pid != pid);
    // After a failed or inexact return the record is kept, so `moveCenteredBack` can try again. An
    // unknown presence doesn't count as gone.
    if ((success && exact) || gone) {
        m_centered.reset();
        m_centeredPID.reset();
    }
    logLine(std::string("center: back ") + (success && exact ? "exactly" : "NOT exactly") + " at " +
            (now ? pointText(*now) : "? (window gone)") + ", original " + pointText(origin));
}

// A record whose window closed, or whose number now belongs to another process, is dropped unmoved.
void VideoCentering::retireStaleCenterRecord() {
    if (!m_centered)
        return;
    const Windows::Presence presence = Windows::presence(m_hub->platform().windowList, m_centered->window);
    // Unknown is no proof that the window closed, so the original place is kept.
    if (presence.kind == Windows::Presence::Kind::unknown)
        return;
    if (presence.kind == Windows::Presence::Kind::present && (!m_centeredPID || *m_centeredPID == presence.pid))
        return;
    m_mover.stop();
    // Cancelling is dropping the pending token; a set token would hold off every later move back.
    newToken();
    m_returningCenter.reset();
    m_centered.reset();
    m_centeredPID.reset();
    logLine("center: original window absent or replaced; restoration record retired");
}

void VideoCentering::centerAgain() {
    if (!hubAlive())
        return;
    VideoHub& hub = *m_hub;
    retireStaleCenterRecord();
    // Only a window that is there with the process that owned it is written to; X11 hands numbers on.
    const bool verified = m_centered && m_centeredPID && [&] {
        const Windows::Presence presence = Windows::presence(hub.platform().windowList, m_centered->window);
        return presence.kind == Windows::Presence::Kind::present && presence.pid == *m_centeredPID;
    }();
    if (verified) {
        m_mover.stop();
        newToken();
        m_returningCenter.reset();
        const Record record = *m_centered;
        // Written in one step, not through `m_mover`, because `centerKeptWindow` below starts a
        // new move at once and `mayCenter` refuses while the mover is busy.
        m_ax.writeAttribute(record.element, "AXPosition", record.original.origin(), messagingTimeout);
        std::optional<WindowInfo>& kept = hub.keptWindow();
        if (kept && kept->id == record.window) {
            // The old bounds are needed after `kept->bounds` is overwritten: the video and the
            // chat column are shifted by the difference between the two.
            const WindowRect was = kept->bounds;
            kept->bounds = record.original;
            std::optional<VideoFinder::Found>& video = hub.keptVideo();
            if (video)
                video = translatedFound(was, record.original, *video);
            std::map<std::uint32_t, WindowRect>& chats = hub.chatColumns();
            if (auto chat = chats.find(record.window); chat != chats.end()) {
                // The chat column moves with the window and is clipped to it: if the window goes
                // from x 300 back to 200, a column at 1100 goes to 1000. If the window's size
                // differs or nothing remains inside, the column is erased.
                const bool sameSize = was.width == record.original.width && was.height == record.original.height;
                const auto inside = intersection(chat->second.offsetBy(record.original.x - was.x, record.original.y - was.y),
                                                 record.original);
                if (sameSize && inside && inside->isFinite() && !inside->isEmpty())
                    chat->second = *inside;
                else
                    chats.erase(chat);
            }
        }
        // Record and session mark both have to go, otherwise `mayCenter` would refuse the new
        // centring.
        m_centered.reset();
        m_centeredPID.reset();
    }
    m_centerSession = -1;
    m_centerKeptWindowID.reset();
    centerKeptWindow();
}

// Puts the window back with a single write instead of a timed move. The mover is stopped first so
// that no further step overrides that write.
void VideoCentering::restoreCenterOnQuit() {
    m_mover.stop();
    newToken();
    m_returningCenter.reset();
    if (!m_centered || !hubAlive())
        return;
    const Record record = *m_centered;
    const Windows::Presence presence = Windows::presence(m_hub->platform().windowList, record.window);
    // Stricter than `retireStaleCenterRecord`: a missing process number counts as a mismatch here,
    // and the window is left where it is.
    if (m_centeredPID && presence.kind == Windows::Presence::Kind::present && presence.pid == *m_centeredPID) {
        m_centered.reset();
        m_centeredPID.reset();
        m_ax.writeAttribute(record.element, "AXPosition", record.original.origin(), messagingTimeout);
        const std::optional<WindowPoint> now = position(record.element);
        logLine("center: quitting, put back at " + (now ? pointText(*now) : std::string("?")) + ", original " +
                pointText(record.original.origin()));
        return;
    }
    logLine("center: quit restoration skipped; window identity unavailable or changed; exit continues");
}

// The accessibility window of `pid` whose place and size best match `bounds`.
std::optional<AXElement> VideoCentering::windowForBounds(std::int32_t pid, const WindowRect& bounds) {
    const AXElement app = m_ax.applicationElement(pid);
    const AXRead windows = m_ax.readAttributes(app, {"AXWindows"}, messagingTimeout);
    if (windows.status != AXStatus::ok || windows.values.empty())
        return std::nullopt;
    const auto* list = std::get_if<std::vector<AXElement>>(&windows.values[0]);
    if (!list)
        return std::nullopt;
    std::optional<AXElement> best;
    // Starting at the tolerance makes it the limit as well. Differences of 3, 4, 0 and 2 add up to
    // 9 and match; a sum of 16 just passes, 17 doesn't. On a tie the later window wins.
    double bestScore = windowMatchTolerance;
    for (AXElement w : *list) {
        const AXRead read = m_ax.readAttributes(w, {"AXPosition", "AXSize"}, messagingTimeout);
        // A window that can't be read is passed over without ending the search.
        if (read.status != AXStatus::ok || read.values.size() != 2)
            continue;
        const auto* at = std::get_if<WindowPoint>(&read.values[0]);
        const auto* size = std::get_if<Size>(&read.values[1]);
        if (!at || !size)
            continue;
        const double score = std::fabs(at->x - bounds.x) + std::fabs(at->y - bounds.y) +
                             std::fabs(size->width - bounds.width) + std::fabs(size->height - bounds.height);
        if (score <= bestScore) {
            bestScore = score;
            best = w;
        }
    }
    return best;
}

// None when the read fails or the value isn't a point. Callers take that as a window they can't
// move or whose place is unknown.
std::optional<WindowPoint> VideoCentering::position(AXElement element) {
    const AXRead read = m_ax.readAttributes(element, {"AXPosition"}, messagingTimeout);
    if (read.status != AXStatus::ok || read.values.empty())
        return std::nullopt;
    if (const auto* at = std::get_if<WindowPoint>(&read.values[0]))
        return *at;
    return std::nullopt;
}

} // namespace nokto
