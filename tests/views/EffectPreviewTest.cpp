/*
 * Checks the effect slider, its preview cards and its detail panel without real time passing. Each
 * test builds one slider inside a hidden host widget, acts through the slider's model or the
 * stored settings, moves the simulated run loop forward by hand, and then reads back captions,
 * button titles or the set of playing effects. Playback, settings and slider share that one run
 * loop, so a single advance moves them together. A stored effect has to be written before the
 * slider is built for it to open there.
 */
#include "views/ViewTestSupport.h"

#include "backends/sim/SimAppearance.h"
#include "backends/sim/SimDefaults.h"
#include "backends/sim/SimRunLoop.h"
#include "common/SettingsTable.h"
#include "films/PreviewPlayback.h"
#include "films/view/EffectDetailPanel.h"
#include "films/view/EffectPreviewStage.h"
#include "films/view/EffectSlider.h"
#include "platform/Value.h"

#include <QDir>

#include <gtest/gtest.h>

namespace nokto {
namespace {
namespace effect_preview_test {

using namespace viewtest;

// The path is relative to the working directory, and mkpath also succeeds when the folder already
// exists. No test compares the images, so they serve for looking at.
void keep(const QImage& image, const QString& name) {
    QDir().mkpath(QStringLiteral("film-frames"));
    image.save(QStringLiteral("film-frames/") + name);
}

// A slider of 600 points in a host on a virtual clock, with its own playback record.
struct EffectPreviewFixture : ::testing::Test {
    EffectPreviewFixture() {
        host.setAttribute(Qt::WA_DontShowOnScreen);
        setEnvironment(host, [this](EnvironmentOverrides& o) { o.clock = &runLoop; });
        host.resize(600, 720);
    }
    // The host owns the slider as its Qt parent, so nothing deletes it by hand. Call this once per
    // test, after any choose().
    EffectSlider& makeSlider() {
        slider = new EffectSlider(playback, runLoop, defaults, 600, &host);
        slider->setGeometry(0, 0, 600, 720);
        host.show();
        QCoreApplication::processEvents();
        return *slider;
    }
    void choose(const char* raw) { defaults.set(std::string(settings::wakeEffect.key()), Value(raw)); }

    // Members are destroyed in reverse order: host goes first and takes the slider with it, while
    // the playback, defaults and run loop that the slider was given still exist.
    ApplicationFirst first;
    SimRunLoop runLoop;
    SimDefaults defaults{runLoop};
    SimAppearance appearance{runLoop};
    PreviewPlayback playback{runLoop, runLoop, defaults, appearance};
    QWidget host;
    EffectSlider* slider = nullptr;
};

TEST_F(EffectPreviewFixture, TheSliderOpensOnTheChosenEffectAndPlaysIt) {
    choose("melt");
    EffectSlider& s = makeSlider();
    EXPECT_EQ(s.accessibleName(), QStringLiteral("Effects, 5 of 9: Fluid"));
    EXPECT_TRUE(playback.playing().count("melt")) << "the focus effect plays on appearing";
    // Card indexes start at zero, so "5 of 9" is card 4. Card 2 is two places away and exists;
    // card 1 is three away and is null.
    ASSERT_NE(s.card(4), nullptr);
    EXPECT_TRUE(s.card(4)->activeSlide());
    EXPECT_NE(s.card(2), nullptr);
    EXPECT_EQ(s.card(1), nullptr) << "cards three places away are plain black";
    runLoop.advanceBy(0.35);
    keep(renderOver(s), QStringLiteral("EffectSlider-melt.png"));
}

TEST_F(EffectPreviewFixture, TheFocusCardsOverlayNamesEachPhase) {
    EffectSlider& s = makeSlider();
    EffectPreviewStage* fade = s.card(1);
    ASSERT_NE(fade, nullptr);
    ASSERT_TRUE(fade->isRunning());
    fade->resize(520, 325);
    const struct {
        double at;
        const char* caption;
        const char* file;
    } phases[] = {{0.3, "AWAKE", "awake"}, {0.9, "GOING DARK", "going-dark"}, {1.6, "PURE OLED BLACK", "black"}};
    double elapsed = 0;
    for (const auto& phase : phases) {
        // The times in the table are absolute, so only the difference is advanced: 0.3, then 0.6,
        // then 0.7, which ends at 1.6.
        runLoop.advanceBy(phase.at - elapsed);
        elapsed = phase.at;
        EXPECT_EQ(fade->hudCaption(), phase.caption);
        keep(renderOver(*fade), QStringLiteral("EffectHUD-%1.png").arg(QLatin1String(phase.file)));
    }
    s.setWindowShown(false);
    EXPECT_FALSE(fade->isRunning());
    EXPECT_EQ(fade->hudCaption(), "GOING DARK") << "a hidden window shows the standing reading";
}

TEST_F(EffectPreviewFixture, ThreeQuickChipClicksPlayOnlyTheThird) {
    EffectSlider& s = makeSlider();
    // Stops the effect that began on appearing, so the one counted at the end comes from the
    // selections.
    playback.stopAll();
    s.model().select(2);
    runLoop.advanceBy(0.04);
    s.model().select(5);
    runLoop.advanceBy(0.04);
    s.model().select(7);
    runLoop.advanceBy(0.12);
    EXPECT_EQ(playback.playing().size(), 1u);
    EXPECT_TRUE(playback.playing().count("eclipse"));
}

TEST_F(EffectPreviewFixture, UseWritesTheSettingAndShowsInUse) {
    EffectSlider& s = makeSlider();
    s.model().select(3);
    QCoreApplication::processEvents();
    EXPECT_EQ(s.detailPanel()->buttonTitles(), (QStringList{"Replay preview", "Use Snap"}));
    s.model().useFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(settings::wakeEffect.read(defaults), "snap");
    EXPECT_EQ(s.detailPanel()->buttonTitles(), (QStringList{"Replay preview", "In use"}));
    keep(renderOver(*s.detailPanel()), QStringLiteral("EffectDetailPanel-snap-en.png"));

    settings::settingsFilms.write(defaults, false);
    s.detailPanel()->rebuild();
    EXPECT_EQ(s.detailPanel()->buttonTitles(), (QStringList{"In use"})) << "no replay while films are off";
}

TEST_F(EffectPreviewFixture, TheDetailPanelSpeaksSpanish) {
    qputenv("LANGUAGE", "es_ES");
    EffectSlider& s = makeSlider();
    s.model().select(4);
    QCoreApplication::processEvents();
    const QStringList titles = s.detailPanel()->buttonTitles();
    // Restored before the first ASSERT, which would leave the test at once and let Spanish leak
    // into later tests.
    qunsetenv("LANGUAGE");
    ASSERT_EQ(titles.size(), 2);
    EXPECT_EQ(titles[1], QStringLiteral("Usar Fluido"));
    EXPECT_NE(titles[0], QStringLiteral("Replay preview"));
    keep(renderOver(*s.detailPanel()), QStringLiteral("EffectDetailPanel-melt-es.png"));
}

} // namespace
} // anonymous namespace
} // namespace nokto
