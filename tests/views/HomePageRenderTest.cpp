/*
 * Runs the whole program on a simulated desktop with two screens and checks what its settings
 * window draws and does. A test puts state into the settings model or the stored defaults, has the
 * fixture build a fresh root view, then looks widgets up by object name and reads, clicks or
 * hovers them. The model and defaults outlive each view, so state set for one picture carries into
 * the next until it is put back, while widget pointers die with the view they came from. Delayed
 * work happens only when a test advances the simulated run loop. Most tests expect English and
 * skip a Spanish run, one needs Spanish, and the header and bubble tests handle both.
 */
#include "program/Composition.h"
#include "backends/sim/SimDesktop.h"
#include "common/Localization.h"
#include "common/SettingsTable.h"
#include "films/ModeFilmKind.h"
#include "settings/home/Disclosure.h"
#include "settings/home/OrbButton.h"
#include "settings/home/ScreenNameEditor.h"
#include "settings/home/TourBubble.h"
#include "hub/Controller.h"
#include "hub/WakeGuidance.h"
#include "settings/GuidedTour.h"
#include "settings/ProgramAppWindows.h"
#include "settings/view/SettingsRootView.h"
#include "ui/KitText.h"
#include "ui/KitView.h"
#include "ui/SelectableButton.h"
#include "ui/ViewEnvironment.h"
#include "views/ViewTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace nokto {
namespace {
namespace home_page_render_test {

// The home page as the program shows it, drawn offscreen for a form, a width, a hero state and a look; the
// pictures are kept under the build folder ("home-renders").
class HomePageRenderTest : public ::testing::Test, public viewtest::ApplicationFirst {
protected:
    // The name doubles as the picture's file name. The defaults let a test give only what differs:
    // {"x", true, 700} is Advanced at 700 wide, with a ready hero and not plain.
    struct Look {
        std::string name;
        bool advanced = false;
        double width = 600;
        HeroState hero = HeroState::ready;
        bool plain = false;
    };

    // The screens and the "onboarded" flag go in before the program is composed and launched, so
    // it starts with them present. The second screen begins at x = 1920, where the first ends.
    void SetUp() override {
        desk.addScreen({0, 0, 1920, 1080}, "Studio", "uuid-studio");
        desk.addScreen({1920, 0, 1280, 1024}, "Side", "uuid-side");
        desk.defaults().set("onboarded", Value(true));
        program = composeProgram(desk.platform());
        program->launch();
        // The pointer cast gives null for another kind of window object. The fatal check then
        // keeps the test body from running, so tests can use the pointer without looking.
        windows = dynamic_cast<ProgramAppWindows*>(&program->controller().appWindows());
        ASSERT_NE(windows, nullptr);
        program->controller().appWindows().openSettingsWindow(std::string("home"));
        // Simulated seconds, not a real wait: what launching and opening the window have scheduled
        // up to 0.3 s ahead gets its turn here.
        desk.runLoop().advanceBy(0.3);
    }
    // The view goes first because it was built on a context that belongs to the settings window of
    // the running program.
    void TearDown() override {
        root.reset();
        program.reset();
    }
    SettingsModel& model() { return windows->settingsModel(); }

    // Builds a new root view on each call and deletes the previous one, so pointers from an
    // earlier find() must not be used afterwards. It sets the form, the plain look and the hero
    // every time, so a test's own change to those three is overwritten; other model state, such as
    // a running tour, stays as it was.
    QImage render(const Look& look) {
        settings::settingsAdvanced.write(desk.defaults(), look.advanced);
        model().publish(model().plain, look.plain);
        model().publish(model().hero, look.hero);
        SettingsViewContext* context = desk.settingsWindow().context();
        EXPECT_NE(context, nullptr);
        root = std::make_unique<SettingsRootView>(*context);
        // With this attribute show() lays the view out and marks it visible without a window
        // appearing. find() counts only visible widgets, so the view does have to be shown.
        root->setAttribute(Qt::WA_DontShowOnScreen);
        root->setLayoutFor(look.width, 1);
        root->resize(int(look.width), 1500);
        root->show();
        // Rebuilds now instead of at the next scheduled chance; the events then handled include
        // posted layout requests, so sizes are settled before the picture is taken and widgets are
        // measured.
        root->rebuildNow();
        QCoreApplication::processEvents();
        return save(*root, look.name);
    }

