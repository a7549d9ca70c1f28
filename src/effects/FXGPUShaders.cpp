/*
 * Holds the GLSL of the GPU effects and joins the pieces into complete programs. Both stages of a
 * program start with the same head, so they declare the uniform block alike, in the layout
 * fxUniformBlock writes. The screen pass works out each pixel from that block, the pixel's
 * position and, for some kinds, the noise texture. The particle pass places small quads from the
 * instance number and the same block, so a frame depends on nothing left over from the one before.
 */
#include "effects/FXGPUShaders.h"

namespace nokto::fxshaders {

namespace {

// GLSL allows only white space and comments before the version directive, so this piece has to
// come first in every source, and its newline ends the directive before the next piece starts.
const char* const version = "#version 330 core\n";

// The uniform block (64 bytes, std140) and helpers shared by both stages of both programs. Pixel
// coordinates have their origin at the target's first row, which is the top of the picture.
const char* const common = R"GLSL(
layout(std140) uniform FX {
    vec4 keepRect;
    vec2 targetSize;
    vec2 wake;
    float progress;
    float elapsed;
    float duration;
    float spare;
    uint waking;
    uint kind;
    uint transition;
    uint reserved;
};
uniform sampler2D noiseTex;

const uint KIND_SNAP = 0u, KIND_BURN = 1u, KIND_MELT = 2u, KIND_ECLIPSE = 3u, KIND_FADE = 4u;
const uint KIND_DISSOLVE = 5u, KIND_TV = 6u, KIND_BLACKHOLE = 7u, KIND_INK = 8u;
const float PI = 3.14159265358979;

float rnd(float n) { return fract(sin(n * 12.9898) * 43758.5453); }
float easeInOutCubic(float x) {
    if (x <= 0.0) return 0.0;
    if (x >= 1.0) return 1.0;
    if (x < 0.5) return 4.0 * x * x * x;
    float y = 2.0 - 2.0 * x;
    return 1.0 - y * y * y / 2.0;
}
// How far the screen is hidden: 0 unchanged, 1 black, whichever way the effect runs.
float amount() { return waking == 1u ? 1.0 - progress : progress; }
vec4 noiseAt(vec2 uv) { return texture(noiseTex, uv); }
float cellSide() { return max(targetSize.y / 50.0, 3.0); }
// When a snap cell starts to crumble: a sweep from the left with a wave and some randomness, in 0...0.62.
float snapStart(vec2 cell, float cs) {
    vec2 corner = cell * cs;
    float G = corner.x / targetSize.x;
    float Y = corner.y / targetSize.y;
    float h1 = rnd(977.0 * cell.y + 131.0 * cell.x);
    return (h1 * 0.2 + G * 0.5 + (0.25 * sin(11.0 * Y - 3.0 * G) + 0.25 * sin(4.0 * Y + 9.0 * G) + 0.5) * 0.3) * 0.62;
}
)GLSL";

// One triangle covers the whole target, with its corners made from the vertex number, so the
// shader reads no vertex attributes. Vertices 0, 1 and 2 give corners (0, 0), (2, 0) and (0, 2),
// which become (-1, -1), (3, -1) and (-1, 3) in clip space; the part outside the target is clipped
// away. A single triangle has no diagonal seam through the picture. It is meant for a draw of
// three vertices.
const char* const screenVertex = R"GLSL(
void main() {
    vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)GLSL";

// Each effect returns a premultiplied colour, and its constants are chosen to leave no gaps at the
// ends. A snap cell starts by 0.62 at the latest and takes 0.38, so all are black at 1. A dissolve
// cell with h2 = 0.5 starts at 0.275 and is full at 0.725, when its half side of 0.52 covers the
// cell. The tv octagon starts with an apothem of about 0.517 of the diagonal, just beyond the
// corners at 0.5. The early returns near the ends of melt, tv, burn and eclipse drop the last
// traces of glow.
const char* const screenFragment = R"GLSL(
out vec4 colour;

// Black with alpha a under a glow of colour c and alpha g, premultiplied.
vec4 glowOver(float a, vec3 c, float g) { return vec4(c * g, g + a * (1.0 - g)); }

vec4 fade() { float a = amount(); return vec4(0.0, 0.0, 0.0, a * a); }

vec4 dissolve(vec2 p) {
    float P = amount();
    if (P >= 1.0) return vec4(0.0, 0.0, 0.0, 1.0);
    float cs = cellSide();
    vec2 cell = floor(p / cs);
    float h2 = rnd(311.0 * cell.y + 719.0 * cell.x + 7.0);
    float b = clamp((P - 0.55 * h2) / 0.45, 0.0, 1.0);
    // The square grows from the cell's centre as it darkens.
    vec2 inCell = abs(p - (cell + 0.5) * cs) / cs;
    float side = 0.5 * sqrt(b) + 0.02;
    return vec4(0.0, 0.0, 0.0, max(inCell.x, inCell.y) <= side ? b : 0.0);
}

vec4 snap(vec2 p) {
    float P = amount();
    float cs = cellSide();
    vec2 cell = floor(p / cs);
    float u = (P - snapStart(cell, cs)) / 0.38;
    return vec4(0.0, 0.0, 0.0, u > 0.0 ? 1.0 : 0.0);
}

vec4 melt(vec2 p) {
    float P = amount();
    if (P <= 0.001) return vec4(0.0);
    if (P >= 0.999) return vec4(0.0, 0.0, 0.0, 1.0);
    float W = targetSize.x, H = targetSize.y;
    float e = easeInOutCubic(P);
    float Y = p.y / max(H, 1.0);
    float front = (W + 0.35 * H) * e - 0.2 * H;
    float n = noiseAt(vec2(Y * 2.0, elapsed * 0.05)).g - 0.5;
    float x = front + W * (0.1 * sin(3.0 * P + 19.0 * Y) + 0.07 * sin(37.0 * Y - 4.5 * P) + 0.06 * pow(2.0 * abs(Y - 0.5), 2.0) + 0.02 * n);
    float edge = max(H / 500.0, 1.2);
    float k = 1.0 - max(P - 0.85, 0.0) / 0.15;
    float sheen = 0.24 * clamp(k, 0.0, 1.0) * (1.0 - smoothstep(0.0, edge * 2.0, abs(p.x - x)));
    return glowOver(p.x < x ? 1.0 : 0.0, vec3(0.78, 0.86, 0.96), sheen);
}

vec4 tv(vec2 p) {
    float P = amount();
    if (P <= 0.001) return vec4(0.0);
    if (P >= 0.999) return vec4(0.0, 0.0, 0.0, 1.0);
    float W = targetSize.x, H = targetSize.y;
    float e = easeInOutCubic(P);
    float r = length(vec2(W, H)) * 0.56 * pow(max(1.0 - e, 0.0), 1.24);
    float a = 0.66 * e;
    vec2 d = p - vec2(W, H) * 0.5;
    // Distance to the octagon's faces: its apothem against the projection on the nearest face normal.
    float angle = atan(d.y, d.x) - a - PI / 8.0;
    float sector = PI / 4.0;
    float local = mod(angle + sector * 0.5, sector) - sector * 0.5;
    float along = length(d) * cos(local);
    float apothem = r * cos(PI / 8.0);
    float outside = along > apothem ? 1.0 : 0.0;
    float rim = (0.25 + 0.65 * sin(PI * e)) * (1.0 - clamp((e - 0.9) / 0.1, 0.0, 1.0));
    float width = max(H / 480.0, 1.2);
    float glow = rim * (1.0 - smoothstep(0.0, width * 1.5, abs(along - apothem)));
    return glowOver(outside, vec3(0.76, 0.87, 1.0), r > 0.5 ? glow : 0.0);
}

float burnRadius(int k, float R) {
    float q = (progress - 0.07 * float(k)) / (1.0 - 0.07 * float(k));
    if (waking == 1u) {
        float c = 1.0 - clamp(q, 0.0, 1.0);
        return 1.15 * R * c * c * c;
    }
    return R * (0.85 + 0.3 * rnd(float(k) + 2.0)) * easeInOutCubic(q);
}

vec4 burn(vec2 p, bool glowing) {
    float W = targetSize.x, H = targetSize.y;
    if (waking == 0u && progress >= 0.999) return vec4(0.0, 0.0, 0.0, 1.0);
    vec2 sites[6] = vec2[6](vec2(0.18, 0.30), vec2(0.72, 0.22), vec2(0.45, 0.75), vec2(0.90, 0.72), vec2(0.08, 0.86), vec2(0.55, 0.42));
    float R = length(vec2(W, H)) * 0.62;
    float rimWidth = max(0.025 * H, 4.0);
    float hole = 0.0, rim = 0.0, edge = 0.0;
    for (int k = 0; k < 6; ++k) {
        float radius = burnRadius(k, R);
        if (radius <= 0.5) continue;
        vec2 d = p - sites[k] * vec2(W, H);
        float th = atan(d.y, d.x);
        float fk = float(k);
        float wobble = radius * (1.0 + 0.14 * sin(0.6 * elapsed + 1.7 * fk + 3.0 * th) + 0.08 * sin(2.3 * fk + 7.0 * th - 0.9 * elapsed) + 0.04 * sin(13.0 * th + fk));
        float dist = length(d);
        hole = max(hole, dist <= wobble ? 1.0 : 0.0);
        rim = max(rim, dist <= wobble + rimWidth ? 1.0 : 0.0);
        edge = max(edge, 1.0 - smoothstep(0.0, max(0.006 * H, 1.5) * 3.0, abs(dist - wobble)));
    }
    float g = glowing ? clamp(1.0 - max(progress - 0.82, 0.0) / 0.18, 0.0, 1.0) : 0.0;
    vec4 c = vec4(0.0, 0.0, 0.0, hole);
    // The scorched rim under the hole, then the burning edge over it.
    float rimAlpha = (1.0 - hole) * rim * 0.42 * g;
    c = vec4(vec3(0.36, 0.16, 0.04) * rimAlpha, c.a + rimAlpha);
    float edgeAlpha = 0.95 * g * edge;
    return vec4(vec3(1.0, 0.68, 0.22) * edgeAlpha + c.rgb * (1.0 - edgeAlpha), edgeAlpha + c.a * (1.0 - edgeAlpha));
}

vec4 eclipse(vec2 p) {
    float W = targetSize.x, H = targetSize.y;
    float D = length(vec2(W, H));
    float e = easeInOutCubic(progress);
    if (waking == 0u) {
        if (progress >= 0.995) return vec4(0.0, 0.0, 0.0, 1.0);
        float r = max(1.1 * D * e, 0.1);
        float dist = length(p - vec2(1.05 * W, -0.05 * H));
        float c = clamp(1.0 - max(progress - 0.88, 0.0) / 0.12, 0.0, 1.0) * (1.0 - 0.4 * progress);
        float corona = r >= 1.0 ? c * exp(-abs(dist - r) / max(0.02 * H, 1.0)) : 0.0;
        return glowOver(dist <= r ? 1.0 : 0.0, vec3(1.0, 0.84, 0.59), 0.9 * corona * (dist > r ? 1.0 : 0.3));
    }
    float r = max(1.05 * D * e, 0.1);
    float dist = length(p - wake);
    float c = 1.0 - progress;
    float corona = r >= 1.0 ? c * exp(-abs(dist - r) / max(0.02 * H, 1.0)) : 0.0;
    return glowOver(dist > r ? 1.0 : 0.0, vec3(1.0, 0.84, 0.59), 0.9 * corona);
}

vec4 blackhole(vec2 p) {
    float W = targetSize.x, H = targetSize.y;
    if (progress >= 1.0) return waking == 1u ? vec4(0.0) : vec4(0.0, 0.0, 0.0, 1.0);
    float P = amount();
    float q = clamp((P - 0.02) / 0.16, 0.0, 1.0);
    float Dmax = max(max(length(wake), length(wake - vec2(W, 0.0))), max(length(wake - vec2(0.0, H)), length(wake - vec2(W, H))));
    float s1 = P * P * (3.0 - 2.0 * P), s2 = q * q * (3.0 - 2.0 * q);
    float r = 1.04 * Dmax * pow(s1, 1.7);
    float dist = length(p - wake);
    float a = max((P - 0.82) / 0.18, 0.6 * s1 + 0.25 * s2);
    float R2 = 0.2 * H * s2 + 3.0 * r;
    float outer = max((P - 0.82) / 0.18, 0.0);
    float halo = 0.0;
    if (a > 0.002 && r < R2) {
        float f = clamp((dist - r) / (R2 - r), 0.0, 1.0);
        halo = mix(min(a, 1.0), outer, f);
    }
    // A swirl of the noise in the halo keeps the hole alive.
    float swirl = noiseAt(vec2(atan(p.y - wake.y, p.x - wake.x) / (2.0 * PI) + elapsed * 0.1, dist / max(H, 1.0))).r;
    halo = clamp(halo * (0.9 + 0.2 * swirl), 0.0, 1.0);
    float f = (1.0 - clamp((P - 0.7) * 4.0, 0.0, 1.0)) * s2;
    float ringWidth = max(0.01 * H + 0.05 * r, 1.5);
    float ring = (f > 0.002 && r > 0.5) ? 0.85 * f * (1.0 - smoothstep(0.0, ringWidth, abs(dist - 1.3 * r))) : 0.0;
    float black = (r > 0.25 && dist <= r) ? 1.0 : halo;
    return glowOver(black, vec3(1.0, 0.8 + 0.1 * sin(6.0 * elapsed), 0.55), ring);
}

// Each kind has a program of its own (FX_KIND is defined before this source), so the compiler keeps only
// that kind's code: a software rasteriser would otherwise run every branch for every pixel.
const uint programKind = uint(FX_KIND);

vec4 effect(vec2 p) {
    if (programKind == KIND_FADE) return fade();
    if (programKind == KIND_DISSOLVE) return dissolve(p);
    if (programKind == KIND_SNAP) return snap(p);
    if (programKind == KIND_MELT) return melt(p);
    if (programKind == KIND_TV) return tv(p);
    if (programKind == KIND_BURN) return burn(p, true);
    if (programKind == KIND_INK) return burn(p, false);
    if (programKind == KIND_ECLIPSE) return eclipse(p);
    if (programKind == KIND_BLACKHOLE) return blackhole(p);
    return vec4(0.0);
}

void main() {
    vec2 p = gl_FragCoord.xy;
    // The kept window stays clear.
    bool kept = keepRect.z > 0.0 && keepRect.w > 0.0 && p.x >= keepRect.x && p.y >= keepRect.y &&
                p.x < keepRect.x + keepRect.z && p.y < keepRect.y + keepRect.w;
    colour = kept ? vec4(0.0) : effect(p);
}
)GLSL";

