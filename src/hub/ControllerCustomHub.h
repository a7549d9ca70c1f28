/*
 * Adapts the Controller to the CustomHub interface, so that code written against the interface
 * needs no knowledge of the controller. Calls are answered from the controller's state or
 * forwarded to the subsystems it gives access to, and the object keeps no state beyond two
 * references. An effect is tied together by a nonce: beginCustomEffect hands it out, and
 * completeCustomEffect takes it back with a session number.
 */
#pragma once

#include "modes/CustomHub.h"
#include "platform/Input.h"

#include <optional>

namespace nokto {

// A forward declaration is enough because the header only holds a reference; the member accesses
// are in the .cpp, which includes the full class.
class Controller;

// Custom mode's view of the hub: the controller's scene, covered screens, black and effect bookkeeping,
// and the left mouse button, which tells a drag over a revealed window.
class ControllerCustomHub final : public CustomHub {
public:
    explicit ControllerCustomHub(Controller& controller);

    bool hasWindowScene() const override;
    bool isBlackShown() const override;
    void inWindowScene(const std::function<void()>& body) override;
    std::vector<WindowInfo> sceneVisibleWindows() const override;
    std::optional<WindowInfo> sceneWindow(std::uint32_t id) const override;
    std::vector<Rect> coveredFrames() const override;
    double firstScreenHeight() const override;
    Point pointer() const override;
    bool leftMouseDown() const override { return m_input.isLeftButtonDown(); }
    bool customAway() const override;
    bool customPickerShown() const override;
    bool seeThrough() const override;
    bool sceneRecovering() const override;
    bool systemUIInUse() override;
    bool pointOnSystemCanvas(Point point) override;
    std::vector<Rect> litEdgeRects() override;
    WakeEffect wakeEffect() const override;
    double effectSeconds() const override;
    std::function<void()> runWindowTransition(WakeEffect effect, const WindowInfo& window,
                                              const std::vector<Rect>& pieces, const Rect& frame, bool darkening,
                                              double duration, std::function<void()> completion) override;
    std::uint64_t beginCustomEffect(std::uint32_t window) override;
    int session() const override;
    void completeCustomEffect(std::uint32_t window, std::uint64_t nonce, int session) override;
    void needsLayout() override;

private:
    // Both references are borrowed, so the controller and its platform's input must outlive this
    // object.
    Controller& m_controller;
    Input& m_input;
};

} // namespace nokto
