/*
 * Checks the GPU renderer against the simulated device, which records submitted frames and counts
 * live targets. The first tests need no device: they read the packed uniform block byte by byte
 * and recompute a noise value by hand. The fixture tests then create a renderer, take rings of
 * three surfaces from its pool, encode frames into them and give them back. Pool tests depend on
 * the order of those calls, since it decides which rings are reused, kept or released.
 */
#include "effects/FXGPU.h"

#include "backends/sim/SimDesktop.h"
#include "common/Log.h"
#include "effects/FXGPUNoise.h"
#include "support/LogLines.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>

namespace nokto {
namespace {
namespace fxgpu_test {

// Builds the word from its lowest byte up, so the result does not depend on the byte order of the
// host. The offset may be at most 60, as four bytes are read.
float floatAt(const std::array<std::uint8_t, 64>& block, std::size_t offset) {
    std::uint32_t word = 0;
    for (int i = 0; i < 4; ++i)
        word |= std::uint32_t(block[offset + std::size_t(i)]) << (8 * i);
    return std::bit_cast<float>(word);
}

std::uint32_t wordAt(const std::array<std::uint8_t, 64>& block, std::size_t offset) {
    std::uint32_t word = 0;
    for (int i = 0; i < 4; ++i)
        word |= std::uint32_t(block[offset + std::size_t(i)]) << (8 * i);
    return word;
}

TEST(FXGPUUniformBlockTest, PacksTheFrameWithItsClampsAndFlags) {
    FXGPUFrameParams p;
    p.kind = FXGPUKind::blackhole;
    p.dark = false;
    p.progress = 1.5;
    p.elapsed = 2.25;
    p.duration = 0.01;
    p.wake = {10, 20};
    p.keepRect = {1, 2, -3, 4};
    p.windowTransition = true;
    // Offsets 0 to 12 hold the keep rectangle, 16 and 20 the size, 24 and 28 the wake point, 32 to
    // 40 progress, elapsed time and duration. From 48 on the fields are integers: waking, the kind
    // and the window transition. Moving a field means changing the offsets here and in the later
    // tests that read recorded uniforms.
    const auto block = fxUniformBlock(p, 640, 400);
    EXPECT_EQ(floatAt(block, 0), 1.0f);
    EXPECT_EQ(floatAt(block, 4), 2.0f);
    EXPECT_EQ(floatAt(block, 8), 0.0f); // a negative width becomes 0
    EXPECT_EQ(floatAt(block, 12), 4.0f);
    EXPECT_EQ(floatAt(block, 16), 640.0f);
    EXPECT_EQ(floatAt(block, 20), 400.0f);
    EXPECT_EQ(floatAt(block, 24), 10.0f);
    EXPECT_EQ(floatAt(block, 28), 20.0f);
    EXPECT_EQ(floatAt(block, 32), 1.0f);  // progress 1.5 reaches the shader as 1
    EXPECT_EQ(floatAt(block, 36), 2.25f);
    EXPECT_EQ(floatAt(block, 40), 0.05f); // duration 0.01 as 0.05
    EXPECT_EQ(floatAt(block, 44), 0.0f);
    EXPECT_EQ(wordAt(block, 48), 1u); // waking
    EXPECT_EQ(wordAt(block, 52), 7u);
    EXPECT_EQ(wordAt(block, 56), 1u);
    EXPECT_EQ(wordAt(block, 60), 0u);

    // The second block takes the opposite branches: progress -0.5 is raised to 0, and both flags
    // are cleared.
    p.dark = true;
    p.progress = -0.5;
    p.windowTransition = false;
    const auto dark = fxUniformBlock(p, 1, 1);
    EXPECT_EQ(floatAt(dark, 32), 0.0f);
    EXPECT_EQ(wordAt(dark, 48), 0u);
    EXPECT_EQ(wordAt(dark, 56), 0u);
}

TEST(FXGPUNoiseTest, LatticeValuesFollowTheHashAndTheTextureTiles) {
    // Row 0, column 0 of seed 11: h = -11 x 2048144777, mixed.
    std::uint32_t h = 0u - 11u * 2048144777u;
    // Unsigned arithmetic wraps at 32 bits, which the hash relies on.
    h = (h ^ (h >> 13)) * 1274126177u;
    const auto lattice = fxnoise::lattice(16, 11);
    // The shifted half has only 16 bits, so the xor stays within 24 bits and the quotient within 0
    // to 1, both ends included.
    EXPECT_DOUBLE_EQ(lattice[0], double((h & 0xFFFFFFu) ^ (h >> 16)) / 16777215.0);
    for (double v : lattice)
        ASSERT_TRUE(v >= 0 && v <= 1);
    // Sampling on a lattice point gives the point; past the last column it wraps to the first.
    EXPECT_DOUBLE_EQ(fxnoise::sample(lattice, 16, 3.0 / 16, 5.0 / 16), lattice[3 * 16 + 5]);
    // The first coordinate selects the row, as the index 3 x 16 + 5 above shows. This one lies a
    // millionth of a cell before the wrap, so the values are only nearly equal.
    EXPECT_NEAR(fxnoise::sample(lattice, 16, 15.999999 / 16, 0), fxnoise::sample(lattice, 16, 0, 0), 1e-4);

    const auto bytes = fxnoise::textureBytes();
    ASSERT_EQ(bytes.size(), 256u * 256u * 4u);
}

class FXGPUTest : public ::testing::Test {
protected:
    // Must be declared before device, which is a reference into it and is initialized in member
    // order.
    SimDesktop desk;
    SimGpuDevice& device = desk.gpu();

