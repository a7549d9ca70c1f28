// The unattended news peek: whether each window lit for news was attended, visited and left, or ignored for
// 3 s, and its going-dark transition.
#include "news/NewsPeek.h"

#include "common/Log.h"
#include "common/SettingsTable.h"
#include "common/UncoveredPieces.h"

#include <algorithm>

namespace nokto {

namespace {

constexpr double peekSeconds = 3;
constexpr double recentInputSeconds = 2;

} // namespace

// What one pass reads once for every window.
struct NewsPeek::Pass {
    Seconds now = 0; // uptime, as the news stamps
    std::optional<pid_t> frontPid;
    double quiet = 0; // the smaller of the keyboard's idle time and the time since the last app-less wake
    WindowPoint pointer;
    bool spotlight = false;
    std::vector<WindowInfo> windows;
};

// Judges each window lit for news once and applies the scene only if something changed. Without a
// geometry snapshot it calls itself again inside a scene transaction, which must provide the
// snapshot for the inner call to go on.
void NewsPeek::newsUnattendedPeek() {
    NewsHub& hub = *m_parts.hub;
    if (hub.lighting().newsLit.empty())
        return;
    if (!hub.scene().geometrySnapshot) {
        if (hub.blackShown())
            hub.withWindowScene([this] { newsUnattendedPeek(); });
        return;
    }
    const Platform& p = m_parts.platform;
    Pass pass;
    pass.now = p.clock.uptime();
    if (const auto front = p.workspace.frontmostApp())
        pass.frontPid = front->pid;
    // An app-less wake counts like a key press: with the keyboard idle for 40 s and such a wake 1
    // s ago, quiet is 1.
    pass.quiet = std::min(hub.keyboardIdleSeconds(), pass.now - m_parts.state.lastNews);
    pass.pointer = toWindowServer(p.input.pointerLocation(), firstScreenHeight(p.screens.screens()));
    pass.spotlight = settings::spotlight.read(p.defaults);
    pass.windows = hub.sceneWindows();

    // A copy, because going dark calls into the hub, which works on the same lighting state while
    // this loop runs.
    const std::vector<WindowInfo> listed = hub.lighting().newsLit;
    std::vector<WindowInfo> kept;
    for (const WindowInfo& w : listed)
        review(w, pass, kept);
    // Bounds are compared too, so a window that moved or was resized is stored anew and the scene
    // redrawn.
    const auto same = [](const WindowInfo& a, const WindowInfo& b) { return a.id == b.id && a.bounds == b.bounds; };
    if (std::equal(kept.begin(), kept.end(), listed.begin(), listed.end(), same))
        return;
    hub.lighting().newsLit = kept;
    hub.applyLitScene();
}

// Puts the window's current data into kept if it stays listed, and returns whether it did. Leaving
// it out of kept is what removes it from newsLit.
bool NewsPeek::review(const WindowInfo& listed, const Pass& pass, std::vector<WindowInfo>& kept) {
    NewsHub& hub = *m_parts.hub;
    NewsState& s = m_parts.state;
    LightingState& L = hub.lighting();
    const std::uint32_t id = listed.id;
    const auto fresh = std::find_if(pass.windows.begin(), pass.windows.end(),
                                    [&](const WindowInfo& w) { return w.id == id; });
    // Gone, or its number now belongs to another process (window ids are reused).
    if (fresh == pass.windows.end() || fresh->pid != listed.pid) {
        L.newsClosing.erase(id);
        if (auto cancel = L.newsClosingCancel.find(id); cancel != L.newsClosingCancel.end()) {
            std::function<void()> run = std::move(cancel->second);
            L.newsClosingCancel.erase(cancel);
            if (run)
                run();
        }
        s.newsPulses.states.erase(id);
        return false;
    }
    const WindowInfo& w = *fresh;
    // A closing window stays listed until its transition is over, and during recovery no window is
    // judged.
    if (hub.scene().sceneRecovering || L.newsClosing.count(id)) {
        kept.push_back(w);
        return true;
    }
    const auto at = s.newsAt.find(id);
    const WallTime litAt = at == s.newsAt.end() ? distantPast : at->second;
    const bool front = pass.frontPid && *pass.frontPid == w.pid;
    // Input counts only if it came after the window lit up. Lit at 100, at 102 with quiet 1 the
    // input was at 101, past 100.5, and counts; with quiet 1.8 it was at 100.2 and does not.
    const bool recentInput = pass.quiet < recentInputSeconds && pass.now - pass.quiet > litAt + 0.5;
    const bool pointerIn = w.bounds.contains(pass.pointer);
    const bool spot = hub.scene().spot.count(id) > 0;

    bool attended = false;
    bool attendedAsFront = false;
    if (spot) {
        attended = attendedAsFront = true;
    } else if (recentInput && pointerIn) {
        attended = true;
        attendedAsFront = front;
    }
    if (attended) {
        // Attention removes the pulse for good, so from here on only a visit followed by leaving
        // can darken the window.
        s.newsPulses.states.erase(id);
        // A window attended as the front one counts as visited only once it has been lit for 3 s;
        // one attended by pointer while another app is in front counts at once.
        if (!attendedAsFront || pass.now - litAt >= peekSeconds)
            s.newsVisited.insert(id);
    }
    // With the spotlight on, leaving means the pointer is outside and the window has no spot;
    // otherwise it means another app is in front.
    bool left = pass.spotlight ? (!pointerIn && !spot) : !front;
    const bool visited = s.newsVisited.count(id) > 0;

    std::optional<Darkness> dark;
    if (!visited && attended) {
        // stays
    } else if (visited && attended) {
        if (left)
            dark = Darkness::seen;
    } else {
        // A window that was never visited cannot have been left, so only its pulse can darken it:
        // lit at 100 and ignored, it goes at 103. Sticky windows are exempt from that limit.
        if (!visited)
            left = false;
        const auto pulse = s.newsPulses.states.find(id);
        if (!s.newsSticky.count(id) && pulse != s.newsPulses.states.end() &&
            pass.now - pulse->second.startedAt >= peekSeconds) {
            s.newsPulses.states.erase(pulse);
            dark = left ? Darkness::seen : Darkness::unattendedPeek;
        } else if (left) {
            dark = Darkness::seen;
        }
    }
    if (dark && !goDark(w, *dark))
        return false;
    kept.push_back(w);
    return true;
}

// Forgets the news records of the window, then starts its transition. Returns false when the
// window is still lit for another reason, so the caller drops it at once, and true when it must
// stay listed while it closes.
bool NewsPeek::goDark(const WindowInfo& w, Darkness why) {
    NewsHub& hub = *m_parts.hub;
    NewsState& s = m_parts.state;
    LightingState& L = hub.lighting();
    SceneState& scene = hub.scene();
    const std::uint32_t id = w.id;
    logLine("news: " + w.owner + " goes dark (" + (why == Darkness::seen ? "seen" : "unattended peek") + ")");
    if (why == Darkness::seen && s.newsSticky.count(id)) {
        s.claudeWaitingSince.reset(); // the agent chat that waited has been seen
        s.claudeWaitingAppID.reset();
    }
    s.newsPulses.states.erase(id);
    s.newsSticky.erase(id);
    s.newsVisited.erase(id);
    s.newsAt.erase(id);
    if (hub.isLit(id, LitBy::news))
        return false; // still lit for another reason: no transition

    // The number marks this transition. The completion hands it back with the session, so the hub
    // can tell it from a later one for the same window, and a completion still pending under the
    // key is dropped.
    const SceneEffectKey key{SceneEffectKind::news, id};
    const std::uint64_t nonce = ++scene.lastEffectNonce;
    scene.sceneEffectNonces[key] = nonce;
    scene.pendingSceneCompletions.erase(key);
    const int session = hub.session();
    // Marked as closing before the transition starts, as it may complete within the call. The
    // empty callback stands in until the real one is known.
    L.newsClosing.insert(id);
    L.newsClosingCancel[id] = [] {};

    const Rect frame = toScreen(w.bounds, firstScreenHeight(m_parts.platform.screens.screens()));
    const WakeEffect effect = hub.wakeEffect();
    const Seconds duration = phaseDurations(effect, settings::effectSeconds.read(m_parts.platform.defaults)).second;
    const auto pieces = uncoveredPieces(hub.transitionCovers(LitBy::news, id), frame);
    NewsHub* hubRef = &hub;
    std::function<void()> cancel = hub.runWindowTransition(
        effect, w, pieces, frame, true, duration, [hubRef, id, nonce, session] {
            // The hub outlives every transition of its black: the overlay drops them when it goes.
            hubRef->lighting().newsClosingCancel.erase(id);
            hubRef->completeSceneEffect(SceneEffectKind::news, id, nonce, session);
        });
    // If the window is no longer closing when the call returns, storing the callback would leave a
    // stale entry behind, so it is run instead.
    if (L.newsClosing.count(id))
        L.newsClosingCancel[id] = cancel ? cancel : [] {};
    else if (cancel)
        cancel();
    return true;
}

} // namespace nokto
