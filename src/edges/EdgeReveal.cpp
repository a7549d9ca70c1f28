// The reveal of edge regions: candidates and revealed regions of one pointer position, then the dwell
// before a region lights and the linger after it stops being revealed.
#include "edges/EdgeReveal.h"

#include <algorithm>

namespace nokto {

using namespace EdgeGeometry;

// Working tables of one update. Candidates are the regions that may stay lit, with their current
// rectangles; revealed is the part of them that counts as shown now. Inherited holds start times
// for regions that appear because another one was already up, so that they need not wait out the
// dwell from zero. The lit and since tables of EdgeReveal stay as the previous update left them
// until settle runs.
struct EdgeReveal::Pass {
    const Input& in;
    std::map<std::string, Rect> candidates;
    std::map<std::string, Rect> revealed;
    std::map<std::string, double> inherited;
    std::vector<Rect> hitRegions;
    bool menuNavigation = false;

    void reveal(const std::string& key, const Rect& rect) {
        candidates[key] = rect;
        revealed[key] = rect;
    }
};

namespace {

// Whether the pointer is on some panel's region (widened by the reach when that region is lit), 2 pt around.
bool stripEdgeBand(const std::vector<SystemWindow>& panels, const LitRegions& lit, const std::string& prefix,
                   DockEdge edge, const Rect& frame, double reach, Point point) {
    for (const SystemWindow& panel : panels) {
        Rect r = clipped(panel.rect, frame);
        // The reach counts only once this panel is lit. Before that the pointer has to come to the
        // panel itself, and afterwards it may move about in the widened area without losing it.
        if (reach > 0 && !r.isEmpty() && lit.count(prefix + std::to_string(panel.id)))
            r = widenTowardInterior(r, edge, reach, frame);
        const Rect around = grownBy(r, 2);
        if (!around.isEmpty() && containsClosed(around, point))
            return true;
    }
    return false;
}

} // namespace

void EdgeReveal::revealMenuBand(Pass& pass, const EdgeScreen& screen, bool pointerHere) const {
    const Input& in = pass.in;
    const Rect& f = screen.frame;
    const double h = std::min(screen.menuHeight, f.height);
    const Rect band{f.minX(), f.maxY() - h, f.width, h};
    const std::string key = "menu:" + screen.id;
    pass.candidates[key] = band;
    std::vector<SystemWindow> menus;
    for (const SystemWindow& m : in.menus)
        if (m.rect.intersects(f))
            menus.push_back(m);
    pass.hitRegions.push_back({f.minX(), f.maxY() - 2, f.width, 2});
    const bool bandLit = lit.count(key) > 0;
    // An unlit strip needs the pointer on the top 2 pt. Once lit, its full height holds it, and so
    // does an open menu on this screen wherever the pointer is.
    const bool revealed = (pointerHere && in.point.y >= f.maxY() - 2) ||
                          (pointerHere && bandLit && containsClosed(band, in.point)) || (bandLit && !menus.empty());
    if (!revealed)
        return;
    pass.revealed[key] = band;
    // Open menus count only under a strip that was lit before this update, so a menu opened
    // elsewhere cannot light anything by itself.
    if (!bandLit || menus.empty())
        return;
    pass.menuNavigation = true;
    const auto bandSince = since.find(key);
    for (const SystemWindow& m : menus) {
        const std::string popup = "menu-popup:" + screen.id + ":" + std::to_string(m.id);
        pass.reveal(popup, clipped(m.rect, f));
        // A popup takes over the strip's start time: a strip revealed since 10.0 lets a menu
        // opened at 12.0 light in the same update. If the strip was merely lingering it has no
        // start time, and an age of 0.301 s just passes the 0.3 s dwell.
        pass.inherited[popup] = bandSince != since.end() ? bandSince->second : in.now - inheritedAge;
    }
}

void EdgeReveal::revealDock(Pass& pass, const EdgeScreen& screen, bool pointerHere) const {
    const Input& in = pass.in;
    const Rect& f = screen.frame;
    std::vector<SystemWindow> panels;
    for (const SystemWindow& p : in.dockPanels)
        if (isPanelCandidate(p.rect, in.screens) && p.rect.intersects(f))
            panels.push_back(p);
    const std::string prefix = "dock:" + screen.id + ":";
    const std::string hiddenKey = prefix + "hidden";
    bool dockRevealed = false;
    if (!in.hiddenDockEdge) {
        dockRevealed = pointerHere && stripEdgeBand(panels, lit, prefix, in.dockEdge, f, in.reach, in.point);
    } else {
        const Rect strip = edgeStrip(*in.hiddenDockEdge, f);
        pass.hitRegions.push_back(strip);
        const bool inStrip = pointerHere && !strip.isEmpty() && containsClosed(strip, in.point);
        if (!panels.empty()) {
            dockRevealed = inStrip || stripEdgeBand(panels, lit, prefix, in.dockEdge, f, in.reach, in.point);
        } else {
            // The strip is a region of its own only while no panel has arrived. As soon as one
            // has, this key is no candidate any more and settle drops it, while the panels carry
            // on with its start time.
            pass.candidates[hiddenKey] = strip;
            if (inStrip)
                pass.revealed[hiddenKey] = strip;
        }
    }
    const auto hiddenSince = since.find(hiddenKey);
    for (const SystemWindow& p : panels) {
        const std::string key = prefix + std::to_string(p.id);
        const Rect onScreen = clipped(p.rect, f);
        const Rect wide = widenTowardInterior(onScreen, in.dockEdge, in.reach, f);
        pass.candidates[key] = wide;
        pass.hitRegions.push_back(clipped(grownBy(dockRevealed ? wide : onScreen, 2), f));
        if (!dockRevealed)
            continue;
        pass.revealed[key] = wide;
        // Entering the strip at 5.0 and seeing the panel slide in at 5.2 lights the panel at 5.3,
        // not 5.5. The second branch serves a strip that is lit but no longer revealed, and lights
        // the panel at once.
        if (hiddenSince != since.end())
            pass.inherited[key] = hiddenSince->second;
        else if (lit.count(hiddenKey))
            pass.inherited[key] = in.now - inheritedAge;
    }
}

bool EdgeReveal::update(const Input& in) {
    // A launcher panel switches menu navigation on from the start, which makes hitTest accept any
    // point.
    Pass pass{in, {}, {}, {}, {}, !in.launchers.empty()};
    // The caller's screen wins because it may have been found among more screens than the ones
    // given here. Containment below is closed, so without comparing ids a point on a shared edge
    // would count for both neighbours.
    const std::optional<std::string> pointerScreen = in.pointerScreenID ? in.pointerScreenID : screenIDAt(in.screens, in.point);
    for (const EdgeScreen& screen : in.screens) {
        if (screen.frame.isEmpty())
            continue;
        const bool pointerHere = pointerScreen && *pointerScreen == screen.id && containsClosed(screen.frame, in.point) &&
                                 !in.rested;
        for (const SystemWindow& l : in.launchers) {
            if (!l.rect.intersects(screen.frame))
                continue;
            const std::string key = "launcher:" + screen.id + ":" + std::to_string(l.id);
            // A launcher needs no pointer: it is revealed by being there, and the inherited age
            // lets it light without a dwell.
            pass.reveal(key, clipped(l.rect, screen.frame));
            pass.inherited[key] = in.now - inheritedAge;
        }
        revealMenuBand(pass, screen, pointerHere);
        revealDock(pass, screen, pointerHere);
    }
    hitRegions = std::move(pass.hitRegions);
    menuNavigationActive = pass.menuNavigation;
    interactionActive = !pass.revealed.empty();
    const bool changed = settle(pass, in.now);
    // This has to follow settle, which decides what is lit: a strip lit in this very update
    // already takes hits over its full height instead of the top 2 pt.
    for (const EdgeScreen& screen : in.screens)
        if (lit.count("menu:" + screen.id)) {
            const double h = std::min(screen.menuHeight, screen.frame.height);
            hitRegions.push_back({screen.frame.minX(), screen.frame.maxY() - h, screen.frame.width, h});
        }
    return changed;
}

// Start times, then the lit table: regions gone away drop, revealed ones light after the dwell, the rest
// linger.
bool EdgeReveal::settle(Pass& pass, double now) {
    std::map<std::string, double> nextSince;
    for (const auto& [key, rect] : pass.revealed) {
        (void)rect;
        // The table is rebuilt from revealed regions alone, so a region missed in one update loses
        // its start and dwells anew. The minimum pulls a start time back if the clock has gone
        // backwards.
        if (auto it = since.find(key); it != since.end())
            nextSince[key] = std::min(it->second, now);
        else if (auto inherited = pass.inherited.find(key); inherited != pass.inherited.end())
            nextSince[key] = inherited->second;
        else
            nextSince[key] = now;
    }
    since = std::move(nextSince);

    bool changed = false;
    for (auto it = lit.begin(); it != lit.end();) {
        const auto candidate = pass.candidates.find(it->first);
        // A region whose window or screen is gone goes out at once, without a linger. Those that
        // remain follow their candidate's current rectangle.
        if (candidate == pass.candidates.end()) {
            it = lit.erase(it);
            changed = true;
            continue;
        }
        const LitRegion next{candidate->second, std::min(it->second.at, now)};
        if (!(next == it->second)) {
            it->second = next;
            changed = true;
        }
        ++it;
    }
    for (const auto& [key, rect] : pass.revealed) {
        const auto existing = lit.find(key);
        // A region still lingering when the pointer comes back is renewed without a new dwell.
        // Moving its time forward is not reported as a change, or an idle pointer on a lit region
        // would report one in each update.
        const bool wasLit = existing != lit.end();
        // A microsecond of slack, so that a reveal exactly one dwell old lights despite rounding.
        if (!(now - since[key] >= dwell - 1e-6) && !wasLit)
            continue;
        if (!wasLit || !(existing->second.rect == rect))
            changed = true;
        lit[key] = LitRegion{rect, now};
    }
    for (auto it = lit.begin(); it != lit.end();) {
        // A region last revealed at 20.0 is still lit at 20.9 and goes out at 21.0.
        if (pass.revealed.count(it->first) || (now - it->second.at < linger && it->second.at <= now)) {
            ++it;
            continue;
        }
        it = lit.erase(it);
        changed = true;
    }
    return changed;
}

} // namespace nokto
