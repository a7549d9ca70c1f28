/*
 * Checks what the picker offers and the texts it shows, using simulated windows but no composed
 * program. The fixture places windows in screen coordinates and hands the picker a context; the
 * picker reads its items from that context only when told to reload. Search and the texts are free
 * functions, tested directly on hand-made values. Languages are passed in explicitly, so the
 * results do not depend on a setting.
 */
#include "modes/WindowPickerWindow.h"

#include "backends/sim/SimDesktop.h"
#include "common/Localization.h"

#include <gtest/gtest.h>

namespace nokto {
namespace {
namespace window_picker_model_test {

// The window picker's model on the simulated desktop.
class WindowPickerModelTest : public ::testing::Test {
protected:
    // Has to stay declared before display, whose initializer already adds a screen to it.
    SimDesktop desk;
    std::uint32_t display = desk.addScreen({0, 0, 1000, 800}, "Main", "uuid-main");

    std::uint32_t addWindow(const Rect& screenRect, pid_t pid, const std::string& owner, const std::string& title,
                            int layer = 0) {
        SimWindowSpec spec;
        spec.pid = pid;
        spec.owner = owner;
        spec.title = title;
        // Tests give y from the bottom, windows store it from the top; 800 is the height of the
        // only screen, so the two must agree.
        spec.bounds = toWindowServer(screenRect, 800);
        spec.layer = layer;
        return desk.addWindow(spec);
    }
    // The context points into desk and owns nothing, so it must not be used after the fixture is
    // gone.
    Windows::Context context() {
        Windows::Context c;
        c.ownPid = desk.workspace().ownPid();
        c.screens = &desk.screens();
        c.workspace = &desk.workspace();
        return c;
    }
    // Reduces items to their ids, so one comparison checks the selection, the order and that
    // nothing is listed twice.
    std::vector<std::uint32_t> ids(const std::vector<PickerItem>& items) {
        std::vector<std::uint32_t> out;
        for (const PickerItem& i : items)
            out.push_back(i.id);
        return out;
    }
};

TEST_F(WindowPickerModelTest, OrderFloatingWindowsAndOwnApp) {
    desk.addApp({71, "org.example.safari", "Safari", "/usr/bin/safari", 1, ActivationPolicy::regular});
    desk.addApp({72, "local.umbrafold", "Nokto", "/usr/bin/nokto", 1, ActivationPolicy::regular});
    const auto back = addWindow({0, 0, 500, 400}, 71, "Safari", "News");
    // No app is added for pid 73, which forces the item's name to come from the window's owner.
    const auto front = addWindow({100, 100, 500, 400}, 73, "Editor", "draft");
    const auto ours = addWindow({200, 200, 300, 300}, 72, "Nokto", "Settings");
    // Layer 3 makes it floating. The next two windows share that layer and are refused for their
    // size alone: one fills the 1000 by 800 screen, the other is 159 wide.
    const auto floating = addWindow({600, 100, 400, 300}, 74, "Player", "Film", 3);
    addWindow({0, 0, 1000, 800}, 75, "Overlay", "", 3);   // the size of the screen
    addWindow({600, 500, 159, 200}, 76, "Narrow", "", 3); // too narrow to float
    (void)ours;
    WindowPickerWindow picker(desk.platform());
    picker.reloadItems(context());
    EXPECT_EQ(ids(picker.model.items), (std::vector<std::uint32_t>{back, front, floating}))
        << "ordinary windows back to front, then the floating one, listed once; our own app left out";
    EXPECT_EQ(picker.model.items[0].app, "Safari");
    EXPECT_EQ(picker.model.items[0].title, "News");
    EXPECT_EQ(picker.model.items[1].app, "Editor") << "no running app: the owner name";
    ASSERT_EQ(picker.model.screens.size(), 1u);
    EXPECT_EQ(picker.model.screens[0], (PickerScreen{"Main", {0, 0, 1000, 800}}));

    desk.windows().closeWindow(front);
    EXPECT_EQ(picker.model.items.size(), 3u) << "the model changes only when reloaded";
    // The picker survives the closing of a window it lists; the second reload replaces the list
    // instead of adding to it.
    picker.reloadItems(context());
    EXPECT_EQ(ids(picker.model.items), (std::vector<std::uint32_t>{back, floating}));
}

TEST_F(WindowPickerModelTest, Search) {
    // The word safari is the app of the first item and part of the title of the second, so a
    // search has to look at both and ignore case.
    const std::vector<PickerItem> items = {{1, "Safari", "News", {}}, {2, "Editor", "safari notes", {}},
                                           {3, "Mail", "Inbox", {}}};
    struct Case {
        const char* search;
        std::vector<std::uint32_t> expected;
    };
    // Blank searches keep the whole list. Spaces around a word are dropped for matching, so "
    // INBOX " finds the mail window.
    const std::vector<Case> cases = {{"", {1, 2, 3}}, {"   ", {1, 2, 3}}, {"safari", {1, 2}}, {" INBOX ", {3}}, {"xyz", {}}};
    for (const Case& c : cases)
        EXPECT_EQ(ids(filteredItems(items, c.search)), c.expected) << "\"" << c.search << "\"";
}

TEST_F(WindowPickerModelTest, TextsInEnglishAndSpanish) {
    for (const std::string language : {"en", "es"}) {
        SCOPED_TRACE(language);
        // Texts with a count are written out in both languages, so singular and plural are really
        // compared: 1 elección, 4 elecciones. The fixed texts go through localized instead.
        const bool es = language == "es";
        EXPECT_EQ(pinSummaryText(0, 0, language), es ? localized("Nothing pinned yet", "es") : "Nothing pinned yet");
        EXPECT_EQ(pinSummaryText(0, 2, language), es ? localized("No windows pinned", "es") : "No windows pinned");
        EXPECT_EQ(pinSummaryText(3, 2, language), es ? "3 fijadas" : "3 pinned");
        EXPECT_EQ(savedChoicesText(0, language), std::nullopt);
        EXPECT_EQ(savedChoicesText(1, language), es ? "1 elección guardada" : "1 saved choice");
        EXPECT_EQ(savedChoicesText(4, language), es ? "4 elecciones guardadas" : "4 saved choices");
        // With no windows at all the search text plays no part in the message.
        EXPECT_EQ(emptyListText(false, "xyz", language), localized("No windows on screen.", language));
        EXPECT_EQ(pinSwitchTitle("Safari", "", language), localized("Keep Safari lit", language));
    }
    EXPECT_EQ(emptyListText(true, " xyz", "en"), "No window matches \u201c xyz\u201d.") << "as typed, not trimmed";
    EXPECT_EQ(pinSwitchTitle("Safari", "News", "en"), "Keep Safari, News, lit");
    // The Spanish checks above compare against localized itself and would also pass if it handed
    // back the English text; this one proves that a translation exists.
    EXPECT_NE(localized("Nothing pinned yet", "es"), "Nothing pinned yet");
}

} // namespace
} // anonymous namespace
} // namespace nokto
