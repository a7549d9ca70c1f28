#include "program/Composition.h"
#include "hub/Controller.h"
#include "backends/linux/LinuxDesktop.h"
#include "modes/view/QtWindowPickerPanel.h"
#include "modes/view/WindowPickerRow.h"
#include "modes/view/WindowPickerView.h"
#include "settings/ProgramAppWindows.h"
#include "support/x11/X11FolderFixture.h"
#include "support/x11/X11Session.h"
#include "ui/Switch.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

namespace nokto {
namespace {
namespace window_picker_x11_test {

using test::TestClient;

constexpr std::uint32_t red = 0xFF0000;
constexpr std::uint32_t green = 0x00FF00;
constexpr std::uint32_t black = 0x000000;

int channel(std::uint32_t rgb, int shift) { return int((rgb >> shift) & 0xFF); }

// The window picker's Qt panel in the program on the real desktop under openbox: opened while the black
// stands it shows above it, resting on a row outlines the real client, and its switch pins the client, which
// then stays lit.
class WindowPickerX11Test : public test::X11FolderFixture {
protected:
    void SetUp() override {
        if (!test::hasDisplay())
            GTEST_SKIP() << "no X display";
        test::ensureApplication();
        X11FolderFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        installIconClient();
        desktop = std::make_unique<LinuxDesktop>();
        ASSERT_TRUE(desktop->isConnected());
        desktop->useWindowPickerPanel(panel);
        Defaults& defaults = desktop->platform().defaults;
        defaults.set("onboarded", Value(true));
        defaults.set("wakeEffect", Value("instant"));
        // Follow the mouse, on click: a black the user works over, which the picker rises above.
        defaults.set("spotlight", Value(true));
        program = composeProgram(desktop->platform());
        controller = &program->controller();
        program->launch();
        picker = &dynamic_cast<ProgramAppWindows&>(controller->appWindows()).windowPicker();
    }
    void TearDown() override {
        program.reset();
        panel.destroyWindow();
        desktop.reset();
        if (replacedDataHome && oldDataHome)
            setenv("XDG_DATA_HOME", oldDataHome->c_str(), 1);
        else if (replacedDataHome)
            unsetenv("XDG_DATA_HOME");
        X11FolderFixture::TearDown();
    }
    // An installed app for clients of the window class "PickerIconClient", with a plain magenta icon, in a
    // private data folder that stands for the user's.
    void installIconClient() {
        if (const char* old = std::getenv("XDG_DATA_HOME"))
            oldDataHome = old;
        const std::filesystem::path data = std::filesystem::path(folder.path()) / "data";
        std::filesystem::create_directories(data / "applications");
        const std::string icon = (data / "picker-icon-client.png").string();
        QImage image(48, 48, QImage::Format_RGB32);
        image.fill(QColor(0xFF, 0x00, 0xFF));
        ASSERT_TRUE(image.save(QString::fromStdString(icon)));
        std::ofstream entry(data / "applications" / "picker-icon-client.desktop");
        entry << "[Desktop Entry]\nType=Application\nName=Icon Client\nExec=picker-icon-client\n"
              << "StartupWMClass=PickerIconClient\nIcon=" << icon << "\n";
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        replacedDataHome = true;
    }
    // Whether the app mark at the left of the window's row is the magenta icon.
    bool rowShowsIcon(std::uint32_t window) {
        WindowPickerRow* row = rowOf(window);
        if (!row)
            return false;
        const QPoint at = row->mapToGlobal(QPoint(14 + 11, row->height() / 2));
        const std::uint32_t p = pixel(at.x(), at.y());
        return channel(p, 16) > 0xE0 && channel(p, 8) < 0x30 && channel(p, 0) > 0xE0;
    }
    std::uint32_t pixel(int x, int y) { return test::rgbAt(test::screenshot(desktop->connection()), x, y); }
    // Whether the outline's pale blue crosses the row between two x positions.
    bool outlineBetween(int x0, int x1, int y) {
        const Image image = test::screenshot(desktop->connection());
        for (int x = x0; x <= x1; ++x) {
            const std::uint32_t p = test::rgbAt(image, x, y);
            if (channel(p, 0) > 0xC0 && channel(p, 8) > 0x90 && channel(p, 16) > 0x70 && channel(p, 16) < 0xD0)
                return true;
        }
        return false;
    }
    // Whether a bright pixel (text on the picker) lies on the row between two x positions.
    bool brightBetween(int x0, int x1, int y) {
        const Image image = test::screenshot(desktop->connection());
        for (int x = x0; x <= x1; ++x)
            if (channel(test::rgbAt(image, x, y), 8) > 0xC0)
                return true;
        return false;
    }
    WindowPickerRow* rowOf(std::uint32_t window) {
        if (!panel.view())
            return nullptr;
        for (QWidget* w : panel.view()->rows())
            if (auto* row = dynamic_cast<WindowPickerRow*>(w); row && row->item().id == window)
                return row;
        return nullptr;
    }
    void pointAt(QWidget& widget) {
        const QPoint at = widget.mapToGlobal(widget.rect().center());
        ASSERT_EQ(test::run({"xdotool", "mousemove", std::to_string(at.x()), std::to_string(at.y())}), 0);
    }

