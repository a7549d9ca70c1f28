/*
 * Builds the settings pages through the program's own wiring on a simulated desktop and checks
 * their texts, films, tour dimming, permission strip and controls. A test writes settings, calls
 * render() with a Look, then searches the page by object name or shown text. What is written to
 * the defaults, the model or modePages() stays for the next render of the same test, while the
 * page's widgets do not. Tests that compare English wording skip themselves under Spanish, and one
 * test runs only there.
 */
#include "program/Composition.h"
#include "hub/Controller.h"
#include "backends/sim/SimDesktop.h"
#include "common/Localization.h"
#include "common/SettingsTable.h"
#include "films/PreviewPlayback.h"
#include "films/view/ModeFilmView.h"
#include "settings/ModePageServices.h"
#include "settings/ProgramAppWindows.h"
#include "settings/view/AlertRows.h"
#include "settings/view/SettingsRootView.h"
#include "ui/AppChip.h"
#include "ui/Chips.h"
#include "ui/KitText.h"
#include "ui/PillButton.h"
#include "ui/Row.h"
#include "ui/TourDimming.h"
#include "views/SettingsWindowFixture.h"

#include <gtest/gtest.h>

#include <QBoxLayout>
#include <QDir>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QImage>

#include <cmath>
#include <memory>

namespace nokto {
namespace {
namespace mode_pages_render_test {

// The mode pages as the program shows them, built offscreen through the program's wiring; the pictures are
// kept under the build folder ("settings-renders").
class ModePagesRenderTest : public viewtest::SettingsWindowFixture {
protected:
    struct Look {
        const char* name;
        Page page;
        // Goes to both the simulated accessibility switch and the model's `trusted`, so that the
        // two agree.
        bool trusted = true;
        bool films = true;
        double width = 0; // 0: the window's own width
        // Empty means no tour: render() then publishes the tour as inactive, so a step from an
        // earlier render does not carry over.
        std::optional<GuidedTourStep> tourStep;
    };

    Defaults& defaults() { return desk.defaults(); }

    // Shows the page in a new root and returns its picture. The old root goes first, so a widget
    // pointer taken before a call is dead after it and has to be looked up again. Settings and the
    // accessibility switch are in place before the window opens; the model's values are published
    // after the loop has run, just before the root is shown, and so have the last word.
    QImage render(const Look& look) {
        root.reset();
        settings::settingsAdvanced.write(defaults(), true);
        settings::settingsFilms.write(defaults(), look.films);
        desk.accessibility().setEnabled(look.trusted);
        program->controller().appWindows().openSettingsWindow(std::string(rawValue(look.page)));
        desk.runLoop().advanceBy(0.3);
        model().publish(model().trusted, look.trusted);
        model().publish(model().tutorialActive, look.tourStep.has_value());
        if (look.tourStep)
            model().publish(model().tutorialStep, *look.tourStep);
        showRoot(look.width, 1.0, 2600);
        // rebuildNow() builds with the values just published, and processEvents() delivers the
        // events posted by that before the picture is taken.
        root->rebuildNow();
        QCoreApplication::processEvents();
        return keepRender(look.name);
    }

