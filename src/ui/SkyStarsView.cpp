/*
 * Draws the live star field and redraws only what changed. build makes the stars and bakes the
 * small ones into bitmaps by depth and group; heroes, sparks and the pointer's glow are drawn
 * singly. Pointer and window events set targets on animated values and call scheduleFrames, which
 * runs the timer while the view is visible and something moves. Each tick compares the present
 * values with m_shown, the state last accounted for, and requests a redraw of the difference.
 * Sparks and swollen stars are keyed by index into m_stars, so a build must clear them.
 */
#include "ui/SkyStarsView.h"

#include "ui/BlurCache.h"
#include "ui/NightPalette.h"
#include "ui/PaintInBands.h"
#include "ui/Shapes.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <utility>

namespace nokto {

namespace {

const QColor& starWarmWhite() {
    static const QColor colour = QColor::fromRgbF(1, 0.85f, 0.7f);
    return colour;
}

QColor starColour(const SkyStar& s, double opacity) {
    QColor c = s.warm ? starWarmWhite() : QColor(Qt::white);
    c.setAlphaF(float(std::clamp(opacity, 0.0, 1.0)));
    return c;
}

// The eased moves of the sky: a fast start and a long landing.
TimingCurve skyEase(double seconds) { return NightMotion::snapLasting(seconds); }

constexpr double starPointerEase = 1.1;
constexpr double sparkEase = 0.7;
constexpr double windowEase = 0.5;
// Longer than sparkEase, so a spark has finished shrinking before settleSparks removes it.
constexpr double sparkLinger = 0.8;
// Must match the number of stars that makeSkyStars marks as heroes, since their twinkles are
// remembered by index below this count.
constexpr std::size_t heroCount = 8;

// How far a star's drawing reaches beyond its centre, in points: a hero's blurred glow (a blur reaches three
// sigmas, 1.5 times its radius), a spark's glow at its size.
double heroReach(const SkyStar& s) { return s.r + 1.5 * 2.4 * s.r + 2; }
// A star of radius 1 at amount 1 reaches 2.4 * (1 + 4.5 + 2) = 18 points.
double sparkReach(const SkyStar& s, double amount) {
    return (1 + 1.4 * amount) * (s.r + 1.5 * std::max(3 * s.r, 2.5) + 2);
}

} // namespace

SkyStarsView::SkyStarsView(QWidget* parent) : KitView(parent), m_frameTimer(new QTimer(this)) {
    // Clicks, scrolls and drags reach the views behind the sky.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The pointer is followed through the filter on the window, so the view needs no hover or move
    // events of its own.
    setAttribute(Qt::WA_Hover, false);
    setMouseTracking(false);
    connect(m_frameTimer, &QTimer::timeout, this, [this] { frame(); });
}

SkyStarsView::~SkyStarsView() { unwatchWindow(); }

// Pixels per point for the bitmaps. Without a native window the ratio is taken as 2; showEvent
// calls build again, which bakes anew if the real ratio differs.
double SkyStarsView::pixelScale() const {
    return scale() * (windowHandle() || (window() && window()->windowHandle()) ? devicePixelRatioF() : 2);
}

void SkyStarsView::setWanted(int count, bool moving, int fps, bool reacts, const SkyTuning& tuning) {
    m_wantCount = std::max(count, 0);
    m_wantFps = fps;
    m_moving = moving;
    m_reacts = reacts;
    m_tuning = tuning;
    // Reads the wishes stored above. It returns early when its key is unchanged, so the pause
    // state has to be set here as well.
    build();
    setPaused(!m_moving, false);
    // Later pointer moves are ignored, so the planes, glow and sparks are sent back to rest now.
    if (!m_reacts)
        pointerReaction(std::nullopt);
    scheduleFrames();
}

void SkyStarsView::setOpacity(double opacity) {
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    QWidget::update();
}

int SkyStarsView::bakedBitmaps() const {
    int n = 0;
    for (const auto& depth : m_baked)
        for (const QImage& image : depth)
            n += image.isNull() ? 0 : 1;
    return n;
}

// A serial is given when a spark is created and kept while it lives, so another number for the
// same star means that its spark was removed and made anew.
std::optional<int> SkyStarsView::sparkSerial(int star) const {
    const auto it = m_sparks.find(star);
    if (it == m_sparks.end())
        return std::nullopt;
    return it->second.serial;
}

double SkyStarsView::twinkleTime() const { return m_paused ? m_pausedAt : now() - m_start; }

// --- Building ------------------------------------------------------------------------------------------------

void SkyStarsView::build() {
    const QSizeF size = logicalSize();
    if (size.width() <= 1 || size.height() <= 1)
        return;
    const double rate = skyAnimationRate(m_tuning, m_wantFps);
    const Built wanted{m_wantCount, size, rate, pixelScale()};
    // Resizes, shows and environment changes all call build; an equal key leaves the stars, their
    // sparks and the twinkle clock running undisturbed.
    if (wanted == m_built)
        return;
    m_built = wanted;
    ++m_builds;
    m_rate = rate;
    // Taken over only with a build, so that painting counts the groups as the bitmaps were baked.
    m_groups = m_tuning.twinkleGroups;
    // Both maps are keyed by star index, and the new list may be shorter than the old one.
    m_sparks.clear();
    m_swollen.clear();
    for (int d = 0; d < 3; ++d) {
        m_planeX[d].jump(0);
        m_planeY[d].jump(0);
    }
    m_glow.jump(0);
    // Cleared first so that setPaused below sees a fresh pause and stores the short time since
    // this restart in m_pausedAt, not the time of an earlier pause.
    m_paused = false;
    m_start = now();
    m_stars = makeSkyStars(m_wantCount, size.width() + 20, size.height());
    bake(size, wanted.scale);
    setPaused(!m_moving, true);
    // Gives changedArea its baseline for the new stars and drops the old spark indices, which
    // sparkArea would look up in m_stars.
    rememberShown(now());
    QWidget::update();
}

// Paints the stars that are not heroes at their base opacity. The group's twinkle is applied when
// the bitmap is drawn, so twinkling never repaints these stars one by one.
void SkyStarsView::bake(const QSizeF& size, double scale) {
    const double W = size.width() + 20, H = size.height();
    for (int d = 0; d < 3; ++d) {
        for (int k = 0; k < 2; ++k) {
            m_baked[d][k] = QImage();
            if (k >= m_groups)
                continue;
            QImage image(int(std::ceil(scale * W)), int(std::ceil(scale * H)), QImage::Format_ARGB32_Premultiplied);
            if (image.isNull())
                continue; // this depth's group is left out until the next build
            image.fill(Qt::transparent);
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(scale, scale);
            for (std::size_t j = 0; j < m_stars.size(); ++j) {
                const SkyStar& s = m_stars[j];
                // The mask deals the stars out by index: with two groups star 13 goes to group 1,
                // with one group every star goes to group 0. It acts as a remainder only for
                // powers of two.
                if (s.depth != d || s.hero || int(j & std::size_t(m_groups - 1)) != k)
                    continue;
                // A star cut by one edge is drawn at the other edge too, so copies laid side by
                // side join without a seam. With W = 420, x0 = 419.5 and r = 1 the dot is drawn at
                // 419.5 and -0.5, while 839.5 falls outside.
                for (double x : {s.x0, s.x0 - W, s.x0 + W})
                    if (-1 - s.r < x && x < W + s.r + 1)
                        p.fillPath(Shapes::circle({x, s.y}, s.r), starColour(s, s.a0));
            }
            p.end();
            // Set only after painting: set earlier, the painter would apply the ratio on top of
            // its own scale.
            image.setDevicePixelRatio(scale);
            m_baked[d][k] = image;
        }
    }
}

// Keeps the twinkle continuous across a pause: stopped at 12 seconds, it resumes with m_start
// placed 12 seconds back, so twinkleTime goes on from 12.
void SkyStarsView::setPaused(bool paused, bool force) {
    if (paused == m_paused && !force)
        return;
    if (paused && !m_paused)
        m_pausedAt = now() - m_start;
    else if (!paused && m_paused)
        m_start = now() - m_pausedAt;
    m_paused = paused;
    scheduleFrames();
}

// --- Pointer and window --------------------------------------------------------------------------------------

void SkyStarsView::pointerMoved(QPointF at) {
    if (!m_reacts)
        return;
    // The floor of 24 keeps the divisor above zero and the reaction from being throttled to a
    // slower rate than that.
    const double interval = 1.0 / std::max(m_wantFps, 24);
    const Seconds t = now();
    if (t - m_lastPointer < interval)
        return;
    // Snapped down to a multiple of the interval, so late events do not push the rhythm back: with
    // 0.04 seconds, an event at 1.05 counts as 1.04 and the next is accepted from 1.08.
    m_lastPointer = interval * std::floor(t / interval);
    const QSizeF size = logicalSize();
    if (QRectF(QPointF(0, 0), size).contains(at))
        pointerReaction(at);
    else
        pointerReaction(std::nullopt);
}

// Retargets everything that follows the pointer; an empty position sends it all back to rest. The
// values ease there over the following frames.
void SkyStarsView::pointerReaction(std::optional<QPointF> at) {
    const Seconds t = now();
    const bool reduce = environment().reduceMotion;
    const QSizeF size = logicalSize();
    for (int d = 0; d < 3; ++d) {
        const Shift s = at ? planeShift(d, at->x(), at->y(), size.width(), size.height()) : Shift{};
        m_planeX[d].set(s.dx, skyEase(starPointerEase), t, reduce);
        m_planeY[d].set(s.dy, skyEase(starPointerEase), t, reduce);
    }
    // Kept when the pointer leaves, so the glow fades out where it last stood.
    if (at)
        m_glowAt = *at;
    m_glow.set(at ? 1 : 0, skyEase(starPointerEase), t, reduce);

    const std::map<int, double> next = at ? swellAmounts(m_stars, at->x(), at->y()) : std::map<int, double>{};
    for (const auto& [star, amount] : next) {
        const auto before = m_swollen.find(star);
        const double previous = before == m_swollen.end() ? 0 : before->second;
        if (sparkNeedsUpdate(m_sparks.count(star) > 0, previous, amount))
            updateSpark(star, amount, t);
    }
    // Stars now out of reach shrink. m_swollen must still hold the earlier set here, so it is
    // replaced only after both loops.
    for (const auto& [star, amount] : m_swollen)
        if (!next.count(star))
            updateSpark(star, 0, t);
    m_swollen = next;
    scheduleFrames();
    // The glow moves to its new place at once, and glowArea knows only that place; redrawing the
    // whole view also clears the old one.
    QWidget::update();
}

void SkyStarsView::updateSpark(int star, double amount, Seconds t) {
    auto it = m_sparks.find(star);
    if (it == m_sparks.end()) {
        if (amount <= 0)
            return;
        // Starts from 0 so that a new spark grows out of nothing.
        it = m_sparks.emplace(star, Spark{AnimatedValue(0), m_nextSerial++, std::nullopt}).first;
    }
    Spark& spark = it->second;
    spark.amount.set(amount, skyEase(sparkEase), t, environment().reduceMotion);
    // Swelling again cancels a pending removal.
    spark.removeAt = amount <= 0 ? std::optional<double>(t + sparkLinger) : std::nullopt;
}

void SkyStarsView::settleSparks(Seconds t) {
    for (auto it = m_sparks.begin(); it != m_sparks.end();) {
        // A spark that shrank to nothing goes after a while, unless its star swelled again meanwhile.
        if (it->second.removeAt && t >= *it->second.removeAt && !m_swollen.count(it->first))
            it = m_sparks.erase(it);
        else
            ++it;
    }
}

// Slides the depths against the window's place on its screen. These offsets are kept apart from
// the pointer's, and shiftsAt adds the two, so either can ease without disturbing the other.
void SkyStarsView::windowMoved() {
    QWidget* top = window();
    if (!m_reacts || !top || !top->screen())
        return;
    const QRect v = top->screen()->availableGeometry();
    const QRect r = top->frameGeometry();
    const Seconds t = now();
    for (int d = 0; d < 3; ++d) {
        const Shift s = windowShift(d, Frame{double(r.x()), double(r.y()), double(r.width()), double(r.height())},
                                    Frame{double(v.x()), double(v.y()), double(v.width()), double(v.height())});
        m_fieldX[d].set(s.dx, skyEase(windowEase), t, environment().reduceMotion);
        m_fieldY[d].set(s.dy, skyEase(windowEase), t, environment().reduceMotion);
    }
    scheduleFrames();
}

// --- Frames --------------------------------------------------------------------------------------------------

bool SkyStarsView::isMovingNow(Seconds t) const {
    if (!m_paused && m_moving && !m_stars.empty())
        return true;
    for (int d = 0; d < 3; ++d)
        if (m_planeX[d].isAnimating(t) || m_planeY[d].isAnimating(t) || m_fieldX[d].isAnimating(t) ||
            m_fieldY[d].isAnimating(t))
            return true;
    if (m_glow.isAnimating(t))
        return true;
    // A pending removal counts as movement: without it the timer would stop once the spark had
    // shrunk, and settleSparks would not run to erase it.
    for (const auto& [star, spark] : m_sparks)
        if (spark.amount.isAnimating(t) || spark.removeAt)
            return true;
    return false;
}

bool SkyStarsView::isTicking() const { return m_frameTimer->isActive(); }

void SkyStarsView::scheduleFrames() {
    const bool wanted = isVisible() && isMovingNow(now());
    if (!wanted) {
        m_frameTimer->stop();
        return;
    }
    // A rate of 60 gives 17 ms. The lower bound avoids an interval of zero, with which the timer
    // would fire on each pass of the event loop.
    const int interval = std::max(1, int(std::lround(1000.0 / m_rate)));
    // Starting a running timer begins its wait afresh, so frequent calls from pointer moves would
    // keep putting off the next frame.
    if (!m_frameTimer->isActive() || m_frameTimer->interval() != interval)
        m_frameTimer->start(interval);
}

// Sparks are settled first, so that changedArea finds an erased one missing and clears its place.
// Scheduling comes last, so the timer stops after the frame that ended the movement.
void SkyStarsView::frame() {
    ++m_frames;
    const Seconds t = now();
    settleSparks(t);
    m_lastFrameArea = changedArea(t);
    QWidget::update(m_lastFrameArea);
    scheduleFrames();
}

// --- What a frame redraws ------------------------------------------------------------------------------------

std::array<QPointF, 3> SkyStarsView::shiftsAt(Seconds t) const {
    std::array<QPointF, 3> shifts;
    for (int d = 0; d < 3; ++d)
        shifts[std::size_t(d)] = {m_planeX[d].value(t) + m_fieldX[d].value(t),
                                  m_planeY[d].value(t) + m_fieldY[d].value(t)};
    return shifts;
}

void SkyStarsView::rememberShown(Seconds t) {
    const double twinkle = twinkleTime();
    for (int d = 0; d < 3; ++d)
        for (int k = 0; k < 2; ++k)
            m_shown.groups[d][k] = groupTwinkle(d, k).opacityAt(twinkle);
    for (std::size_t i = 0; i < std::min(heroCount, m_stars.size()); ++i)
        m_shown.heroes[i] = heroTwinkle(m_stars[i], int(i)).opacityAt(twinkle);
    m_shown.shifts = shiftsAt(t);
    m_shown.glow = m_glow.value(t);
    m_shown.sparks.clear();
    for (const auto& [star, spark] : m_sparks)
        m_shown.sparks[star] = spark.amount.value(t);
}

// While the depths slide, or the baked stars' twinkle moved by a visible step, the whole view. Otherwise the hero
// stars whose twinkle moved by a visible step since they were last redrawn, the glow while it fades, and each
// spark while it grows, shrinks or goes.
QRegion SkyStarsView::changedArea(Seconds t) {
    // This has to come first: the areas worked out below place the stars by m_shown.shifts, which
    // is right only while the shifts have not changed.
    if (shiftsAt(t) != m_shown.shifts) {
        rememberShown(t);
        return rect();
    }
    const double twinkle = twinkleTime();
    // The opacity change that moves an 8-bit channel by one: about 0.004 at full opacity, twice
    // that at half. The lower bound avoids dividing by zero for a hidden sky.
    const double step = 1 / (255 * std::max(m_opacity, 1e-3));
    auto changed = [step](double& shown, double current) {
        // The remembered value stays put on a small change, so slow moves add up: at full opacity
        // two steps of 0.002 report nothing the first time and a change the second.
        if (std::abs(current - shown) < step)
            return false;
        shown = current;
        return true;
    };
    // A baked group's stars lie all over the view: its twinkle redraws the whole of it.
    bool groupChanged = false;
    for (int d = 0; d < 3; ++d)
        for (int k = 0; k < m_groups; ++k)
            groupChanged = changed(m_shown.groups[d][k], groupTwinkle(d, k).opacityAt(twinkle)) || groupChanged;
    // The full redraw covers heroes, glow and sparks as well, so they are remembered too and do
    // not ask again for the same change.
    if (groupChanged) {
        rememberShown(t);
        return rect();
    }
    QRegion area;
    for (std::size_t i = 0; i < std::min(heroCount, m_stars.size()); ++i)
        if (changed(m_shown.heroes[i], heroTwinkle(m_stars[i], int(i)).opacityAt(twinkle)))
            area += heroArea(m_stars[i]);
    if (changed(m_shown.glow, m_glow.value(t)))
        area += glowArea();
    std::map<int, double> sparks;
    for (const auto& [star, spark] : m_sparks)
        sparks[star] = spark.amount.value(t);
    // Catches sparks that changed or are gone; the loop after it adds those that are new.
    for (const auto& [star, amount] : m_shown.sparks) {
        const auto current = sparks.find(star);
        if (current == sparks.end() || current->second != amount)
            area += sparkArea(star);
    }
    for (const auto& [star, amount] : sparks) {
        const auto before = m_shown.sparks.find(star);
        if (before == m_shown.sparks.end() || before->second != amount)
            area += sparkArea(star);
    }
    m_shown.sparks = std::move(sparks);
    return area;
}

// The square around a star in the view's pixels, with its depth's shift added and a pixel to spare
// for soft edges, cut to the view.
QRect SkyStarsView::starArea(int depth, double x, double y, double reach) const {
    const double sc = scale();
    const QPointF at = QPointF(x, y) + m_shown.shifts[std::size_t(depth)];
    const QRectF points(at - QPointF(reach, reach), QSizeF(2 * reach, 2 * reach));
    return QRectF(points.topLeft() * sc, points.size() * sc).toAlignedRect().adjusted(-1, -1, 1, 1) & rect();
}

QRect SkyStarsView::heroArea(const SkyStar& s) const {
    const double W = m_built.size.width() + 20;
    // Both copies that paintStrip draws. For a star near x0 = 0 both can show, one at each side,
    // and the union is then a band across the whole view.
    return starArea(s.depth, s.x0 - 10, s.y, heroReach(s)) | starArea(s.depth, s.x0 - 10 + W, s.y, heroReach(s));
}

// At its full size, which covers it at every size it passes through.
QRect SkyStarsView::sparkArea(int star) const {
    const SkyStar& s = m_stars[std::size_t(star)];
    return starArea(s.depth, s.x0 - 10, s.y, sparkReach(s, 1));
}

QRect SkyStarsView::glowArea() const {
    const double sc = scale();
    const QRectF pixels((m_glowAt - QPointF(80, 80)) * sc, QSizeF(160, 160) * sc);
    return pixels.toAlignedRect().adjusted(-1, -1, 1, 1) & rect();
}

// Tells whether an area in p's present coordinates touches the band being painted. m_painting is
// compared after p's world transform, so it must be set in those outer coordinates before paint
// runs.
bool SkyStarsView::painting(const QPainter& p, const QRectF& area) const {
    return m_painting.intersects(p.worldTransform().mapRect(area).toAlignedRect().adjusted(-1, -1, 1, 1));
}

// --- Events --------------------------------------------------------------------------------------------------

void SkyStarsView::resizeEvent(QResizeEvent* event) {
    KitView::resizeEvent(event);
    build();
}

// A changed scale alters the key in build, so the bitmaps are baked again at the new pixel size.
void SkyStarsView::environmentChanged() { build(); }

// The window is not watched while the view is hidden, so its size, pixel ratio and place are all
// caught up with here.
void SkyStarsView::showEvent(QShowEvent* event) {
    KitView::showEvent(event);
    watchWindow();
    build();
    windowMoved();
    scheduleFrames();
}

void SkyStarsView::hideEvent(QHideEvent* event) {
    KitView::hideEvent(event);
    unwatchWindow();
    m_frameTimer->stop();
}

void SkyStarsView::watchWindow() {
    // Takes the filters off the former window first, as the view may have moved to another one.
    unwatchWindow();
    m_watchedWindow = window();
    m_watchedWindow->installEventFilter(this);
    m_watchedHandle = m_watchedWindow->windowHandle();
    if (m_watchedHandle)
        m_watchedHandle->installEventFilter(this);
}

void SkyStarsView::unwatchWindow() {
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    if (m_watchedHandle)
        m_watchedHandle->removeEventFilter(this);
    m_watchedWindow = nullptr;
    m_watchedHandle = nullptr;
}

bool SkyStarsView::eventFilter(QObject* watched, QEvent* event) {
    // The window's own pointer moves, whatever view lies under the pointer; the event goes on unchanged.
    if (watched == m_watchedHandle.data()) {
        // These positions cover the whole window, so pointerMoved also gets points outside the
        // view and treats them as the pointer having left.
        if (event->type() == QEvent::MouseMove)
            pointerMoved(logicalPoint(mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition())));
        else if (event->type() == QEvent::Leave)
            pointerReaction(std::nullopt);
    } else if (watched == m_watchedWindow.data() && event->type() == QEvent::Move) {
        windowMoved();
    }
    return false;
}

