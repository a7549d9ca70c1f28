#pragma once

namespace nokto {

class Controller;
class Overlay;

// Connects the scene engine's hooks to the lighting policy: the lit layout, the lit test used by the
// going-dark effects, the covers of a window's transition, the re-layout when the windows in front of lit
// windows change, and the Custom covers.
void connectLightingToScene(Controller& controller);

// Connects the lighting to the black overlay: the holes handed to it and the lighting transitions. The
// overlay must outlive the controller's use.
void connectLightingToOverlay(Controller& controller, Overlay& overlay);

// Connects the lighting to the black-out lifecycle's Custom state, idle measure, real key presses and
// dictation panel.
void connectLightingToBlackout(Controller& controller);

} // namespace nokto
