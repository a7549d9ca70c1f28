/*
 * Keeps a set of black panels in step with the windows on screen. placeCovers does one pass: it
 * matches backdrops to screens, asks coverPieces which rectangles to cover, reuses, adds or drops
 * panels per window, and then checks the stacking order with misplacedCoverWindows when the scene
 * has changed. Panels that are no longer needed are ordered out at once but destroyed through
 * destroyLater. Callbacks handed to views, panels and the run loop hold a weak pointer to m_alive
 * and do nothing once the renderer is gone.
 */
#include "overlay/CoversRenderer.h"

#include "overlay/DestroyPanelLater.h"

#include <algorithm>

namespace nokto {

namespace {

// Formats positions for lastReport: {3, -1} gives "[3, -1]", an empty list "[]".
std::string indexList(const std::vector<long>& values) {
    std::string out = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i)
            out += ", ";
        out += std::to_string(values[i]);
    }
    return out + "]";
}

} // namespace

// Clips each unlit window of layer 0 to each screen and then cuts the rectangles of lit windows
// out of the result, one after another. A window across two screens gives separate pieces for
// each, and a window that is cut away entirely gives none. `windows` must run front to back, since
// the index decides what lies behind.
std::vector<std::pair<std::uint32_t, Rect>>
coverPieces(const std::vector<WindowInfo>& windows, const std::set<std::uint32_t>& lit, const std::vector<Rect>& screenFrames,
            double height, const std::function<bool(const WindowInfo&, const WindowInfo&)>& isCompanion) {
    std::vector<std::pair<std::uint32_t, Rect>> out;
    for (std::size_t u = 0; u < windows.size(); ++u) {
        const WindowInfo& U = windows[u];
        if (U.layer != 0 || lit.count(U.id))
            continue;
        std::vector<Rect> cutters;
        // A higher index lies further back. The full bounds of a lit window there are left open in
        // this window's cover.
        for (std::size_t i = u + 1; i < windows.size(); ++i)
            if (windows[i].layer == 0 && lit.count(windows[i].id))
                cutters.push_back(toScreen(windows[i].bounds, height));
        // In front, only lit companions on layers 0 to 20 cut the cover. With no isCompanion
        // function set, nothing in front does.
        for (std::size_t i = 0; i < u; ++i) {
            const WindowInfo& front = windows[i];
            if (front.layer >= 0 && front.layer <= 20 && lit.count(front.id) && isCompanion && isCompanion(front, U))
                cutters.push_back(toScreen(front.bounds, height));
        }
        const Rect own = toScreen(U.bounds, height);
        for (const Rect& F : screenFrames) {
            auto J = intersection(own, F);
            if (!J || J->width < 1 || J->height < 1)
                continue;
            std::vector<Rect> pieces{*J};
            for (const Rect& C : cutters) {
                std::vector<Rect> next;
                for (const Rect& P : pieces) {
                    auto I = intersection(P, C);
                    if (!I || !(I->width > 0) || !(I->height > 0)) {
                        next.push_back(P);
                        continue;
                    }
                    const Rect parts[] = {{P.minX(), I->maxY(), P.width, P.maxY() - I->maxY()},
                                          {P.minX(), P.minY(), P.width, I->minY() - P.minY()},
                                          {P.minX(), I->minY(), I->minX() - P.minX(), I->height},
                                          {I->maxX(), I->minY(), P.maxX() - I->maxX(), I->height}};
                    for (const Rect& r : parts)
                        if (r.width > 0 && r.height > 0)
                            next.push_back(r);
                }
                pieces = std::move(next);
            }
            // Slivers narrower or lower than 1 are dropped only after the last cut.
            for (const Rect& p : pieces)
                if (p.width >= 1 && p.height >= 1)
                    out.emplace_back(U.id, p);
        }
    }
    return out;
}

