#pragma once

#include "common/WakeEffect.h"
#include "effects/EffectSample.h"
#include "films/EffectShowcase.h"
#include "platform/Subscription.h"
#include "ui/KitView.h"

#include <QTimer>

#include <memory>
#include <optional>
#include <string>

namespace nokto {

class EffectSampleView;
class PreviewPlayback;
class ProgramGpuEffects;

// One card of the effect slider: the effect sample of one effect (the desktop going dark, drawn by the shared
// GPU renderer where it runs and by the plain drawing where it does not), and on the card in focus an overlay
// naming the phase of the cycle, the effect's length and rate, and a thin progress bar. The card in focus
// loops while motion is full, or plays one cycle after a manual play; every other card stands on its still
// frame. Nothing moves while the settings window is hidden.
class EffectPreviewStage final : public KitView {
public:
    // Cards are clipped to this corner radius.
    static constexpr double cornerRadius = 14;

    // `gpu` is the program's GPU effects; without them the sample takes the plain drawing.
    EffectPreviewStage(PreviewPlayback& playback, WakeEffect effect, double speed, ProgramGpuEffects* gpu = nullptr,
                       QWidget* parent = nullptr);
    ~EffectPreviewStage() override;

    WakeEffect effect() const { return m_effect; }
    void setSpeed(double speed);
    void setActiveSlide(bool active);
    bool activeSlide() const { return m_activeSlide; }
    void setWindowShown(bool shown);
    // The chosen effect's card is edged in the accent.
    void setChosen(bool chosen);
    // Cards beside the focus are drawn faded.
    void setCardOpacity(double opacity);

    // Whether the card runs its cycle now, and from when.
    std::optional<Seconds> runOrigin() const;
    bool isRunning() const;
    // The effect drawn: fade in place of any effect but instant while a play runs under Reduce Motion.
    WakeEffect shownEffect() const;
    // The cycle time drawn now and the overlay's caption for it.
    double cycleTime() const;
    std::string hudCaption() const;
    // The sample the card shows now.
    EffectSample sampleNow() const;
    const EffectSampleView& sampleView() const { return *m_sample; }

    // The overlay above the sample: the edge of the card and, on the card in focus, the phase, length and
    // progress.
    void paintOverlay(QPainter& p, const QSizeF& size);

protected:
    QSizeF idealSize() const override { return {320, 200}; }
    void paint(QPainter& p, const QSizeF& size) override;
    void environmentChanged() override { refresh(); }
    double groupOpacity() const override { return m_cardOpacity; }
    void resizeEvent(QResizeEvent* event) override;

private:
    std::optional<Seconds> playDate() const;
    bool playIsManual() const;
    void playsChanged();
    void refresh();
    void paintHud(QPainter& p, const QSizeF& size);
    // Side cards are drawn faded, the sample and the overlay alike.
    void applyCardOpacity();

    PreviewPlayback& m_playback;
    WakeEffect m_effect;
    std::string m_key;
    double m_speed;
    bool m_activeSlide = false;
    bool m_windowShown = true;
    bool m_chosen = false;
    double m_cardOpacity = 1;
    EffectPreviewEpoch m_epoch;
    std::optional<Seconds> m_lastPlay;
    // The run origin on the playback clock and the same moment on the wall clock the sample runs on; kept
    // while the origin stays, so the running sample is not restarted by a redraw.
    std::optional<Seconds> m_sampleOrigin;
    WallTime m_sampleStart = 0;
    EffectSampleView* m_sample = nullptr;
    KitView* m_overlay = nullptr;
    SubscriptionId m_subscription = 0;
    QTimer m_frames;
};

} // namespace nokto
