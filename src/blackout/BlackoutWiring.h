#pragma once

namespace nokto {

class Controller;
class CoversRenderer;
class CustomCovers;
class Overlay;
class Panels;

// Connects the lifecycle and the scene engine to the black overlay: showing and hiding the black, its state,
// the cursor, and the overlay's clicks to the click handlers. The overlay must outlive the controller's use.
void connectOverlay(Controller& controller, Overlay& overlay);

// Connects the Custom covers and the covers renderer: showing, fading and hiding them at a black-out and a
// wake, and the covers' clicks to the click handlers.
void connectCustomCovers(Controller& controller, CustomCovers& covers, CoversRenderer& renderer);

// Takes down what is left of a wake animation: effect windows, cover panels and, while the black is not
// shown, any band or backing still on screen. Logs how many windows it cleared.
void clearEffectWindows(Overlay& overlay, Panels& panels);

} // namespace nokto
