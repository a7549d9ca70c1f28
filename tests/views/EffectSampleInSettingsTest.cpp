#include "effects/view/EffectSampleView.h"
#include "effects/view/GpuEffectSampleView.h"
#include "films/view/EffectPreviewStage.h"
#include "films/view/EffectSlider.h"
#include "views/SettingsWindowFixture.h"

#include <gtest/gtest.h>

namespace nokto {
namespace {
namespace effect_sample_in_settings_test {

// The Going dark page of the composed program: its effect cards show the effect sample, drawn by the shared
// GPU renderer where the drawing device gives one and by the plain drawing where it does not.
class EffectSampleInSettingsTest : public viewtest::SettingsWindowFixture,
                                   public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        desk.gpu().setAvailable(GetParam());
        desk.defaults().set("wakeEffect", Value("snap"));
        SettingsWindowFixture::SetUp();
    }

    EffectSlider* slider() const {
        for (QWidget* widget : root->pageBody()->findChildren<QWidget*>())
            if (auto* found = dynamic_cast<EffectSlider*>(widget))
                return found;
        return nullptr;
    }
};

TEST_P(EffectSampleInSettingsTest, TheFocusCardPlaysTheSampleOnTheRendererWhereItRuns) {
    const bool renderer = GetParam();
    program->controller().appWindows().openSettingsWindow(std::string("effects"));
    desk.runLoop().advanceBy(0.3);
    showRoot(0, 1.0, 2300);
    root->rebuildNow();
    QCoreApplication::processEvents();
    EffectSlider* effects = slider();
    ASSERT_NE(effects, nullptr);
    EffectPreviewStage* focus = effects->card(effects->model().focusPosition());
    ASSERT_NE(focus, nullptr);
    ASSERT_EQ(focus->effect(), WakeEffect::snap);
    ASSERT_TRUE(focus->isRunning());

    const EffectSampleView& sample = focus->sampleView();
    EXPECT_EQ(sample.sample().effect, WakeEffect::snap);
    EXPECT_TRUE(sample.sample().startedAt.has_value());
    EXPECT_EQ(sample.content(), renderer ? EffectSample::Content::gpuView : EffectSample::Content::canvas);
    EXPECT_EQ(sample.gpuView() != nullptr, renderer);
    if (renderer) {
        desk.runLoop().runUntilIdle(); // the frame asked for when the view came has rendered
        const std::size_t before = desk.gpu().frames().size();
        sample.gpuView()->requestFrame(*sample.sample().startedAt + 0.7 + 0.3); // inside going dark
        desk.runLoop().runUntilIdle();
        EXPECT_GT(desk.gpu().frames().size(), before);
    }
    keepRender(renderer ? "going-dark-sample-gpu" : "going-dark-sample-plain");

    // A side card stands still on the plain drawing.
    EffectPreviewStage* side = effects->card(effects->model().focusPosition() - 1);
    ASSERT_NE(side, nullptr);
    EXPECT_EQ(side->sampleView().content(), EffectSample::Content::frozenStill);

    // Hidden, the focus card rests at its still frame.
    desk.settingsWindow().requestClose();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    focus = slider() ? slider()->card(slider()->model().focusPosition()) : nullptr;
    ASSERT_NE(focus, nullptr);
    EXPECT_FALSE(focus->isRunning());
    EXPECT_NE(focus->sampleView().content(), EffectSample::Content::gpuView);
    EXPECT_NE(focus->sampleView().content(), EffectSample::Content::canvas);
}

INSTANTIATE_TEST_SUITE_P(RendererOrNot, EffectSampleInSettingsTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "gpu" : "plain"; });

} // namespace
} // anonymous namespace
} // namespace nokto