// One small quad per instance. Snap: specks that break off cells while they crumble, drifting right and up
// as they shrink and fade. Burn: embers rising from the burning holes while they glow.
const char* const particleVertex = R"GLSL(
out vec4 tint;

const vec2 quad[6] = vec2[6](vec2(0.0, 0.0), vec2(1.0, 0.0), vec2(0.0, 1.0), vec2(1.0, 0.0), vec2(1.0, 1.0), vec2(0.0, 1.0));

vec4 away() { tint = vec4(0.0); return vec4(-2.0, -2.0, 0.0, 1.0); }

vec4 toClip(vec2 pixel) { return vec4(pixel / targetSize * 2.0 - 1.0, 0.0, 1.0); }

vec4 speck(int i, vec2 corner) {
    float W = targetSize.x, H = targetSize.y;
    float cs = cellSide();
    vec2 cells = ceil(targetSize / cs);
    float count = cells.x * cells.y;
    float index = mod(float(i), count);
    vec2 cell = vec2(mod(index, cells.x), floor(index / cells.x));
    if (cell.y >= cells.y) return away();
    float w = (amount() - snapStart(cell, cs)) / 0.38;
    if (w <= 0.0 || w >= 1.0) return away();
    float h2 = rnd(311.0 * cell.y + 719.0 * cell.x + 7.0 + float(i / int(count)) * 0.37);
    float h3 = rnd(53.0 * cell.y + 389.0 * cell.x + 3.0 + float(i / int(count)) * 0.61);
    float A = pow(1.0 - w, 3.0);
    vec2 at = cell * cs;
    at.x += W * (0.1 + 0.3 * h2) * (1.0 - A) + 1.6 * cs * sin(6.0 * w + 9.0 * h3);
    at.y += cs * cos(5.0 * w + 7.0 * h2) - (1.0 - A) * (0.04 + 0.32 * h3) * H;
    float side = cs * (1.0 - 0.65 * w);
    float f = (waking == 1u ? 0.15 + 0.18 * h3 : 0.2 + 0.22 * h3);
    vec3 rgb = (waking == 1u && h2 > 0.88) ? vec3(1.0, 0.54, 0.24) : vec3(f, 0.85 * f, 0.75 * f);
    float alpha = waking == 1u ? 0.95 * (1.0 - w) : 1.0 - w;
    tint = vec4(rgb * alpha, alpha);
    return toClip(at + corner * side);
}

