#pragma once

#include "common/WakeEffect.h"
#include "common/WindowInfo.h"
#include "platform/Geometry.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace nokto {

// What Custom mode asks back of the hub: the current window scene, the covered screens, the pointer, the
// black's state and its window transitions, and the bookkeeping of per-window effects.
class CustomHub {
public:
    virtual ~CustomHub() = default;

    // Whether a window-list snapshot is held now; when not, `inWindowScene` runs the body inside one.
    virtual bool hasWindowScene() const = 0;
    virtual bool isBlackShown() const = 0;
    virtual void inWindowScene(const std::function<void()>& body) = 0;
    virtual std::vector<WindowInfo> sceneVisibleWindows() const = 0;
    virtual std::optional<WindowInfo> sceneWindow(std::uint32_t id) const = 0;
    // The frames of the covered screens, in screen order, and the first screen's height (0 without screens).
    virtual std::vector<Rect> coveredFrames() const = 0;
    virtual double firstScreenHeight() const = 0;

    virtual Point pointer() const = 0;
    // Whether the left mouse button is down now.
    virtual bool leftMouseDown() const = 0;
    virtual bool customAway() const = 0;
    virtual bool customPickerShown() const = 0;
    virtual bool seeThrough() const = 0;
    virtual bool sceneRecovering() const = 0;
    virtual bool systemUIInUse() = 0;
    virtual bool pointOnSystemCanvas(Point point) = 0;
    // The lit screen-edge regions (edges and the screenshot tool), screen coordinates.
    virtual std::vector<Rect> litEdgeRects() = 0;

    virtual WakeEffect wakeEffect() const = 0;
    virtual double effectSeconds() const = 0; // the chosen effect length
    // Plays a window transition over the pieces; returns its cancel action.
    virtual std::function<void()> runWindowTransition(WakeEffect effect, const WindowInfo& window,
                                                      const std::vector<Rect>& pieces, const Rect& frame,
                                                      bool darkening, double duration,
                                                      std::function<void()> completion) = 0;
    // A Custom going-dark effect of a window begins: its new nonce, stored by the hub.
    virtual std::uint64_t beginCustomEffect(std::uint32_t window) = 0;
    virtual int session() const = 0;
    virtual void completeCustomEffect(std::uint32_t window, std::uint64_t nonce, int session) = 0;
    virtual void needsLayout() = 0;
};

} // namespace nokto
