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

// Connects the black-out lifecycle to the lighting: the holes shown at a black-out, the per-black-out reset,
// the kept window, spots held and lit by input and clicks, and the lit windows dropped at a wake; and the
// lighting to the lifecycle's idle measure, real key presses and dictation panel.
void connectLightingToBlackout(Controller& controller);

} // namespace nokto