vec4 ember(int i, vec2 corner) {
    float W = targetSize.x, H = targetSize.y;
    float g = clamp(1.0 - max(progress - 0.82, 0.0) / 0.18, 0.0, 1.0);
    if (g <= 0.01 || amount() <= 0.001) return away();
    vec2 sites[6] = vec2[6](vec2(0.18, 0.30), vec2(0.72, 0.22), vec2(0.45, 0.75), vec2(0.90, 0.72), vec2(0.08, 0.86), vec2(0.55, 0.42));
    int k = i % 6;
    float fi = float(i);
    vec4 n = noiseAt(vec2(rnd(fi) , rnd(fi + 0.5)));
    float R = length(vec2(W, H)) * 0.62;
    float q = (progress - 0.07 * float(k)) / (1.0 - 0.07 * float(k));
    float radius = waking == 1u ? 1.15 * R * pow(1.0 - clamp(q, 0.0, 1.0), 3.0)
                                : R * (0.85 + 0.3 * rnd(float(k) + 2.0)) * easeInOutCubic(q);
    if (radius <= 0.5) return away();
    float th = 2.0 * PI * n.r;
    float life = fract(n.g + elapsed * (0.4 + 0.6 * n.b));
    vec2 at = sites[k] * vec2(W, H) + vec2(cos(th), sin(th)) * radius * (1.0 + 0.05 * n.a);
    at.y -= life * 0.08 * H;
    float side = max(0.004 * H, 1.5) * (1.0 - 0.6 * life);
    float alpha = 0.8 * g * (1.0 - life);
    tint = vec4(vec3(1.0, 0.55 + 0.3 * n.a, 0.15) * alpha, alpha);
    return toClip(at + corner * side);
}