    QtWindowPickerPanel panel;
    std::unique_ptr<LinuxDesktop> desktop;
    std::unique_ptr<Program> program;
    Controller* controller = nullptr;
    WindowPickerWindow* picker = nullptr;
    std::optional<std::string> oldDataHome;
    bool replacedDataHome = false;
};

TEST_F(WindowPickerX11Test, OverTheBlackARowOutlinesItsClientAndItsSwitchKeepsTheClientLit) {
    TestClient left(red, {100, 150, 400, 300}, "left", "normal", "PickerIconClient");
    TestClient right(green, {600, 150, 400, 300}, "right");
    ASSERT_TRUE(test::waitUntil([&] { return pixel(300, 330) == red && pixel(800, 330) == green; }));

    // The left client goes dark; the right one, in front, stays lit as Follow the mouse's first spot.
    controller->performBlackOutNow();
    ASSERT_TRUE(test::waitUntil([&] { return pixel(300, 330) == black; }));

    controller->showPicker();
    ASSERT_TRUE(test::waitUntil([&] { return picker->isShown() && rowOf(left.window()) && rowOf(right.window()); }))
        << "the picker lists both clients";
    EXPECT_EQ(picker->elevatedLevel(), WindowPickerWindow::levelWhileBlack);
    const Rect shown = panel.frame();
    const int titleRow = 800 - int(shown.maxY()) + 52;
    EXPECT_TRUE(test::waitUntil([&] { return brightBetween(int(shown.x) + 24, int(shown.x) + 300, titleRow); }))
        << "the picker's title shows above the black";
    EXPECT_EQ(pixel(300, 330), black) << "the clients stay dark behind it";
    EXPECT_TRUE(test::waitUntil([&] { return rowShowsIcon(left.window()); }))
        << "the installed app's icon in the left client's row";
    EXPECT_FALSE(rowShowsIcon(right.window())) << "the right client's app is not installed: its initial";
    test::keepScreenshot("window-picker-app-icons.png");
    test::keepScreenshot("window-picker-over-black.png");

    // Resting on the left client's row frames the real client, above the black.
    pointAt(*rowOf(left.window()));
    EXPECT_TRUE(test::waitUntil([&] { return outlineBetween(88, 100, 300); })) << "the outline left of the client";
    EXPECT_TRUE(outlineBetween(499, 512, 300)) << "and right of it";
    test::keepScreenshot("window-picker-outline.png");

    // A click on its switch pins it; after Done it stays lit through the black-out.
    Switch* pin = rowOf(left.window())->pinSwitch();
    pointAt(*pin);
    ASSERT_EQ(test::run({"xdotool", "click", "1"}), 0);
    ASSERT_TRUE(test::waitUntil([&] { return picker->isPinned(left.window()); })) << "the click pinned the client";
    picker->done();
    EXPECT_TRUE(test::waitUntil([&] { return !picker->isShown() && pixel(300, 330) == red; }))
        << "the pinned client is lit";
    EXPECT_EQ(pixel(1150, 700), black) << "the black still stands";
    EXPECT_FALSE(outlineBetween(88, 100, 300)) << "the outline went with the picker";
    test::keepScreenshot("window-picker-pinned-lit.png");
}

} // namespace
} // anonymous namespace
} // namespace nokto
