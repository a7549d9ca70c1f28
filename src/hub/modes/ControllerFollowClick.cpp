// Follow the mouse with the click trigger: a click lights the clicked window and lets the other spots go
// dark, unless a companion rule, a utility grace or another lighting reason keeps them; a second later a
// check logs when a click in the middle of the new spot would not reach it.
#include "hub/Controller.h"

#include "blackout/LauncherPanel.h"
#include "common/Log.h"
#include "common/SettingsReaders.h"
#include "common/SettingsTable.h"
#include "edges/ScreenEdges.h"
#include "modes/Modes.h"
#include "overlay/BlackOverlay.h"

namespace nokto {

namespace {

// Seconds the spots lit before a click on a utility app's window stay lit at least: after such a
// click at 100 they hold until 110 or later.
constexpr double clickerUtilityGrace = 10;
// Seconds a utility app's own spot outlasts a click on another window, granted once until that
// utility window is itself clicked.
constexpr double utilitySpotGrace = 12;

std::set<std::uint32_t> numbersOf(const std::vector<WindowInfo>& windows) {
    std::set<std::uint32_t> out;
    for (const WindowInfo& w : windows)
        out.insert(w.id);
    return out;
}

} // namespace

// Lights the clicked window first, then decides for each other spot whether it stays, loses only
// its entry or goes dark. Without a window snapshot it reruns itself inside withWindowScene; the
// test lets a call already inside one go straight on.
void Controller::followClick(Point point, const std::string& who) {
    if (!scene.geometrySnapshot && isBlackShown()) {
        withWindowScene([&] { followClick(point, who); });
        return;
    }
    WallTime now = m_platform.clock.now();
    screenEdges().revealEdgeAtPointer(now);
    const auto renewSpots = [&] { holdSpots(m_platform.clock.now()); };

    // Negative insets widen the region by 16 on each side, so a near miss also renews the spots
    // and lights nothing.
    for (const LitEdgeRegion& r : screenEdges().litRegions())
        if (r.key.rfind("screenshot:", 0) == 0 && r.rect.insetBy(-16, -16).contains(point)) {
            renewSpots();
            return;
        }
    const Defaults& d = m_platform.defaults;
    // updateDockHold must come first: it has to see the click even when a later condition ends the
    // method.
    if (screenEdges().updateDockHold(point) || pointOnSystemCanvas(point) || !isBlackShown() || !focusExitsLive() ||
        !settings::spotlight.read(d) || !followOnClick(d) || blackout.workFocus.on)
        return;
    const std::vector<ScreenInfo> covered = sceneCoveredScreens();
    std::vector<Rect> frames;
    for (const ScreenInfo& s : covered)
        frames.push_back(s.frame);
    if (std::none_of(frames.begin(), frames.end(), [&](const Rect& f) { return f.contains(point); }))
        return;
    const double H = firstScreenHeight(m_platform.screens.screens());
    const std::int32_t own = m_platform.workspace.ownPid();
    if (launcherPanelAt(sceneVisibleWindows(), frames, own, point, H)) {
        renewSpots();
        return;
    }

    std::optional<WindowInfo> W;
    for (const WindowInfo& w : sceneSelectableWindows())
        if (toScreen(w.bounds, H).contains(point)) {
            W = w;
            break;
        }
    if (!W || W->pid == own || !windowTouchesScreens(*W, covered))
        return;
    // Closing spots are left out, so a click on a window that is going dark can light it as a new
    // one.
    std::set<std::uint32_t> prior;
    for (const auto& [id, entry] : scene.spot)
        if (!scene.closing.count(id))
            prior.insert(id);
    // With 7 as the sole spot a click on 7 changes nothing; with 7 and 9 lit it goes on, so that 9
    // can go dark.
    if (prior == std::set<std::uint32_t>{W->id})
        return;

    now = m_platform.clock.now();
    const std::vector<WindowInfo> visible = foreignWindows(sceneVisibleWindows());
    // A companion of a lit window doesn't count as new and is therefore lit without animation.
    const bool isNew = !prior.count(W->id) && !numbersOf(modes().addCompanionWindows(prior, visible)).count(W->id);
    const std::set<std::uint32_t> family = numbersOf(modes().addCompanionWindows({W->id}, visible));
    if (!isNew && !prior.empty())
        for (std::uint32_t p : prior)
            if (p != W->id && family.count(p))
                scene.spot.erase(p); // lit on as W's family, without a transition

    lightWindow(*W, now, who, std::nullopt, isNew ? LightingAnimation::animated : LightingAnimation::none);

    LightingState& L = lighting;
    // Clicking the window itself gives it back its right to a later utility grace.
    L.utilityGraceGranted.erase(W->id);
    const bool clickedUtility = modes().isUtilityApp(W->owner);
    // Moves both times forward, never back: with now at 100, a grace until 112 survives an
    // extension by 10. A missing entry starts at distantPast, so the new time wins.
    const auto extend = [&](std::uint32_t id, double seconds) {
        WallTime& grace = L.spotGraceUntil.try_emplace(id, distantPast).first->second;
        grace = std::max(grace, now + seconds);
        if (auto spot = scene.spot.find(id); spot != scene.spot.end())
            spot->second.at = std::max(spot->second.at, now + seconds);
    };
    if (clickedUtility)
        for (std::uint32_t p : prior)
            if (p != W->id)
                extend(p, clickerUtilityGrace);

    // A copy, because the loop erases from scene.spot while it runs.
    const auto spots = scene.spot;
    for (const auto& [e, entry] : spots) {
        if (e == W->id || scene.closing.count(e))
            continue;
        const auto grace = L.spotGraceUntil.find(e);
        const bool graceHolds = grace != L.spotGraceUntil.end() && grace->second > now;
        if (clickedUtility && graceHolds)
            continue;
        if (modes().isUtilityApp(entry.w.owner)) {
            // The insertion succeeds only the first time. A click elsewhere at 100 grants until
            // 112; another at 105 neither extends nor ends it, and one at 113 falls through to the
            // checks below.
            if (L.utilityGraceGranted.insert(e).second) {
                extend(e, utilitySpotGrace);
                continue;
            }
            if (graceHolds)
                continue;
        }
        if (isLitFamily(e, now)) {
            scene.spot.erase(e);
            continue;
        }
        // Another lighting reason keeps this window lit, so only its spot entry goes. The kept
        // window is excepted and passes on to sendSpotDark.
        if (isLit(e, LitBy::spot) && !(L.kept && L.kept->id == e)) {
            scene.spot.erase(e);
            continue;
        }
        sendSpotDark(e, entry.w);
    }
    applyLitScene();

    // The id and owner are copied because the check runs after this call has returned; the flag
    // stops it once the controller is gone.
    std::weak_ptr<bool> alive = lifetime();
    const std::uint32_t id = W->id;
    const std::string owner = W->owner;
    m_platform.runLoop.postAfter(1.0, [alive, this, id, owner] {
        if (auto a = alive.lock(); a && *a)
            checkClickReachesSpot(id, owner);
    });
}

// Looks the spot up again, since within the second it may have closed or the black may have come
// down.
void Controller::checkClickReachesSpot(std::uint32_t id, const std::string& owner) {
    const auto spot = scene.spot.find(id);
    if (!isBlackShown() || scene.closing.count(id) || spot == scene.spot.end())
        return;
    const Rect frame = toScreen(spot->second.w.bounds, firstScreenHeight(m_platform.screens.screens()));
    const Point centre{frame.midX(), frame.midY()};
    // A centre outside every lit hole is still black, so a click there says nothing about what
    // covers the window.
    const auto parts = currentLit();
    if (std::none_of(parts.begin(), parts.end(), [&](const LitPart& p) { return p.lit.hole.contains(centre); }))
        return;
    if (const auto d = windowDescription(id, centre))
        logLine(std::string(d->rfind("our window", 0) == 0 ? "DEFECT: " : "Follow: ") +
                "a click in the middle of lit " + owner + " would go to " + *d);
}

} // namespace nokto
