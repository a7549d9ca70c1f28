/*
 * Turns one frame's parameters into the bytes of the shaders' FX block, in the order that block
 * declares its members. The sixteen four-byte writes fill the array exactly, so a member added
 * here needs room in the array and a place in the GLSL.
 */
#include "effects/FXGPUFrameParams.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace nokto {

namespace {

// Writes 32-bit little-endian words one after the other.
class BlockWriter {
public:
    explicit BlockWriter(std::array<std::uint8_t, 64>& block) : m_block(block) {}

    void word(std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            m_block[m_at++] = std::uint8_t(value >> (8 * i));
    }
    void real(double value) { word(std::bit_cast<std::uint32_t>(float(std::isfinite(value) ? value : 0.0))); }

private:
    std::array<std::uint8_t, 64>& m_block;
    std::size_t m_at = 0;
};

} // namespace

std::array<std::uint8_t, 64> fxUniformBlock(const FXGPUFrameParams& p, int targetWidth, int targetHeight) {
    std::array<std::uint8_t, 64> block{};
    BlockWriter out(block);
    out.real(p.keepRect.x);
    out.real(p.keepRect.y);
    out.real(std::max(p.keepRect.width, 0.0));
    out.real(std::max(p.keepRect.height, 0.0));
    out.real(targetWidth);
    out.real(targetHeight);
    out.real(p.wake.x);
    out.real(p.wake.y);
    // Without the finite check, positive infinity would clamp to 1 and show the finished effect.
    out.real(std::clamp(std::isfinite(p.progress) ? p.progress : 0.0, 0.0, 1.0));
    out.real(p.elapsed);
    // std::max would pass a NaN on, and real() would write it as 0, under the floor.
    out.real(std::max(std::isfinite(p.duration) ? p.duration : 0.0, 0.05));
    out.real(0);
    out.word(p.dark ? 0 : 1);
    out.word(std::uint32_t(p.kind));
    out.word(p.windowTransition ? 1 : 0);
    out.word(p.reserved);
    return block;
}

} // namespace nokto
