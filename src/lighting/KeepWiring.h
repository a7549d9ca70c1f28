#pragma once

namespace nokto {

class Controller;

// Makes the pin store and the kept-window pill and connects them, the kept window, its video search, the
// windows lit beside the video and keep-last-used to the scene engine, the lighting and the black-out
// lifecycle and the application shell. Connect after the black-out lifecycle: the main tick's body is
// extended, not replaced.
void connectKeep(Controller& controller);

} // namespace nokto
