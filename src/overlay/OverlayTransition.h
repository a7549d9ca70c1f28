#pragma once

#include "overlay/Lit.h"
#include "common/WindowInfo.h"

#include <functional>
#include <optional>
#include <vector>

namespace nokto {

// What a window transition was started over, and the lit parts inside its frame it last agreed with.
struct OverlayTransitionGeometry {
    struct Part {
        std::uint32_t id = 0;
        WindowRect bounds;
        Rect hole;
        friend bool operator==(const Part&, const Part&) = default;
        // The canonical order of parts: id, then bounds, then hole.
        static bool precedes(const Part& a, const Part& b);
    };

    Rect frame;                         // screen coordinates at the start; never changes
    std::optional<WindowInfo> owner;
    std::optional<WindowRect> boundOwnerBounds;
    std::optional<std::vector<Part>> initial;

    static std::vector<Part> parts(const std::vector<Lit>& lit, const Rect& frame);
    // Binds to the owner's entry of `lit` when it is still the same window; false when it is gone.
    bool rebind(const std::vector<Lit>& lit);
};

OverlayTransitionGeometry transitionGeometry(const std::optional<WindowInfo>& owner,
                                             const std::optional<std::vector<Lit>>& scene, const Rect& frame);

// One running window transition.
struct OverlayTransition {
    OverlayTransitionGeometry geometry;
    bool active = true;
    bool cancelled = false;
    bool completed = false;
    std::function<void()> cleanup = [] {};
    std::function<bool(const std::vector<Lit>&)> onSceneUpdate;
    std::function<void()> completion = [] {};

    // Runs the cleanup once, on the first call while active; true when it ran.
    bool stop();
    // Stops for good: the completion never runs.
    void cancel();
    // Runs the completion once, unless the transition was cancelled.
    void complete();
};

// The lit set the transitions were last fitted to.
struct OverlayTransitionScene {
    std::vector<Lit> lit;
};

} // namespace nokto
