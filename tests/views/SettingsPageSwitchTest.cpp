#include "program/Composition.h"
#include "hub/Controller.h"
#include "backends/sim/SimDesktop.h"
#include "common/SettingsTable.h"
#include "films/PreviewPlayback.h"
#include "films/view/EffectDetailPanel.h"
#include "films/view/EffectSlider.h"
#include "settings/ProgramAppWindows.h"
#include "settings/view/SettingsRootView.h"
#include "settings/view/WidgetFade.h"
#include "ui/ChipButton.h"
#include "ui/Chips.h"
#include "views/SettingsWindowFixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QImage>

#include <memory>

namespace nokto {
namespace {
namespace settings_page_switch_test {

// The settings window's root view as the composed program shows it, on the simulated desktop.
class SettingsPageSwitchTest : public viewtest::SettingsWindowFixture {
protected:
    void SetUp() override {
        desk.defaults().set("settingsAdvanced", Value(true));
        SettingsWindowFixture::SetUp();
    }

    // Opens the window on `page` and shows its root view.
    void open(Page page) {
        windows->openSettingsWindow(std::string(rawValue(page)));
        desk.runLoop().advanceBy(0.3);
        showRoot(0, 1.0, 1500);
        settle();
    }
    // The view's turn of the event loop after a change, then the program's time.
    void settle(double seconds = 0) {
        QCoreApplication::processEvents();
        desk.runLoop().advanceBy(0);
        QCoreApplication::processEvents();
        if (seconds > 0)
            desk.runLoop().advanceBy(seconds);
    }
    void switchTo(Page page) {
        model().setPage(page);
        settle();
    }
    PreviewPlayback& previews() { return model().previews(); }
    // The slider has no meta-object of its own, so it is told apart by its type at run time.
    EffectSlider* slider() const {
        for (QWidget* w : root->pageBody()->findChildren<QWidget*>())
            if (auto* s = dynamic_cast<EffectSlider*>(w))
                return s;
        return nullptr;
    }

};

TEST_F(SettingsPageSwitchTest, TheGoingDarkPageCarriesTheEffectSliderOnTheChosenEffect) {
    settings::wakeEffect.write(desk.defaults(), "melt");
    open(Page::effects);
    EffectSlider* s = slider();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->accessibleName(), QStringLiteral("Effects, 5 of 9: Fluid"));
    EXPECT_TRUE(previews().playing().count("melt")) << "the focus effect plays as the slider appears";

    // Browsing plays the new focus after a short pause and leaves the setting alone.
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QCoreApplication::sendEvent(s, &right);
    settle(0.13);
    EXPECT_TRUE(previews().playing().count("tv"));
    EXPECT_EQ(settings::wakeEffect.read(desk.defaults()), "melt");

    // Use stores the effect; the page is built again around the same slider, which keeps its place.
    s->model().useFocus();
    settle();
    EXPECT_EQ(settings::wakeEffect.read(desk.defaults()), "tv");
    EXPECT_EQ(slider(), s);
    EXPECT_EQ(s->model().focusPosition(), 5);
    EXPECT_EQ(s->detailPanel()->buttonTitles(), (QStringList{"Replay preview", "In use"}));

