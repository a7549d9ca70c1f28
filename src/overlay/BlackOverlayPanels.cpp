// The black as the program shows it: the overlay, the Custom covers and the covers renderer behind the one
// interface the hub asks.
#include "overlay/BlackOverlayPanels.h"

#include "common/Log.h"

#include <string>
#include <utility>

namespace nokto {

// Joins three parts behind the one interface: the overlay with the black itself, the Custom covers
// and the covers renderer. Most calls pass straight to one of them, and the state queries read the
// overlay's fields directly. showCursor, clearEffectWindows and ownsWindow do work of their own,
// reaching into the overlay's state and the platform's panels. The overlay is built first and
// destroyed last.
BlackOverlayPanels::BlackOverlayPanels(const Platform& platform)
    : m_panels(platform.panels), m_input(platform.input) {
    m_overlay = std::make_unique<Overlay>(OverlayServices{platform.panels, platform.runLoop, platform.clock,
                                                          platform.screens, platform.input,
                                                          static_cast<std::int32_t>(platform.workspace.ownPid())});
    m_customCovers = std::make_unique<CustomCovers>(platform.panels, platform.runLoop);
    m_coversRenderer = std::make_unique<CoversRenderer>(platform.panels, platform.runLoop, platform.screens,
                                                        platform.windowList);
}

// The explicit resets fix the order here, so it does not depend on how the members are declared.
BlackOverlayPanels::~BlackOverlayPanels() {
    // The covers go before the black they were laid over.
    m_coversRenderer.reset();
    m_customCovers.reset();
    m_overlay.reset();
}

void BlackOverlayPanels::show(const std::vector<ScreenInfo>& screens, const std::vector<Lit>& lit, WakeEffect effect,
                              Seconds duration, double level) {
    m_overlay->show(screens, lit, effect, duration, level);
}

void BlackOverlayPanels::hide(WakeEffect effect, std::function<void()> completion, Seconds duration) {
    m_overlay->hide(effect, std::move(completion), duration);
}

void BlackOverlayPanels::update(const std::vector<ScreenInfo>& screens, const std::vector<Lit>& lit,
                                const std::optional<WindowStackSnapshot>& stack) {
    m_overlay->update(screens, lit, stack);
}

bool BlackOverlayPanels::isShown() const { return m_overlay->isShown; }
bool BlackOverlayPanels::seeThrough() const { return m_overlay->seeThrough; }
void BlackOverlayPanels::setSeeThrough(bool on) { m_overlay->setSeeThrough(on); }
std::vector<Rect> BlackOverlayPanels::coveredFrames() const { return m_overlay->coveredFrames; }
bool BlackOverlayPanels::cursorHidden() const { return m_overlay->cursorHidden; }

// The flag ties the platform call to an earlier hide: a second call finds it cleared and does
// nothing.
void BlackOverlayPanels::showCursor() {
    if (!m_overlay->cursorHidden)
        return;
    m_input.showCursor();
    m_overlay->cursorHidden = false;
}

void BlackOverlayPanels::updateCursor() { m_overlay->updateCursor(); }

// Tests the same three things that clearEffectWindows counts, so bands and backings are not
// leftovers here.
bool BlackOverlayPanels::effectLeftovers() const {
    return !m_overlay->fx.empty() || !m_overlay->covers.empty() || m_overlay->hidingFX;
}

// Escape three times: every effect window and cover goes, and with the black already down its bands and
// backings too.
void BlackOverlayPanels::clearEffectWindows() {
    Overlay& overlay = *m_overlay;
    // Counted before anything is cleared, as the steps below empty these lists. Two effect
    // windows, one cover and a running hide effect make 4.
    const std::size_t n = overlay.fx.size() + overlay.covers.size() + (overlay.hidingFX ? 1 : 0);
    // Advanced before the panels go, so a token value taken earlier no longer matches.
    overlay.effectToken += 1;
    overlay.hidingFX = false;
    // The bands leave the screen but stay in their lists, where the pass below finds them again.
    for (auto& [display, list] : overlay.bands)
        for (PanelId band : list)
            m_panels.orderOut(band);
    overlay.clearFX(false);
    // The list is emptied before the first panel goes, so the overlay no longer refers to covers
    // being taken down.
    for (PanelId cover : std::exchange(overlay.covers, {}))
        m_panels.orderOut(cover);
    // While the black is up its backings stay, since they are part of what is shown.
    if (!overlay.isShown) {
        std::vector<PanelId> rest;
        for (const auto& [display, list] : overlay.bands)
            rest.insert(rest.end(), list.begin(), list.end());
        rest.insert(rest.end(), overlay.backings.begin(), overlay.backings.end());
        // Works on a copy of the lists. The visibility test skips panels already off screen, such
        // as bands ordered out above, but the dissolve step runs for each one.
        for (PanelId panel : rest) {
            if (m_panels.isVisible(panel))
                m_panels.orderOut(panel);
            overlay.applyDissolve(panel);
        }
    }
    if (n >= 1)
        logLine("Esc \u00d73: cleared " + std::to_string(n) + " effect window(s)");
}

std::function<void()> BlackOverlayPanels::runWindowTransition(WakeEffect effect, const WindowInfo& window,
                                                              const std::vector<Rect>& pieces, const Rect& frame,
                                                              bool darkening, Seconds duration,
                                                              std::function<void()> completion) {
    // The overlay takes its arguments in another order: pieces before the window, and the
    // completion before frame and duration.
    return m_overlay->runWindowTransition(effect, pieces, window, darkening, std::move(completion), frame, duration);
}

void BlackOverlayPanels::showCustomCovers(const std::vector<Rect>& rects, const std::vector<Rect>& coveredFrames) {
    m_customCovers->show(rects, false, coveredFrames);
}

void BlackOverlayPanels::hideCustomCovers() { m_customCovers->hideAll(); }
void BlackOverlayPanels::fadeCustomCovers(Seconds duration) { m_customCovers->fadeAway(duration); }
void BlackOverlayPanels::deactivateCoversRenderer() { m_coversRenderer->deactivate(); }

// The covers renderer is asked by window number, the other two by panel, so the number is first
// looked up among the visible panels. A hidden panel of theirs is therefore not found, and the
// first panel with that number settles the answer.
bool BlackOverlayPanels::ownsWindow(std::uint32_t windowNumber) const {
    if (m_coversRenderer->ownsWindow(windowNumber))
        return true;
    for (PanelId panel : m_panels.visiblePanels())
        if (m_panels.windowNumber(panel) == windowNumber)
            return m_overlay->owns(panel) || m_customCovers->owns(panel);
    return false;
}

BackingOrderStats BlackOverlayPanels::backingOrderStats() const {
    const OverlayBackingOrderStats& s = m_overlay->backingOrderStats;
    // Filled by position, and all three are long: reordering the fields of BackingOrderStats would
    // swap the counters without a compile error.
    return {s.sampled, s.ordered, s.skipped};
}

} // namespace nokto
