#include "films/view/EffectSlider.h"

#include "common/Localization.h"
#include "films/PreviewPlayback.h"
#include "films/view/EffectDetailPanel.h"
#include "films/view/EffectPreviewStage.h"
#include "films/view/FilmKit.h"
#include "ui/BlurCache.h"
#include "ui/Localizable.h"
#include "ui/NightFont.h"
#include "ui/NightPalette.h"
#include "ui/Symbols.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace nokto {

namespace {

constexpr Spring sliderSpring{0.34, 0.92};
constexpr Spring chipSpring{0.28, 0.86};
constexpr double dragThreshold = 6;
constexpr double chevronSize = 36;

QString effectTitle(WakeEffect effect) {
    return localizable(QString::fromUtf8(title(effect).data(), qsizetype(title(effect).size())));
}

} // namespace

// The rail of cards with its previous and next buttons; it takes the clicks and drags of the whole block.
class EffectSlider::Rail final : public KitView {
public:
    Rail(EffectSlider& owner, double availableWidth) : KitView(&owner), m_owner(owner), m_height(EffectSliderModel::railHeight(availableWidth)) {
        setFocusPolicy(Qt::NoFocus);
        m_position.jump(owner.m_model.focusPosition());
        m_placing.setInterval(16);
        connect(&m_placing, &QTimer::timeout, this, [this] {
            placeCards();
            if (!m_position.isAnimating(now()))
                m_placing.stop();
        });
    }

    void sync() {
        EffectSliderModel& model = m_owner.m_model;
        m_placing.start();
        const int p = model.focusPosition();
        m_position.set(p, model.motionAllowed() ? Animation(sliderSpring) : Animation(), now(),
                       environment().reduceMotion);
        for (int i = 0; i < int(model.all().size()); ++i) {
            const bool live = std::abs(i - p) < 3;
            auto it = m_cards.find(i);
            if (live && it == m_cards.end()) {
                auto* stage = new EffectPreviewStage(m_owner.m_playback, model.all()[std::size_t(i)], model.speed(),
                                                     m_owner.m_gpu, this);
                stage->setAttribute(Qt::WA_TransparentForMouseEvents);
                stage->show();
                it = m_cards.emplace(i, stage).first;
            } else if (!live && it != m_cards.end()) {
                it->second->deleteLater();
                m_cards.erase(it);
                continue;
            }
            if (it == m_cards.end())
                continue;
            it->second->setSpeed(model.speed());
            it->second->setActiveSlide(i == p);
            it->second->setChosen(model.all()[std::size_t(i)] == model.chosenEffect());
            it->second->setWindowShown(m_windowShown);
            it->second->setCardOpacity(i == p ? 1 : 0.38);
        }
        placeCards();
        update();
    }

    EffectPreviewStage* card(int position) const {
        const auto it = m_cards.find(position);
        return it == m_cards.end() ? nullptr : it->second;
    }

    void setWindowShown(bool shown) {
        m_windowShown = shown;
        sync();
    }

    // As wide as the page column gives it, however narrow.
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    QSizeF idealSize() const override { return {600, m_height}; }

    void paint(QPainter& p, const QSizeF& size) override {
        EffectSliderModel& model = m_owner.m_model;
        const int focus = model.focusPosition();
        for (int i = 0; i < int(model.all().size()); ++i) {
            const QRectF r = cardRect(i, size);
            if (model.all()[std::size_t(i)] == model.chosenEffect())
                BlurCache::shared().drawShadow(p, FilmKit::roundedPath(r, EffectPreviewStage::cornerRadius),
                                               NightPalette::withOpacity(NightPalette::accent(), 0.3), 16, {},
                                               FilmKit::pixelScale(p));
            if (!m_cards.count(i)) {
                p.save();
                p.setOpacity(i == focus ? 1 : 0.38);
                p.fillPath(FilmKit::roundedPath(r, EffectPreviewStage::cornerRadius), Qt::black);
                p.restore();
            }
        }
        paintChevron(p, previousButton(size), true, focus > 0);
        paintChevron(p, nextButton(size), false, focus < int(model.all().size()) - 1);
        if (m_position.isAnimating(now()) || m_owner.m_model.drag() != 0)
            requestFrame();
    }

