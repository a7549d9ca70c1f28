/*
 * Shows one film with its caption and decides when it moves. Showing the view, hovering, tapping
 * or changing the film records a play in the shared playback, whose change callback leads to
 * refresh(). That method brings the epoch, the frame timer and the visibility into line with the
 * current state. The timer only asks for repaints; paint() works out the film time from the
 * playback's clock, so a late tick skips ahead instead of slowing the film. The picture and the
 * caption are both taken from that time.
 */
#include "films/view/ModeFilmView.h"

#include "common/Localization.h"
#include "films/FilmClock.h"
#include "films/PreviewPlayback.h"
#include "films/view/FilmKit.h"
#include "films/view/FilmPainter.h"
#include "ui/Localizable.h"
#include "ui/NightFont.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace nokto {

namespace {

constexpr double captionSpacing = 6;
constexpr double captionFontSize = 11;
constexpr double captionMinHeight = 28;
constexpr double pictureAspect = 1.6;
constexpr double pictureCorner = 7;

// The caption block: at most two lines within the width.
QString captionText(const std::string& english) {
    return localizable(QString::fromStdString(english));
}

} // namespace

ModeFilmView::ModeFilmView(PreviewPlayback& playback, ModeFilmKind kind, QWidget* parent)
    : KitView(parent), m_playback(playback), m_kind(kind) {
    m_epoch = m_playback.now();
    m_subscription = m_playback.onPlayingChange([this] { refresh(); });
    connect(&m_frames, &QTimer::timeout, this, [this] { update(); });
    setCursor(Qt::PointingHandCursor);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    describe();
}

// The subscribed callback captures this view, so it must be removed before the view goes. The
// playback is held by reference and therefore has to outlive the view.
ModeFilmView::~ModeFilmView() { m_playback.unsubscribe(m_subscription); }

void ModeFilmView::setKind(ModeFilmKind kind) {
    if (kind == m_kind)
        return;
    m_kind = kind;
    // The new film starts from its own beginning instead of taking over the elapsed time of the
    // previous one.
    m_epoch = m_playback.now();
    describe();
    if (motionFull())
        playAutomatically();
    refresh();
}

void ModeFilmView::setWindowShown(bool shown) {
    m_windowShown = shown;
    refresh();
}

bool ModeFilmView::filmsOn() const { return m_playback.readPreviewMotion().films; }

// Says what the settings allow, not whether the film moves now: the window's visibility is left to
// isAnimating().
bool ModeFilmView::motionFull() const {
    const EnvironmentValues env = environment();
    return filmsOn() && !env.calm && !env.reduceMotion;
}

std::optional<Seconds> ModeFilmView::startDate() const {
    if (!filmsOn())
        return std::nullopt;
    const auto& playing = m_playback.playing();
    // Plays are recorded under a key made from the kind, not the view, so a rebuilt view of the
    // same kind finds the play already under way.
    const auto it = playing.find(filmPlayKey(m_kind));
    if (it == playing.end())
        return std::nullopt;
    return it->second;
}

bool ModeFilmView::isAnimating() const {
    // Tested before the recorded play, so even a play in progress stands still while the window is
    // not shown.
    if (!filmsOn() || !m_windowShown)
        return false;
    // A recorded play moves the film even under calm or Reduce Motion, which is how a tap works
    // there.
    if (startDate())
        return true;
    const EnvironmentValues env = environment();
    return !env.calm && !env.reduceMotion;
}

double ModeFilmView::frameTime() const {
    if (!isAnimating())
        return filmPosterTime(m_kind);
    const Seconds origin = filmOrigin(motionFull(), m_epoch, startDate());
    return filmTimeAt(m_kind, m_playback.now(), origin, filmFrameRate(environment().motionFPS));
}

std::string ModeFilmView::caption() const { return filmCaptionForFrame(m_kind, frameTime()); }

void ModeFilmView::playAutomatically() {
    m_playback.playPreview(filmPlayKey(m_kind), PreviewStart::automatic, filmLength(m_kind));
}

void ModeFilmView::tap() {
    environment().recordActivity();
    if (!filmsOn())
        return;
    m_playback.playPreview(filmPlayKey(m_kind), PreviewStart::manual, filmLength(m_kind));
}

void ModeFilmView::refresh() {
    const bool animating = isAnimating();
    const std::optional<Seconds> start = startDate();
    // Only the step from still to moving without a recorded play restarts the epoch; doing it on
    // each refresh would throw a moving film back to its start.
    if (animating && !m_wasAnimating && !start)
        m_epoch = m_playback.now();
    // Under calm or Reduce Motion a recorded play runs from its own start.
    if (start && start != m_lastStart && !motionFull())
        m_epoch = *start;
    // Both are stored after the tests above, which compare against the values of the previous
    // refresh.
    m_lastStart = start;
    m_wasAnimating = animating;
    // At 60 frames a second the interval is 1000 / 60 = 16.67, rounded to 17 ms. A running timer
    // is left alone, since starting it again would put off its next tick.
    if (animating && !m_frames.isActive())
        m_frames.start(int(std::round(1000.0 / filmFrameRate(environment().motionFPS))));
    else if (!animating)
        m_frames.stop();
    showOrHideForFilms();
    updateGeometry();
    update();
}

