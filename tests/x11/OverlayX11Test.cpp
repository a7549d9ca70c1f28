#include "backends/linux/XReply.h"
#include "overlay/Overlay.h"
#include "support/x11/X11BackendFixture.h"
#include "support/x11/X11Session.h"

#include <gtest/gtest.h>

#include <memory>
#include <unistd.h>

namespace nokto {
namespace {
namespace overlay_x11_test {

using test::TestClient;

constexpr std::uint32_t red = 0xFF0000;
constexpr std::uint32_t black = 0x000000;

// The pointer far from every screen; the cursor calls only count.
class ParkedPointer final : public Input {
public:
    // Hides minus shows, so zero at the end of a test means that each hide was matched by a show.
    int hides = 0;
    Point pointerLocation() const override { return {-10000, -10000}; }
    std::optional<Seconds> secondsSinceLastEvent(InputEventType) const override { return std::nullopt; }
    void setInputFollowing(InputFollowing) override {}
    std::optional<MonitorId> addGlobalMonitor(EventMask, std::function<void(const InputEvent&)>) override { return std::nullopt; }
    std::optional<MonitorId> addLocalMonitor(EventMask, std::function<void(const InputEvent&)>) override { return std::nullopt; }
    std::optional<MonitorId> addKeyTap(std::function<void(const InputEvent&)>) override { return std::nullopt; }
    void removeMonitor(MonitorId) override {}
    HotKeyRegistration registerHotKey(std::uint16_t, std::uint32_t, std::function<void()>) override { return {std::nullopt, 10}; }
    void unregisterHotKey(HotKeyId) override {}
    std::optional<std::string> keyCharacter(std::uint16_t) const override { return std::nullopt; }
    SubscriptionId onKeyboardLayoutChange(std::function<void()>) override { return 0; }
    void removeKeyboardLayoutObserver(SubscriptionId) override {}
    void hideCursor() override { ++hides; }
    void showCursor() override { --hides; }
    bool isSecureInputEnabled() const override { return false; }
    bool isTrusted() const override { return true; }
    bool isLeftButtonDown() const override { return false; }
};

class OverlayX11Test : public test::X11BackendFixture {
protected:
    OverlayX11Test() : X11BackendFixture(Upto::panels) {}

    void SetUp() override {
        X11BackendFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The one run loop fills two of the services, and the process id is the test's own.
        overlay = std::make_unique<Overlay>(
            OverlayServices{*panels, *runLoop, *runLoop, *screens, pointer, static_cast<std::int32_t>(getpid())});
    }

    // Asks the server rather than the panel code. Viewable means that the window and all its
    // ancestors are mapped; no reply, as for a window already destroyed, counts as not mapped.
    bool mapped(PanelId panel) {
        auto attributes = own(xcb_get_window_attributes_reply(
            x->raw(), xcb_get_window_attributes(x->raw(), panels->windowNumber(panel)), nullptr));
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    // Declared before the overlay, so it is destroyed after the overlay that was handed it.
    ParkedPointer pointer;
    std::unique_ptr<Overlay> overlay;
    const RootRect clientRoot{100, 120, 300, 200};
};

TEST_F(OverlayX11Test, BlackWithOneHoleLeavesTheClientVisibleAndGoesCompletely) {
    TestClient client(red, clientRoot, "lit");
    ASSERT_TRUE(test::waitUntil([&] { return test::rgbAt(test::screenshot(*x), 250, 220) == red; }));

    const auto covered = screens->screens();
    ASSERT_FALSE(covered.empty());
    const double height = firstScreenHeight(covered);
    // The bounds are in server coordinates; toScreen then needs the first screen's height to turn
    // them into the coordinates used for the lit area.
    const WindowInfo window{client.window(), static_cast<std::int32_t>(client.pid()), "lit", x->rootToServer(clientRoot), 0};

    overlay->show(covered, {Lit{toScreen(window.bounds, height), window, true, 0, std::nullopt}}, WakeEffect::instant, 0, 1.0);

    struct Probe {
        int x, y;
        std::uint32_t colour;
    };
    // The client covers x 100 to 399 and y 120 to 319. So 101, 121 and 398, 318 lie one pixel
    // inside opposite corners, while 98 and 118 lie two pixels before its left and top edges. A
    // hole shifted or resized by a few pixels fails here.
    const std::vector<Probe> probes = {
        {250, 220, red}, {101, 121, red}, {398, 318, red},            // the client in its hole
        {98, 220, black}, {250, 118, black}, {402, 220, black},       // just outside it
        {10, 10, black},  {640, 600, black}, {1270, 790, black},      // the rest of the screen
    };
    EXPECT_TRUE(test::waitUntil([&] {
        // All probes read the same screenshot, so red and black must hold at one moment.
        const Image shot = test::screenshot(*x);
        return std::all_of(probes.begin(), probes.end(), [&](const Probe& p) { return test::rgbAt(shot, p.x, p.y) == p.colour; });
    }));

    // The ids are collected before hide, so the check afterwards does not depend on what the
    // overlay still holds by then.
    std::vector<PanelId> ours;
    for (const auto& [display, bands] : overlay->bands)
        ours.insert(ours.end(), bands.begin(), bands.end());
    ours.insert(ours.end(), overlay->backings.begin(), overlay->backings.end());
    ASSERT_FALSE(ours.empty());

    overlay->hide(WakeEffect::instant, nullptr, 0);
    EXPECT_TRUE(panels->visiblePanels().empty());
    EXPECT_TRUE(test::waitUntil([&] {
        // A window number of 0 means the panel has no window, and the server is not asked about
        // it.
        return std::none_of(ours.begin(), ours.end(), [&](PanelId p) { return panels->windowNumber(p) != 0 && mapped(p); });
    }));
    EXPECT_TRUE(test::waitUntil([&] { return test::rgbAt(test::screenshot(*x), 250, 220) == red; }));
    EXPECT_EQ(pointer.hides, 0);
}

} // namespace
} // anonymous namespace
} // namespace nokto
