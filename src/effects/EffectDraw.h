#pragma once

#include "common/WakeEffect.h"
#include "platform/Geometry.h"

#include <vector>

namespace nokto {

class Canvas;

// Plain drawing of the effects: one frame of any effect, drawn from scratch onto a cleared canvas. Black
// (and a few glowing colours) goes where the screen is hidden; what stays transparent lets the screen show.
// Every function is pure: the same inputs give the same picture. Sizes are bitmap pixels, origin top-left.
class EffectDraw {
public:
    // The direction an effect runs in: `dark` goes from the unchanged screen (progress 0) to black
    // (progress 1), `light` from black back to the screen.
    enum class Phase { dark, light };

    struct Cell {
        double x = 0;  // top-left corner
        double y = 0;
        double s = 0;  // smooth noise: when the cell starts to snap
        double h2 = 0; // independent random values in 0...1
        double h3 = 0;
    };

    // The cell grid that dissolve and snap share; built once per bitmap size by its owner.
    struct Scene {
        double W = 1;
        double H = 1;
        double cs = 3; // cell side
        std::vector<Cell> cells; // row by row from the top, left to right

        Scene(double width, double height);
    };

    EffectDraw() = delete;

    // One frame. `progress` is clamped to 0...1; `wake` is the point the effect grows from; `time` is a
    // continuous clock in seconds that keeps the flicker of some effects alive.
    static void draw(Canvas& canvas, WakeEffect effect, Phase phase, double W, double H, const Scene& scene,
                     double progress, Point wake, double time);

    static void snap(Canvas& canvas, const std::vector<Cell>& cells, Phase phase, double W, double H, double cs,
                     double t);
    static void melt(Canvas& canvas, Phase phase, double W, double H, double t);
    static void tv(Canvas& canvas, Phase phase, double W, double H, double t);
    static void ink(Canvas& canvas, Phase phase, double W, double H, double t, double time);
    static void eclipse(Canvas& canvas, Phase phase, double W, double H, double t, double wakeX, double wakeY);
    static void blackhole(Canvas& canvas, Phase phase, double W, double H, double t, double wakeX, double wakeY,
                          double time);

    // The hash every effect uses for its randomness: fract(sin(n × 12.9898) × 43758.5453).
    static double rnd(double n);
    static double easeInOutCubic(double x);
    static double smoothstep(double x);

private:
    static void dissolve(Canvas& canvas, const Scene& scene, Phase phase, double t);
};

} // namespace nokto
