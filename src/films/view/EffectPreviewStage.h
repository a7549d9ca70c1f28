#pragma once

#include "common/WakeEffect.h"
#include "effects/EffectDraw.h"
#include "films/EffectShowcase.h"
#include "platform/Subscription.h"
#include "ui/KitView.h"

#include <QTimer>

#include <memory>
#include <optional>
#include <string>

namespace nokto {

class PreviewPlayback;

// One card of the effect slider: a 16:10 picture of the desktop going dark with one effect, and on the card in
// focus an overlay naming the phase of the cycle, the effect's length and rate, and a thin progress bar. The
// card in focus loops while motion is full, or plays one cycle after a manual play; every other card stands
// on its still frame. Nothing moves while the settings window is hidden.
class EffectPreviewStage final : public KitView {
public:
    // Cards are clipped to this corner radius.
    static constexpr double cornerRadius = 14;

    EffectPreviewStage(PreviewPlayback& playback, WakeEffect effect, double speed, QWidget* parent = nullptr);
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

    // Draws the sample of `effect` at cycle time t into `rect` (the desktop, then the effect's black).
    static void drawSample(QPainter& p, WakeEffect effect, double speed, const QRectF& rect, double t,
                           EffectDraw::Scene* cells);

protected:
    QSizeF idealSize() const override { return {320, 200}; }
    void paint(QPainter& p, const QSizeF& size) override;
    void environmentChanged() override { refresh(); }
    double groupOpacity() const override { return m_cardOpacity; }

private:
    std::optional<Seconds> playDate() const;
    bool playIsManual() const;
    void playsChanged();
    void refresh();
    void paintHud(QPainter& p, const QSizeF& size);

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
    std::unique_ptr<EffectDraw::Scene> m_cells;
    SubscriptionId m_subscription = 0;
    QTimer m_frames;
};

} // namespace nokto
