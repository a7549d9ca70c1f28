/*
 * Clicks and types at the gallery's window through xdotool and checks two things after each
 * action: the line the gallery prints and the colours on the screen. The fixture supplies the
 * named target rectangles, the screenshots and the collected output. The steps build on one
 * another, since the switch turned on at the start is the one Space turns off at the end.
 */
#include "support/x11/GalleryWindowFixture.h"
#include "support/x11/X11Session.h"

#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace nokto {
namespace {
namespace gallery_x11_test {

// The gallery's live window on the display, clicked and typed at through xdotool, as a user would.
class GalleryX11Test : public test::GalleryWindowFixture {
protected:
    QString galleryMode() const override { return QStringLiteral("--show"); }
};

// The tolerance is inclusive and applies to each channel separately: with 47 and a tolerance of
// 10, red may be 37 to 57.
bool near(const QColor& c, int r, int g, int b, int tolerance = 8) {
    return std::abs(c.red() - r) <= tolerance && std::abs(c.green() - g) <= tolerance && std::abs(c.blue() - b) <= tolerance;
}

// The accent's tint shows as blue well above red.
bool tinted(const QColor& c) { return c.blue() - c.red() >= 12; }

TEST_F(GalleryX11Test, ClicksFlipTheSwitchAndPickAChipAndSpaceFlipsTheFocusedSwitch) {
    // Checked before the lookups below, because operator[] on a map would quietly add an empty
    // rectangle for a missing name.
    ASSERT_TRUE(targets.count("switch") && targets.count("chip0") && targets.count("chip2")) << output.toStdString();
    const QRect sw = targets["switch"];
    // The three points follow the knob: it covers x + 12 when off and x + 30 when on, which leaves
    // the track visible at x + 5.
    const QPoint knobOff = sw.topLeft() + QPoint(12, 12);
    const QPoint trackOn = sw.topLeft() + QPoint(5, 12);
    const QPoint knobOnFace = sw.topLeft() + QPoint(30, 7);
    const QPoint chip0 = targets["chip0"].topLeft() + QPoint(6, targets["chip0"].height() / 2);
    const QPoint chip2 = targets["chip2"].topLeft() + QPoint(6, targets["chip2"].height() / 2);

    QImage before = shot("gallery-before.png");
    ASSERT_FALSE(before.isNull());
    EXPECT_TRUE(near(before.pixelColor(knobOff), 47, 50, 59, 10)) << "the off knob's dark face";
    EXPECT_TRUE(tinted(before.pixelColor(chip0))) << "5 min is picked";
    EXPECT_FALSE(tinted(before.pixelColor(chip2)));

    clickAt(sw.center());
    ASSERT_TRUE(test::waitUntil([&] { return said("switch on"); })) << output.toStdString();
    // The pointer rests on the switch: leave it so the knob is measured without the light.
    ASSERT_EQ(test::run({"xdotool", "mousemove", "--sync", "5", "5"}), 0);
    ASSERT_TRUE(test::waitUntil([&] { return near(shot("gallery-switch-on.png").pixelColor(knobOnFace), 244, 245, 247, 10); }, 3))
        << "the on knob's paper face";
    EXPECT_TRUE(near(shot("gallery-switch-on.png").pixelColor(trackOn), 18, 21, 28, 8)) << "the on track";

    clickAt(chip2);
    ASSERT_TRUE(test::waitUntil([&] { return said("chips 30"); })) << output.toStdString();
    // Both chips are read from the same screenshot, so the tint must have moved from one to the
    // other, not merely appeared on the second.
    ASSERT_TRUE(test::waitUntil([&] {
        const QImage picked = shot("gallery-chip-picked.png");
        return tinted(picked.pixelColor(chip2)) && !tinted(picked.pixelColor(chip0));
    }, 3)) << "the picked chip takes the accent tint";

    // The last click was on a chip, yet the key is expected to reach the switch: picking a chip
    // must not take the keyboard focus.
    ASSERT_EQ(test::run({"xdotool", "key", "space"}), 0);
    ASSERT_TRUE(test::waitUntil([&] { return said("switch off"); })) << output.toStdString();
    EXPECT_TRUE(test::waitUntil([&] { return near(shot("gallery-space.png").pixelColor(knobOff), 47, 50, 59, 10); }, 3))
        << "Space flipped the focused switch back";
}

} // namespace
} // anonymous namespace
} // namespace nokto
