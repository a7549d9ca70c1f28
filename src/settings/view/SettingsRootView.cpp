// The settings window's root view: band, sidebar, page column, sky, zoom badge and the black stage.
#include "settings/view/SettingsRootView.h"

#include "common/SettingsTable.h"
#include "home/TourScroll.h"
#include "settings/SettingsModel.h"
#include "settings/SettingsWindow.h"
#include "settings/SettingsWindowGeometry.h"
#include "settings/Smoothness.h"
#include "settings/view/SettingsSidebar.h"
#include "ui/KitView.h"
#include "ui/NightFont.h"
#include "ui/NightPalette.h"
#include "ui/Sky.h"

#include <QCursor>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>

namespace nokto {

namespace {

constexpr double bandHeight = 28;

// Our own top band: minimise and close at the leading end, the title in the middle; dragging it moves the
// window.
class SettingsTopBand final : public KitView {
public:
    SettingsTopBand(std::function<void()> close, QWidget* parent)
        : KitView(parent), m_close(std::move(close)) {
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    QSizeF idealSize() const override { return {200, bandHeight}; }
    void paint(QPainter& p, const QSizeF& size) override {
        p.fillRect(QRectF(0, 0, size.width(), size.height()), QColor(0, 0, 0, 150));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xFF, 0x5F, 0x57));
        p.drawEllipse(closeRect());
        p.setBrush(QColor(0xFE, 0xBC, 0x2E));
        p.drawEllipse(minimiseRect());
        p.setPen(QPen(QColor(0, 0, 0, 150), 1.1));
        const QRectF c = closeRect().adjusted(3.5, 3.5, -3.5, -3.5);
        p.drawLine(c.topLeft(), c.bottomRight());
        p.drawLine(c.topRight(), c.bottomLeft());
        const QRectF m = minimiseRect();
        p.drawLine(QPointF(m.left() + 3, m.center().y()), QPointF(m.right() - 3, m.center().y()));
        p.setFont(nightFont(12, QFont::DemiBold));
        p.setPen(NightPalette::textSecondary());
        p.drawText(QRectF(0, 0, size.width(), size.height()), Qt::AlignCenter, QStringLiteral("Nokto"));
    }
    void mousePressEvent(QMouseEvent* event) override {
        const QPointF at = logicalPoint(event->position());
        if (closeRect().adjusted(-3, -3, 3, 3).contains(at)) {
            m_close();
            return;
        }
        if (minimiseRect().adjusted(-3, -3, 3, 3).contains(at)) {
            window()->showMinimized();
            return;
        }
        if (QWindow* handle = window()->windowHandle())
            handle->startSystemMove();
    }

private:
    static QRectF closeRect() { return {12, 8, 12, 12}; }
    static QRectF minimiseRect() { return {32, 8, 12, 12}; }
    std::function<void()> m_close;
};

// The percentage the zoom is drawn at, on a dark capsule, for a moment after each change.
class ZoomBadge final : public KitView {
public:
    explicit ZoomBadge(QWidget* parent) : KitView(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
    }
    void setPercent(int percent) {
        m_text = QString::number(percent) + "%";
        updateGeometry();
        update();
    }

protected:
    QSizeF idealSize() const override {
        return {QFontMetricsF(nightFont(12, QFont::DemiBold)).horizontalAdvance(m_text) + 24, 26};
    }
    void paint(QPainter& p, const QSizeF& size) override {
        const QRectF capsule(0.5, 0.5, size.width() - 1, size.height() - 1);
        p.setPen(QPen(NightPalette::white(0.18), 1));
        p.setBrush(QColor(14, 16, 22, int(0.94 * 255)));
        p.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
        p.setFont(nightFont(12, QFont::DemiBold));
        p.setPen(NightPalette::text());
        p.drawText(capsule, Qt::AlignCenter, m_text);
    }

private:
    QString m_text = "100%";
};

// The four edges of the page area fading to black over 28 points, at the black stage.
class EdgeFade final : public KitView {
public:
    explicit EdgeFade(QWidget* parent) : KitView(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paint(QPainter& p, const QSizeF& size) override {
        const double w = size.width(), h = size.height(), e = 28;
        auto fade = [&p](const QRectF& r, QPointF from, QPointF to) {
            QLinearGradient g(from, to);
            g.setColorAt(0, Qt::black);
            g.setColorAt(1, QColor(0, 0, 0, 0));
            p.fillRect(r, g);
        };
        fade({0, 0, w, e}, {0, 0}, {0, e});
        fade({0, h - e, w, e}, {0, h}, {0, h - e});
        fade({0, 0, e, h}, {0, 0}, {e, 0});
        fade({w - e, 0, e, h}, {w, 0}, {w - e, 0});
    }
};

// The faint rim around the window at the black stage, while the pointer is near its edge.
class Rim final : public KitView {
public:
    explicit Rim(QWidget* parent) : KitView(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paint(QPainter& p, const QSizeF& size) override {
        p.setPen(QPen(NightPalette::white(0.06), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1), 12, 12);
    }
};

// A plain fill, for the sidebar's ground and its divider.
class Fill final : public QWidget {
public:
    Fill(const QColor& colour, QWidget* parent) : QWidget(parent), m_colour(colour) {}

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), m_colour); }

private:
    QColor m_colour;
};