    void resizeEvent(QResizeEvent* event) override {
        KitView::resizeEvent(event);
        placeCards();
    }

    void mousePressEvent(QMouseEvent* event) override {
        m_pressAt = logicalPoint(event->position());
        m_dragging = false;
        m_tracker.reset();
        m_tracker.add(m_pressAt, now());
    }

    void mouseMoveEvent(QMouseEvent* event) override {
        const QPointF at = logicalPoint(event->position());
        m_tracker.add(at, now());
        if (!m_dragging && std::abs(at.x() - m_pressAt.x()) < dragThreshold && std::abs(at.y() - m_pressAt.y()) < dragThreshold)
            return;
        m_dragging = true;
        environment().recordActivity();
        m_owner.m_model.dragChanged(at.x() - m_pressAt.x());
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        const QPointF at = logicalPoint(event->position());
        EffectSliderModel& model = m_owner.m_model;
        if (m_dragging) {
            m_tracker.add(at, now());
            model.dragEnded(m_tracker.predictedEnd().x() - m_pressAt.x(), logicalSize().width());
            m_dragging = false;
            return;
        }
        environment().recordActivity();
        const QSizeF size = logicalSize();
        const int focus = model.focusPosition();
        if (focus > 0 && previousButton(size).contains(at))
            model.select(focus - 1);
        else if (focus < int(model.all().size()) - 1 && nextButton(size).contains(at))
            model.select(focus + 1);
        else if (const std::optional<int> hit = cardAt(at, size))
            *hit == focus ? model.playFocus() : model.select(*hit);
    }

private:
    // The row's shift: the focus card centred, moving with the spring, plus the live drag.
    double offset() const {
        const double W = logicalSize().width();
        const double w = EffectSliderModel::slotWidth(W);
        return (W - w) / 2 - w * m_position.value(now()) + m_owner.m_model.drag();
    }

    QRectF cardRect(int i, const QSizeF& size) const {
        const double w = EffectSliderModel::slotWidth(size.width());
        const double cardW = std::max(w - 20, 1.0);
        const double cardH = std::min(cardW * 10 / 16, size.height() - 28);
        const QRectF full(offset() + i * w + 10, (size.height() - cardH) / 2, cardW, cardH);
        if (i == m_owner.m_model.focusPosition())
            return full;
        const QPointF c = full.center();
        return QRectF(c.x() - full.width() * 0.43, c.y() - full.height() * 0.43, full.width() * 0.86, full.height() * 0.86);
    }

    std::optional<int> cardAt(QPointF at, const QSizeF& size) const {
        for (int i = 0; i < int(m_owner.m_model.all().size()); ++i)
            if (cardRect(i, size).contains(at))
                return i;
        return std::nullopt;
    }

    void placeCards() {
        const QSizeF size = logicalSize();
        for (const auto& [i, stage] : m_cards) {
            const QRectF r = cardRect(i, size);
            stage->setGeometry(QRectF(r.topLeft() * scale(), r.size() * scale()).toRect());
        }
    }

    QRectF previousButton(const QSizeF& size) const { return {4, (size.height() - chevronSize) / 2, chevronSize, chevronSize}; }
    QRectF nextButton(const QSizeF& size) const {
        return {size.width() - 4 - chevronSize, (size.height() - chevronSize) / 2, chevronSize, chevronSize};
    }

    // The previous button is the next one's chevron mirrored.
    void paintChevron(QPainter& p, const QRectF& circle, bool pointsLeft, bool shown) {
        if (!shown)
            return;
        QPainterPath disc;
        disc.addEllipse(circle);
        p.fillPath(disc, QColor::fromRgbF(0, 0, 0, 0.55f));
        p.strokePath(disc, QPen(NightPalette::fill(), 1));
        p.save();
        p.translate(circle.center());
        if (pointsLeft)
            p.scale(-1, 1);
        Symbols::draw(p, QStringLiteral("chevron.right"), circle.translated(-circle.center()), 14, NightPalette::text(), 1.4);
        p.restore();
    }

