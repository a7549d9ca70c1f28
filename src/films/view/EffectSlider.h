#pragma once

#include "films/EffectSliderModel.h"
#include "ui/AnimatedValue.h"
#include "ui/KitView.h"
#include "ui/VelocityTracker.h"

#include <QWidget>

#include <map>
#include <memory>

namespace nokto {

class Defaults;
class EffectDetailPanel;
class EffectPreviewStage;
class PreviewPlayback;
class ProgramGpuEffects;
class RunLoop;

// The chooser of the going-dark effect: a rail of effect cards with the one in focus in the middle, playing
// its effect; a strip of chips naming every effect; and the detail panel of the effect in focus. Moving the
// focus (arrows, chips, a drag, a click on a side card) only browses; "Use" in the panel chooses.
class EffectSlider final : public QWidget {
public:
    // `gpu` is the program's GPU effects, which draw the cards' samples where the shared renderer runs.
    EffectSlider(PreviewPlayback& playback, RunLoop& runLoop, Defaults& defaults, double availableWidth,
                 QWidget* parent = nullptr, ProgramGpuEffects* gpu = nullptr);
    ~EffectSlider() override;

    EffectSliderModel& model() { return m_model; }
    // The live card pictures, by rail position (the focus and two on each side).
    EffectPreviewStage* card(int position) const;
    EffectDetailPanel* detailPanel() const { return m_panel; }
    void setWindowShown(bool shown);
    // Reads the stored effect and speed again (they may have changed elsewhere).
    void refresh() { modelChanged(); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    class Rail;
    class ChipStrip;

    void modelChanged();

    EffectSliderModel m_model;
    PreviewPlayback& m_playback;
    ProgramGpuEffects* m_gpu;
    Rail* m_rail;
    ChipStrip* m_chips;
    EffectDetailPanel* m_panel;
    SubscriptionId m_subscription = 0;
    int m_panelFor = -1;
    bool m_rebuildPending = false;
    bool m_onScreen = false;
};

} // namespace nokto