    // Closing the window ends every play.
    desk.settingsWindow().requestClose();
    settle();
    EXPECT_TRUE(previews().playing().empty());
}

TEST_F(SettingsPageSwitchTest, LeavingTheGoingDarkPageRightAfterASelectionPlaysNothing) {
    open(Page::effects);
    previews().stopAll();
    slider()->model().select(6);
    switchTo(Page::more);
    settle(0.2);
    // Only the More page's own screens film plays.
    for (const auto& [key, start] : previews().playing())
        EXPECT_EQ(key.rfind("film.", 0), 0u) << key;
}

TEST_F(SettingsPageSwitchTest, APageShownAgainUnchangedIsNotBuiltAgain) {
    open(Page::more);
    const int built = root->pagesBuilt();
    switchTo(Page::effects);
    switchTo(Page::more);
    switchTo(Page::effects);
    EXPECT_EQ(root->pagesBuilt(), built + 1) << "More and Going dark were each built once";

    // A stored setting a page shows changes: the page on screen is built again, the other one when shown.
    settings::effectSeconds.write(desk.defaults(), 0.6);
    settle();
    EXPECT_EQ(root->pagesBuilt(), built + 2);
    switchTo(Page::more);
    EXPECT_EQ(root->pagesBuilt(), built + 3);

    // The sky starting or stopping changes no page.
    model().setSkyMoving(!model().skyMoving(), "test");
    settle();
    EXPECT_EQ(root->pagesBuilt(), built + 3);
}

TEST_F(SettingsPageSwitchTest, ASwitchFadesTheNewPageInExceptUnderReduceMotionOrDuringTheTour) {
    open(Page::more);
    switchTo(Page::effects);
    EXPECT_TRUE(root->pageFading());
    EXPECT_EQ(root->pageBody()->graphicsEffect() != nullptr, true);

    desk.appearance().setReducesMotion(true);
    settle(0.1);
    switchTo(Page::more);
    EXPECT_FALSE(root->pageFading());
    EXPECT_EQ(root->pageBody()->graphicsEffect(), nullptr);

    desk.appearance().setReducesMotion(false);
    settle(0.1);
    model().startTour(GuidedTourStep::work);
    settle();
    model().setTutorialStep(GuidedTourStep::follow);
    settle();
    EXPECT_EQ(root->pageBody()->graphicsEffect(), nullptr) << "the tour moves between pages without the fade";
}

// The More page's motion and smoothness chips act on the record of what plays.
TEST_F(SettingsPageSwitchTest, SmoothnessPlaysTheEffectAndLessMotionDropsAutomaticPlays) {
    settings::wakeEffect.write(desk.defaults(), "snap");
    open(Page::more);
    auto chipsTitled = [this](const QString& title) -> Chips* {
        for (QWidget* w : root->pageBody()->findChildren<QWidget*>())
            if (auto* chips = dynamic_cast<Chips*>(w); chips && chips->accessibleName() == title)
                return chips;
        return nullptr;
    };
    Chips* smoothness = chipsTitled("Smoothness");
    ASSERT_NE(smoothness, nullptr);
    smoothness->chip(3)->accessiblePress();
    EXPECT_EQ(settings::frameRate.read(desk.defaults()), -1);
    EXPECT_TRUE(previews().playing().count("snap"));
    EXPECT_FALSE(previews().automaticPreviews().count("snap")) << "picking a smoothness is a manual play";

    settle();
    previews().playEffectPreview("fade", PreviewStart::automatic, 0.4);
    ASSERT_TRUE(previews().playing().count("fade"));
    Chips* motion = chipsTitled("Motion in this window");
    ASSERT_NE(motion, nullptr);
    motion->chip(1)->accessiblePress(); // Calm
    EXPECT_FALSE(previews().playing().count("fade")) << "the calm look drops automatic plays";
    EXPECT_TRUE(previews().playing().count("snap")) << "a manual play stays";
}

// The window's own motion: the sidebar coming in with the Advanced layout and the zoom badge fading in, at once
// under Reduce Motion.
TEST_F(SettingsPageSwitchTest, TheSidebarAndTheZoomBadgeMoveInUnlessReduceMotionIsOn) {
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "Reduce Motion" : "full motion");
        desk.appearance().setReducesMotion(reduce);
        settings::settingsAdvanced.write(desk.defaults(), false);
        open(Page::home);
        EXPECT_EQ(root->sidebarColumn(), nullptr) << "no sidebar in Essentials";

        settings::settingsAdvanced.write(desk.defaults(), true);
        settle(0.1);
        root->setLayoutFor(desk.settingsWindow().contentWidth(), 1.0);
        QWidget* sidebar = root->sidebarColumn();
        ASSERT_NE(sidebar, nullptr);
        auto* layer = qobject_cast<QGraphicsOpacityEffect*>(sidebar->graphicsEffect());
        if (reduce)
            EXPECT_EQ(layer, nullptr) << "the sidebar stands at once";
        else
            EXPECT_TRUE(layer && layer->opacity() == 0) << "the sidebar waits to slide in";

        root->setLayoutFor(desk.settingsWindow().contentWidth(), 1.2);
        EXPECT_TRUE(root->zoomBadgeShown());
        EXPECT_TRUE(root->zoomBadge()->isVisible());
        EXPECT_EQ(WidgetFade::running(root->zoomBadge()), !reduce);
        root.reset();
    }
}

} // namespace
} // anonymous namespace
} // namespace nokto