// The first screen's height in Qt's pixels, which turns Qt's global coordinates into screen coordinates.
double firstScreenHeight() {
    const QList<QScreen*> screens = QGuiApplication::screens();
    return screens.isEmpty() ? 0 : screens.front()->geometry().bottom() + 1;
}

} // namespace

SettingsRootView::SettingsRootView(SettingsViewContext& context, QWidget* parent)
    : QWidget(parent), m_context(context), m_pages(context, {}) {
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet("nokto--SettingsRootView { background: black; }");
    QPalette palette;
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);
    setAutoFillBackground(true);
    std::weak_ptr<bool> alive = m_alive;
    m_modelSubscription = m_context.model.observe([this, alive] {
        if (!alive.expired())
            scheduleRebuild();
    });
    m_defaultsSubscription = m_context.defaults.onChange([this, alive] {
        if (!alive.expired())
            scheduleRebuild();
    });
    m_pointerTimer = new QTimer(this);
    m_pointerTimer->setInterval(100);
    connect(m_pointerTimer, &QTimer::timeout, this, [this] { followPointer(); });
    m_badgeTimer = new QTimer(this);
    m_badgeTimer->setSingleShot(true);
    connect(m_badgeTimer, &QTimer::timeout, this, [this] {
        m_badgeShown = false;
        if (m_badge)
            m_badge->hide();
    });
}

SettingsRootView::~SettingsRootView() {
    *m_alive = false;
    m_context.model.unobserve(m_modelSubscription);
    m_context.defaults.unsubscribe(m_defaultsSubscription);
}

void SettingsRootView::setLayoutFor(double contentWidth, double zoom) {
    const SettingsPages::Layout before = m_pages.layout();
    SettingsPages::Layout layout = before;
    layout.contentWidth = contentWidth;
    layout.zoom = zoom;
    m_pages.setLayout(layout);
    if (std::abs(before.zoom - zoom) > 0.001 && m_content) {
        m_badgeShown = true;
        m_badgeTimer->start(1100);
    }
    rebuildNow();
}

void SettingsRootView::scheduleRebuild() {
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    std::weak_ptr<bool> alive = m_alive;
    QTimer::singleShot(0, this, [this, alive] {
        if (!alive.expired())
            rebuildNow();
    });
}

void SettingsRootView::applyEnvironment() {
    SettingsModel& model = m_context.model;
    const SettingsPages::Layout layout = m_pages.layout();
    const Defaults& defaults = m_context.defaults;
    const int frameRate = int(settings::frameRate.read(defaults));
    const std::vector<DisplayRefreshProfile> profiles = m_pages.currentScreens();
    int highest = 0;
    for (const DisplayRefreshProfile& p : profiles)
        highest = std::max(highest, int(p.activeMaxHz));
    const int motion = settingsMotionFPS(frameRate, 0, true, highest);
    ViewEnvironment::modify(this, [&](EnvironmentOverrides& o) {
        o.scale = layout.zoom;
        o.plain = model.plain;
        o.oledImmersed = m_pages.blackStage();
        o.compact = layout.contentWidth < 520;
        o.calm = settings::settingsMinimal.read(defaults);
        o.flat = false;
        o.motionFPS = motion;
        o.hostScreenMaxFPS = highest;
        o.reduceMotion = layout.reduceMotion;
        o.recordActivity = std::function<void()>([&model] { model.recordActivity(); });
    });
}