    EffectSlider& m_owner;
    double m_height;
    AnimatedValue m_position;
    std::map<int, EffectPreviewStage*> m_cards;
    bool m_windowShown = true;
    QPointF m_pressAt;
    bool m_dragging = false;
    VelocityTracker m_tracker;
    // Moves the live cards with the rail while it slides or follows a drag.
    QTimer m_placing;
};

// The strip of chips under the rail, one per effect, with the highlight sliding to the chip in focus.
class EffectSlider::ChipStrip final : public KitView {
public:
    explicit ChipStrip(EffectSlider& owner) : KitView(&owner), m_owner(owner) {
        setObjectName(QStringLiteral("effects.selector.rail"));
        m_highlight.jump(owner.m_model.focusPosition());
    }

    void sync() {
        m_highlight.set(m_owner.m_model.focusPosition(), Animation(chipSpring), now(), environment().reduceMotion);
        update();
    }

    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    QSizeF idealSize() const override { return {600, 32}; }

    void paint(QPainter& p, const QSizeF& size) override {
        const EnvironmentValues env = environment();
        const QRectF strip(0, 0, size.width(), 32);
        const QPainterPath shape = FilmKit::roundedPath(strip, 16);
        p.fillPath(shape, env.plain || env.oledImmersed ? QColor(Qt::black) : QColor(11, 12, 15));
        const double edge = env.plain ? 1.5 : 1;
        p.strokePath(FilmKit::roundedPath(strip.adjusted(edge / 2, edge / 2, -edge / 2, -edge / 2), 16 - edge / 2),
                     QPen(env.plain ? QColor(Qt::white) : env.oledImmersed ? NightPalette::fill() : NightPalette::stroke(), edge));
        const auto& all = m_owner.m_model.all();
        const int focus = m_owner.m_model.focusPosition();
        const QRectF slide = chipRect(m_highlight.value(now()), size);
        const QPainterPath highlight = FilmKit::roundedPath(slide, 13);
        p.fillPath(highlight, env.plain ? NightPalette::white(0.22) : NightPalette::withOpacity(NightPalette::accent(), 0.18));
        p.strokePath(highlight, QPen(env.plain ? QColor(Qt::white) : NightPalette::withOpacity(NightPalette::accent(), 0.78),
                                     env.plain ? 1.25 : 1));
        const double fontScale = std::clamp(chipShare(size), 0.75, 1.0);
        for (int i = 0; i < int(all.size()); ++i) {
            const bool isFocus = i == focus;
            const QRectF chip = chipRect(i, size).adjusted(chipPadding, 0, -chipPadding, 0);
            QFont font = nightFont(10.5, isFocus ? QFont::DemiBold : QFont::Medium);
            const QString text = effectTitle(all[std::size_t(i)]);
            if (fontScale < 1)
                font.setPixelSize(std::max(1, int(std::floor(10.5 * fontScale))));
            p.setFont(font);
            p.setPen(isFocus ? NightPalette::accentPale() : NightPalette::textSecondary());
            p.drawText(chip, Qt::AlignCenter, QFontMetricsF(font).elidedText(text, Qt::ElideRight, chip.width()));
        }
        if (m_highlight.isAnimating(now()))
            requestFrame();
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        const QPointF at = logicalPoint(event->position());
        const auto& all = m_owner.m_model.all();
        for (int i = 0; i < int(all.size()); ++i)
            if (chipRect(i, logicalSize()).contains(at)) {
                environment().recordActivity();
                m_owner.m_model.select(i);
                return;
            }
    }

private:
    static constexpr double chipPadding = 5;

    // A chip's title at its widest weight, with the chip's padding.
    double naturalWidth(int i) const {
        const QString text = effectTitle(m_owner.m_model.all()[std::size_t(i)]);
        return QFontMetricsF(nightFont(10.5, QFont::DemiBold)).horizontalAdvance(text) + 2 * chipPadding;
    }

    double chipsRoom(const QSizeF& size) const {
        return size.width() - 6 - 2 * (double(m_owner.m_model.all().size()) - 1);
    }