// A cover is misplaced if it is absent from the stack, lies behind its window, or has a lit window
// between itself and its window. With window 3, cover 50 and lit window 7, the stack {7, 50, 3} is
// fine and {50, 7, 3} is not. Unlit windows in between are tolerated, and a window that is itself
// absent from the stack is skipped.
std::set<std::uint32_t> misplacedCoverWindows(const std::map<std::uint32_t, std::vector<std::uint32_t>>& coverNumbers,
                                              const std::set<std::uint32_t>& litNumbers,
                                              const std::vector<std::int64_t>& stack) {
    std::map<std::int64_t, std::size_t> position;
    for (std::size_t i = 0; i < stack.size(); ++i)
        position.emplace(stack[i], i);
    std::vector<std::size_t> litPositions;
    for (std::uint32_t n : litNumbers)
        if (auto it = position.find(n); it != position.end())
            litPositions.push_back(it->second);
    std::set<std::uint32_t> misplaced;
    for (const auto& [window, coverList] : coverNumbers) {
        auto own = position.find(window);
        if (own == position.end() || coverList.empty())
            continue;
        for (std::uint32_t cover : coverList) {
            auto at = position.find(cover);
            const bool fails = at == position.end() || at->second >= own->second ||
                               std::any_of(litPositions.begin(), litPositions.end(), [&](std::size_t l) {
                                   return l > at->second && l < own->second;
                               });
            if (fails) {
                misplaced.insert(window);
                break;
            }
        }
    }
    return misplaced;
}

CoversRenderer::CoversRenderer(Panels& panels, RunLoop& runLoop, Screens& screens, WindowList& windowList)
    : m_panels(panels), m_runLoop(runLoop), m_screens(screens), m_windowList(windowList) {}

// m_alive is declared last and so released first: the weak pointers expire before the views are
// freed.
CoversRenderer::~CoversRenderer() = default;

// Creates a black panel with its click view but doesn't order it in; the caller does that.
PanelId CoversRenderer::makePanel(int level, const Rect& frame) {
    PanelConfig config;
    config.title = "Nokto cover";
    config.frame = frame;
    config.level = level;
    config.background = Color::black();
    const PanelId id = m_panels.create(config);
    auto view = std::make_unique<CoverClickView>();
    std::weak_ptr<bool> alive = m_alive;
    // The view asks the renderer at the time of the click, so handlers replaced later take effect.
    view->onClickAt = [this, alive](Point p) {
        if (alive.lock())
            onClickAt(p);
    };
    view->onDoubleClick = [this, alive] {
        if (alive.lock())
            onDoubleClick();
    };
    view->onTripleClick = [this, alive] {
        if (alive.lock())
            onTripleClick();
    };
    // With the renderer gone, no click is allowed and none is deferred.
    view->canClickAt = [this, alive](Point p) { return alive.lock() ? canClickAt(p) : false; };
    view->deferUntilUp = [this, alive] { return alive.lock() ? deferUntilUp() : false; };
    CoverClickView* raw = view.get();
    m_views.emplace(id, std::move(view));
    // The handler keeps a bare pointer to the view, so the view must stay in m_views for as long
    // as the panel can deliver events.
    m_panels.setMouseHandler(id, [alive, raw](const MouseEvent& event) {
        if (alive.lock())
            raw->handle(event);
    });
    return id;
}

void CoversRenderer::destroyLater(PanelId panel) { destroyPanelLater(m_runLoop, m_panels, m_views, panel, m_alive); }

// Window numbers in the order the window list gives them. Records without an integer number are
// skipped, and a result that isn't an array counts as empty.
std::vector<std::int64_t> CoversRenderer::onScreenNumbers() {
    std::vector<std::int64_t> numbers;
    const Value list = m_windowList.onScreenWindows();
    const Value::Array* records = list.asArray();
    if (!records)
        return numbers;
    for (const Value& record : *records)
        if (auto n = record[WindowKeys::number].asInteger())
            numbers.push_back(*n);
    return numbers;
}