    // Creates the folder with any missing parents and writes over a picture of the same name. No
    // test compares the files with stored ones: they are there to be looked at.
    static QImage save(QWidget& widget, const std::string& name) {
        QImage image = viewtest::renderOver(widget);
        QDir().mkpath(QString(NOKTO_TEST_BINARY_DIR) + "/home-renders");
        image.save(QString(NOKTO_TEST_BINARY_DIR) + "/home-renders/" + QString::fromStdString(name) + ".png");
        return image;
    }

    // The kit's views carry no meta-object of their own: a cast picks them out of the widgets.
    template <class T = QWidget>
    T* find(const QString& name) const {
        // The first match in the order findChildren gives wins when several widgets share a name,
        // as with one switch per screen. Null can mean absent, hidden (itself or by a parent below
        // the root) or of another type, so a null check also proves that something is not showing.
        for (QWidget* w : root->findChildren<QWidget*>(name))
            if (auto* typed = dynamic_cast<T*>(w); typed && w->isVisibleTo(root.get()))
                return typed;
        return nullptr;
    }
    // A missing label reads as an empty string, so a comparison with real text fails cleanly and
    // needs no null check first.
    QString textOf(const QString& name) const {
        const KitText* label = find<KitText>(name);
        return label ? label->text() : QString();
    }
    bool shows(const QString& text) const {
        for (const QWidget* widget : root->findChildren<QWidget*>()) {
            const auto* label = dynamic_cast<const KitText*>(widget);
            if (label && label->text() == text && label->isVisibleTo(root.get()))
                return true;
        }
        return false;
    }

