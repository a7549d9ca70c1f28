// The frontmost browser's text focus through the program as composed: read on the accessibility queue over
// the simulated browser's tree, at most every half second, dropped when overtaken, and read by the typing
// lighting so that the player keys of a kept video stay dark unless a text field has the focus.
#include "activity/ActivityMonitor.h"
#include "program/Composition.h"
#include "hub/Controller.h"
#include "backends/sim/SimDesktop.h"
#include "common/Log.h"
#include "overlay/Overlay.h"
#include "video/VideoDetection.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>

namespace nokto {
namespace {
namespace browser_focus_test {

using json = nlohmann::json;

constexpr pid_t browserPid = 71;
constexpr pid_t otherBrowserPid = 72;
constexpr pid_t editorPid = 73;
const WindowRect browserBounds{100, 100, 1280, 800};
const WindowRect pageArea{100, 180, 1280, 720};
const WindowRect player{200, 240, 800, 450};

json frame(const WindowRect& r) { return json::array({{r.x, r.y}, {r.width, r.height}}); }

json node(const std::string& id, json role, const WindowRect& r, json extra = json::object()) {
    json n = std::move(extra);
    n["id"] = id;
    n["role"] = std::move(role);
    n["frame"] = frame(r);
    return n;
}

// A browser window whose bar holds a combo box and whose page holds a video and the elements the focus may
// be on.
json browserApp(const std::string& prefix) {
    json page = node(prefix + "page", "AXWebArea", pageArea, {{"roleDescription", "HTML content"}});
    page["children"] = json::array({
        node(prefix + "video", "AXVideo", player, {{"roleDescription", "video"}}),
        node(prefix + "search", "AXSearchField", {1050, 200, 300, 30}),
        node(prefix + "button", "AXButton", {1050, 240, 80, 30}),
        node(prefix + "editable", "AXGroup", {1050, 280, 300, 200}, {{"editable", true}}),
        node(prefix + "settable", "AXGroup", {1050, 500, 300, 100}, {{"valueSettable", true}}),
        node(prefix + "editableText", "AXGroup", {1050, 620, 300, 100}, {{"editable", "yes"}}),
        node(prefix + "unreadable", 7, {1050, 740, 300, 40}),
        node(prefix + "slowRole", "AXTextField", {1050, 790, 300, 40}, {{"delay", 0.3}}),
    });
    json window = node(prefix + "window", "AXWindow", browserBounds, {{"title", "Talk - Chromium"}});
    window["children"] = json::array({node(prefix + "location", "AXComboBox", {300, 130, 600, 30}), page});
    return json{{"windows", json::array({window})}};
}

// Activity monitoring that says the browser plays a video.
struct ScriptedMedia : NoActivityMonitor {
    MediaResult media;
    MediaResult readMediaNow() override { return media; }
};

class BrowserFocusTest : public ::testing::Test {
protected:
    BrowserFocusTest() {
        LogFile::configure(desk.paths().logs());
        desk.addScreen({0, 0, 1920, 1080}, "Main", "uuid-main");
        set("onboarded", Value(true));
        set("wakeEffect", Value("instant"));
        set("spotlight", Value(true));
        set("followTrigger", Value("hover"));
        desk.addApp({browserPid, "chromium", "Chromium", "/usr/bin/chromium", 0});
        desk.addApp({otherBrowserPid, "firefox-esr", "Firefox", "/usr/bin/firefox-esr", 0});
        desk.addApp({editorPid, "org.example.editor", "Editor", "/usr/bin/editor", 0});
        desk.accessibility().loadApp(browserPid, browserApp(""));
        desk.accessibility().loadApp(otherBrowserPid, browserApp("other."));
        SimWindowSpec spec;
        spec.pid = browserPid;
        spec.owner = "Chromium";
        spec.title = "Talk - Chromium";
        spec.bounds = browserBounds;
        browserWindow = desk.addWindow(spec);
        program = composeProgram(desk.platform(), {.activity = &activity});
        program->launch();
    }
    ~BrowserFocusTest() override {
        program.reset();
        LogFile::configure("");
    }

    void set(const std::string& key, Value value) { desk.defaults().set(key, std::move(value)); }
    void advance(double seconds) { desk.runLoop().advanceBy(seconds); }
    WallTime now() { return desk.platform().clock.now(); }
    Controller& c() { return program->controller(); }
    const BrowserFocus& focus() { return c().videoState.stillFocus; }
    void focusOn(pid_t pid, const std::string& id) {
        desk.accessibility().setFocusedElement(pid, id.empty() ? AXElement{} : desk.accessibility().element(id));
    }

