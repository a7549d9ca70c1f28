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

// The orb button of the gallery on the display: the pointer moved over it with xdotool, as a user would.
class OrbButtonX11Test : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::hasDisplay())
            GTEST_SKIP() << "no X display";
        test::ensureApplication();
        shots = std::string(std::getenv("NOKTO_BINARY_DIR")) + "/screenshots";
        std::filesystem::create_directories(shots);
        gallery.setProgram(QString::fromStdString(std::string(std::getenv("NOKTO_BINARY_DIR")) + "/nokto_gallery"));
        gallery.setArguments({QStringLiteral("--show-orb")});
        gallery.start();
        ASSERT_TRUE(gallery.waitForStarted(5000));
        ASSERT_TRUE(test::waitUntil([&] { return said("ready"); }, 10)) << output.toStdString();
    }
    void TearDown() override {
        if (gallery.state() != QProcess::NotRunning) {
            gallery.kill();
            gallery.waitForFinished(2000);
        }
    }

    bool said(const QString& line) {
        output += QString::fromUtf8(gallery.readAllStandardOutput());
        for (const QString& l : output.split(QLatin1Char('\n'))) {
            const QStringList parts = l.split(QLatin1Char(' '));
            if (parts.size() == 6 && parts[0] == QLatin1String("target") && parts[1] == QLatin1String("orb"))
                orb = QRect(parts[2].toInt(), parts[3].toInt(), parts[4].toInt(), parts[5].toInt());
            if (l == line)
                return true;
        }
        return false;
    }
    void moveTo(QPoint p) {
        ASSERT_EQ(test::run({"xdotool", "mousemove", "--sync", std::to_string(p.x()), std::to_string(p.y())}), 0);
    }
    QImage shot(const std::string& name) {
        const std::string path = shots + "/" + name;
        test::run({"import", "-window", "root", path});
        return QImage(QString::fromStdString(path));
    }

    QProcess gallery;
    QString output;
    QRect orb;
    std::string shots;
};

int brightness(const QColor& c) { return c.red() + c.green() + c.blue(); }

TEST_F(OrbButtonX11Test, HoveringShowsTheActionAndLengthensTheTicksNearThePointer) {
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
} // namespace nokto
