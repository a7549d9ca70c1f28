#include "program/Composition.h"
#include "hub/Controller.h"
#include "backends/sim/SimDesktop.h"
#include "common/Localization.h"
#include "common/SettingsTable.h"
#include "settings/ProgramAppWindows.h"
#include "settings/view/SettingsRootView.h"
#include "ui/KitText.h"
#include "films/view/ModeFilmView.h"
#include "ui/PillButton.h"
#include "ui/Sky.h"
#include "ui/SkyStarsView.h"
#include "ui/ViewEnvironment.h"
#include "views/SettingsWindowFixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include <cmath>
#include <memory>

namespace nokto {
namespace {
namespace settings_pages_render_test {

// The settings window's content as the program shows it, drawn offscreen for a page and a look; the pictures
// are kept under the build folder ("settings-renders").
class SettingsPagesRenderTest : public viewtest::SettingsWindowFixture {
protected:
    struct Look {
        const char* name;
        Page page;
        bool advanced = true;
        bool compact = false;
        bool plain = false;
        bool black = false;
        double zoom = 1.0;
    };

    QImage render(const Look& look) {
        Defaults& d = desk.defaults();
        settings::settingsAdvanced.write(d, look.advanced);
        settings::sidebarCompact.write(d, look.compact);
        settings::settingsZoom.write(d, look.zoom);
        program->controller().appWindows().openSettingsWindow(std::string(rawValue(look.page)));
        desk.runLoop().advanceBy(0.3);
        SettingsModel& model = windows->settingsModel();
        model.publish(model.plain, look.plain);
        model.publish(model.hero, look.black ? HeroState::black : HeroState::ready);
        // At the black stage the window stands above the black, as the program puts it there.
        windows->settingsWindow().setLevel(look.black ? 101 : 0);
        showRoot(0, look.zoom, 2300);
        root->rebuildNow();
        QCoreApplication::processEvents();
        return keepRender(look.name);
    }

};

TEST_F(SettingsPagesRenderTest, PagesInEachLook) {
    if (QString::fromStdString(uiLanguageCode()).startsWith("es"))
        GTEST_SKIP() << "the Spanish pictures are their own test";
    const QColor inkRaised(12, 13, 16);
    const Look looks[] = {
        {"stub-essentials", Page::home, false},
        {"stub-advanced", Page::work, true},
        {"going-dark-advanced", Page::effects, true},
        {"more-advanced", Page::more, true},
        {"more-compact-sidebar", Page::more, true, true},
        {"going-dark-plain", Page::effects, true, false, true},
        {"going-dark-black-stage", Page::effects, true, false, false, true},
        {"more-zoom-1.3", Page::more, true, false, false, false, 1.3},
    };
    for (const Look& look : looks) {
        SCOPED_TRACE(look.name);
        const QImage image = render(look);
        const QColor sidebar = image.pixelColor(int(20 * look.zoom), int(1000 * look.zoom));
        if (!look.advanced) {
            EXPECT_NE(sidebar, inkRaised) << "no sidebar in Essentials";
        } else if (look.black || look.plain) {
            EXPECT_EQ(sidebar, QColor(Qt::black));
        } else {
            EXPECT_EQ(sidebar, inkRaised);
        }
        // At the black stage the title band waits for the pointer near the window's top; it is far away here.
        EXPECT_EQ(root->bandShown(), !look.black);
        if (look.page == Page::effects) {
            EXPECT_TRUE(shows("How the screen goes dark"));
        }
        if (look.page == Page::more) {
            EXPECT_TRUE(shows("More"));
            EXPECT_TRUE(shows("Esc  Esc  Esc · Fixed emergency recovery"));
        }
        if (look.page == Page::work) {
            EXPECT_TRUE(shows("Work Focus"));
        }
    }
}

// "Try saved effect" tries the effect: it waits past a wake made just before instead of being refused, and
// its effect also plays on the wake that ends it.
TEST_F(SettingsPagesRenderTest, TrySavedEffectBlacksOutWithTheSavedEffectOnce) {
    settings::wakeEffect.write(desk.defaults(), "melt");
    Controller& hub = program->controller();
    auto tryIt = [&] {
        render({"going-dark-try", Page::effects, true});
        auto* button = root->pageBody()->findChild<PillButton*>("effects.trySaved");
        ASSERT_NE(button, nullptr);
        viewtest::click(*button, QPointF(button->width() / 2.0, button->height() / 2.0));
    };
    tryIt();
    desk.runLoop().advanceBy(0.5);
    ASSERT_TRUE(hub.isBlackShown());
    EXPECT_EQ(hub.blackout.trialWakeEffect, WakeEffect::melt);

    hub.wakeNowFromSettings();
    EXPECT_EQ(hub.blackout.trialWakeEffect, std::nullopt) << "the wake ends the trial";
    desk.runLoop().advanceBy(0.2);
    ASSERT_FALSE(hub.isBlackShown());
    tryIt();
    desk.runLoop().advanceBy(0.2);
    EXPECT_FALSE(hub.isBlackShown()) << "too soon after the wake";
    desk.runLoop().advanceBy(1.0);
    EXPECT_TRUE(hub.isBlackShown()) << "the trial waited past the wake";
}

// The More page's Screens card shows the film of the row the pointer last entered; the rate notice stands
// above "This window" and the smoothness readout says the same sentence; the window moves at the rate of the
// screen it stands on, not the fastest one connected.
TEST_F(SettingsPagesRenderTest, MorePageScreensFilmRateNoticeAndTheWindowsOwnScreenRate) {
    if (QString::fromStdString(uiLanguageCode()).startsWith("es"))
        GTEST_SKIP() << "English texts";
    ScreenInfo fast;
    fast.frame = {1920, 0, 1920, 1080};
    fast.visibleFrame = fast.frame;
    fast.name = "Fast";
    fast.refreshRate = 144;
    desk.screens().addScreenInfo(fast);
    desk.defaults().set("frameRate", Value(std::int64_t{120}));
    render({"more-rate-notice", Page::more, true});
    auto film = [&] { return dynamic_cast<ModeFilmView*>(root->pageBody()->findChild<QWidget*>("film.screensCard")); };
    ASSERT_NE(film(), nullptr);
    EXPECT_EQ(film()->kind(), ModeFilmKind::screens);
    auto enter = [&](const char* row) {
        QWidget* target = root->pageBody()->findChild<QWidget*>(row);
        ASSERT_NE(target, nullptr) << row;
        QEvent entered(QEvent::Enter);
        QCoreApplication::sendEvent(target, &entered);
        QCoreApplication::processEvents();
    };
    enter("more.centerVideo");
    ASSERT_NE(film(), nullptr);
    EXPECT_EQ(film()->kind(), ModeFilmKind::center);
    enter("more.mainScreen");
    EXPECT_EQ(film()->kind(), ModeFilmKind::screens);

    // Studio runs below the chosen 120 Hz: the notice and the readout say so in one sentence.
    QWidget* notice = root->pageBody()->findChild<QWidget*>("displays.refresh.notice");
    QWidget* readout = root->pageBody()->findChild<QWidget*>("smoothness.displays.readout");
    ASSERT_NE(notice, nullptr);
    ASSERT_NE(readout, nullptr);
    EXPECT_LT(notice->mapTo(root->pageBody(), QPoint()).y(), readout->mapTo(root->pageBody(), QPoint()).y());
    int sentences = 0;
    for (const QWidget* widget : root->pageBody()->findChildren<QWidget*>())
        if (const auto* label = dynamic_cast<const KitText*>(widget))
            sentences += label->text().startsWith("Automatic per-screen refresh for 120 Hz: Studio: ");
    EXPECT_EQ(sentences, 2) << "the notice and the readout";

    desk.defaults().set("frameRate", Value(std::int64_t{-1}));
    render({"more-best-rate", Page::more, true});
    EXPECT_EQ(ViewEnvironment::resolve(root->pageBody()).motionFPS, 60) << "the window's own screen, not Fast";
    EXPECT_EQ(ViewEnvironment::resolve(root->pageBody()).hostScreenMaxFPS, 60);
    EXPECT_EQ(root->skyFPS(), 60);
    desk.defaults().set("frameRate", Value(std::int64_t{0}));
    render({"more-rate-30", Page::more, true});
    EXPECT_EQ(root->skyFPS(), 30);
}

// The sky's two stored knobs reach the window's live stars, and the window follows a change of them.
TEST_F(SettingsPagesRenderTest, TheStoredSkyTuningReachesTheWindowsStars) {
    const auto stars = [&]() -> SkyStarsView* {
        for (QWidget* widget : root->findChildren<QWidget*>())
            if (auto* sky = dynamic_cast<Sky*>(widget))
                return sky->liveStars();
        return nullptr;
    };
    struct Case {
        const char* name;
        double driftFPS;
        std::int64_t twinkleGroups;
        double rate;
        int groups;
    };
    const int fps = [&] {
        render({"more-sky-untuned", Page::more, true});
        return root->skyFPS();
    }();
    for (const Case& k : {Case{"more-sky-tuned", 48, 3, 48, 2}, Case{"more-sky-one-group", 0, 1, double(fps), 1},
                          Case{"more-sky-rate-out-of-range", 500, 2, double(fps), 2}}) {
        desk.defaults().set("skyDriftFPS", Value(k.driftFPS));
        desk.defaults().set("skyTwinkleGroups", Value(k.twinkleGroups));
        render({k.name, Page::more, true});
        ASSERT_NE(stars(), nullptr) << k.name;
        EXPECT_DOUBLE_EQ(stars()->animationRate(), k.rate) << k.name;
        EXPECT_EQ(stars()->twinkleGroups(), k.groups) << k.name;
    }
}

// Run with LANGUAGE=es (a test entry of its own): the pages in Spanish.
TEST_F(SettingsPagesRenderTest, SpanishPages) {
    if (!QString::fromStdString(uiLanguageCode()).startsWith("es"))
        GTEST_SKIP() << "needs LANGUAGE=es";
    render({"going-dark-spanish", Page::effects, true});
    EXPECT_TRUE(shows("Cómo se oscurece la pantalla"));
    render({"more-spanish", Page::more, true});
    EXPECT_TRUE(shows("Esc  Esc  Esc · Recuperación de emergencia fija"));
}

} // namespace
} // anonymous namespace
} // namespace nokto