void CoversRenderer::placeCovers(const std::vector<ScreenInfo>& screens, const std::vector<WindowInfo>& windows,
                                 const std::set<std::uint32_t>& lit) {
    isActive = true;
    ++updates;

    // Backdrops are kept by display key, so one whose screen is no longer covered goes, and the
    // others are reused below with their frame corrected if it differs.
    std::set<std::uint32_t> keys;
    for (const ScreenInfo& s : screens)
        keys.insert(m_displayKeys.keyFor(s));
    for (auto it = backdrops.begin(); it != backdrops.end();) {
        if (keys.count(it->first)) {
            ++it;
            continue;
        }
        m_panels.orderOut(it->second);
        destroyLater(it->second);
        it = backdrops.erase(it);
    }
    for (const ScreenInfo& s : screens) {
        const std::uint32_t key = m_displayKeys.keyFor(s);
        auto it = backdrops.find(key);
        if (it == backdrops.end())
            it = backdrops.emplace(key, makePanel(backdropLevel, s.frame)).first;
        if (m_panels.frame(it->second) != s.frame)
            m_panels.setFrame(it->second, s.frame);
        if (!m_panels.isVisible(it->second))
            m_panels.orderFront(it->second);
    }

    // The height comes from the screens m_screens reports, not from the `screens` argument;
    // coverPieces needs it to turn window bounds into screen coordinates.
    const double height = firstScreenHeight(m_screens.screens());
    std::vector<Rect> frames;
    for (const ScreenInfo& s : screens)
        frames.push_back(s.frame);
    const auto pieces = coverPieces(windows, lit, frames, height, isCompanionWindow);
    // A vector rather than a map, so the windows stay in the order coverPieces found them, front
    // to back.
    std::vector<std::pair<std::uint32_t, std::vector<Rect>>> grouped;
    for (const auto& [window, rect] : pieces) {
        auto it = std::find_if(grouped.begin(), grouped.end(), [&](const auto& g) { return g.first == window; });
        if (it == grouped.end())
            grouped.push_back({window, {rect}});
        else
            it->second.push_back(rect);
    }

    // Windows that have closed, become lit or no longer need a piece lose their covers.
    for (auto it = covers.begin(); it != covers.end();) {
        const bool keep = std::any_of(grouped.begin(), grouped.end(), [&](const auto& g) { return g.first == it->first; });
        if (keep) {
            ++it;
            continue;
        }
        for (PanelId p : it->second) {
            m_panels.orderOut(p);
            destroyLater(p);
        }
        it = covers.erase(it);
    }

    std::set<std::uint32_t> fresh;
    bool created = false;
    for (const auto& [window, rects] : grouped) {
        std::vector<PanelId> panels = covers[window];
        // Panels are matched to rectangles by index. A window going from three pieces to one loses
        // its last two panels, and the first takes the remaining rectangle.
        while (panels.size() > rects.size()) {
            m_panels.orderOut(panels.back());
            destroyLater(panels.back());
            panels.pop_back();
        }
        while (panels.size() < rects.size()) {
            const PanelId p = makePanel(0, rects[panels.size()]);
            // Ordered directly above its own window instead of to the front of all, so lit windows
            // further forward stay uncovered.
            m_panels.orderRelative(p, PanelOrder::above, window);
            panels.push_back(p);
            fresh.insert(window);
            created = true;
        }
        for (std::size_t i = 0; i < panels.size(); ++i)
            if (m_panels.frame(panels[i]) != rects[i])
                m_panels.setFrame(panels[i], rects[i]);
        covers[window] = panels;
    }

    // The scene in short: layer 0 windows front to back, a 0 as separator, then the lit numbers.
    // Windows 12 and 9 with 9 lit give {12, 9, 0, 9}. The separator keeps a window number from
    // being mistaken for a lit one.
    std::vector<std::uint32_t> signature;
    for (const WindowInfo& w : windows)
        if (w.layer == 0)
            signature.push_back(w.id);
    signature.push_back(0);
    signature.insert(signature.end(), lit.begin(), lit.end());
    // With the same windows, order and lit set as last time and no new panel, the window list
    // isn't read and nothing is reordered.
    if (signature == lastSignature && !created)
        return;
    // After creating a panel the signature is left empty. A real one holds at least the 0, so the
    // next call can't match it and checks the order again.
    lastSignature = created ? std::vector<std::uint32_t>{} : signature;

    const std::vector<std::int64_t> stack = onScreenNumbers();
    std::map<std::uint32_t, std::vector<std::uint32_t>> coverNumbers;
    for (const auto& [window, panels] : covers)
        for (PanelId p : panels)
            coverNumbers[window].push_back(m_panels.windowNumber(p));
    std::set<std::uint32_t> toReorder = misplacedCoverWindows(coverNumbers, lit, stack);
    // New covers were ordered a moment ago and the stack just read may not show them yet, so their
    // windows are left to the next call.
    for (std::uint32_t w : fresh)
        toReorder.erase(w);
    if (toReorder.empty())
        return;

    auto indexOf = [&](std::int64_t n) -> long {
        auto it = std::find(stack.begin(), stack.end(), n);
        return it == stack.end() ? -1 : static_cast<long>(it - stack.begin());
    };
    // Names at most four windows, for example "12 at 5, cover at [3]; lit at [4]". The positions
    // are those before the reordering, and -1 means not in the stack.
    std::string report;
    int named = 0;
    for (std::uint32_t w : toReorder) {
        if (named == 4)
            break;
        std::vector<long> coverIndexes;
        for (std::uint32_t c : coverNumbers[w])
            coverIndexes.push_back(indexOf(c));
        if (named++)
            report += "; ";
        report += std::to_string(w) + " at " + std::to_string(indexOf(w)) + ", cover at " + indexList(coverIndexes);
    }
    std::vector<long> litIndexes;
    for (std::uint32_t l : lit)
        litIndexes.push_back(indexOf(l));
    lastReport = report + "; lit at " + indexList(litIndexes);
    for (std::uint32_t w : toReorder) {
        for (PanelId p : covers[w])
            m_panels.orderRelative(p, PanelOrder::above, w);
        // Counts windows put back in order, not panels.
        ++placements;
    }
}

