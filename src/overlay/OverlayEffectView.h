#pragma once

#include "common/WakeEffect.h"
#include "overlay/OverlayCornerSpandrel.h"
#include "platform/Clock.h"
#include "platform/Panels.h"
#include "platform/Screens.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nokto {

enum class EffectPhase { dark, light };
enum class EffectArea { screen, windowTransition };

// What the overlay asks of the view that draws one effect on one effect panel.
struct OverlayEffectRequest {
    PanelId panel = 0;                                  // the effect panel the view draws into
    WakeEffect effect = WakeEffect::instant;
    EffectPhase phase = EffectPhase::dark;
    std::optional<std::vector<Rect>> keepRects;         // view coordinates; none = the whole view
    std::vector<OverlayCornerSpandrel> spandrels;       // view coordinates
    EffectArea area = EffectArea::screen;
    std::optional<double> scale;                        // none: the view chooses
    std::optional<ScreenInfo> targetScreen;
    Rect bounds;                                        // origin 0
    Seconds duration = 0;
    double cornerRadius = 0;
    Point wakePoint;                                    // points from the view's top-left corner
    Rect gpuKeepRect;                                   // top-left origin; zero for none
};

// One effect drawn on one effect panel. It calls its done action at most once, on the main thread; a
// stopped view never calls it.
class OverlayEffectView {
public:
    virtual ~OverlayEffectView() = default;
    // Stores the done action and the start time; does not pace frames yet.
    virtual void run(std::function<void()> done, Seconds start) = 0;
    // Starts pacing frames from `time`.
    virtual void startDisplayLink(Seconds time) = 0;
    // Stops at once and drops the done action.
    virtual void stop() = 0;
    // Replaces where the effect draws (view coordinates, bottom-left origin) and the kept rectangle
    // (top-left origin).
    virtual void updateKeepRects(const std::vector<Rect>& rects, const std::vector<OverlayCornerSpandrel>& spandrels,
                                 std::optional<Rect> keepRect) = 0;
    virtual int framesCount() const = 0;
    // Drawing statistics for the log; empty when there are none.
    virtual std::string statsText() const = 0;
    // The drawing size in pixels when the view draws on a GPU surface.
    virtual std::optional<Size> surfacePixelSize() const = 0;
};

// Makes the view of one effect; the effects renderer provides it. Without one every effect plays as
// instant.
using OverlayEffectViewFactory = std::function<std::shared_ptr<OverlayEffectView>(const OverlayEffectRequest&)>;

} // namespace nokto
