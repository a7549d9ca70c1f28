#pragma once

// The black (src/overlay/): the covers over each chosen screen, their holes for what stays lit, their
// transitions and the input they take. `BlackOverlay` is what the hub asks of it; the hub drives it from
// src/hub/blackout/ and src/hub/lighting/, and src/program/Composition.cpp composes it.

#include "common/WakeEffect.h"
#include "common/WindowInfo.h"
#include "overlay/Lit.h"
#include "platform/Clock.h"
#include "platform/Geometry.h"
#include "platform/Screens.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace nokto {

// Running counters of the overlay's checks of backing order.
struct BackingOrderStats {
    long sampled = 0;
    long ordered = 0;
    long skipped = 0;
};

// What the hub asks of the black: the cover panels with their holes, the window transitions played over
// them, the Custom covers and the cursor over the black. The program's answer is `BlackOverlayPanels`;
// `NoBlackOverlay` shows nothing.
class BlackOverlay {
public:
    virtual ~BlackOverlay() = default;

    // --- The black and its holes ------------------------------------------------------------------------
    virtual void show(const std::vector<ScreenInfo>& screens, const std::vector<Lit>& lit, WakeEffect effect,
                      Seconds duration, double level) = 0;
    // Runs the completion once the black is gone.
    virtual void hide(WakeEffect effect, std::function<void()> completion, Seconds duration) = 0;
    virtual void update(const std::vector<ScreenInfo>& screens, const std::vector<Lit>& lit,
                        const std::optional<WindowStackSnapshot>& stack) = 0;
    virtual bool isShown() const = 0;
    virtual bool seeThrough() const = 0;
    virtual void setSeeThrough(bool on) = 0;
    virtual std::vector<Rect> coveredFrames() const = 0;

    // --- Cursor -------------------------------------------------------------------------------------------
    virtual bool cursorHidden() const = 0;
    // Shows the cursor again when the black hid it.
    virtual void showCursor() = 0;
    virtual void updateCursor() = 0;

    // --- Effects and transitions -------------------------------------------------------------------------
    // Effect windows, cover panels or a wake effect still on screen.
    virtual bool effectLeftovers() const = 0;
    virtual void clearEffectWindows() = 0;
    // Plays a window's transition over the pieces (screen coordinates): `darkening` for a window going dark,
    // else one coming back. Returns its cancel action; the completion runs when it ends.
    virtual std::function<void()> runWindowTransition(WakeEffect effect, const WindowInfo& window,
                                                      const std::vector<Rect>& pieces, const Rect& frame,
                                                      bool darkening, Seconds duration,
                                                      std::function<void()> completion) = 0;

    // --- Custom covers ----------------------------------------------------------------------------------
    virtual void showCustomCovers(const std::vector<Rect>& rects, const std::vector<Rect>& coveredFrames) = 0;
    virtual void hideCustomCovers() = 0;
    virtual void fadeCustomCovers(Seconds duration) = 0;
    virtual void deactivateCoversRenderer() = 0;

    // --- Own windows ------------------------------------------------------------------------------------
    // Whether a window number is one of the black's, the covers' or the Custom covers' panels: these never
    // count as occluders and their moves never touch the geometry.
    virtual bool ownsWindow(std::uint32_t windowNumber) const = 0;
    virtual BackingOrderStats backingOrderStats() const = 0;
};

// Shows nothing: transitions end at once and hides complete at once.
class NoBlackOverlay : public BlackOverlay {
public:
    void show(const std::vector<ScreenInfo>&, const std::vector<Lit>&, WakeEffect, Seconds, double) override {}
    void hide(WakeEffect, std::function<void()> completion, Seconds) override {
        if (completion)
            completion();
    }
    void update(const std::vector<ScreenInfo>&, const std::vector<Lit>&,
                const std::optional<WindowStackSnapshot>&) override {}
    bool isShown() const override { return false; }
    bool seeThrough() const override { return false; }
    void setSeeThrough(bool) override {}
    std::vector<Rect> coveredFrames() const override { return {}; }
    bool cursorHidden() const override { return false; }
    void showCursor() override {}
    void updateCursor() override {}
    bool effectLeftovers() const override { return false; }
    void clearEffectWindows() override {}
    std::function<void()> runWindowTransition(WakeEffect, const WindowInfo&, const std::vector<Rect>&, const Rect&,
                                              bool, Seconds, std::function<void()> completion) override {
        if (completion)
            completion();
        return [] {};
    }
    void showCustomCovers(const std::vector<Rect>&, const std::vector<Rect>&) override {}
    void hideCustomCovers() override {}
    void fadeCustomCovers(Seconds) override {}
    void deactivateCoversRenderer() override {}
    bool ownsWindow(std::uint32_t) const override { return false; }
    BackingOrderStats backingOrderStats() const override { return {}; }
};

} // namespace nokto
