/*
 * Builds a simulated desktop with an Overlay wired to its panels, run loop, screens and input, and
 * gives tests helpers to place windows, describe them as lit holes and read back pixels and
 * stacking. Members are built in declaration order, so the desktop and its screen exist before the
 * overlay asks for services, and they outlive it on teardown.
 */
#pragma once

#include "backends/sim/SimDesktop.h"
#include "overlay/Overlay.h"
#include "scene/Windows.h"

#include <gtest/gtest.h>

namespace nokto {

// A simulated desktop with one 1000 x 800 screen and the overlay on it.
class OverlayFixture : public ::testing::Test {
protected:
    SimDesktop desk;
    std::uint32_t display = desk.addScreen({0, 0, 1000, 800}, "Main");
    Overlay overlay{OverlayServices{desk.panels(), desk.runLoop(), desk.runLoop(), desk.screens(), desk.input(),
                                    static_cast<std::int32_t>(desk.workspace().ownPid())}};
    static constexpr Color blue{0.2, 0.4, 0.8, 1};
    static constexpr Color red{0.9, 0.1, 0.1, 1};

    // Another app's window at a screen rectangle (bottom-left origin).
    std::uint32_t addWindow(const Rect& screenRect, Color color = blue, std::int32_t pid = 77) {
        SimWindowSpec spec;
        spec.pid = pid;
        spec.owner = "App";
        // The flip needs the screen's height: {100, 100, 400, 300} has its top edge at 400, so its
        // window-server y is 800 - 400 = 400.
        spec.bounds = toWindowServer(screenRect, 800);
        spec.color = color;
        return desk.addWindow(spec);
    }

    // The number must come from addWindow, because the spec found is read without a check.
    WindowInfo info(std::uint32_t number) {
        const SimWindowSpec* spec = desk.windows().window(number);
        return WindowInfo{number, spec->pid, spec->owner, spec->bounds, spec->layer};
    }

    Lit litWindow(std::uint32_t number, double radius = 0, bool backed = true) {
        const WindowInfo w = info(number);
        // Flipping back with the same 800 returns the rectangle given to addWindow.
        return Lit{toScreen(w.bounds, 800), w, backed, radius, std::nullopt};
    }

    std::vector<ScreenInfo> screens() { return desk.screens().screens(); }

    std::optional<WindowStackSnapshot> stack() {
        const Value list = desk.windows().onScreenWindows();
        return Windows::stackSnapshot(*list.asArray());
    }

    bool shows(Point p, const Color& color) { return desk.colorAt(p) == color; }

    std::vector<PanelId> allBands() const {
        std::vector<PanelId> out;
        for (const auto& [d, list] : overlay.bands)
            out.insert(out.end(), list.begin(), list.end());
        return out;
    }

    // The number directly behind `number` in the stacking, 0 when none.
    std::uint32_t behind(std::uint32_t number) {
        const auto order = desk.windows().stackingOrder();
        // Comparing i + 1 with the size leaves out the last window, which has nothing behind it,
        // and copes with an empty order.
        for (std::size_t i = 0; i + 1 < order.size(); ++i)
            if (order[i] == number)
                return order[i + 1];
        return 0;
    }
};

} // namespace nokto
