#pragma once

#include "common/SkyTuning.h"
#include "ui/KitView.h"
#include "ui/SkyStarsView.h"

#include <QImage>

namespace nokto {

// The night sky behind the settings window's content: pure black, a faint blue haze at the top and a field
// of small stars, live (twinkling, shifting with the pointer and the window, sparks near the pointer) or
// drawn still. Plain, it is pure black. It takes no clicks: they reach the views behind it.
class Sky : public KitView {
public:
    struct Options {
        int count = 0;
        bool moving = false;
        int fps = 60;
        bool minimal = false; // half the stars, no twinkle, no pointer reaction
        bool live = true;     // the live star field, else the still one
        bool immersed = false; // the haze dimmed
    };

    explicit Sky(Options options, SkyTuning tuning = {}, QWidget* parent = nullptr);

    void setOptions(Options options);
    void setTuning(SkyTuning tuning);
    // How strongly the haze and the stars show over the black (0 ... 1). Drawn into each of them rather than
    // as a layer of the whole, so a small change elsewhere in the window redraws only the sky under it.
    void setOpacity(double opacity);
    double opacity() const { return m_opacity; }
    const Options& options() const { return m_options; }
    const SkyTuning& tuning() const { return m_tuning; }
    // The live star field, while the sky is live and not plain.
    SkyStarsView* liveStars() const;

    // The haze image for a view vw × vh (process-wide cache of at most 9 images); null when none can be made.
    static QImage hazeImage(double vw, double vh);
    static int hazeCacheSize();
    // Lets go of the haze pictures; they are made again when next drawn.
    static void dropHazePictures();
    // The still star field of `count` stars on a canvas cw × ch at time t.
    static void paintStillStars(QPainter& p, int count, double cw, double ch, double t);

protected:
    void paintEvent(QPaintEvent* event) override;
    void paint(QPainter& p, const QSizeF& size) override;
    void resizeEvent(QResizeEvent* event) override;
    void environmentChanged() override;

private:
    void refreshStars();
    void paintHaze(QPainter& p, double vw, double vh);
    // What the still picture shows: the stars standing as they look, over the sky as it is drawn.
    struct PictureKey {
        SkyStarsView::Look stars;
        QSize size;
        double pixelRatio = 0;
        double points = 0;
        double opacity = 0;
        bool immersed = false;
        bool operator==(const PictureKey&) const = default;
    };
    // Draws the sky with its standing stars from one picture of them, made again when they look otherwise;
    // false when no picture can be made.
    bool paintStill(SkyStarsView& stars);

    Options m_options;
    SkyTuning m_tuning;
    double m_opacity = 1;
    SkyStarsView* m_stars;
    // The haze at the pixel size it is drawn at, and the view size and pixels per point it was made for: a
    // redraw copies it to the screen without scaling it again.
    QImage m_haze;
    QSizeF m_hazeView;
    double m_hazePixels = 0;
    // The sky and its standing stars, as one opaque picture at the view's pixels, and what it shows.
    QImage m_still;
    PictureKey m_stillKey;
};

} // namespace nokto