void main() {
    vec2 corner = quad[gl_VertexID % 6];
    gl_Position = kind == KIND_SNAP ? speck(gl_InstanceID, corner) : ember(gl_InstanceID, corner);
}
)GLSL";

// The tint is the same at all six vertices of a quad, so interpolation leaves it unchanged and
// each quad has one flat colour. The vertex stage has already multiplied the colour by alpha, so
// it must not be multiplied again here. The name and type of the input have to match the vertex
// stage's output, or the program does not link.
const char* const particleFragment = R"GLSL(
in vec4 tint;
out vec4 colour;
void main() { colour = tint; }
)GLSL";

} // namespace

// The number of the kind is compiled into the source and picks the branch in effect(). The values
// of FXGPUKind therefore have to agree with the KIND_ constants in the common piece: a kind of
// value 4 gives a program that only fades, whatever the block's kind word says. A number without a
// constant gives a program that draws nothing, as effect() then ends in a clear colour.
GpuProgramSource screenPass(FXGPUKind kind) {
    // The define stands after the version directive and before the code that uses it. Starting
    // from a std::string is needed, as two C strings cannot be joined with a plus sign.
    const std::string head = std::string(version) + "#define FX_KIND " + std::to_string(int(kind)) + "\n" + common;
    // Only the fragment stage reads FX_KIND; the vertex stage carries the line because the head is
    // shared.
    return {head + screenVertex, head + screenFragment};
}

// One program serves both snap and the embers. Specks use the same snapStart and the same 0.38 as
// snap(), so they fly just after their cell turns black. Embers repeat the sites and radius
// formula of burn() and burnRadius(), so a change to either copy must be made in both, or the
// embers leave the edge of their holes. An instance with nothing to show puts all its corners at
// one point outside the clip space and so covers no pixel.
GpuProgramSource particles() {
    // There is no FX_KIND here, as the vertex stage chooses between speck and ember by the kind
    // word of the uniform block at run time. That word must therefore be right for this pass: any
    // kind but snap draws embers.
    const std::string head = std::string(version) + common;
    // Instance numbers spread the quads. On a 1600 x 1000 target a cell is 20 pixels wide, which
    // gives 80 x 50 = 4000 cells, so 18000 specks go round the cells four times and give the first
    // 2000 a fifth; the round number shifts the random values, so specks of one cell part ways.
    // Embers go to the six sites in turn, 750 each for 4500. An ember's life restarts every 1 to
    // 2.5 seconds, and its alpha has reached 0 by then, so the jump back is not seen.
    return {head + particleVertex, head + particleFragment};
}

} // namespace nokto::fxshaders