    // The room the chips have over what their titles need: above 1 the spare room is shared out evenly, below 1
    // every chip (and its title's font) narrows by that much.
    double chipShare(const QSizeF& size) const {
        double natural = 0;
        for (int i = 0; i < int(m_owner.m_model.all().size()); ++i)
            natural += naturalWidth(i);
        return natural > 0 ? chipsRoom(size) / natural : 1;
    }

    // Each chip as wide as its title needs, so a long title ("Black Hole") reads whole beside short ones.
    QRectF chipAt(int index, const QSizeF& size) const {
        const int count = int(m_owner.m_model.all().size());
        const double share = chipShare(size);
        const double spare = share > 1 ? (chipsRoom(size) - chipsRoom(size) / share) / count : 0;
        const auto width = [&](int i) { return share > 1 ? naturalWidth(i) + spare : naturalWidth(i) * share; };
        double left = 3;
        for (int i = 0; i < index; ++i)
            left += width(i) + 2;
        return {left, 3, width(index), 26};
    }

    // Between two chips while the highlight slides.
    QRectF chipRect(double position, const QSizeF& size) const {
        const int last = int(m_owner.m_model.all().size()) - 1;
        const int from = std::clamp(int(std::floor(position)), 0, last);
        const int to = std::min(from + 1, last);
        const double along = std::clamp(position - from, 0.0, 1.0);
        const QRectF a = chipAt(from, size), b = chipAt(to, size);
        return {a.left() + (b.left() - a.left()) * along, 3, a.width() + (b.width() - a.width()) * along, 26};
    }

    EffectSlider& m_owner;
    AnimatedValue m_highlight;
};

EffectSlider::EffectSlider(PreviewPlayback& playback, RunLoop& runLoop, Defaults& defaults, double availableWidth,
                           QWidget* parent, ProgramGpuEffects* gpu)
    : QWidget(parent), m_model(playback, runLoop, defaults), m_playback(playback), m_gpu(gpu) {
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_rail = new Rail(*this, availableWidth);
    m_chips = new ChipStrip(*this);
    m_panel = new EffectDetailPanel(m_model, playback, this);
    layout->addWidget(m_rail);
    layout->addSpacing(14);
    layout->addWidget(m_chips);
    layout->addSpacing(12);
    layout->addWidget(m_panel);
    layout->addStretch(1);
    m_subscription = m_model.onChange([this] { modelChanged(); });
    m_panelFor = m_model.focusPosition();
    modelChanged();
}

EffectSlider::~EffectSlider() { m_model.unsubscribe(m_subscription); }

EffectPreviewStage* EffectSlider::card(int position) const { return m_rail->card(position); }

void EffectSlider::setWindowShown(bool shown) { m_rail->setWindowShown(shown); }

void EffectSlider::modelChanged() {
    m_rail->sync();
    m_chips->sync();
    setAccessibleName(QString::fromStdString(m_model.accessibilityLabel(uiLanguageCode())));
    // The panel's own buttons change the model: it is rebuilt once their action has returned.
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    QTimer::singleShot(0, this, [this] {
        m_rebuildPending = false;
        m_panel->rebuild();
    });
}

void EffectSlider::keyPressEvent(QKeyEvent* event) {
    const int focus = m_model.focusPosition();
    if (event->modifiers() == Qt::NoModifier && event->key() == Qt::Key_Left && focus > 0)
        m_model.select(focus - 1);
    else if (event->modifiers() == Qt::NoModifier && event->key() == Qt::Key_Right &&
             focus < int(m_model.all().size()) - 1)
        m_model.select(focus + 1);
    else
        QWidget::keyPressEvent(event);
}

void EffectSlider::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_rail->sync();
    if (m_onScreen)
        return;
    m_onScreen = true;
    m_model.appeared();
}

// Moving the slider into a page built again hides and shows it within one turn of the event loop: it has left
// the screen only when it is still hidden on the next turn.
void EffectSlider::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    QTimer::singleShot(0, this, [this] {
        if (isVisible() || !m_onScreen)
            return;
        m_onScreen = false;
        m_model.disappeared();
    });
}

} // namespace nokto