void ModeFilmView::showOrHideForFilms() {
    // isVisible() is also false while a parent is hidden. The view is then hidden later, when
    // showEvent() calls refresh().
    if (!filmsOn() && isVisible()) {
        // Remembers that films being off hid the view, so that turning them on does not show a
        // view hidden for another reason.
        m_hiddenForFilms = true;
        hide();
    } else if (filmsOn() && m_hiddenForFilms) {
        // Cleared before show(), which can come back here through showEvent() and refresh().
        m_hiddenForFilms = false;
        show();
    }
}

void ModeFilmView::describe() {
    const std::string language = uiLanguageCode();
    std::string captions, englishCaptions;
    for (const FilmCaption& c : filmCaptions(m_kind)) {
        if (!captions.empty()) {
            captions += ". ";
            englishCaptions += ". ";
        }
        captions += localized(c.text, language);
        englishCaptions += c.text;
    }
    const std::string title = localized(filmTitle(m_kind), language);
    // The name is looked up as one whole English sentence, hence the separate English captions;
    // the description is put together from parts already translated.
    setAccessibleName(QString::fromStdString(
        localized("Play " + std::string(filmTitle(m_kind)) + " preview. " + englishCaptions, language)));
    setAccessibleDescription(QString::fromStdString(title + ": " + captions));
}

int ModeFilmView::heightForWidth(int width) const {
    // The sum is done in unscaled units and scaled back at the end. At scale 2 a width of 640
    // gives w = 320, then 200 + 6 + 28 = 234, and 468 is returned.
    const double w = width / scale();
    return int(std::ceil((w / pictureAspect + captionSpacing + captionMinHeight) * scale()));
}

QSizeF ModeFilmView::idealSize() const {
    const double width = 320;
    return {width, width / pictureAspect + captionSpacing + captionMinHeight};
}

QSize ModeFilmView::minimumSizeHint() const {
    const double width = 160;
    return QSizeF(QSizeF(width, width / pictureAspect + captionSpacing + captionMinHeight) * scale()).toSize();
}

void ModeFilmView::resizeEvent(QResizeEvent* event) {
    KitView::resizeEvent(event);
    // Not every layout above asks the film its height for the width it gives: it keeps what its width needs.
    const int needed = heightForWidth(width());
    // The needed height depends on the width alone, so a resize caused by the new minimum finds it
    // already set and goes no further.
    if (width() > 0 && minimumHeight() != needed)
        setMinimumHeight(needed);
}

void ModeFilmView::paint(QPainter& p, const QSizeF& size) {
    if (!filmsOn())
        return;
    const QFont font = nightFont(captionFontSize);
    const double lineHeight = QFontMetricsF(font).lineSpacing();
    const double captionHeight = std::max(captionMinHeight, 2 * lineHeight);
    // The whole picture at its 16:10 shape, as wide as the view allows and never taller than the room above
    // the caption: a shorter view scales it down, centred, and never crops it.
    const double H = std::max(std::min(size.width() / pictureAspect, size.height() - captionSpacing - captionHeight), 1.0);
    // The width follows from the height to keep the shape. In a 320 × 234 view whose caption needs
    // 30, H is the smaller of 200 and 198, so W is 316.8 and left is 1.6.
    const double W = H * pictureAspect;
    const double left = (size.width() - W) / 2;
    const double t = frameTime();
    p.save();
    p.translate(left, 0);
    const QPainterPath frame = FilmKit::roundedPath(QRectF(0, 0, W, H), pictureCorner);
    // The inner save confines the rounded clip to the film, so it does not cut the border; the
    // outer one confines the shift, so the caption starts at the view's left edge.
    p.save();
    p.setClipPath(frame, Qt::IntersectClip);
    FilmPainter::draw(p, m_kind, W, H, t, uiLanguageCode());
    p.restore();
    // Half a point of inset keeps the one-point line wholly inside the picture, and the radius
    // shrinks by the same half to stay parallel to the edge.
    p.strokePath(FilmKit::roundedPath(QRectF(0.5, 0.5, W - 1, H - 1), pictureCorner - 0.5),
                 QPen(QColor::fromRgbF(1, 1, 1, 0.1f), 1));
    p.restore();

    p.setFont(font);
    p.setPen(QColor::fromRgbF(1, 1, 1, 0.62f));
    const QRectF captionBox(0, H + captionSpacing, size.width(), captionHeight);
    p.drawText(captionBox, Qt::AlignTop | Qt::AlignLeft | Qt::TextWordWrap, captionText(caption()));
}

void ModeFilmView::environmentChanged() { refresh(); }

void ModeFilmView::hoverChanged(bool inside, QPointF at) {
    (void)at;
    // A play already on record is left to run, so moving the pointer in and out does not ask for
    // another.
    if (inside && !startDate() && motionFull())
        playAutomatically();
}

void ModeFilmView::showEvent(QShowEvent* event) {
    KitView::showEvent(event);
    // A page built while the window is hidden starts no play.
    if (motionFull() && m_windowShown)
        playAutomatically();
    refresh();
}

void ModeFilmView::mouseReleaseEvent(QMouseEvent* event) {
    // A press that is dragged off the view and released outside does not count as a tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        tap();
}

} // namespace nokto