    QWidget* page() const { return root->pageBody(); }
    // For texts that end in something that varies, such as a shortcut or a time of day, which a
    // test cannot spell out.
    bool showsStarting(const QString& start) const {
        return showsText([&](const QString& shown) { return shown.startsWith(start); });
    }
    template <class T = QWidget>
    T* named(const QString& name) const {
        // Searches the whole tree below the page and gives null when nothing has that name; tests
        // use null to show that a control was not built.
        return page()->findChild<T*>(name);
    }
    // Gives the films in the order the widget tree is searched, repeats included, so a test
    // compares the page's whole list: {"work", "dim"} demands exactly those two, in that order.
    std::vector<std::string> filmKinds() const {
        std::vector<std::string> kinds;
        // The films carry no meta-object of their own: find them by their C++ type.
        for (const QWidget* widget : page()->findChildren<QWidget*>())
            if (const auto* film = dynamic_cast<const ModeFilmView*>(widget))
                kinds.emplace_back(rawValue(film->kind()));
        return kinds;
    }
    // Whether the permission strip stands and how it is laid out.
    std::optional<Qt::Orientation> permissionLayout() const {
        // Three answers: empty without the strip, Horizontal when its box runs left to right,
        // Vertical for every other direction.
        const QWidget* row = named("settings.permissionRow");
        if (!row)
            return std::nullopt;
        const auto* box = qobject_cast<const QBoxLayout*>(row->layout());
        return box->direction() == QBoxLayout::LeftToRight ? Qt::Horizontal : Qt::Vertical;
    }
    // Dimming may sit on an ancestor and not on the control itself, so this climbs from `w`
    // through its parents. `top` ends the climb and is not tested.
    static bool dimmedUpTo(const QWidget* w, const QWidget* top) {
        for (; w && w != top; w = w->parentWidget())
            if (isTourDimmed(w))
                return true;
        return false;
    }

};

bool english() { return !QString::fromStdString(uiLanguageCode()).startsWith("es"); }

// Custom reads only the window list, so the desktop's accessibility switch neither greys nor annotates it.
TEST_F(ModePagesRenderTest, CustomPageTriggerPermissionAndTour) {
    if (!english())
        GTEST_SKIP() << "the Spanish pictures are their own test";
    defaults().set("customTrigger", Value(std::string("Click")));
    // The trigger is matched with its case: "Click" is not "click" and falls back to the hover
    // film, while the second render gets the click film. 519 and 520 straddle the width at which
    // side-by-side layouts turn into stacked ones, as the message list on the Alerts page shows.
    render({"custom-untrusted-519", Page::custom, false, true, 519});
    EXPECT_EQ(filmKinds(), std::vector<std::string>{"custom"}) << "\"Click\" reads as hover";
    EXPECT_TRUE(shows("Point at a vanished window to reveal it temporarily. Your Keep and Vanish choices stay saved."));
    EXPECT_TRUE(named("custom.chooseOnScreen")->isEnabled());
    EXPECT_EQ(permissionLayout(), std::nullopt);
    EXPECT_TRUE(shows("No choices yet"));

    defaults().set("customTrigger", Value(std::string("click")));
    render({"custom-untrusted-520", Page::custom, false, true, 520});
    EXPECT_EQ(filmKinds(), std::vector<std::string>{"customClick"});
    EXPECT_EQ(permissionLayout(), std::nullopt);

    render({"custom-tour-custom-step", Page::custom, true, true, 0, GuidedTourStep::custom});
    EXPECT_EQ(permissionLayout(), std::nullopt);
    EXPECT_TRUE(named("custom.chooseOnScreen")->isEnabled());
    EXPECT_FALSE(dimmedUpTo(named("tour.custom"), page()));
    // The dimming for this control is carried by the widget two levels above it, so that one is
    // asked.
    EXPECT_TRUE(isTourDimmed(named("settings.customTrigger")->parentWidget()->parentWidget()));
    render({"custom-tour-follow-step", Page::custom, true, true, 0, GuidedTourStep::follow});
    EXPECT_TRUE(dimmedUpTo(named("tour.custom"), page()));
}

TEST_F(ModePagesRenderTest, FollowPageTriggerFallsBackToClickAndTheButtonFollowsTheMode) {
    if (!english())
        GTEST_SKIP();
    struct Case {
        std::optional<std::string> trigger;
        bool spotlight;
        bool workFocus;
        const char* film;
        const char* title;
        const char* button;
    };
    // The order matters: the first case needs `followTrigger` unwritten, and the defaults keep
    // what later cases write. Only the exact "hover" gives the hover film. In the third case
    // spotlight is on, but a running Work Focus takes precedence, so the page offers Choose again.
    const Case cases[] = {
        {std::nullopt, false, false, "followClick", "Choose Follow the mouse", "Choose"},
        {"Hover", true, false, "followClick", "Follow the mouse is selected", "Use Away"},
        {"hover", true, true, "follow", "Choose Follow the mouse", "Choose"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.film);
        if (c.trigger)
            defaults().set("followTrigger", Value(*c.trigger));
        settings::spotlight.write(defaults(), c.spotlight);
        render({"follow", Page::follow});
        // render() does not set `workFocusOn`, so it is published afterwards and the page rebuilt
        // to show it.
        model().publish(model().workFocusOn, c.workFocus);
        root->rebuildNow();
        EXPECT_EQ(filmKinds(), std::vector<std::string>{c.film});
        EXPECT_TRUE(shows(c.title));
        EXPECT_EQ(named("follow.choose")->accessibleName(), c.button);
    }
    render({"follow-films-off", Page::follow, true, false});
    EXPECT_TRUE(filmKinds().empty());
}

// Work Focus takes its keys from the keyboard itself: the switch neither greys Start nor adds a permission row.
TEST_F(ModePagesRenderTest, WorkFocusStartButtonByTrustAndState) {
    if (!english())
        GTEST_SKIP();
    render({"work-untrusted", Page::work, false});
    // Good only until the page is built anew; the check after the rebuild looks the button up
    // again.
    auto* button = named<PillButton>("work.startStop");
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(permissionLayout(), std::nullopt);
    EXPECT_TRUE(showsStarting("Use Start or Stop below. Shortcut: "));
    EXPECT_EQ(filmKinds(), (std::vector<std::string>{"work", "dim"}));

    model().publish(model().workFocusOn, true);
    root->rebuildNow();
    EXPECT_TRUE(named("work.startStop")->isEnabled()) << "a running Work Focus can always be stopped";
    EXPECT_TRUE(shows("Work Focus is on"));

    render({"work-trusted-films-off", Page::work, true, false});
    EXPECT_TRUE(showsStarting("Use Start or Stop below. Shortcut: "));
    EXPECT_TRUE(named("work.startStop")->isEnabled());
    EXPECT_TRUE(filmKinds().empty());
    EXPECT_TRUE(shows("Windows that stay lit whichever one you're in."));
    render({"work-tour-work-step", Page::work, true, true, 0, GuidedTourStep::work});
    EXPECT_FALSE(dimmedUpTo(named("tour.work"), page()));
}

TEST_F(ModePagesRenderTest, WhatStaysLitTextsListsAndFilmOnHover) {
    if (!english())
        GTEST_SKIP();
    defaults().set("mediaAwakeMinutes", Value(std::int64_t(45)));
    defaults().set("alwaysLitApps", Value(std::string("firefox-esr\n\norg.gnome.gedit\n")));
    render({"lit-untrusted", Page::lit, false});
    EXPECT_TRUE(showsStarting("Then the lit windows go dark too. Now 45 minutes. Step away now and that's at "));
    EXPECT_EQ(permissionLayout(), Qt::Horizontal);
    EXPECT_TRUE(shows("These apps' windows always stay lit."));
    EXPECT_TRUE(shows("Apps you choose to always black out (or add here) never stay lit on their own."));
    EXPECT_EQ(filmKinds(), std::vector<std::string>{"videoOnly"});
    QWidget* alerts = named("lit.alerts");
    ASSERT_NE(alerts, nullptr);
    EXPECT_GE(alerts->height(), 40) << "the way to Alerts closes the page";
    // height() alone would pass for a row cut off by the page's end; the visible region leaves out
    // what the parents clip.
    EXPECT_GE(alerts->visibleRegion().boundingRect().height(), 40);

    // Hovering "Pinned windows" shows its film and keeps it.
    windows->modePages().litFilm = ModeFilmKind::pinned;
    // `litFilm` is kept by modePages() and not by the page, so it survives the new root that
    // render() makes. Trust stays off as in the first render, which leaves `videoOnly` as the
    // reason the strip is gone.
    settings::videoOnly.write(defaults(), false);
    render({"lit-pinned-film-video-off", Page::lit, false});
    EXPECT_EQ(filmKinds(), std::vector<std::string>{"pinned"});
    EXPECT_EQ(permissionLayout(), std::nullopt) << "only with Only the video on";
    EXPECT_TRUE(shows("Keep browser dark on video clicks"));

    render({"lit-tour-video-step", Page::lit, true, true, 0, GuidedTourStep::video});
    EXPECT_FALSE(dimmedUpTo(named("tour.video"), page()));
}

// The mode pages' films keep their plays in the settings model's one record, so closing the window ends them;
// and nothing on the closed window moves.
TEST_F(ModePagesRenderTest, FilmsStandStillAndTheirPlaysEndOnceTheWindowCloses) {
    render({"lit-film-moving", Page::lit});
    // Looked up at each use, because closing and reopening can replace the page's widgets; the
    // cast is needed because findChild cannot pick out the film by its own type.
    auto film = [&] { return dynamic_cast<ModeFilmView*>(named("film.videoOnly")); };
    ASSERT_NE(film(), nullptr);
    EXPECT_TRUE(film()->isAnimating());
    viewtest::click(*film(), QPointF(film()->width() / 2.0, film()->height() / 2.0));
    EXPECT_EQ(model().previews().playing().count("film.videoOnly"), 1u) << "the tap is in the model's record";

    desk.settingsWindow().requestClose();
    QCoreApplication::processEvents();
    // processEvents() does not deliver the deletes that deleteLater() postponed, so they are sent
    // by hand; otherwise films of the replaced page could still be found in the loop below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the page shown before goes
    EXPECT_FALSE(model().shown);
    EXPECT_TRUE(model().previews().playing().empty());
    int films = 0;
    for (const QWidget* widget : root->findChildren<QWidget*>())
        if (const auto* view = dynamic_cast<const ModeFilmView*>(widget)) {
            ++films;
            EXPECT_FALSE(view->isAnimating()) << rawValue(view->kind());
        }
    // Without this the loop could find no film and the test would pass without checking anything.
    EXPECT_GE(films, 1);

    // Opened directly and not through render(), which would drop the root: this has to be the same
    // root waking up again.
    program->controller().appWindows().openSettingsWindow(std::string("lit"));
    desk.runLoop().advanceBy(0.3);
    QCoreApplication::processEvents();
    EXPECT_TRUE(model().shown);
    ASSERT_NE(film(), nullptr);
    EXPECT_TRUE(film()->isAnimating()) << "shown again, the film moves";
}

// Two desktop entries of one app, its Flatpak and its package, stored in another case: one chip, named and drawn
// with the icon of the entry found on this desktop; removing it takes every id of the app off the list.
TEST_F(ModePagesRenderTest, OneAppChipPerAppWithItsEntrysNameAndIcon) {
    if (!english())
        GTEST_SKIP();
    // The process number in the name keeps test processes that run side by side from writing or
    // removing each other's icon.
    const std::string icon = std::string(NOKTO_TEST_BINARY_DIR) + "/fixtures/chatter-icon-" +
                             std::to_string(QCoreApplication::applicationPid()) + ".png";
    QDir().mkpath(QString(NOKTO_TEST_BINARY_DIR) + "/fixtures");
    QImage square(32, 32, QImage::Format_ARGB32);
    square.fill(QColor(255, 140, 0));
    ASSERT_TRUE(square.save(QString::fromStdString(icon)));
    desk.workspace().setInstalledApps({{"org.example.Chatter", "Chatter", icon}, {"chatter", "Chatter", icon}});
    settings::wakeForMessages.write(defaults(), true);
    // Four lines make two chips: "CHATTER" equals the id "chatter" but for its case and joins
    // org.example.Chatter, and the two Slack ids join though neither is installed.
    defaults().set("messageApps", Value(std::string("org.example.Chatter\nCHATTER\ncom.slack.Slack\nslack")));
    render({"alerts-one-chip-per-app", Page::alerts});
    desk.runLoop().advanceBy(1.0); // the installed apps' scan publishes
    // This second render is the one that is checked: the first comes before the scan has published
    // the installed apps.
    render({"alerts-one-chip-per-app", Page::alerts});
    std::vector<const AppChip*> chips;
    for (const QWidget* widget : page()->findChildren<QWidget*>("settings.appChip"))
        if (const auto* chip = dynamic_cast<const AppChip*>(widget))
            chips.push_back(chip);
    ASSERT_EQ(chips.size(), 2u);
    EXPECT_EQ(chips[0]->title(), QString("Chatter"));
    EXPECT_TRUE(chips[0]->showsIcon());
    EXPECT_EQ(chips[1]->title(), QString("Slack"));
    EXPECT_FALSE(chips[1]->showsIcon()) << "no entry of it on this desktop";

    viewtest::click(*chips[0]->removeButton(), {12, 12});
    EXPECT_EQ(settings::messageApps.lines(defaults()), (std::vector<std::string>{"com.slack.Slack", "slack"}));
    QFile::remove(QString::fromStdString(icon));
}

// The idle ruler on the home page answers a click on its track with the stop under the pointer.
TEST_F(ModePagesRenderTest, TheIdleRulerTakesAClickOnItsTrack) {
    if (!english())
        GTEST_SKIP();
    render({"home-idle-ruler", Page::home});
    auto* ruler = root->findChild<QWidget*>("home.idleRuler");
    ASSERT_NE(ruler, nullptr);
    const long long before = settings::idleSeconds.read(defaults());
    // The last stop sits 12 points in from the track's right end.
    viewtest::click(*ruler, QPointF(ruler->width() - 12, 18));
    // Only a change is asked for, so the check needs an idle time that does not start on the last
    // stop.
    EXPECT_NE(settings::idleSeconds.read(defaults()), before);
    EXPECT_EQ(ruler->focusPolicy(), Qt::StrongFocus);
}

TEST_F(ModePagesRenderTest, AlertsListIsDimmedAndDeafWhileMessagesDoNotWake) {
    if (!english())
        GTEST_SKIP();
    defaults().set("messageApps", Value(std::string("org.telegram.desktop\n\nsignal-desktop\n")));
    // `wakeForMessages` has not been written yet, so this half rests on its default, which is off.
    render({"alerts-messages-off-519", Page::alerts, false, true, 519});
    QWidget* list = named("alerts.messageApps");
    ASSERT_NE(list, nullptr);
    auto* dim = qobject_cast<QGraphicsOpacityEffect*>(list->graphicsEffect());
    ASSERT_NE(dim, nullptr);
    EXPECT_DOUBLE_EQ(dim->opacity(), 0.4);
    EXPECT_FALSE(list->isEnabled());
    EXPECT_EQ(qobject_cast<QBoxLayout*>(list->layout())->direction(), QBoxLayout::TopToBottom);
    EXPECT_EQ(permissionLayout(), std::nullopt);
    EXPECT_EQ(filmKinds(), std::vector<std::string>{"news"});
    QWidget* header = named("alerts.hookSetup.header");
    ASSERT_NE(header, nullptr);
    EXPECT_TRUE(header->isVisibleTo(root.get()));
    EXPECT_GE(header->height(), 30) << "the closed panel shows its header";
    EXPECT_EQ(named("alerts.hookSetup.tab1"), nullptr) << "and nothing else";

    settings::wakeForMessages.write(defaults(), true);
    render({"alerts-messages-on-520", Page::alerts, false, true, 520});
    list = named("alerts.messageApps");
    EXPECT_EQ(list->graphicsEffect(), nullptr);
    EXPECT_TRUE(list->isEnabled());
    EXPECT_EQ(qobject_cast<QBoxLayout*>(list->layout())->direction(), QBoxLayout::LeftToRight);
    EXPECT_EQ(permissionLayout(), std::nullopt) << "badges come over the session bus: no accessibility note";
    EXPECT_TRUE(showsStarting("Off by default. Calmly lights your AI app or terminal when connected via the zero-token"));

    settings::newsRevealsApp.write(defaults(), false);
    // The open panel and its tab are kept by modePages(), so they can be set before the page is
    // built and hold for its new widgets.
    windows->modePages().hookSetupOpen = true;
    windows->modePages().hookSetupTab = 2;
    render({"alerts-hook-panel-films-off", Page::alerts, true, false});
    EXPECT_TRUE(filmKinds().empty());
    EXPECT_TRUE(shows("Alerts light only that app"));
    EXPECT_TRUE(shows("Off by default. Lights the screen holding that app in Away, or peeks its window in focus modes."));
    EXPECT_NE(named("alerts.hookSetup.copy2"), nullptr) << "the second tab has Copy CLI command";
}

TEST(AlertRowsTest, TheDetailsFollowWhetherAlertsLightOnlyThatApp) {
    if (!english())
        GTEST_SKIP();
    struct Case {
        bool revealsApp;
        bool inAlerts;
        const char* agents;
    };
    // All four pairs are covered: `revealsApp` chooses between lighting the app and lighting its
    // screen or window, and `inAlerts` decides whether the setup is said to be in Alerts or below.
    const Case cases[] = {
        {true, true, "Off by default. Calmly lights your AI app or terminal once connected in Alerts."},
        {false, true, "Off by default. Lights the screen holding your AI app in Away, or its window in focus modes. Set "
                      "up in Alerts."},
        {true, false, "Off by default. Calmly lights your AI app or terminal when connected via the zero-token hook "
                      "setup below."},
        {false, false, "Off by default. Lights the screen holding your AI app in Away, or its window in focus modes. "
                       "Requires the quick setup below."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AlertRows::agentsFinishingDetail(c.revealsApp, c.inAlerts), c.agents);
    EXPECT_EQ(AlertRows::newMessagesDetail(false),
              "Off by default. Lights the screen holding that app in Away, or peeks its window in focus modes.");
    EXPECT_TRUE(AlertRows::newMessagesDetail(true).startsWith("Off by default. Calmly peeks that app's window once"));
}

// Run with LANGUAGE=es (a test entry of its own): the mode pages in Spanish.
// The tour's steps on the mode pages and the More page: the step's control carries the spotlight with the
// bubble whose Next moves the tour on, and the other steps' controls on the same page stay dimmed.
TEST_F(ModePagesRenderTest, EachPagesTourStepShowsItsSpotlightAndTheBubbleMovesOn) {
    // Each row stands alone, as render() publishes its step afresh; `next` is read from the model
    // after the click, even where it belongs to another page, as when `work` leads to `follow`. No
    // English wording is compared, so the test runs in both languages.
    const struct {
        const char* name;
        Page page;
        GuidedTourStep step;
        GuidedTourStep next;
    } steps[] = {
        {"tour-work", Page::work, GuidedTourStep::work, GuidedTourStep::follow},
        {"tour-follow", Page::follow, GuidedTourStep::follow, GuidedTourStep::custom},
        {"tour-custom", Page::custom, GuidedTourStep::custom, GuidedTourStep::video},
        {"tour-video", Page::lit, GuidedTourStep::video, GuidedTourStep::center},
        {"tour-center", Page::more, GuidedTourStep::center, GuidedTourStep::shortcuts},
        {"tour-shortcuts", Page::more, GuidedTourStep::shortcuts, GuidedTourStep::finish},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        render({s.name, s.page, true, true, 0, s.step});
        // The anchor's object name is made from the step's name, so a renamed step needs its
        // page's anchor renamed too.
        const QString anchor = QStringLiteral("tour.") + QString::fromUtf8(stepName(s.step).data());
        ASSERT_NE(named(anchor), nullptr);
        auto* next = named<QWidget>("tour.next");
        ASSERT_NE(next, nullptr) << "no bubble on the step's page";
        EXPECT_TRUE(next->isVisibleTo(root.get()));
        viewtest::click(*next, QPointF(next->width() / 2.0, next->height() / 2.0));
        EXPECT_EQ(model().tutorialStep, s.next);
    }
}

TEST_F(ModePagesRenderTest, SpanishModePages) {
    if (english())
        GTEST_SKIP() << "needs LANGUAGE=es";
    // Rendered without trust, so a missing accessibility note cannot be put down to permission
    // being granted.
    render({"custom-spanish", Page::custom, false});
    EXPECT_FALSE(shows("Necesita Accesibilidad para elegir tus ventanas.")) << "Custom needs no accessibility";
    EXPECT_TRUE(named("custom.chooseOnScreen")->isEnabled());
    render({"work-spanish", Page::work});
    EXPECT_TRUE(showsStarting("Usa Iniciar o Detener. Atajo: "));
    render({"lit-spanish", Page::lit});
    EXPECT_TRUE(showsStarting("Luego las ventanas iluminadas también se oscurecen."));
    render({"follow-spanish", Page::follow});
    // Opens the panel for the last picture, which is kept without any check on its contents.
    windows->modePages().hookSetupOpen = true;
    render({"alerts-spanish", Page::alerts});
}

} // namespace
} // anonymous namespace
} // namespace nokto
