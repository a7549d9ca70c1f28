#include "program/Composition.h"
#include "hub/Controller.h"
#include "backends/sim/SimDesktop.h"
#include "common/SettingsTable.h"
#include "settings/HookSnippets.h"
#include "settings/ModePageServices.h"
#include "settings/ProgramAppWindows.h"
#include "settings/view/SettingsRootView.h"
#include "views/ViewTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QThread>
#include <QWindow>

#include <memory>

namespace nokto {
namespace {
namespace hook_panel_clipboard_x11_test {

// The Alerts page as the program composes it, shown as a real window on the X display: the hook panel is
// opened and "Copy CLI command" pressed with the pointer, then xclip reads the X clipboard back. Qt serves
// the clipboard from this process, so every wait keeps its event loop turning. Screenshots go under the build
// folder ("screenshots").
class HookPanelClipboardX11Test : public ::testing::Test, public viewtest::ApplicationFirst {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs the X display (the x11 entry of this test)";
        shots = QString(NOKTO_TEST_BINARY_DIR) + "/screenshots";
        QDir().mkpath(shots);
        desk.addScreen({0, 0, 1280, 800}, "Main", "uuid-main");
        desk.defaults().set("onboarded", Value(true));
        program = composeProgram(desk.platform());
        program->launch();
        windows = dynamic_cast<ProgramAppWindows*>(&program->controller().appWindows());
        ASSERT_NE(windows, nullptr);
        program->controller().appWindows().openSettingsWindow(std::string("alerts"));
        desk.runLoop().advanceBy(0.3);
        root = std::make_unique<SettingsRootView>(*desk.settingsWindow().context());
        root->setWindowTitle("Nokto Alerts");
        root->setLayoutFor(900, 1.0);
        root->setGeometry(40, 0, 900, 800);
        root->show();
        root->rebuildNow();
        ASSERT_TRUE(waitFor([&] { return root->isVisible() && root->windowHandle()->isExposed(); }, 5));
        settle();
    }
    // Lets a rebuild the last change scheduled happen and its layout and drawing reach the display.
    static void settle() { waitFor([] { return false; }, 0.5); }
    void TearDown() override {
        root.reset();
        program.reset();
    }

    // Turns the event loop until `done` holds or the seconds pass.
    static bool waitFor(const std::function<bool()>& done, double seconds) {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > seconds * 1000)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(10);
        }
        return true;
    }
    // Runs a tool to its end while this process keeps answering the display.
    static QString runTool(const QString& program, const QStringList& arguments, int* status = nullptr) {
        QProcess tool;
        tool.start(program, arguments);
        if (!tool.waitForStarted(3000))
            return {};
        waitFor([&] { return tool.state() == QProcess::NotRunning; }, 10);
        if (tool.state() != QProcess::NotRunning) {
            tool.kill();
            tool.waitForFinished(1000);
        }
        if (status)
            *status = tool.exitCode();
        return QString::fromUtf8(tool.readAllStandardOutput());
    }
    // Clicks the middle of the page's control named `name` with the pointer.
    void clickControl(const char* name) {
        settle();
        QWidget* control = root->pageBody()->findChild<QWidget*>(name);
        ASSERT_NE(control, nullptr) << name;
        root->ensurePolished();
        const QPoint at = control->mapToGlobal(control->rect().center());
        int status = -1;
        runTool("xdotool", {"mousemove", "--sync", QString::number(at.x()), QString::number(at.y()), "click", "1"},
                &status);
        ASSERT_EQ(status, 0);
        // The press rebuilds the page a turn later.
        settle();
    }
    void shot(const QString& name) {
        settle();
        runTool("import", {"-window", "root", shots + "/" + name});
    }

    SimDesktop desk;
    std::unique_ptr<Program> program;
    ProgramAppWindows* windows = nullptr;
    std::unique_ptr<SettingsRootView> root;
    QString shots;
};

TEST_F(HookPanelClipboardX11Test, CopyCliCommandPutsTheExactSnippetOnTheClipboard) {
    shot("alerts-hook-panel-closed.png");
    clickControl("alerts.hookSetup.header");
    ASSERT_TRUE(windows->modePages().hookSetupOpen) << "the header opens the panel";
    clickControl("alerts.hookSetup.tab2");
    ASSERT_EQ(windows->modePages().hookSetupTab, 2);
    clickControl("alerts.hookSetup.copy2");
    EXPECT_EQ(windows->modePages().hookCopy().copied(), HookCopyKind::cliCommand);
    shot("alerts-hook-panel-copied.png");

    const std::string expected = hookSnippets(windows->modePages().hookToolPath()).cliCommand;
    const QString copied = runTool("xclip", {"-o", "-selection", "clipboard"});
    EXPECT_EQ(copied.toStdString(), expected);
    EXPECT_EQ(expected.substr(expected.size() - 22), "\" news \"Task finished\"");
}

} // namespace
} // anonymous namespace
} // namespace nokto