// --- Drawing -------------------------------------------------------------------------------------------------

bool SkyStarsView::isStanding() const {
    const Seconds t = now();
    return m_paused && !isMovingNow(t) && m_sparks.empty() && m_glow.value(t) <= 0;
}

// Holds no sparks or glow, so equal looks mean equal pictures only while isStanding is true. The
// build count tells one set of stars from the next.
SkyStarsView::Look SkyStarsView::look() const { return {m_builds, twinkleTime(), m_opacity, shiftsAt(now())}; }

// Unlike paintEvent this applies no scale: the caller's painter must already work in points, with
// the band in the coordinates its transform leads to.
void SkyStarsView::drawInto(QPainter& p, const QRegion& band) {
    m_painting = band;
    p.save();
    paint(p, logicalSize());
    p.restore();
}

void SkyStarsView::paintEvent(QPaintEvent* event) {
    // Drawn by the sky under it, in its picture.
    if (std::exchange(m_drawnByOwner, false))
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double points = scale();
    paintInBands(p, event->region(), devicePixelRatioF(), [&](const QRegion& band) {
        m_painting = band;
        p.scale(points, points);
        paint(p, logicalSize());
    });
}

void SkyStarsView::paint(QPainter& p, const QSizeF& size) {
    const Seconds t = now();
    const double twinkle = twinkleTime();
    const double W = size.width() + 20;
    // QPainter's setOpacity replaces the earlier value and does not multiply it, so each later
    // call has to include m_opacity again.
    p.setOpacity(m_opacity);
    for (int d = 0; d < 3; ++d) {
        p.save();
        p.translate(m_planeX[d].value(t) + m_fieldX[d].value(t), m_planeY[d].value(t) + m_fieldY[d].value(t));
        paintStrip(p, d, twinkle, W);
        p.restore();
    }
    const double glow = m_glow.value(t);
    if (glow > 0) {
        // The light ends at the corners of the 160-point square, 113 points out. At the middle of
        // a side, 80 points out, about 29% of its strength is left.
        QRadialGradient light(m_glowAt, 80 * std::sqrt(2.0));
        light.setColorAt(0, NightPalette::withOpacity(QColor::fromRgbF(0.62f, 0.77f, 1), 0.1));
        light.setColorAt(1, NightPalette::withOpacity(QColor::fromRgbF(0.62f, 0.77f, 1), 0));
        p.save();
        p.setOpacity(m_opacity * glow);
        p.fillRect(QRectF(m_glowAt - QPointF(80, 80), QSizeF(160, 160)), light);
        p.restore();
    }
}

