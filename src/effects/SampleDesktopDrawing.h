#pragma once

namespace nokto {

class Canvas;

// The miniature night-time desktop of the effect sample, drawn in points on a canvas with the origin at the
// top-left corner: a code editor with a window behind it, a menu bar and a dock, and one lit window playing a
// moonlit landscape that the effect leaves lit. Everything is a function of the size and the loop time.

// The static desktop.
void drawSampleDesktop(Canvas& canvas, double W, double H);
// What stays visible above the black: the caret before going dark, the lit window and the pointer. `t` is
// the loop time, `T` the running time that animates; the black ends at lead + dark + hold.
void drawSampleForeground(Canvas& canvas, double W, double H, double t, double T, double lead, double hold,
                          double dark);
// The small round emblem of the menu bar and the dock.
void drawSampleEmblem(Canvas& canvas, double x, double y, double r);

} // namespace nokto
