#include "FocusFixture.h"

#include "common/Localization.h"
#include "lighting/PinStore.h"
#include "settings/ProgramAppWindows.h"
#include "status/StatusPopoverAction.h"

namespace nokto {
namespace {
namespace window_picker_in_program_test {

// The window picker as the program composes it, on the simulated desktop: opened from the quick panel and
// the menu, shown above the black while it stands, pins toggled in the program's pin store, and the hover
// outline framing the real window.
class WindowPickerInProgramTest : public FocusFixture {
protected:
    // Follow the mouse, on click: the black is one the user works over, so the picker rises above it.
    void configure() override { set("spotlight", Value(true)); }
    void SetUp() override {
        FocusFixture::SetUp();
        auto* windows = dynamic_cast<ProgramAppWindows*>(&controller->appWindows());
        ASSERT_NE(windows, nullptr);
        picker = &windows->windowPicker();
    }
    void chooseWindows() {
        controller->performStatusAction(StatusPopoverAction::of(StatusPopoverAction::Kind::chooseWindows));
        advance(0.1);
    }
    void blackOut() {
        controller->performBlackOutNow();
        advance(3);
        ASSERT_TRUE(controller->isBlackShown());
    }
    SimWindowPickerPanel& panel() { return desk.windowPickerPanel(); }
    int panelLayer() { return desk.windows().window(panel().windowNumber())->layer; }
    const PickerItem& item(const WindowInfo& w) {
        for (const PickerItem& i : picker->model.items)
            if (i.id == w.id)
                return i;
        throw std::runtime_error("not offered");
    }
    Panels& panels() { return desk.platform().panels; }

