/*
 * Puts three ways of painting black behind the one BlackOverlay interface, so a caller can show,
 * update and hide them without knowing which panels do the work. One object owns an Overlay, a
 * CustomCovers and a CoversRenderer, and holds only references to Panels and Input. Code that
 * needs one part directly, for instance to set its click handlers, goes through the plain
 * accessors instead of the virtual methods.
 */
#pragma once

#include "overlay/BlackOverlay.h"
#include "overlay/CoversRenderer.h"
#include "overlay/CustomCovers.h"
#include "overlay/Overlay.h"
#include "platform/Platform.h"

#include <memory>

namespace nokto {

// The black as the program shows it: the overlay's cover bands and backings, the Custom covers and the
// covers renderer, all panels of the platform. Their click events are connected by the program's
// composition.
class BlackOverlayPanels final : public BlackOverlay {
public:
    explicit BlackOverlayPanels(const Platform& platform);
    ~BlackOverlayPanels() override;
    BlackOverlayPanels(const BlackOverlayPanels&) = delete;
    BlackOverlayPanels& operator=(const BlackOverlayPanels&) = delete;

    // The accessors dereference without a check, so the three pointers must be set before one is
    // called. The parts stay owned here, and the references end with this object.
    Overlay& overlay() { return *m_overlay; }
    CustomCovers& customCovers() { return *m_customCovers; }
    CoversRenderer& coversRenderer() { return *m_coversRenderer; }

    void show(const std::vector<ScreenInfo>& screens, const std::vector<Lit>& lit, WakeEffect effect,
              Seconds duration, double level) override;
    void hide(WakeEffect effect, std::function<void()> completion, Seconds duration) override;
    void update(const std::vector<ScreenInfo>& screens, const std::vector<Lit>& lit,
                const std::optional<WindowStackSnapshot>& stack) override;
    bool isShown() const override;
    bool seeThrough() const override;
    void setSeeThrough(bool on) override;
    std::vector<Rect> coveredFrames() const override;
    bool cursorHidden() const override;
    void showCursor() override;
    void updateCursor() override;
    bool effectLeftovers() const override;
    void clearEffectWindows() override;
    std::function<void()> runWindowTransition(WakeEffect effect, const WindowInfo& window,
                                              const std::vector<Rect>& pieces, const Rect& frame, bool darkening,
                                              Seconds duration, std::function<void()> completion) override;
    void showCustomCovers(const std::vector<Rect>& rects, const std::vector<Rect>& coveredFrames) override;
    void hideCustomCovers() override;
    void fadeCustomCovers(Seconds duration) override;
    void deactivateCoversRenderer() override;
    bool ownsWindow(std::uint32_t windowNumber) const override;
    BackingOrderStats backingOrderStats() const override;

private:
    // Not owned: whatever these two refer to must outlive this object.
    Panels& m_panels;
    Input& m_input;
    // Destroyed in reverse order of declaration: the covers renderer first, the overlay last.
    std::unique_ptr<Overlay> m_overlay;
    std::unique_ptr<CustomCovers> m_customCovers;
    std::unique_ptr<CoversRenderer> m_coversRenderer;
};

} // namespace nokto