    void blackOut() {
        desk.movePointer({1800, 1000}); // on the black, away from every window
        desk.activateApp(browserPid);
        desk.runLoop().runUntilIdle();
        c().performBlackOutNow();
        advance(3);
        ASSERT_TRUE(c().overlay->isShown);
    }

    // The browser plays its video and is the kept window over the black, with "videoControlsStayDark" on and
    // its focus on a button.
    void keepBrowserVideoWithTheFocusOnAButton() {
        set("videoControlsStayDark", Value(true));
        activity.media.appPIDs = {browserPid};
        activity.media.reasons[browserPid] = "video power assertion";
        focusOn(browserPid, "button");
        blackOut();
        advance(2);
        ASSERT_TRUE(c().lighting.kept);
        ASSERT_EQ(c().lighting.kept->id, browserWindow);
    }

    SimDesktop desk;
    ScriptedMedia activity;
    std::unique_ptr<Program> program;
    std::uint32_t browserWindow = 0;
};

TEST_F(BrowserFocusTest, TheReadTellsTextInputFromTheRest) {
    set("restBrowserBars", Value(true));
    blackOut();
    struct Case {
        const char* focused;
        std::optional<bool> isTextInput;
        std::optional<WindowRect> frame;
    } cases[] = {
        {"location", true, WindowRect{300, 130, 600, 30}}, // a combo box
        {"search", true, WindowRect{1050, 200, 300, 30}},
        {"button", false, WindowRect{1050, 240, 80, 30}}, // not settable, no "AXEditable"
        {"editable", true, WindowRect{1050, 280, 300, 200}},
        {"settable", true, WindowRect{1050, 500, 300, 100}},
        {"editableText", false, WindowRect{1050, 620, 300, 100}}, // "AXEditable" of the wrong type
        {"unreadable", std::nullopt, WindowRect{1050, 740, 300, 40}},
        {"slowRole", std::nullopt, std::nullopt}, // every read takes the whole 0.3 s time-out
        {"", std::nullopt, std::nullopt},         // the app names no focused element
    };
    for (const Case& k : cases) {
        focusOn(browserPid, k.focused);
        c().invalidateBrowserFocus();
        advance(1);
        EXPECT_EQ(focus().pid, browserPid) << k.focused;
        EXPECT_EQ(focus().isTextInput, k.isTextInput) << k.focused;
        EXPECT_EQ(focus().frame, k.frame) << k.focused;
    }
}

TEST_F(BrowserFocusTest, AnAppSlowerThanTheTimeOutGivesNothing) {
    set("restBrowserBars", Value(true));
    focusOn(browserPid, "search");
    blackOut();
    const AXElement app = desk.accessibility().applicationElement(browserPid);
    for (const auto& [delay, answered] : {std::pair{0.29, true}, std::pair{0.3, false}}) {
        desk.accessibility().setDelay(app, delay);
        c().invalidateBrowserFocus();
        advance(1.5);
        EXPECT_EQ(focus().isTextInput == true, answered) << delay;
        EXPECT_EQ(focus().frame.has_value(), answered) << delay;
        EXPECT_EQ(focus().pid, browserPid) << "a failed read stores the app with the present time";
    }
}

TEST_F(BrowserFocusTest, TheFocusIsReadAtMostEveryHalfSecondAndOnlyWhenAsked) {
    focusOn(browserPid, "search");
    blackOut();
    EXPECT_EQ(focus().pid, std::nullopt) << "neither resting bars nor a kept video of the browser asks";

    set("restBrowserBars", Value(true));
    std::set<WallTime> reads;
    for (int step = 0; step < 40; ++step) {
        advance(0.1);
        reads.insert(focus().at);
    }
    ASSERT_GE(reads.size(), 4u) << "read again and again while the browser is in front";
    for (auto it = std::next(reads.begin()); it != reads.end(); ++it)
        EXPECT_GE(*it - *std::prev(it), 0.5 - 1e-9);

    desk.activateApp(editorPid);
    advance(0.1);
    const WallTime last = focus().at;
    advance(2);
    EXPECT_EQ(focus().at, last) << "no browser in front: nothing is read";
}

TEST_F(BrowserFocusTest, AReadOvertakenByANewFrontAppIsDroppedAndTheNextPassReadsAtOnce) {
    set("restBrowserBars", Value(true));
    focusOn(browserPid, "search");
    focusOn(otherBrowserPid, "other.button");
    blackOut();
    ASSERT_EQ(focus().pid, browserPid);

    focusOn(browserPid, "button");
    c().invalidateBrowserFocus();
    c().refreshBrowserFocus(now()); // the read is on its way
    ASSERT_TRUE(c().videoState.stillFocusReading);
    desk.activateApp(otherBrowserPid);
    desk.runLoop().runUntilIdle();
    EXPECT_FALSE(c().videoState.stillFocusReading);
    EXPECT_NE(focus().isTextInput, false) << "the overtaken answer for the first browser is not stored";

    advance(0.25);
    EXPECT_EQ(focus().pid, otherBrowserPid) << "read at once, without the half-second wait";
    EXPECT_EQ(focus().isTextInput, false);
}

// Space in the kept video window with "videoControlsStayDark" on: nothing while the browser's focus is on
// a button; with a text field focused the window lights for 3.5 s. Shortcuts and Tab invalidate the focus.
TEST_F(BrowserFocusTest, PlayerKeysLightTheKeptVideoWindowOnlyWhileATextFieldHasTheFocus) {
    ASSERT_NO_FATAL_FAILURE(keepBrowserVideoWithTheFocusOnAButton());
    ASSERT_EQ(focus().isTextInput, false) << "the kept video of the browser asks for its focus";

    const auto litUntil = [&]() -> std::optional<WallTime> {
        const auto& graces = c().lighting.spotGraceUntil;
        const auto grace = graces.find(browserWindow);
        return grace != graces.end() && grace->second > now() ? std::optional(grace->second) : std::nullopt;
    };
    desk.pressKey(KeyCode::space);
    advance(0.1);
    EXPECT_FALSE(litUntil()) << "a player key over the video lights nothing";

    focusOn(browserPid, "search");
    advance(1);
    ASSERT_EQ(focus().isTextInput, true);
    const WallTime pressed = now();
    const int readBefore = c().videoState.stillFocusRevision;
    desk.pressKey(KeyCode::space);
    advance(0.05);
    ASSERT_TRUE(litUntil()) << "typing into a text field";
    EXPECT_NEAR(*litUntil() - pressed, 3.5, 0.06);
    EXPECT_GT(c().videoState.stillFocusRevision, readBefore) << "a browser window lit as taken into use";

    for (const auto& [key, modifiers] : {std::pair{KeyCode::tab, modifierNone}, std::pair{KeyCode::l, modifierControl}}) {
        const int revision = c().videoState.stillFocusRevision;
        desk.pressKey(key, modifiers);
        EXPECT_GT(c().videoState.stillFocusRevision, revision) << key;
        advance(0.05);
    }
    const auto& lastUse = c().videoState.bars.stillLastUse;
    ASSERT_TRUE(lastUse.count(browserWindow)) << "Control-L keeps the bars in use";
    EXPECT_NEAR(lastUse.at(browserWindow) - now(), 1 - 0.05, 0.01);

    const int revision = c().videoState.stillFocusRevision;
    desk.pressKey(KeyCode::a);
    EXPECT_EQ(c().videoState.stillFocusRevision, revision) << "a plain letter keeps the focus record";
    desk.click({600, 1080 - 465}); // on the lit video
    EXPECT_GT(c().videoState.stillFocusRevision, revision) << "a click reaching the browser through the black";
}

// Away from the desk with "videoControlsStayDark" on, Space over the kept browser video plays or pauses it and
// the black stays, while the browser's focus was just read to be on a button; with a text field focused the
// key is typing and wakes the screen.
TEST_F(BrowserFocusTest, APlayerKeyKeepsTheBlackOnlyWhileTheBrowsersFocusIsOnNoTextField) {
    set("spotlight", Value(false));
    ASSERT_NO_FATAL_FAILURE(keepBrowserVideoWithTheFocusOnAButton());
    ASSERT_TRUE(c().videoDetection().isPlayerWindow(*c().lighting.kept));
    ASSERT_EQ(focus().isTextInput, false);

    desk.pressKey(KeyCode::space);
    advance(0.5);
    EXPECT_TRUE(c().isBlackShown()) << "a player key is no real key";

    focusOn(browserPid, "search");
    advance(1);
    ASSERT_EQ(focus().isTextInput, true);
    desk.pressKey(KeyCode::space);
    advance(0.5);
    EXPECT_FALSE(c().isBlackShown()) << "typing into a text field wakes";
}

} // namespace
} // anonymous namespace
} // namespace nokto
