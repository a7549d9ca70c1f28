#pragma once

#include "support/x11/X11Session.h"

#include <QImage>
#include <QProcess>
#include <QRect>
#include <QString>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace nokto::test {

// The gallery tool's live window on the display, driven through xdotool as a user would. It prints "ready"
// once shown and "target NAME X Y W H" for each control a test may aim at; derived tests name the mode.
class GalleryWindowFixture : public ::testing::Test {
protected:
    virtual QString galleryMode() const = 0;

    void SetUp() override {
        if (!hasDisplay())
            GTEST_SKIP() << "no X display";
        ensureApplication();
        shots = std::string(std::getenv("NOKTO_BINARY_DIR")) + "/screenshots";
        std::filesystem::create_directories(shots);
        gallery.setProgram(QString::fromStdString(std::string(std::getenv("NOKTO_BINARY_DIR")) + "/nokto_gallery"));
        gallery.setArguments({galleryMode()});
        gallery.start();
        ASSERT_TRUE(gallery.waitForStarted(5000));
        ASSERT_TRUE(waitUntil([&] { return said("ready"); }, 10)) << output.toStdString();
    }
    void TearDown() override {
        if (gallery.state() != QProcess::NotRunning) {
            gallery.kill();
            gallery.waitForFinished(2000);
        }
    }

    // Whether the gallery printed this line so far; the targets it printed are noted on the way.
    bool said(const QString& line) {
        output += QString::fromUtf8(gallery.readAllStandardOutput());
        for (const QString& l : output.split(QLatin1Char('\n'))) {
            const QStringList parts = l.split(QLatin1Char(' '));
            if (parts.size() == 6 && parts[0] == QLatin1String("target"))
                targets[parts[1]] = QRect(parts[2].toInt(), parts[3].toInt(), parts[4].toInt(), parts[5].toInt());
            if (l == line)
                return true;
        }
        return false;
    }
    void moveTo(QPoint p) {
        ASSERT_EQ(run({"xdotool", "mousemove", "--sync", std::to_string(p.x()), std::to_string(p.y())}), 0);
    }
    void clickAt(QPoint p) {
        ASSERT_EQ(run({"xdotool", "mousemove", "--sync", std::to_string(p.x()), std::to_string(p.y()), "click", "1"}), 0);
    }
    QImage shot(const std::string& name) {
        const std::string path = shots + "/" + name;
        run({"import", "-window", "root", path});
        return QImage(QString::fromStdString(path));
    }

    QProcess gallery;
    QString output;
    std::map<QString, QRect> targets;
    std::string shots;
};

} // namespace nokto::test
