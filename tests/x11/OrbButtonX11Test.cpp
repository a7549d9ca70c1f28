#include "support/x11/GalleryWindowFixture.h"
#include "support/x11/X11Session.h"

#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace nokto {
namespace {
namespace orb_button_x11_test {

// The orb button of the gallery on the display: the pointer moved over it with xdotool, as a user would.
class OrbButtonX11Test : public test::GalleryWindowFixture {
protected:
    QString galleryMode() const override { return QStringLiteral("--show-orb"); }
};

int brightness(const QColor& c) { return c.red() + c.green() + c.blue(); }

TEST_F(OrbButtonX11Test, HoveringShowsTheActionAndLengthensTheTicksNearThePointer) {
    const QRect orb = targets["orb"];
    ASSERT_TRUE(orb.isValid()) << output.toStdString();
    ASSERT_TRUE(test::waitUntil([&] { return said("orb title 1:05"); }, 3)) << output.toStdString();
    // The button is 1.32 × 160 points; its ticks end 2.5 points inside the outer ring (1.26 × 160 across).
    const QPointF centre = QRectF(orb).center();
    const double tickEnd = 1.26 * 160 / 2 - 2.5;
    // Just beyond the resting end of the tick pointing left, inside the outer ring.
    const QPoint probe(int(std::lround(centre.x() - tickEnd - 1.2)), int(std::lround(centre.y())));
    moveTo({5, 5});
    const QImage before = shot("orb-before.png");
    ASSERT_FALSE(before.isNull());

    // The pointer at the button's left edge, on the centre line: its direction is π, straight left.
    moveTo(QPoint(orb.left() + 3, int(std::lround(centre.y()))));
    EXPECT_TRUE(test::waitUntil([&] { return said("orb title Black out now"); }, 3)) << output.toStdString();
    EXPECT_TRUE(test::waitUntil([&] {
        said({});
        return output.contains(QStringLiteral("sky swollen "));
    }, 3)) << "the sky behind the button sees the pointer too: " << output.toStdString();
    ASSERT_TRUE(test::waitUntil([&] {
        return brightness(shot("orb-hovered.png").pixelColor(probe)) > brightness(before.pixelColor(probe)) + 150;
    }, 3)) << "the tick under the pointer lengthens and brightens: before " << brightness(before.pixelColor(probe));
    const QImage hovered = shot("orb-hovered.png");
    // The tick across the dial, pointing right, keeps its resting length.
    const QPoint far(int(std::lround(centre.x() + tickEnd + 1.2)), int(std::lround(centre.y())));
    EXPECT_LT(std::abs(brightness(hovered.pixelColor(far)) - brightness(before.pixelColor(far))), 40);

    said({});
    output.clear(); // only what the gallery says from now on
    moveTo({5, 5});
    EXPECT_TRUE(test::waitUntil([&] { return said("orb title 1:05"); }, 3)) << "the countdown returns";
}

} // namespace
} // anonymous namespace
} // namespace nokto
