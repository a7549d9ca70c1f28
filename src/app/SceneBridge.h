#pragma once

namespace nokto {

class Controller;

// The scene engine's questions answered by the black-out lifecycle, the black and the lighting.
void connectSceneToBlackout(Controller& c);
void connectSceneToLighting(Controller& c);

} // namespace nokto