// Backdrops aren't counted.
int CoversRenderer::coverCount() const {
    int count = 0;
    for (const auto& [window, panels] : covers)
        count += static_cast<int>(panels.size());
    return count;
}

// Knows only panels in current use; one that has been dropped and awaits destruction is no longer
// owned.
bool CoversRenderer::owns(PanelId panel) const {
    for (const auto& [key, p] : backdrops)
        if (p == panel)
            return true;
    for (const auto& [window, panels] : covers)
        if (std::find(panels.begin(), panels.end(), panel) != panels.end())
            return true;
    return false;
}

// Searches m_views instead of the covers and backdrops, so a panel already ordered out still
// counts while its view is kept. Number 0 never matches.
bool CoversRenderer::ownsWindow(std::uint32_t windowNumber) const {
    if (windowNumber == 0)
        return false;
    for (const auto& [panel, view] : m_views)
        if (m_panels.windowNumber(panel) == windowNumber)
            return true;
    return false;
}

// Does nothing when already inactive, and then `check` isn't called either.
void CoversRenderer::deactivate(std::function<void(const std::vector<std::int64_t>&)> check) {
    if (!isActive)
        return;
    isActive = false;
    std::vector<PanelId> all;
    for (const auto& [key, p] : backdrops)
        all.push_back(p);
    for (const auto& [window, panels] : covers)
        all.insert(all.end(), panels.begin(), panels.end());
    for (PanelId p : all)
        m_panels.orderOut(p);
    // The panels live on only in `all` from here, so a placeCovers call before the delayed check
    // starts with new ones. Clearing the signature keeps that call from taking its order for
    // already checked.
    backdrops.clear();
    covers.clear();
    lastSignature.clear();

    std::weak_ptr<bool> alive = m_alive;
    if (!check) {
        for (PanelId p : all) {
            destroyLater(p);
        }
        return;
    }
    // Numbers are read now, and with a check the panels aren't destroyed until the window list has
    // been compared with them.
    std::vector<std::pair<PanelId, std::uint32_t>> numbered;
    for (PanelId p : all)
        numbered.emplace_back(p, m_panels.windowNumber(p));
    m_runLoop.postAfter(0.25, [this, alive, numbered, check] {
        if (!alive.lock())
            return;
        std::vector<std::int64_t> still;
        if (!numbered.empty()) {
            const std::vector<std::int64_t> onScreen = onScreenNumbers();
            for (const auto& [p, n] : numbered)
                if (std::find(onScreen.begin(), onScreen.end(), n) != onScreen.end())
                    still.push_back(n);
        }
        for (const auto& [p, n] : numbered) {
            if (owns(p))
                continue;
            // A panel still listed on screen is ordered out once more before it is destroyed.
            if (std::find(still.begin(), still.end(), std::int64_t(n)) != still.end())
                m_panels.orderOut(p);
            destroyLater(p);
        }
        check(still);
    });
}

} // namespace nokto
