#pragma once

#include "effects/EffectSample.h"
#include "effects/ProgramGpuEffects.h"

#include <QTimer>
#include <QWidget>

namespace nokto {

class GpuEffectSampleView;

// The effect sample as the settings window shows it, 1.6 times wider than high with rounded corners: a
// still (frozen at a time, or paused at the effect's still time), the GPU sample view for a running effect
// with figures when the renderer exists, or otherwise a canvas redrawn in whole frames of the sample's rate.
// The settings window hands it the sample's values, the frame-rate setting and its screen's maximum rate.
// Without the program's GPU effects (`gpu` null) it always takes the plain drawing.
class EffectSampleView final : public QWidget {
public:
    explicit EffectSampleView(ProgramGpuEffects* gpu, QWidget* parent = nullptr);

    void setSample(const EffectSample& sample);
    const EffectSample& sample() const { return m_sample; }
    EffectSample::Content content() const { return m_content; }
    // The running GPU view, while that is what shows; a new one whenever the sample's rate changes.
    GpuEffectSampleView* gpuView() const { return m_gpuView; }
    double targetFPS() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return int(width / 1.6); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void apply();
    void dropGpuView();
    bool rendererRuns() const { return m_gpu && m_gpu->runs(); }

    ProgramGpuEffects* m_gpu;
    EffectSample m_sample;
    EffectSample::Content m_content = EffectSample::Content::canvas;
    GpuEffectSampleView* m_gpuView = nullptr;
    double m_gpuViewRate = 0;
    QTimer m_timeline;
};

} // namespace nokto
