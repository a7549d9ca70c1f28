#pragma once

#include "program/Composition.h"
#include "hub/Controller.h"
#include "backends/sim/SimDesktop.h"
#include "settings/ProgramAppWindows.h"
#include "settings/view/SettingsRootView.h"
#include "ui/KitText.h"
#include "views/ViewTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include <cmath>
#include <functional>
#include <memory>

namespace nokto::viewtest {

// The composed program on one simulated 1920 × 1080 screen, its first launch's tour kept away; the tests
// build the settings window's root view offscreen as the program shows it. A fixture that stores settings
// before the program starts writes them and then calls this SetUp.
class SettingsWindowFixture : public ::testing::Test, public ApplicationFirst {
protected:
    void SetUp() override {
        desk.addScreen({0, 0, 1920, 1080}, "Studio", "uuid-studio");
        desk.defaults().set("onboarded", Value(true));
        program = composeProgram(desk.platform());
        program->launch();
        windows = dynamic_cast<ProgramAppWindows*>(&program->controller().appWindows());
        ASSERT_NE(windows, nullptr);
    }
    void TearDown() override {
        root.reset();
        program.reset();
    }

    SettingsModel& model() { return windows->settingsModel(); }

    // Builds the root view on the open window, `width` points wide (the window's own width when 0) at `zoom`
    // and `height` points tall, shown offscreen and laid out.
    void showRoot(double width, double zoom, double height) {
        SettingsViewContext* context = desk.settingsWindow().context();
        ASSERT_NE(context, nullptr);
        root = std::make_unique<SettingsRootView>(*context);
        root->setAttribute(Qt::WA_DontShowOnScreen);
        const double points = width > 0 ? width : desk.settingsWindow().contentWidth();
        root->setLayoutFor(points, zoom);
        root->resize(int(std::lround(points * zoom)), int(std::lround(height * zoom)));
        root->show();
    }
    // The root view drawn, kept as "settings-renders/`name`.png" under the build folder.
    QImage keepRender(const QString& name) {
        QImage image = renderOver(*root);
        QDir().mkpath(QString(NOKTO_TEST_BINARY_DIR) + "/settings-renders");
        image.save(QString(NOKTO_TEST_BINARY_DIR) + "/settings-renders/" + name + ".png");
        return image;
    }

    // Whether a kit text the user can see reads as `matches` says. The kit's views carry no meta-object of
    // their own: a cast picks them out of the widgets.
    bool showsText(const std::function<bool(const QString&)>& matches) const {
        for (const QWidget* widget : root->findChildren<QWidget*>()) {
            const auto* label = dynamic_cast<const KitText*>(widget);
            if (label && matches(label->text()) && label->isVisibleTo(root.get()))
                return true;
        }
        return false;
    }
    bool shows(const QString& text) const {
        return showsText([&](const QString& shown) { return shown == text; });
    }

    SimDesktop desk;
    std::unique_ptr<Program> program;
    ProgramAppWindows* windows = nullptr;
    std::unique_ptr<SettingsRootView> root;
};

} // namespace nokto::viewtest
