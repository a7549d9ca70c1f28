#pragma once

#include "films/ModeFilmKind.h"
#include "platform/Subscription.h"
#include "ui/KitView.h"

#include <QTimer>

#include <optional>

namespace nokto {

class PreviewPlayback;

// One mode film in a settings page: the picture, drawn frame by frame, with its caption under it. It stands on
// its poster frame unless it moves: with full motion it loops while the window is shown; under calm or Reduce
// Motion it plays once when tapped. Its plays are kept in the shared playback record, so a page rebuilt in the
// middle of a play keeps its place. Hidden, taking no space, while films are off.
class ModeFilmView final : public KitView {
public:
    ModeFilmView(PreviewPlayback& playback, ModeFilmKind kind, QWidget* parent = nullptr);
    ~ModeFilmView() override;

    ModeFilmKind kind() const { return m_kind; }
    void setKind(ModeFilmKind kind);
    // Whether the settings window is on screen: nothing moves while it is not.
    void setWindowShown(bool shown);

    bool isAnimating() const;
    // The film time of the frame drawn now.
    double frameTime() const;
    // The caption under the frame drawn now (English).
    std::string caption() const;

    // The picture keeps its 16:10 shape at any width, with the caption under it.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // The picture scales down with the card it sits in.
    QSize minimumSizeHint() const override;

    AccessibleKind accessibleKind() const override { return AccessibleKind::button; }
    void accessiblePress() override { tap(); }

protected:
    QSizeF idealSize() const override;
    void paint(QPainter& p, const QSizeF& size) override;
    void environmentChanged() override;
    void hoverChanged(bool inside, QPointF at) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool filmsOn() const;
    bool motionFull() const;
    std::optional<Seconds> startDate() const;
    void playAutomatically();
    void tap();
    // Follows the record of plays and the motion: restarts the epoch when the film starts moving, and runs the
    // frame timer only while it moves.
    void refresh();
    void describe();
    // Off films take no space; the view comes back when they are turned on again.
    void showOrHideForFilms();

    PreviewPlayback& m_playback;
    ModeFilmKind m_kind;
    Seconds m_epoch = 0;
    bool m_windowShown = true;
    bool m_wasAnimating = false;
    bool m_hiddenForFilms = false;
    std::optional<Seconds> m_lastStart;
    SubscriptionId m_subscription = 0;
    QTimer m_frames;
};

} // namespace nokto