void SkyStarsView::paintStrip(QPainter& p, int depth, double t, double W) {
    const double scale = pixelScale();
    // The strip starts 10 points left of the view and holds the bitmap twice, side by side.
    for (int k = 0; k < m_groups; ++k) {
        const QImage& image = m_baked[depth][k];
        if (image.isNull())
            continue;
        const QSizeF size = QSizeF(image.size()) / image.devicePixelRatio();
        p.save();
        p.setOpacity(m_opacity * groupTwinkle(depth, k).opacityAt(t));
        // The first copy ends 10 points past the right edge. With a shift of -15 it would stop 5
        // points short, and the second copy carries on from there.
        for (double x : {-10.0, -10 + W})
            if (painting(p, QRectF(QPointF(x, 0), size)))
                p.drawImage(QPointF(x, 0), image);
        p.restore();
    }
    for (std::size_t j = 0; j < m_stars.size(); ++j) {
        const SkyStar& s = m_stars[j];
        if (s.depth != depth || !s.hero)
            continue;
        const double opacity = heroTwinkle(s, *s.hero).opacityAt(t);
        const double reach = heroReach(s);
        for (double x : {s.x0 - 10, s.x0 - 10 + W}) {
            if (!painting(p, QRectF(x - reach, s.y - reach, 2 * reach, 2 * reach)))
                continue;
            const QPainterPath dot = Shapes::circle({x, s.y}, s.r);
            p.save();
            p.setOpacity(m_opacity * opacity);
            BlurCache::shared().drawShadow(p, dot, starColour(s, 0.55), 2.4 * s.r, {}, scale);
            p.fillPath(dot, starColour(s, 1));
            p.restore();
        }
    }
    // Spark amounts ease on the running clock, whereas t is the twinkle's time, which stands still
    // during a pause.
    const Seconds now_ = now();
    for (const auto& [star, spark] : m_sparks) {
        const SkyStar& s = m_stars[std::size_t(star)];
        if (s.depth != depth)
            continue;
        const double a = spark.amount.value(now_);
        const double reach = sparkReach(s, a);
        // A spark waiting for its removal has shrunk to nothing and is skipped.
        if (a <= 0.001 || !painting(p, QRectF(s.x0 - 10 - reach, s.y - reach, 2 * reach, 2 * reach)))
            continue;
        // Scaled as a whole, glow included, so the blurred glow is made once per star.
        const double grow = 1 + 1.4 * a;
        // Centred on the origin, so that the scale below grows the star around its own middle: an
        // amount of 0.5 draws it 1.7 times as large.
        const QPainterPath dot = Shapes::circle({0, 0}, s.r);
        p.save();
        p.translate(s.x0 - 10, s.y);
        p.scale(grow, grow);
        p.setOpacity(m_opacity * 0.9 * a);
        BlurCache::shared().drawShadow(p, dot, starColour(s, 1), std::max(3 * s.r, 2.5), {}, scale);
        p.setOpacity(m_opacity * 0.95 * a);
        p.fillPath(dot, starColour(s, 1));
        p.restore();
    }
}

} // namespace nokto