    // Declared first so that it is destroyed last: the program is composed over this desktop's
    // platform and the view over its window's context.
    SimDesktop desk;
    std::unique_ptr<Program> program;
    // Not owned: it points at an object reached through the program's controller and is no use
    // once the program is reset.
    ProgramAppWindows* windows = nullptr;
    std::unique_ptr<SettingsRootView> root;
};

// Draws 32 pictures: two forms, four widths and four hero states. The widths 519 and 520 stand on
// either side of the point where the screens section stops stacking.
TEST_F(HomePageRenderTest, FormsWidthsAndHeroStates) {
    // The texts expected below are English, so in a Spanish run they would fail for the language
    // alone.
    if (isSpanish(uiLanguageCode()))
        GTEST_SKIP() << "the Spanish pictures are their own test";
    const std::pair<HeroState, const char*> states[] = {{HeroState::ready, "ready"},
                                                        {HeroState::black, "black"},
                                                        {HeroState::paused, "paused"},
                                                        {HeroState::permission, "permission"}};
    for (bool advanced : {false, true}) {
        for (double width : {519.0, 520.0, 600.0, 780.0}) {
            for (const auto& [state, stateName] : states) {
                const std::string name = std::string(advanced ? "advanced" : "essentials") + "-" +
                                         std::to_string(int(width)) + "-" + stateName;
                SCOPED_TRACE(name);
                render({name, advanced, width, state});
                // The two forms use different names for the hero, so finding the right one also
                // shows that the stored Advanced choice reached the page.
                ASSERT_NE(find(advanced ? "hero.compact" : "hero.full"), nullptr);
                const auto* orb = find<OrbButton>("tour.blackout.action");
                ASSERT_NE(orb, nullptr);
                EXPECT_EQ(orb->state(), state);
                // Essentials has the strip; Advanced the explainer; both the screens.
                EXPECT_EQ(find("essentials.effects") != nullptr, !advanced);
                EXPECT_EQ(find("home.modePicker") != nullptr, !advanced);
                // Either layout counts here, since which one appears depends on the width;
                // ExplainerLayoutFollowsTheWidth checks that choice.
                EXPECT_EQ(find("home.explainer.wide") != nullptr || find("home.explainer.narrow") != nullptr, advanced);
                // The limit is strict: 519 stacks and 520 does not.
                EXPECT_EQ(find("home.screens.stacked") != nullptr, width < 520);
                // Ready and permission share the last title, and its 2 is the number of screens
                // added in SetUp.
                EXPECT_EQ(textOf("hero.title"), state == HeroState::black    ? "Resting"
                                                : state == HeroState::paused ? "Paused"
                                                                             : "Protecting 2 screens");
                // Only the end of the subtitle is fixed, so the wording before the guidance can
                // change without breaking this.
                if (state == HeroState::black) {
                    EXPECT_TRUE(textOf("hero.subtitle").endsWith(QString(defaultWakeGuidance))) << "the way back";
                }
            }
        }
    }
}

// Checks only that each picture could be made; how the plain look and the black stage turn out is
// left to whoever opens the files.
TEST_F(HomePageRenderTest, PlainAndBlackStage) {
    // No text is checked below, but the picture names carry no language, so a Spanish run would
    // write over the English files.
    if (isSpanish(uiLanguageCode()))
        GTEST_SKIP() << "the Spanish pictures are their own test";
    for (bool advanced : {false, true}) {
        const std::string form = advanced ? "advanced" : "essentials";
        QImage plain = render({form + "-plain", advanced, 600, HeroState::ready, true});
        QImage stage = render({form + "-black-stage", advanced, 600, HeroState::black, false});
        EXPECT_FALSE(plain.isNull());
        EXPECT_FALSE(stage.isNull());
    }
}

// The choice of layout does not simply grow with the width: it is wide at 600, narrow at 700 and
// wide again at 780. A change to the breakpoints has to keep all three.
TEST_F(HomePageRenderTest, ExplainerLayoutFollowsTheWidth) {
    if (isSpanish(uiLanguageCode()))
        GTEST_SKIP() << "the Spanish pictures are their own test";
    struct Case {
        double width;
        bool wide;
        // The expected tile width before rounding, read only for wide cases, which is why the
        // narrow one holds 0.
        double film;
    };
    for (const Case c : {Case{600, true, 252}, Case{700, false, 0}, Case{780, true, 238.98}}) {
        SCOPED_TRACE(c.width);
        render({"explainer-" + std::to_string(int(c.width)), true, c.width});
        EXPECT_EQ(find("home.explainer.wide") != nullptr, c.wide);
        if (c.wide) {
            const QWidget* tile = find("home.filmTile");
            ASSERT_NE(tile, nullptr);
            // Widget widths are whole pixels, so the expected value is rounded to the nearest:
            // 238.98 becomes 239, where cutting it off would give 238.
            EXPECT_EQ(tile->width(), int(std::lround(c.film)));
        } else {
            // The narrow layout is recognised by its button for showing and hiding the film.
            EXPECT_NE(find("home.filmToggle"), nullptr);
        }
    }
}

// Notices show only when something is wrong, in their order, dimmed while the tour runs elsewhere.
TEST_F(HomePageRenderTest, NoticesInTheirOrder) {
    if (isSpanish(uiLanguageCode()))
        GTEST_SKIP() << "the Spanish pictures are their own test";
    // A first picture with nothing wrong proves the notices are absent by default; without it,
    // notices that always show would pass the order checks below.
    render({"notices-none", false, 600});
    EXPECT_EQ(find("home.failure"), nullptr);
    EXPECT_EQ(find("home.iconNotice"), nullptr);
    EXPECT_EQ(find("home.accessibilityNotice"), nullptr);

    model().publish(model().protectionFailure, std::optional<std::string>("The desktop could not supply window positions just now."));
    model().publish(model().iconHidden, true);
    model().publish(model().probeFailed, true);
    render({"notices-all", false, 600});
    // Gives a widget's top edge in the root's coordinates, so that widgets with different parents
    // can be compared. A missing one is reported by name and yields -1 instead of a null access.
    auto y = [&](const char* name) {
        const QWidget* w = find(name);
        EXPECT_NE(w, nullptr) << name;
        return w ? w->mapTo(root.get(), QPoint(0, 0)).y() : -1;
    };
    // These four comparisons chain into one order from top to bottom: failure, section header,
    // icon notice, Accessibility notice, hero.
    EXPECT_LT(y("home.failure"), y("settings.sectionHeader"));
    EXPECT_LT(y("settings.sectionHeader"), y("home.iconNotice"));
    EXPECT_LT(y("home.iconNotice"), y("home.accessibilityNotice"));
    EXPECT_LT(y("home.accessibilityNotice"), y("hero.full"));
    const auto* command = find<QLabel>("home.accessibilityCommand");
    ASSERT_NE(command, nullptr);
    EXPECT_TRUE(command->text().startsWith("gdbus call --session --dest org.a11y.Bus"));

    // "Check again" tries a real read; one that works removes the notice at once.
    auto* check = find("home.accessibilityCheck");
    ASSERT_NE(check, nullptr);
    viewtest::click(*check, QPointF(check->width() / 2.0, check->height() / 2.0));
    // The answer to the read arrives through the run loop, so the flag is looked at only after
    // time has moved on.
    desk.runLoop().advanceBy(1);
    EXPECT_FALSE(model().probeFailed);
    model().publish(model().protectionFailure, std::optional<std::string>());
    model().publish(model().iconHidden, false);
}

// Accessibility switched on while the window shows the tour, with reads the desktop refuses: the program's
// refresh tries a read, and the home page's Accessibility notice and the tour's "not responding" line come, while a
// screen reader hears "Nokto is allowed"; switched off, both go and it hears that too.
TEST_F(HomePageRenderTest, ATrustChangeWithFailingReadsShowsTheNoticeAndTheTourLine) {
    if (isSpanish(uiLanguageCode()))
        GTEST_SKIP() << "the Spanish pictures are their own test";
    desk.workspace().addApp(RunningApp{.pid = 40, .bundleId = "org.gnome.TextEditor", .name = "Text Editor"});
    // Start from a known "off" and let the window take it in, so that switching on later counts as
    // a change and is announced.
    desk.accessibility().setEnabled(false);
    windows->syncSettingsStatus();
    model().startTour(GuidedTourStep::screens);
    // Draws the page and returns two answers: whether the home page's notice shows, and whether
    // the tour's "not responding" line does.
    const auto showsPage = [&](const std::string& name) {
        render({name, false, 600});
        // The line sits inside a section that may be closed, and find() skips hidden widgets, so
        // the section is opened before looking.
        if (auto* permissions = find<Disclosure>("tour.permissions"))
            permissions->setOpen(true);
        QCoreApplication::processEvents();
        // Saved again under the same name, so the file on disk shows the opened section and not
        // the state render() saw.
        save(*root, name);
        return std::pair{find("home.accessibilityNotice") != nullptr, find("tour.notResponding") != nullptr};
    };
    ASSERT_EQ(showsPage("trust-off"), std::pair(false, false));

    // The desktop's switch turned, the window refreshed and the probe's answer taken in: what a screen reader
    // is told.
    const auto turnAccessibility = [&](bool on) {
        desk.accessibility().setEnabled(on);
        windows->syncSettingsStatus();
        desk.runLoop().advanceBy(0.1);
        QCoreApplication::processEvents();
        return root->accessibleDescription();
    };
    // Untrusted but switched on is the failing case: Accessibility counts as allowed while the
    // desktop refuses the reads. It is set before the switch turns, so that the first probe
    // already fails.
    desk.accessibility().setTrusted(false);
    EXPECT_EQ(turnAccessibility(true), QString("Nokto is allowed"));
    EXPECT_EQ(showsPage("trust-on-reads-failing"), std::pair(true, true));
    EXPECT_EQ(turnAccessibility(false), QString("Nokto is no longer allowed"));
    EXPECT_EQ(showsPage("trust-off-again"), std::pair(false, false));
    skipTour(model(), desk.defaults());
}

// Hovering a card shows its film in place; in the narrow layout with the film hidden, only while the pointer
// rests on the card. A move straight onto the next card ends on that card's film, whichever event comes first.
TEST_F(HomePageRenderTest, HoveringACardShowsItsFilm) {
    if (isSpanish(uiLanguageCode()))
        GTEST_SKIP() << "the Spanish pictures are their own test";
    render({"explainer-narrow-open", true, 700});
    // The field is written directly here and not through publish(), so the change is announced by
    // hand.
    model().homeFilmOpen = false;
    model().changed();
    render({"explainer-narrow-hidden", true, 700});
    EXPECT_EQ(find("home.filmTile"), nullptr);
    // Both cards are held through all the hovers below. No render() may come between them, as it
    // would delete the cards.
    auto* custom = find("home.mode.custom");
    auto* work = find("home.mode.work");
    ASSERT_NE(custom, nullptr);
    ASSERT_NE(work, nullptr);
    // Sends the leave event straight to the widget, with the pointer now outside at (-1, -1) and
    // before that inside at (5, 5). Sending it by hand lets the test choose the order of enter and
    // leave.
    auto leave = [](QWidget* w) {
        QHoverEvent e(QEvent::HoverLeave, QPointF(-1, -1), QPointF(-1, -1), QPointF(5, 5));
        QCoreApplication::sendEvent(w, &e);
    };
    viewtest::hover(*custom, {40, 20});
    EXPECT_EQ(model().hoverMode, ModeFilmKind::custom);
    ASSERT_NE(find("home.filmTile"), nullptr) << "the hovered card's film shows under the cards";
    EXPECT_EQ(textOf("home.filmCaption"), QString::fromStdString(std::string(filmTitle(ModeFilmKind::custom))));
    save(*root, "explainer-narrow-hover-custom");
    // Enter of the next card before the leave of the first, then the other order.
    viewtest::hover(*work, {40, 20});
    // The late leave of the first card must not wipe out the second: a leave may clear hoverMode
    // only while it still names the card being left. Here Custom is hovered, Work is entered,
    // Custom is left, and Work has to remain.
    leave(custom);
    EXPECT_EQ(model().hoverMode, ModeFilmKind::work);
    leave(work);
    viewtest::hover(*custom, {40, 20});
    EXPECT_EQ(model().hoverMode, ModeFilmKind::custom);
    leave(custom);
    EXPECT_EQ(model().hoverMode, std::nullopt);
    // Nothing was rendered anew since the hover, so the page itself has to take the film away.
    EXPECT_EQ(find("home.filmTile"), nullptr);
    model().homeFilmOpen = true;
}

// The page's controls act through the program: the mode picker, the effect chips, Customize and a screen's
// switch.
TEST_F(HomePageRenderTest, ControlsActThroughTheProgram) {
    if (isSpanish(uiLanguageCode()))
        GTEST_SKIP() << "the Spanish pictures are their own test";
    // The same store the program was composed over, so what a click changes can be read back here,
    // and what is set here reaches the page.
    Defaults& d = desk.defaults();
    auto clickCentre = [](QWidget* w) { viewtest::click(*w, QPointF(w->width() / 2.0, w->height() / 2.0)); };

    render({"controls", false, 600});
    clickCentre(find("home.picker.Follow"));
    desk.runLoop().advanceBy(0.1);
    EXPECT_TRUE(settings::spotlight.read(d));
    // Drawn again so that the selection is read from a page built after the choice; the lookups
    // have to be repeated because the old segment is gone.
    render({"controls-follow", false, 600});
    ASSERT_NE(find<KitView>("home.picker.Follow"), nullptr);
    EXPECT_TRUE(find<KitView>("home.picker.Follow")->accessibleSelected());
    // Choosing the chosen mode again turns it off.
    clickCentre(find("home.picker.Follow"));
    desk.runLoop().advanceBy(0.1);
    EXPECT_FALSE(settings::spotlight.read(d));

    // A stored effect that names none marks Fade; a chip stores its raw value.
    d.set("wakeEffect", Value(std::string("sparkle")));
    render({"controls-effects", false, 600});
    EXPECT_TRUE(find<KitView>("essentials.effect.fade")->accessibleSelected());
    clickCentre(find("essentials.effect.melt"));
    EXPECT_EQ(settings::wakeEffect.read(d), "melt");

    // A screen's switch flips its choice.
    render({"controls-screens", false, 600});
    // Both screens can have a switch of this name; the first found belongs to Studio, as the
    // stored id below confirms.
    auto* toggle = find("home.screen.switch");
    ASSERT_NE(toggle, nullptr);
    clickCentre(toggle);
    // The set names the screens left out, each as "displayUUID:" and its id. One click puts Studio
    // in, and Side must not appear.
    EXPECT_EQ(settings::monitorsOff.read(d), (std::set<std::string>{"displayUUID:uuid-studio"}));

    // Customize: the Advanced view's Going dark page.
    render({"controls-customize", false, 600});
    clickCentre(find("essentials.effects.more"));
    EXPECT_TRUE(settings::settingsAdvanced.read(d));
    EXPECT_EQ(model().page(), Page::effects);
    // The click moved the model to another page, and the model outlives the view, so without this
    // the next picture would not be the home page.
    model().setPage(Page::home);

    // Advanced: each screen can be named in place.
    render({"controls-name-editor", true, 600});
    Disclosure* naming = nullptr;
    // Keeps the first Disclosure met: once the pointer is set, the later ones are passed over.
    for (QWidget* w : root->findChildren<QWidget*>())
        naming = naming ? naming : dynamic_cast<Disclosure*>(w);
    ASSERT_NE(naming, nullptr);
    bool editor = false;
    // Looks through all children whether visible or not, so the editor is found even while its
    // section is closed.
    for (QWidget* w : naming->findChildren<QWidget*>())
        editor = editor || dynamic_cast<ScreenNameEditor*>(w) != nullptr;
    EXPECT_TRUE(editor);
}

// A new choice of mode or effect eases the picker's segment and the strip's chip from their old look along
// the snap curve, in the page's animation time; under Reduce Motion they land at once.
TEST_F(HomePageRenderTest, SelectionChangesEaseUnlessMotionIsReduced) {
    if (isSpanish(uiLanguageCode()))
        GTEST_SKIP() << "the Spanish pictures are their own test";
    Defaults& d = desk.defaults();
    render({"selection-before", false, 600});
    // Puts the view's animations on the simulated clock, so that advancing the run loop decides
    // exactly how far they have come. It applies to this root alone, so the test must not call
    // render() again.
    ViewEnvironment::modify(root.get(), [&](EnvironmentOverrides& o) { o.clock = &desk.settingsWindow().context()->clock; });
    // Rebuilds the same root in place. A fresh one from render() would have no old look to ease
    // from.
    auto rebuildAndPaint = [&] {
        root->rebuildNow();
        QCoreApplication::processEvents();
        viewtest::renderOver(*root);
    };
    // 0 is the unselected look, 1 the selected one, and values between are part of the way. A
    // missing button gives -1, which cannot pass for a real amount.
    auto amount = [&](const char* name) {
        auto* button = find<SelectableButton>(name);
        EXPECT_NE(button, nullptr) << name;
        return button ? button->selectedAmount() : -1.0;
    };
    auto clickCentre = [](QWidget* w) { viewtest::click(*w, QPointF(w->width() / 2.0, w->height() / 2.0)); };
    rebuildAndPaint();
    EXPECT_EQ(amount("home.picker.Away"), 1);

    // The mode and the effect change together, so one advance of the clock covers the segment that
    // fades in, the one that fades out and the chip.
    clickCentre(find("home.picker.Follow"));
    d.set("wakeEffect", Value(std::string("melt")));
    desk.runLoop().advanceBy(0.01);
    rebuildAndPaint();
    // Easing starts with the rebuild that first sees the new choice, so at that moment the amounts
    // are still exactly the old ones.
    EXPECT_EQ(amount("home.picker.Follow"), 0) << "starts from the old look";
    EXPECT_EQ(amount("home.picker.Away"), 1);
    desk.runLoop().advanceBy(0.08);
    // Strictly between 0 and 1 holds for both directions: Follow and Melt are rising while Away is
    // falling.
    for (const char* name : {"home.picker.Follow", "home.picker.Away", "essentials.effect.melt"}) {
        EXPECT_GT(amount(name), 0) << name;
        EXPECT_LT(amount(name), 1) << name;
    }
    // One second is well past the end, so the amounts must have landed exactly and not merely come
    // close.
    desk.runLoop().advanceBy(1);
    EXPECT_EQ(amount("home.picker.Follow"), 1);
    EXPECT_EQ(amount("home.picker.Away"), 0);
    EXPECT_EQ(amount("essentials.effect.melt"), 1);

    desk.appearance().setReducesMotion(true);
    desk.runLoop().advanceBy(0.01);
    // Follow is already chosen, so this click turns it off and the selection returns to Away.
    clickCentre(find("home.picker.Follow"));
    desk.runLoop().advanceBy(0.01);
    // No time passes between this rebuild and the checks, so an animation that had only just begun
    // would still show the old amounts.
    rebuildAndPaint();
    EXPECT_EQ(amount("home.picker.Away"), 1) << "lands at once under Reduce Motion";
    EXPECT_EQ(amount("home.picker.Follow"), 0);
    desk.appearance().setReducesMotion(false);
}

// Draws four steps in both forms at 780, a width at which the screens section would not stack by
// itself, so any stacking seen here comes from the step.
TEST_F(HomePageRenderTest, TourStepsOnTheHomePage) {
    if (isSpanish(uiLanguageCode()))
        GTEST_SKIP() << "the Spanish pictures are their own test";
    const std::pair<GuidedTourStep, const char*> steps[] = {{GuidedTourStep::screens, "screens"},
                                                            {GuidedTourStep::blackout, "blackout"},
                                                            {GuidedTourStep::away, "away"},
                                                            {GuidedTourStep::finish, "finish"}};
    for (bool advanced : {false, true}) {
        for (const auto& [step, stepName] : steps) {
            const std::string name = std::string("tour-") + (advanced ? "advanced-" : "essentials-") + stepName;
            SCOPED_TRACE(name);
            // The tour is begun afresh on every pass, as the model still holds the step of the
            // pass before, and is then moved straight to the wanted step.
            model().startTour(GuidedTourStep::screens);
            model().setTutorialStep(step);
            render({name, advanced, 780});
            EXPECT_TRUE(model().tutorialActive);
            ASSERT_NE(find("tour.bubble"), nullptr);
            EXPECT_EQ(textOf("tour.title"), QString::fromStdString(tourTitle(step, "en")));
            // Steps count from 0 in the code and from 1 on the page, so the first reads "Step 1 of
            // 10".
            EXPECT_EQ(textOf("tour.step"), QString("Step %1 of 10").arg(int(step) + 1));
            // The screens and away steps stack the screens section even on a wide window.
            const bool stacked = step == GuidedTourStep::screens || step == GuidedTourStep::away;
            EXPECT_EQ(find("home.screens.stacked") != nullptr, stacked);
            // There is nothing before the first step, so Back is present but disabled there.
            EXPECT_EQ(find("tour.back")->isEnabled(), step != GuidedTourStep::screens);
        }
    }
    skipTour(model(), desk.defaults());
}

// The header row stays inside the page at every width, on and off the tour's last step; without the sidebar,
// Advanced carries the tour link strip under it, and the strip's links act through the model.
TEST_F(HomePageRenderTest, HeaderFitsAndCarriesTheTourLinks) {
    for (bool advanced : {false, true}) {
        for (double width : {519.0, 520.0, 600.0}) {
            for (bool finish : {false, true}) {
                const std::string name = std::string("header-") + (isSpanish(uiLanguageCode()) ? "es-" : "") +
                                         (advanced ? "advanced-" : "essentials-") +
                                         std::to_string(int(width)) + (finish ? "-finish" : "");
                SCOPED_TRACE(name);
                // Only the finish passes run the tour; the others need it off, which holds because
                // each finish pass ends by skipping it.
                if (finish) {
                    model().startTour(GuidedTourStep::screens);
                    model().setTutorialStep(GuidedTourStep::finish);
                }
                render({name, advanced, width});
                const QWidget* header = find("settings.sectionHeader");
                ASSERT_NE(header, nullptr);
                for (const QWidget* w : header->findChildren<QWidget*>()) {
                    // Hidden widgets take no part in the layout, so their positions would say
                    // nothing about the fit.
                    if (!w->isVisibleTo(root.get()))
                        continue;
                    // The right edge, in the root's coordinates, must leave 28 free: at 600 wide
                    // nothing may reach past 572, at 519 not past 491.
                    EXPECT_LE(w->mapTo(root.get(), QPoint(w->width(), 0)).x(), int(width) - 28)
                        << w->objectName().toStdString();
                }
                EXPECT_EQ(find("settings.tourLinks") != nullptr, advanced);
                const QWidget* replay = find("tour.replay");
                ASSERT_NE(replay, nullptr) << "the compass button or the strip's link";
                // The finish step names the control; the compass, a drawing alone, carries the name on hover.
                const QString named = isSpanish(uiLanguageCode()) ? "Hacer un recorrido" : "Take a tour";
                EXPECT_EQ(replay->accessibleName(), named);
                // Only Essentials is held to the hover text, because its control can be a drawing
                // without words.
                if (!advanced) {
                    EXPECT_EQ(replay->toolTip(), named);
                }
                if (finish)
                    skipTour(model(), desk.defaults());
            }
        }
    }

    render({"header-advanced-links", true, 600});
    auto clickCentre = [](QWidget* w) { viewtest::click(*w, QPointF(w->width() / 2.0, w->height() / 2.0)); };
    ASSERT_NE(find("settings.alerts"), nullptr);
    clickCentre(find("settings.alerts"));
    EXPECT_EQ(model().page(), Page::alerts);
    model().setPage(Page::home);
    // The click on Alerts led away from the home page, so the page is set back and drawn again
    // before the next link is looked up.
    render({"header-advanced-links", true, 600});
    clickCentre(find("tour.replay"));
    EXPECT_TRUE(model().tutorialActive);
    EXPECT_EQ(model().tutorialStep, GuidedTourStep::screens);
    skipTour(model(), desk.defaults());
}

// Every step's badge and bubble on its own, in the plain look and the night look.
TEST_F(HomePageRenderTest, EveryStepsBadgeAndBubble) {
    // Builds the badge and bubble directly on the window's context and never calls render(), so
    // root stays empty here and find() and textOf() cannot be used.
    SettingsViewContext* context = desk.settingsWindow().context();
    ASSERT_NE(context, nullptr);
    const std::string language = isSpanish(uiLanguageCode()) ? "es" : "en";
    for (bool plain : {false, true}) {
        for (int raw = 0; raw < tourStepCount; ++raw) {
            // Taken without a check, which relies on every number from 0 up to tourStepCount - 1
            // naming a step.
            const GuidedTourStep step = *tourStepFromRaw(raw);
            model().startTour(GuidedTourStep::screens);
            model().setTutorialStep(step);
            model().publish(model().plain, plain);
            // Lives for one pass and is the parent of everything put into it, so the badge, the
            // bubble and the layout are deleted with it.
            QWidget holder;
            holder.setAttribute(Qt::WA_DontShowOnScreen);
            auto* layout = new QVBoxLayout(&holder);
            layout->addWidget(tourSpotBadge({1, 560}, step, plain, &holder), 0, Qt::AlignLeft);
            layout->addWidget(tourBubble(*context, {1, 560}, step, &holder));
            // Takes up the height left over in the 420, so the badge and bubble are not stretched
            // to fill it.
            layout->addStretch(1);
            holder.resize(560, 420);
            holder.show();
            QCoreApplication::processEvents();
            // The language in the name keeps the pictures of the English and Spanish runs apart in
            // the shared folder.
            save(holder, "bubble-" + language + "-" + std::string(stepName(step)) + (plain ? "-plain" : ""));
            bool titled = false;
            for (const QWidget* widget : holder.findChildren<QWidget*>())
                if (const auto* label = dynamic_cast<const KitText*>(widget))
                    titled = titled || label->text() == QString::fromStdString(tourTitle(step, language));
            EXPECT_TRUE(titled) << stepName(step);
        }
    }
    skipTour(model(), desk.defaults());
}

// Run with LANGUAGE=es (a test entry of its own): the home page in Spanish.
TEST_F(HomePageRenderTest, SpanishHome) {
    // The reverse of the other tests' check: a run in any other language skips this one.
    if (!isSpanish(uiLanguageCode()))
        GTEST_SKIP() << "needs LANGUAGE=es";
    render({"essentials-spanish", false, 600});
    EXPECT_EQ(textOf("hero.title"), QString("Protegiendo 2 pantallas"));
    render({"advanced-spanish", true, 780, HeroState::paused});
    EXPECT_TRUE(textOf("hero.subtitle").startsWith("En pausa"));
    // The tour stays on in the model, so the pictures from here on show it without starting it
    // again.
    model().startTour(GuidedTourStep::screens);
    render({"tour-spanish-screens", false, 600});
    EXPECT_EQ(textOf("tour.title"), QString("Elige tus pantallas"));
    EXPECT_EQ(textOf("tour.step"), QString("Paso 1 de 10"));
    // The demo's outcome, stored in English, reads in Spanish under the bubble.
    const std::pair<const char*, const char*> demoTexts[] = {
        {"Choose at least one screen, then try again.", "Elige al menos una pantalla y vuelve a intentarlo."},
        {"Starting your demo. Automatic return in 8 seconds.",
         "Iniciando la prueba. Volverás automáticamente en 8 segundos."},
        {"Your screens are back. Blackout demo complete.", "Tus pantallas han vuelto. Prueba de apagado completada."},
        {"No blackout was shown. Check your screens and try again.",
         "No se mostró el apagado. Comprueba tus pantallas y vuelve a intentarlo."},
    };
    // The demo's outcome is shown with the blackout step, so the tour has to stand there before
    // the texts are tried.
    model().setTutorialStep(GuidedTourStep::blackout);
    for (const auto& [english, spanish] : demoTexts) {
        // The model keeps the English sentence and the page translates it when drawing, so each
        // wording here has to match its translation entry exactly.
        model().publish(model().tutorialDemoMessage, std::string(english));
        // One name serves all four texts, so the file that remains shows the last of them.
        render({"tour-spanish-demo", false, 600});
        EXPECT_EQ(textOf("onboarding.demo.result"), QString::fromUtf8(spanish)) << english;
    }
    model().publish(model().tutorialDemoMessage, std::string());
    skipTour(model(), desk.defaults());
}

} // namespace
} // anonymous namespace
} // namespace nokto
