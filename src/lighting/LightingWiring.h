#pragma once

namespace nokto {

class Controller;
class Overlay;

// Connects the lighting to the black overlay: the holes handed to it and the lighting transitions. The
// overlay must outlive the controller's use.
void connectLightingToOverlay(Controller& controller, Overlay& overlay);

// Connects the black-out lifecycle to the lighting: the holes shown at a black-out, the per-black-out reset,
// the kept window, spots held and lit by input and clicks, and the lit windows dropped at a wake; and the
// lighting to the lifecycle's idle measure, real key presses and dictation panel.
void connectLightingToBlackout(Controller& controller);

} // namespace nokto