    void SetUp() override {
        // The tests count log lines, so the log goes to this desktop's own folder before a
        // renderer is made.
        LogFile::configure(desk.paths().logs());
        device.setAvailable(true);
    }
    void TearDown() override { LogFile::configure(""); }

    // Gives null when the device is unavailable, so tests that draw need the availability set in
    // SetUp.
    std::unique_ptr<FXGPU> make() { return FXGPU::create(device, desk.runLoop()); }
};

TEST_F(FXGPUTest, LogsReadyOnceWithTheDeviceName) {
    auto gpu = make();
    ASSERT_TRUE(gpu);
    EXPECT_EQ(test::logLinesStartingWith("FXGPU: ready on Simulated GPU in "), 1);
}

TEST_F(FXGPUTest, AnUnavailableDeviceLogsWhyAndGivesNoRenderer) {
    device.setAvailable(false);
    EXPECT_FALSE(make());
    EXPECT_EQ(test::logLinesStartingWith(
                  "FXGPU: unavailable (no drawing device in the simulated desktop); drawn effects use the plain drawing"),
              1);
}

TEST_F(FXGPUTest, EncodesOneDrawOrAnInstancedSecondPerKind) {
    auto gpu = make();
    const GpuRing ring = gpu->takeSurfaces(64, 48);
    ASSERT_EQ(ring.size(), 3u);
    struct Case {
        FXGPUKind kind;
        std::size_t draws;
        int instances;
        // The instances and blend describe the second draw; kinds with one draw do not have them
        // compared.
        GpuBlend blend;
    } cases[] = {{FXGPUKind::fade, 1, 0, GpuBlend::replace},
                 {FXGPUKind::snap, 2, 18000, GpuBlend::premultipliedOver},
                 {FXGPUKind::burn, 2, 4500, GpuBlend::additive},
                 {FXGPUKind::eclipse, 1, 0, GpuBlend::replace}};
    for (const Case& c : cases) {
        FXGPUFrameParams p;
        p.kind = c.kind;
        ASSERT_TRUE(gpu->encode(p, ring[0], {}));
        // Fetched again after each encode, because the next one adds to the recorded frames.
        const GpuFrame& frame = device.frames().back().frame;
        ASSERT_EQ(frame.draws.size(), c.draws) << int(c.kind);
        EXPECT_EQ(frame.draws[0].vertexCount, 3);
        EXPECT_EQ(frame.draws[0].instanceCount, 1);
        EXPECT_EQ(wordAt(frame.draws[0].uniforms, 52), std::uint32_t(c.kind));
        if (c.draws == 2) {
            // Six vertices make two triangles for each instance, so snap draws 18000 x 6 = 108000
            // vertices. Both draws carry the same uniform block.
            EXPECT_EQ(frame.draws[1].vertexCount, 6);
            EXPECT_EQ(frame.draws[1].instanceCount, c.instances);
            EXPECT_EQ(frame.draws[1].blend, c.blend);
            EXPECT_EQ(frame.draws[1].uniforms, frame.draws[0].uniforms);
        }
    }
}

TEST_F(FXGPUTest, PoolKeepsRecentSizesAndTheScreensLongest) {
    auto gpu = make();
    // A side of 0 gives an empty ring and leaves no entry in the pool's order.
    EXPECT_TRUE(gpu->takeSurfaces(0, 100).empty());
    EXPECT_TRUE(gpu->pool().order().empty());

    // Taking a size twice after one return: the second take creates new surfaces.
    GpuRing first = gpu->takeSurfaces(10, 10);
    // The variable first keeps the surface handles after the return, which lets the next take be
    // compared with it. The flag false means the size is not marked as prewarmed.
    gpu->returnSurfaces(first, false);
    EXPECT_EQ(gpu->takeSurfaces(10, 10), first);
    GpuRing fresh = gpu->takeSurfaces(10, 10);
    EXPECT_EQ(fresh.size(), 3u);
    EXPECT_NE(fresh, first);

    // A third ring of one size is dropped (its surfaces released), as is a ring of two surfaces.
    gpu->returnSurfaces(first, false);
    gpu->returnSurfaces(fresh, false);
    const GpuRing third{*device.makeRenderTarget(10, 10), *device.makeRenderTarget(10, 10),
                        *device.makeRenderTarget(10, 10)};
    // Counted after the third ring exists, so its release shows as exactly three targets fewer.
    const std::size_t live = device.liveTargets();
    gpu->returnSurfaces(third, false);
    EXPECT_EQ(gpu->pool().ringsOf("10x10"), 2u);
    EXPECT_EQ(device.liveTargets(), live - 3);
    GpuRing two = gpu->takeSurfaces(40, 40);
    two.pop_back();
    gpu->returnSurfaces(two, false);
    EXPECT_EQ(gpu->pool().ringsOf("40x40"), 0u);
}

TEST_F(FXGPUTest, FiveSizesKeepTheLastFourAndPrewarmedSizesGoLast) {
    struct Case {
        const char* name;
        std::set<std::string> prewarmed;
        // The pool holds four sizes. With none prewarmed the fifth pushes out the oldest, 1x1;
        // with 1x1 and 2x2 prewarmed it pushes out 3x3, the oldest of the others.
        std::vector<std::string> kept;
    } cases[] = {
        {"none prewarmed", {}, {"2x2", "3x3", "4x4", "5x5"}},
        {"two first prewarmed", {"1x1", "2x2"}, {"1x1", "2x2", "4x4", "5x5"}},
    };
    for (const Case& c : cases) {
        // Each case needs a renderer of its own, so that its pool starts empty.
        auto gpu = make();
        for (int side = 1; side <= 5; ++side) {
            const std::string key = GpuSurfacePool::key(side, side);
            gpu->returnSurfaces(gpu->takeSurfaces(side, side), c.prewarmed.count(key) > 0);
        }
        std::vector<std::string> kept = gpu->pool().order();
        // Sorted because only the set of kept sizes matters here, not their order in the pool.
        std::sort(kept.begin(), kept.end());
        EXPECT_EQ(kept, c.kept) << c.name;
    }
}

TEST_F(FXGPUTest, PrewarmingWarmsAFrameAndPoolsARingPerScreenSize) {
    auto gpu = make();
    gpu->prewarm({{64, 40}, {32, 20}}, 1.0 / 60);
    EXPECT_EQ(gpu->pool().ringsOf("64x40"), 1u);
    EXPECT_EQ(gpu->pool().ringsOf("32x20"), 1u);
    EXPECT_EQ(gpu->pool().prewarmed(), (std::set<std::string>{"64x40", "32x20"}));
    ASSERT_EQ(device.frames().size(), 2u);
    const auto& u = device.frames()[0].frame.draws[0].uniforms;
    EXPECT_EQ(wordAt(u, 52), 7u); // blackhole
    // The wake point is the middle of the first size: 64 / 2 = 32 and 40 / 2 = 20.
    EXPECT_EQ(floatAt(u, 24), 32.0f);
    EXPECT_EQ(floatAt(u, 28), 20.0f);
    // The test never runs the loop, so the warming frames have already finished when prewarm
    // returns.
    EXPECT_TRUE(device.pending().empty());
}

TEST_F(FXGPUTest, RenderImageReusesItsTargetAndFailsWhenTheFrameDoes) {
    auto gpu = make();
    FXGPUFrameParams p;
    // A size of 0 x 0 is raised to 1 x 1, so the next call at 1 x 1 finds a target of the right
    // size and the live count stays the same.
    const std::optional<Image> image = gpu->renderImage(p, 0, 0);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 1);
    const std::size_t live = device.liveTargets();
    ASSERT_TRUE(gpu->renderImage(p, 1, 1));
    EXPECT_EQ(device.liveTargets(), live);
    // Only the next submit fails, and the missing image is how the caller learns of it.
    device.failNextSubmits(1);
    EXPECT_FALSE(gpu->renderImage(p, 1, 1));
}

} // namespace
} // anonymous namespace
} // namespace nokto