    WindowPickerWindow* picker = nullptr;
};

TEST_F(WindowPickerInProgramTest, TheQuickPanelAndTheMenuOpenThePickerOverTheWindowsOfOtherApps) {
    chooseWindows();
    ASSERT_TRUE(panel().isVisible());
    EXPECT_EQ(panel().picker(), picker);
    EXPECT_TRUE(controller->appWindows().windowPickerShown());
    ASSERT_EQ(picker->model.items.size(), 2u) << "the editor and the chat; the picker's own panel is ours";
    EXPECT_EQ(picker->model.items[0].id, editor.id) << "back to front";
    EXPECT_EQ(picker->model.items[1].app, "Chat");
    EXPECT_FALSE(picker->model.context);
    EXPECT_EQ(panelLayer(), 0) << "no black: an ordinary window";

    picker->done();
    EXPECT_FALSE(panel().isVisible());
    controller->showPicker();
    EXPECT_TRUE(panel().isVisible());
    EXPECT_EQ(panel().createCount(), 1) << "built once, shown again";
}

// Nothing of the desktop's own or ours is offered to pin: a dock, a side panel that reserves its edge, a bar
// along the top, a tray host without a dock type, and the settings window.
TEST_F(WindowPickerInProgramTest, DocksPanelsTrayHostsAndOurSettingsWindowAreNeverOffered) {
    struct Part {
        pid_t pid;
        const char* owner;
        WindowRect bounds;
        int layer;
    };
    const Part parts[] = {
        {81, "Plank", {200, 650, 800, 150}, WindowLayers::dock},
        {82, "Tint2", {1000, 100, 200, 600}, WindowLayers::dock},
        {83, "Polybar", {0, 0, 1200, 100}, 24},
        {84, "Trayer", {900, 0, 300, 100}, WindowLayers::normal},
    };
    for (const Part& part : parts) {
        SimWindowSpec spec;
        spec.pid = part.pid;
        spec.owner = part.owner;
        spec.bounds = part.bounds;
        spec.layer = part.layer;
        desk.addWindow(spec);
    }
    controller->showSettings();
    advance(0.5);
    chooseWindows();
    std::vector<std::uint32_t> offered;
    for (const PickerItem& i : picker->model.items)
        offered.push_back(i.id);
    EXPECT_EQ(offered, (std::vector<std::uint32_t>{editor.id, chat.id}));
}

TEST_F(WindowPickerInProgramTest, WhileBlackThePickerStandsAboveTheBlackAndAPinnedWindowStaysLit) {
    blackOut();
    chooseWindows();
    EXPECT_EQ(picker->elevatedLevel(), WindowPickerWindow::levelWhileBlack);
    EXPECT_EQ(panelLayer(), WindowPickerWindow::levelWhileBlack);
    const Rect shown = panel().frame();
    EXPECT_EQ(desk.colorAt({shown.midX(), shown.midY()}), SimWindowPickerPanel::panelColor) << "above the black";
    EXPECT_TRUE(desk.isBlackAt({100, 700}));

    const std::string en = "en";
    EXPECT_EQ(pinSummaryText(picker->pinSummary().pinned, picker->pinSummary().saved, en), "Nothing pinned yet");
    picker->togglePin(editor.id);
    advance(0.5);
    EXPECT_TRUE(picker->isPinned(editor.id));
    EXPECT_EQ(picker->pinSummary().pinned, 1u);
    EXPECT_EQ(picker->pinSummary().saved, 1u) << "its app and title remembered";
    EXPECT_GT(panel().contentChanges(), 1);
    picker->done();
    advance(0.5);
    EXPECT_EQ(desk.colorAt({100, 300}), blue) << "the pinned editor is lit";
    EXPECT_TRUE(desk.isBlackAt({800, 500})) << "the chat stays dark";

    // The black goes: the picker is an ordinary window again.
    controller->dismiss("test");
    advance(0.5);
    ASSERT_FALSE(controller->isBlackShown());
    EXPECT_EQ(picker->elevatedLevel(), 0);
    EXPECT_EQ(panelLayer(), 0);

    picker->unpinAll();
    EXPECT_EQ(picker->pinSummary().pinned, 0u);
    EXPECT_EQ(picker->pinSummary().saved, 0u);
}

TEST_F(WindowPickerInProgramTest, TheOutlineFollowsTheLastHoveredWindowAndGoesWithThePanel) {
    chooseWindows();
    picker->hoverStarted(item(editor));
    const std::optional<PanelId> outline = picker->outline().panel();
    ASSERT_TRUE(outline);
    EXPECT_TRUE(panels().isVisible(*outline));
    EXPECT_EQ(panels().level(*outline), WindowOutline::level);
    EXPECT_EQ(panels().frame(*outline), item(editor).frame.insetBy(-4, -4));

    // From the editor's row straight to the chat's: the editor's late hover end leaves the chat framed.
    picker->hoverStarted(item(chat));
    picker->hoverEnded(editor.id);
    EXPECT_TRUE(panels().isVisible(*outline));
    EXPECT_EQ(picker->outline().currentOwner(), chat.id);
    EXPECT_EQ(panels().frame(*outline), item(chat).frame.insetBy(-4, -4));
    picker->hoverEnded(chat.id);
    EXPECT_FALSE(panels().isVisible(*outline));

    // Closed by the desktop rather than by Done: the outline goes all the same.
    picker->hoverStarted(item(chat));
    panel().close();
    EXPECT_FALSE(panels().isVisible(*outline));
    EXPECT_FALSE(picker->outline().currentOwner());
}

TEST_F(WindowPickerInProgramTest, TheSearchOutlivesAnOpeningAndTheModelIsReadOnlyWhenOpened) {
    chooseWindows();
    picker->setSearch("  chat ");
    ASSERT_EQ(picker->filteredItems().size(), 1u);
    EXPECT_EQ(picker->filteredItems()[0].id, chat.id);
    const WindowInfo thunar = addWindow({600, 620, 300, 150}, green, 73, "Thunar");
    advance(0.5);
    EXPECT_EQ(picker->model.items.size(), 2u) << "not read again while open";
    picker->done();
    chooseWindows();
    EXPECT_EQ(picker->search, "  chat ");
    EXPECT_EQ(picker->model.items.size(), 3u);
    EXPECT_EQ(picker->model.items.back().id, thunar.id) << "the frontmost last";
}

// The items show their app's icon as the scan of the installed apps found it; an app without a launcher entry,
// or whose entry names no icon, keeps its initial.
TEST_F(WindowPickerInProgramTest, ItemsCarryTheIconOfTheirInstalledAppOnceTheScanHasFoundIt) {
    desk.workspace().setInstalledApps({{"org.example.editor", "Editor", "/usr/share/icons/editor.png"},
                                       {"org.xfce.thunar", "Thunar", ""}});
    addWindow({600, 620, 300, 150}, green, 73, "Thunar");
    const int scansBefore = desk.workspace().installedAppScans();
    controller->performStatusAction(StatusPopoverAction::of(StatusPopoverAction::Kind::chooseWindows));
    ASSERT_EQ(picker->model.items.size(), 3u);
    EXPECT_EQ(item(editor).appId, "org.example.editor");
    EXPECT_EQ(item(editor).iconPath, "") << "not scanned yet: the initial for now";
    const int drawsBefore = panel().contentChanges();

    advance(0.1);
    EXPECT_EQ(desk.workspace().installedAppScans(), scansBefore + 1) << "the opening asked for a scan";
    EXPECT_EQ(item(editor).iconPath, "/usr/share/icons/editor.png");
    EXPECT_EQ(item(chat).iconPath, "") << "not installed";
    EXPECT_EQ(picker->model.items.back().iconPath, "") << "installed without an icon";
    EXPECT_GT(panel().contentChanges(), drawsBefore) << "the panel shows the icon found";

    // Opened again within the minute: no new scan, and the icon is there at once.
    picker->done();
    controller->performStatusAction(StatusPopoverAction::of(StatusPopoverAction::Kind::chooseWindows));
    EXPECT_EQ(item(editor).iconPath, "/usr/share/icons/editor.png");
    advance(0.1);
    EXPECT_EQ(desk.workspace().installedAppScans(), scansBefore + 1);
}

// Away: the black means the user stepped away, so the picker does not rise above it.
class WindowPickerAwayTest : public WindowPickerInProgramTest {
protected:
    void configure() override {}
};

TEST_F(WindowPickerAwayTest, OpenedWhileAwayThePickerStaysAnOrdinaryWindow) {
    blackOut();
    chooseWindows();
    EXPECT_TRUE(panel().isVisible());
    EXPECT_EQ(picker->elevatedLevel(), 0);
    EXPECT_EQ(panelLayer(), 0);
}

} // namespace
} // anonymous namespace
} // namespace nokto