void SettingsRootView::rebuildNow() {
    m_rebuildPending = false;
    SettingsModel& model = m_context.model;
    SettingsPages::Layout layout = m_pages.layout();
    layout.reduceMotion = model.actions().reduceMotion();
    m_pages.setLayout(layout);
    applyEnvironment();
    const Page page = model.page();
    const int scrolled = m_scroll && page == m_builtPage ? m_scroll->verticalScrollBar()->value() : 0;
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    if (m_band)
        m_band->deleteLater();
    if (m_badge)
        m_badge->deleteLater();
    if (m_rim)
        m_rim->deleteLater();

    const double zoom = layout.zoom;
    auto px = [zoom](double points) { return int(std::lround(points * zoom)); };
    const bool sidebarShown = m_pages.sidebarShown();
    const bool blackStage = m_pages.blackStage();
    const bool plain = model.plain;

    m_content = new QWidget(this);
    auto* columns = new QHBoxLayout(m_content);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    if (sidebarShown) {
        const double width = settings::sidebarCompact.read(m_context.defaults) ? 60 : 210;
        auto* ground = new Fill(plain || blackStage ? QColor(Qt::black) : NightPalette::inkRaised(), m_content);
        auto* groundLayout = new QVBoxLayout(ground);
        groundLayout->setContentsMargins(0, 0, 0, 0);
        groundLayout->addWidget(new SettingsSidebar(m_context, m_pages, ground));
        ground->setFixedWidth(px(width));
        columns->addWidget(ground);
        const QColor line = plain ? NightPalette::white(0.45) : blackStage ? QColor(Qt::transparent) : NightPalette::fillFaint();
        auto* divider = new Fill(line, m_content);
        divider->setFixedWidth(std::max(1, px(1)));
        columns->addWidget(divider);
    }

    // The page area: the sky behind a scroll view that starts at the top of every new page.
    auto* area = new QWidget(m_content);
    columns->addWidget(area, 1);
    Sky::Options sky;
    sky.count = 320;
    sky.moving = model.skyMoving() && !model.tutorialActive;
    sky.fps = settingsMotionFPS(int(settings::frameRate.read(m_context.defaults)), 0, true, 60);
    sky.minimal = settings::settingsMinimal.read(m_context.defaults);
    sky.live = true;
    sky.immersed = blackStage;
    auto* skyView = new Sky(sky, {}, area);
    auto* skyOpacity = new QGraphicsOpacityEffect(skyView);
    skyOpacity->setOpacity(model.tutorialActive ? 0.22 : 0.62);
    skyView->setGraphicsEffect(skyOpacity);
    m_scroll = new QScrollArea(area);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    m_scroll->setStyleSheet("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }");
    auto* holder = new QWidget;
    holder->setAttribute(Qt::WA_TranslucentBackground);
    auto* holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(px(sidebarShown ? 26 : 28), px(sidebarShown ? 20 : 34), px(sidebarShown ? 26 : 28),
                                     px(28));
    m_scroll->setWidget(holder);
    m_pageBody = m_pages.pageBody(page, holder);
    holderLayout->addWidget(m_pageBody);
    holderLayout->addStretch(1);
    EdgeFade* fade = blackStage ? new EdgeFade(area) : nullptr;
    auto* stack = new QGridLayout(area);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(skyView, 0, 0);
    stack->addWidget(m_scroll, 0, 0);
    if (fade)
        stack->addWidget(fade, 0, 0);
    m_builtPage = page;

    SettingsWindow& window = m_context.window;
    m_band = new SettingsTopBand([&window] { window.close(); }, this);
    auto* badge = new ZoomBadge(this);
    badge->setPercent(int(std::lround(zoom * 100)));
    m_badge = badge;
    m_badge->setVisible(m_badgeShown);
    m_rim = new Rim(this);
    m_rim->hide();
    m_content->show();
    placeOverlays();
    m_scroll->verticalScrollBar()->setValue(scrolled);
    if (const std::string key = tourScrollKey(model, layout.contentWidth); key != m_tourScrollKey) {
        std::weak_ptr<bool> alive = m_alive;
        scrollToTourStep(m_scroll, model, layout.reduceMotion, [this, alive, key] {
            if (const auto live = alive.lock(); live && *live)
                m_tourScrollKey = key;
        });
    }
    if (blackStage && !plain) {
        m_pointerTimer->start();
        followPointer();
    } else {
        m_pointerTimer->stop();
        showChrome(true, false);
    }
}

// At the black stage the band and the page's header bar show only while the pointer is near the window's
// top, and the rim only while it is near the window's edge.
void SettingsRootView::showChrome(bool band, bool rim) {
    m_bandShown = band;
    m_band->setVisible(band);
    if (QWidget* header = m_pageBody ? m_pageBody->findChild<QWidget*>("settings.sectionHeader") : nullptr) {
        auto* fade = qobject_cast<QGraphicsOpacityEffect*>(header->graphicsEffect());
        if (!fade) {
            fade = new QGraphicsOpacityEffect(header);
            header->setGraphicsEffect(fade);
        }
        fade->setOpacity(band ? 1 : 0);
        header->setAttribute(Qt::WA_TransparentForMouseEvents, !band);
    }
    if (m_rim)
        m_rim->setVisible(rim);
}

void SettingsRootView::followPointer() {
    if (!m_band)
        return;
    const double height = firstScreenHeight();
    const QPoint global = QCursor::pos();
    const Point pointer{double(global.x()), height - double(global.y())};
    const Rect frame = m_context.window.frame();
    const bool inBand = pointerInTopBand(frame, pointer, m_bandShown, isVisible());
    const bool nearEdge = isVisible() && pointerNearEdge(frame, pointer);
    showChrome(inBand, nearEdge);
}

void SettingsRootView::placeOverlays() {
    const double zoom = m_pages.layout().zoom;
    if (m_content)
        m_content->setGeometry(rect());
    if (m_band) {
        m_band->setGeometry(0, 0, width(), int(std::lround(bandHeight * zoom)));
        m_band->raise();
    }
    if (m_rim) {
        m_rim->setGeometry(rect());
        m_rim->raise();
    }
    if (m_badge) {
        const QSize hint = m_badge->sizeHint();
        m_badge->setGeometry((width() - hint.width()) / 2, int(std::lround(14 * zoom)) + m_band->height(), hint.width(),
                             hint.height());
        m_badge->raise();
    }
}

void SettingsRootView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeOverlays();
}

} // namespace nokto
