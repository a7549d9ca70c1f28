#pragma once

#include "common/SkyTuning.h"
#include "ui/AnimatedValue.h"
#include "ui/KitView.h"
#include "ui/SkyField.h"

#include <QImage>
#include <QPointer>
#include <QRegion>

#include <array>
#include <map>
#include <optional>
#include <vector>

class QTimer;
class QWindow;

namespace nokto {

// The live star field behind the settings window: the ordinary stars baked into at most six bitmaps (three
// depths, one or two twinkle groups), eight hero stars drawn one by one, and sparks that swell near the
// pointer. The twinkles are opacity functions of time, so freezing and resuming keep their phase; the depths
// slide against the pointer (1.1 s) and the window's place on its screen (0.5 s), and sparks ease in and out
// (0.7 s). Frames are drawn at the rate F only while something moves: a standing sky costs nothing. A frame
// redraws only what changed by a visible step: the whole view while the baked stars twinkle or the depths
// slide, else just the hero stars, sparks and glow that changed. Clicks, scrolls and drags pass through to the
// views behind.
class SkyStarsView : public KitView {
public:
    explicit SkyStarsView(QWidget* parent = nullptr);
    ~SkyStarsView() override;

    // What the owner asks for, then the layers are rebuilt when the count, size, rate or scale changed.
    void setWanted(int count, bool moving, int fps, bool reacts, const SkyTuning& tuning);
    // How strongly the stars show (0 ... 1).
    void setOpacity(double opacity);

    // --- What the sky shows now ---------------------------------------------------------------------------
    int starCount() const { return int(m_stars.size()); }
    int bakedBitmaps() const;
    int twinkleGroups() const { return m_groups; }
    double animationRate() const { return m_rate; }
    bool isPaused() const { return m_paused; }
    // How many times the layers were built.
    int builds() const { return m_builds; }
    // Whether frames are being drawn, and how many were drawn since the view was made.
    bool isTicking() const;
    int framesDrawn() const { return m_frames; }
    // The swell of each swollen star, and the serial number of each spark shown (a new spark gets a new one).
    const std::map<int, double>& swollen() const { return m_swollen; }
    std::optional<int> sparkSerial(int star) const;
    // The twinkle phase's time: stands while paused.
    double twinkleTime() const;

    // --- Pointer and window -------------------------------------------------------------------------------
    // A pointer move at a point of the view (logical points), rate-limited to the frame grid.
    void pointerMoved(QPointF at);
    // The pointer reaction at a point, or the reset when none.
    void pointerReaction(std::optional<QPointF> at);
    // The window moved on its screen: the depths shift against its offset from the centre.
    void windowMoved();
    // One frame: settles finished sparks, asks to redraw what changed and asks for the next frame while
    // something moves.
    void frame();
    // What the last frame asked to redraw, in the view's coordinates.
    const QRegion& lastFrameArea() const { return m_lastFrameArea; }

    // --- Standing still -----------------------------------------------------------------------------------
    // Whether the stars stand: nothing twinkles, slides, glows or sparks, so they look the same until changed.
    bool isStanding() const;
    // What the standing stars show; two equal looks draw the same picture.
    struct Look {
        int builds = 0;
        double twinkle = 0;
        double opacity = 0;
        std::array<QPointF, 3> shifts;
        bool operator==(const Look&) const = default;
    };
    Look look() const;
    // Draws the stars with `p`, at the view's points, where `band` (the view's pixels) reaches: the owner keeps
    // them in its own picture.
    void drawInto(QPainter& p, const QRegion& band);
    // Whether the owner drew the stars in the paint under way: the view's own paint then leaves them out.
    void setDrawnByOwner(bool drawn) { m_drawnByOwner = drawn; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void paint(QPainter& p, const QSizeF& size) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void environmentChanged() override;

private:
    struct Spark {
        AnimatedValue amount;
        int serial = 0;
        std::optional<double> removeAt; // shrunk to nothing: goes at this time unless swollen again
    };

    double pixelScale() const;
    void build();
    void bake(const QSizeF& size, double scale);
    void setPaused(bool paused, bool force);
    void updateSpark(int star, double amount, Seconds t);
    void settleSparks(Seconds t);
    bool isMovingNow(Seconds t) const;
    void scheduleFrames();
    void watchWindow();
    void unwatchWindow();
    void paintStrip(QPainter& p, int depth, double t, double W);

    // --- What a frame redraws -----------------------------------------------------------------------------
    std::array<QPointF, 3> shiftsAt(Seconds t) const;
    void rememberShown(Seconds t);
    QRegion changedArea(Seconds t);
    // The area of a star drawn at (x, y) in strip coordinates of its depth, reaching `reach` points around it.
    QRect starArea(int depth, double x, double y, double reach) const;
    QRect heroArea(const SkyStar& s) const;
    QRect sparkArea(int star) const;
    QRect glowArea() const;
    // Whether the paint under way covers any of `area` (strip coordinates at the painter's transform).
    bool painting(const QPainter& p, const QRectF& area) const;

    // Asked for, and what the current bitmaps were built for.
    int m_wantCount = 0;
    int m_wantFps = 60;
    bool m_moving = false;
    bool m_reacts = true;
    SkyTuning m_tuning;
    struct Built {
        int count = -1;
        QSizeF size;
        double rate = 0;
        double scale = 0;
        bool operator==(const Built&) const = default;
    } m_built;

    std::vector<SkyStar> m_stars;
    // Per depth and group: the baked ordinary stars; an image that could not be made is null.
    std::array<std::array<QImage, 2>, 3> m_baked;
    int m_groups = 1;
    double m_rate = 60;
    int m_builds = 0;

    // The twinkle clock: running from m_start, or standing at m_pausedAt.
    bool m_paused = false;
    Seconds m_start = 0;
    double m_pausedAt = 0;

    std::array<AnimatedValue, 3> m_planeX, m_planeY, m_fieldX, m_fieldY;
    QPointF m_glowAt;
    AnimatedValue m_glow;
    std::map<int, double> m_swollen;
    std::map<int, Spark> m_sparks;
    int m_nextSerial = 1;
    Seconds m_lastPointer = 0;

    // What was last asked to be redrawn: each baked group's and hero's twinkle, the depths' shifts, the glow and
    // each spark's size. A change below one step of 8-bit colour does not show and waits for the next frame.
    struct Shown {
        std::array<std::array<double, 2>, 3> groups{};
        std::array<double, 8> heroes{};
        std::array<QPointF, 3> shifts;
        double glow = 0;
        std::map<int, double> sparks;
    } m_shown;
    QRegion m_lastFrameArea;
    QRegion m_painting;
    bool m_drawnByOwner = false;

    double m_opacity = 1;
    QTimer* m_frameTimer;
    int m_frames = 0;
    QPointer<QWidget> m_watchedWindow;
    QPointer<QWindow> m_watchedHandle;
};

} // namespace nokto
