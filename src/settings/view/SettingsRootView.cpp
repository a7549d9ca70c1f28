// The settings window's root view: band, sidebar, page column, sky, zoom badge and the black stage.
#include "settings/view/SettingsRootView.h"

#include "common/SettingsTable.h"
#include "common/SkyTuning.h"
#include "settings/home/TourScroll.h"
#include "settings/SettingsModel.h"
#include "settings/SettingsWindow.h"
#include "settings/SettingsWindowGeometry.h"
#include "settings/Smoothness.h"
#include "settings/view/PageSwitch.h"
#include "settings/view/SettingsSidebar.h"
#include "settings/view/WidgetFade.h"
#include "ui/CachedLayer.h"
#include "ui/KitView.h"
#include "ui/NightControls.h"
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
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nokto {

namespace {

constexpr double bandHeight = 28;

// The page column's scroll view. Without a frame or bars it has nothing of its own to draw, and neither its
// viewport nor the holder of the page fills a background: the sky shows through, and a small redraw of the page
// (the countdown's second) passes through them without a paint of their own or a look-up of their style.
class PageScroll final : public QScrollArea {
public:
    explicit PageScroll(QWidget* parent) : QScrollArea(parent) {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setWidgetResizable(true);
        viewport()->setAutoFillBackground(false);
    }
    // The holder of the page, filling nothing (a scroll view fills what it is given).
    void hold(QWidget* holder) {
        setWidget(holder);
        holder->setAutoFillBackground(false);
    }

protected:
    bool event(QEvent* event) override { return event->type() == QEvent::Paint || QScrollArea::event(event); }
    bool viewportEvent(QEvent* event) override {
        return event->type() == QEvent::Paint || QScrollArea::viewportEvent(event);
    }
};

// Our own top band, dark like the rest of the window (a window manager's frame would put a light bar over
// the black): the title in the middle and the window buttons where the desktop puts its own. Dragging the
// band moves the window; a double click maximises it or gives it back its size.
class SettingsTopBand final : public KitView {
public:
    SettingsTopBand(std::function<void()> close, WindowButtonLayout buttons, QWidget* parent)
        : KitView(parent), m_close(std::move(close)), m_buttons(std::move(buttons)) {
        setAttribute(Qt::WA_TranslucentBackground);
    }
    void setButtons(WindowButtonLayout buttons) {
        m_buttons = std::move(buttons);
        update();
    }

protected:
    QSizeF idealSize() const override { return {200, bandHeight}; }
    void paint(QPainter& p, const QSizeF& size) override {
        // Opaque: a page scrolled under the band must not show through its title or sit behind its buttons.
        p.fillRect(QRectF(0, 0, size.width(), size.height()), Qt::black);
        for (const auto& [button, rect] : placed(size.width()))
            paintButton(p, button, rect);
        p.setFont(nightFont(12, QFont::DemiBold));
        p.setPen(NightPalette::textSecondary());
        p.drawText(QRectF(0, 0, size.width(), size.height()), Qt::AlignCenter, QStringLiteral("Nokto"));
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton)
            return;
        const QPointF at = logicalPoint(event->position());
        for (const auto& [button, rect] : placed(logicalSize().width()))
            if (rect.adjusted(-3, -3, 3, 3).contains(at)) {
                press(button);
                return;
            }
        m_pressedAt = event->position();
    }
    // The move starts once the pointer leaves the press point, so a double click stays ours.
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!m_pressedAt || !(event->buttons() & Qt::LeftButton))
            return;
        if ((event->position() - *m_pressedAt).manhattanLength() < 4)
            return;
        m_pressedAt.reset();
        if (QWindow* handle = window()->windowHandle())
            handle->startSystemMove();
    }
    void mouseReleaseEvent(QMouseEvent*) override { m_pressedAt.reset(); }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton)
            press(WindowButton::maximize);
    }

private:
    static constexpr double buttonSize = 16, buttonGap = 8, edgeGap = 10;

    // Each button with where it sits: the leading ones from the left edge, the trailing ones ending at the
    // right edge, each in the desktop's order.
    std::vector<std::pair<WindowButton, QRectF>> placed(double width) const {
        std::vector<std::pair<WindowButton, QRectF>> out;
        const double top = (bandHeight - buttonSize) / 2;
        double x = edgeGap;
        for (WindowButton b : m_buttons.leading) {
            out.emplace_back(b, QRectF(x, top, buttonSize, buttonSize));
            x += buttonSize + buttonGap;
        }
        x = width - edgeGap - double(m_buttons.trailing.size()) * (buttonSize + buttonGap) + buttonGap;
        for (WindowButton b : m_buttons.trailing) {
            out.emplace_back(b, QRectF(x, top, buttonSize, buttonSize));
            x += buttonSize + buttonGap;
        }
        return out;
    }
    void paintButton(QPainter& p, WindowButton button, const QRectF& r) const {
        p.setPen(Qt::NoPen);
        p.setBrush(NightPalette::white(0.12));
        p.drawEllipse(r);
        p.setPen(QPen(NightPalette::textSecondary(), 1.2));
        p.setBrush(Qt::NoBrush);
        const QRectF glyph = r.adjusted(5, 5, -5, -5);
        switch (button) {
        case WindowButton::close:
            p.drawLine(glyph.topLeft(), glyph.bottomRight());
            p.drawLine(glyph.topRight(), glyph.bottomLeft());
            break;
        case WindowButton::maximize:
            p.drawRect(window()->isMaximized() ? glyph.adjusted(1, 1, -1, -1) : glyph);
            break;
        case WindowButton::minimize:
            p.drawLine(QPointF(glyph.left(), glyph.bottom()), QPointF(glyph.right(), glyph.bottom()));
            break;
        }
    }
    void press(WindowButton button) {
        QWidget* w = window();
        switch (button) {
        case WindowButton::close: m_close(); return;
        case WindowButton::minimize: w->showMinimized(); return;
        case WindowButton::maximize:
            if (w->isMaximized())
                w->showNormal();
            else
                w->showMaximized();
            update();
            return;
        }
    }

    std::function<void()> m_close;
    WindowButtonLayout m_buttons;
    std::optional<QPointF> m_pressedAt;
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
double qtFirstScreenHeight() {
    const QList<QScreen*> screens = QGuiApplication::screens();
    return screens.isEmpty() ? 0 : screens.front()->geometry().bottom() + 1;
}

// What the pages may show of the model besides the page itself: a page switch alone leaves it unchanged.
std::uint64_t modelFace(const SettingsModel& m) {
    std::string face;
    auto add = [&face](const auto& value) {
        face += std::to_string(value);
        face += '|';
    };
    face += m.protectionFailure.value_or("-") + '|' + m.loginError.value_or("-") + '|' + m.tutorialDemoMessage + '|';
    add(m.trusted);
    add(m.probeFailed);
    add(m.loginEnabled);
    add(int(m.hero));
    add(m.status.videoMissing);
    add(m.status.videoPageLit);
    add(m.plain);
    add(m.tutorialKeysAvailable);
    add(m.tutorialActive);
    add(int(m.tutorialStep));
    add(m.onboardingStep);
    add(m.tutorialDemoRunning);
    add(m.workFocusOn);
    add(m.iconHidden);
    add(m.shown);
    return std::hash<std::string>{}(face);
}

} // namespace

SettingsRootView::SettingsRootView(SettingsViewContext& context, QWidget* parent)
    : QWidget(parent), m_context(context), m_pages(context, {}) {
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet("nokto--SettingsRootView { background: black; }" + NightControls::styleSheet());
    // Qt's own controls on the pages (the shortcut fields, their buttons, drop-downs) take the night look.
    QPalette palette = NightControls::palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);
    setAutoFillBackground(true);
    m_modelFace = modelFace(m_context.model);
    m_skyMoving = m_context.model.skyMoving();
    m_announcementsSpoken = m_context.model.announcements;
    std::weak_ptr<bool> alive = m_alive;
    m_modelSubscription = m_context.model.observe([this, alive] {
        if (!alive.expired())
            modelChanged();
    });
    m_defaultsSubscription = m_context.defaults.onChange([this, alive] {
        if (alive.expired())
            return;
        forgetBuiltPages();
        scheduleRebuild();
    });
    m_pointerTimer = new QTimer(this);
    m_pointerTimer->setInterval(100);
    connect(m_pointerTimer, &QTimer::timeout, this, [this] { followPointer(); });
    m_badgeTimer = new QTimer(this);
    m_badgeTimer->setSingleShot(true);
    connect(m_badgeTimer, &QTimer::timeout, this, [this] {
        m_badgeShown = false;
        WidgetFade::fade(m_badge, false, WidgetFade::easeIn(0.2), !m_pages.layout().reduceMotion);
    });
    m_fadeTimer = new QTimer(this);
    m_fadeTimer->setInterval(16);
    connect(m_fadeTimer, &QTimer::timeout, this, [this] {
        const double t = (animationClock(ViewEnvironment::resolve(this)).uptime() - m_fadeStart) /
                         NightMotion::snap().duration;
        if (!m_fade || t >= 1) {
            endFade();
            return;
        }
        m_fade->setOpacity(NightMotion::snap().curve.valueForProgress(std::max(t, 0.0)));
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
    const bool zoomChanged = std::abs(before.zoom - zoom) > 0.001 && m_content;
    rebuildNow();
    if (zoomChanged) {
        m_badgeShown = true;
        WidgetFade::fade(m_badge, true, WidgetFade::easeOut(0.14), !m_pages.layout().reduceMotion);
        m_badgeTimer->start(1100);
    }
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

// A page switch alone keeps the pages built so far; any other change of the model may show on them.
void SettingsRootView::modelChanged() {
    const SettingsModel& model = m_context.model;
    if (model.announcements != m_announcementsSpoken) {
        m_announcementsSpoken = model.announcements;
        announce(this, QString::fromStdString(model.announcement));
    }
    const std::uint64_t face = modelFace(model);
    // The sky alone moving or standing still changes no page.
    const bool skyOnly = face == m_modelFace && model.skyMoving() != m_skyMoving;
    if (face != m_modelFace || (model.page() == m_shownPage && !skyOnly))
        forgetBuiltPages();
    m_modelFace = face;
    m_skyMoving = model.skyMoving();
    scheduleRebuild();
}

void SettingsRootView::forgetBuiltPages() {
    for (auto& [page, body] : m_built)
        if (body && body != m_pageBody)
            body->deleteLater();
    QPointer<QWidget> shown = m_pageBody;
    m_built.clear();
    // The page on screen stays until its replacement is built.
    m_staleShown = shown;
}

// The environment is handed down only when a value changed: telling every view of the window costs a frame.
void SettingsRootView::applyEnvironment() {
    SettingsModel& model = m_context.model;
    const SettingsPages::Layout layout = m_pages.layout();
    const Defaults& defaults = m_context.defaults;
    const int frameRate = int(settings::frameRate.read(defaults));
    const int hostMax = m_context.window.hostScreenMaxFPS();
    const Environment values{layout.zoom,
                             model.plain,
                             m_pages.blackStage(),
                             layout.contentWidth < 520,
                             settings::settingsMinimal.read(defaults),
                             settingsMotionFPS(frameRate, hostMax, hostMax == 0, highestConnectedFPS()),
                             hostMax,
                             layout.reduceMotion};
    if (m_environment == values)
        return;
    const bool first = !m_environment;
    m_environment = values;
    ViewEnvironment::modify(this, [&](EnvironmentOverrides& o) {
        o.scale = values.zoom;
        o.plain = values.plain;
        o.oledImmersed = values.immersed;
        o.compact = values.compact;
        o.calm = values.calm;
        o.flat = false;
        o.motionFPS = values.motionFPS;
        o.hostScreenMaxFPS = values.hostScreenMaxFPS;
        o.reduceMotion = values.reduceMotion;
        if (first)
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
    const ShellKey shell{layout.contentWidth, layout.zoom, m_pages.sidebarShown(),
                         settings::sidebarCompact.read(m_context.defaults), layout.reduceMotion, model.plain,
                         m_pages.blackStage()};
    if (!m_content || shell != m_shellKey) {
        const std::optional<ShellKey> before = m_shellKey;
        forgetBuiltPages();
        m_shellKey = shell;
        buildShell();
        if (before)
            animateShellChange(*before, shell);
    }
    const SidebarKey sidebar{model.page(), model.tutorialActive, int(model.tutorialStep)};
    if (sidebar != m_sidebarKey) {
        m_sidebarKey = sidebar;
        buildSidebar();
    }
    updateSky();
    showPage(model.page());
    static_cast<ZoomBadge*>(m_badge)->setPercent(int(std::lround(layout.zoom * 100)));
    placeOverlays();
    if (const std::string key = tourScrollKey(model, layout.contentWidth); key != m_tourScrollKey) {
        std::weak_ptr<bool> alive = m_alive;
        // The badge keeps a little room below the title band.
        const int coveredTop = int(std::lround((bandHeight + 8) * layout.zoom));
        scrollToTourStep(m_scroll, model, layout.reduceMotion, coveredTop, [this, alive, key] {
            if (const auto live = alive.lock(); live && *live)
                m_tourScrollKey = key;
        });
    }
    // The pointer is followed only while the window stands above the black; under it nobody sees the chrome.
    if (m_pages.blackStage() && m_context.window.level() > 0) {
        m_pointerTimer->start();
        followPointer();
    } else {
        m_pointerTimer->stop();
        showChrome(true, false);
    }
}

// The columns, the page area over the sky and the overlays, laid out for the shell's key.
void SettingsRootView::buildShell() {
    endFade();
    const double zoom = m_pages.layout().zoom;
    auto px = [zoom](double points) { return int(std::lround(points * zoom)); };
    const bool sidebarShown = m_pages.sidebarShown();
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    m_pageBody = nullptr;
    m_staleShown = nullptr;
    m_sidebar = nullptr;
    m_sidebarKey.reset();
    m_content = new QWidget(this);
    auto* columns = new QHBoxLayout(m_content);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    if (sidebarShown) {
        const bool plain = m_context.model.plain;
        const bool blackStage = m_pages.blackStage();
        const double width = settings::sidebarCompact.read(m_context.defaults) ? 60 : 210;
        m_sidebar = new Fill(plain || blackStage ? QColor(Qt::black) : NightPalette::inkRaised(), m_content);
        auto* groundLayout = new QVBoxLayout(m_sidebar);
        groundLayout->setContentsMargins(0, 0, 0, 0);
        m_sidebar->setFixedWidth(px(width));
        columns->addWidget(m_sidebar);
        const QColor line = plain ? NightPalette::white(0.45) : blackStage ? QColor(Qt::transparent) : NightPalette::fillFaint();
        auto* divider = new Fill(line, m_content);
        divider->setFixedWidth(std::max(1, px(1)));
        columns->addWidget(divider);
    }

    // The page area: the sky behind a scroll view that starts at the top of every new page.
    m_area = new QWidget(m_content);
    columns->addWidget(m_area, 1);
    m_sky = new Sky(Sky::Options{}, {}, m_area);
    auto* scroll = new PageScroll(m_area);
    m_scroll = scroll;
    auto* holder = new QWidget;
    holder->setAttribute(Qt::WA_TranslucentBackground);
    m_holder = new QVBoxLayout(holder);
    // The window's own title band lies across the top of the page column too: the page starts below it.
    const double top = std::max(sidebarShown ? 20.0 : 34.0, bandHeight + 6);
    m_holder->setContentsMargins(px(sidebarShown ? 26 : 28), px(top), px(sidebarShown ? 26 : 28), px(28));
    m_holder->addStretch(1);
    scroll->hold(holder);
    m_edgeFade = m_pages.blackStage() ? new EdgeFade(m_area) : nullptr;
    auto* stack = new QGridLayout(m_area);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(m_sky, 0, 0);
    stack->addWidget(m_scroll, 0, 0);
    if (m_edgeFade)
        stack->addWidget(m_edgeFade, 0, 0);

    if (!m_band) {
        SettingsWindow& window = m_context.window;
        m_band = new SettingsTopBand([&window] { window.close(); }, m_buttons, this);
        m_band->setObjectName("settings.topBand");
        m_badge = new ZoomBadge(this);
        m_badge->hide();
        m_rim = new Rim(this);
        m_rim->hide();
    }
    m_content->show();
}

// Switching to Advanced slides the sidebar in from the left a moment later; a change of its form fades the
// new one in, and the black stage's edge fades come in on their own curve. None of it under Reduce Motion.
void SettingsRootView::animateShellChange(const ShellKey& before, const ShellKey& now) {
    if (now.reduceMotion || !isVisible())
        return;
    if (m_sidebar && !before.sidebarShown) {
        QPointer<QWidget> sidebar = m_sidebar;
        auto* layer = new QGraphicsOpacityEffect(sidebar);
        layer->setOpacity(0);
        sidebar->setGraphicsEffect(layer);
        QTimer::singleShot(40, this, [sidebar, zoom = now.zoom] {
            if (!sidebar)
                return;
            WidgetFade::fade(sidebar, true, WidgetFade::shutter(0.22), true);
            WidgetFade::slideIn(sidebar, -12 * zoom, WidgetFade::shutter(0.22));
        });
    } else if (m_sidebar && before.compact != now.compact) {
        WidgetFade::fadeInFromNothing(m_sidebar, NightMotion::snap(), true);
    }
    if (m_edgeFade && !before.blackStage)
        WidgetFade::fadeInFromNothing(m_edgeFade, NightMotion::snapLasting(0.32), true);
}

void SettingsRootView::buildSidebar() {
    if (!m_sidebar)
        return;
    for (QWidget* old : m_sidebar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        old->hide();
        old->deleteLater();
    }
    auto* sidebar = new SettingsSidebar(m_context, m_pages, m_sidebar);
    m_sidebar->layout()->addWidget(sidebar);
    sidebar->show();
}

int SettingsRootView::skyFPS() const { return static_cast<const Sky*>(m_sky)->options().fps; }

// Stands in for the window's screen while the window has none.
int SettingsRootView::highestConnectedFPS() const {
    int highest = 0;
    for (const DisplayRefreshProfile& p : m_pages.currentScreens())
        highest = std::max(highest, int(p.activeMaxHz));
    return highest;
}

void SettingsRootView::updateSky() {
    SettingsModel& model = m_context.model;
    Sky::Options sky;
    sky.count = 320;
    sky.moving = model.skyMoving() && !model.tutorialActive;
    const int hostMax = m_context.window.hostScreenMaxFPS();
    sky.fps = settingsMotionFPS(int(settings::frameRate.read(m_context.defaults)), hostMax, hostMax == 0,
                                highestConnectedFPS());
    sky.minimal = settings::settingsMinimal.read(m_context.defaults);
    sky.live = true;
    sky.immersed = m_pages.blackStage();
    auto* view = static_cast<Sky*>(m_sky);
    const Sky::Options& now = view->options();
    if (now.count != sky.count || now.moving != sky.moving || now.fps != sky.fps || now.minimal != sky.minimal ||
        now.live != sky.live || now.immersed != sky.immersed)
        view->setOptions(sky);
    // A change of the stored tuning builds the stars' layers again; the same tuning keeps them.
    if (const SkyTuning tuning = readSkyTuning(m_context.defaults); tuning != view->tuning())
        view->setTuning(tuning);
    view->setOpacity(model.tutorialActive ? 0.22 : 0.62);
    drawOverSkyFromPictures();
}

// While the stars twinkle, the page and the band over them are drawn from pictures of them, so a frame of the
// sky does not draw every view over it again. A fade's own layer goes first; the picture comes back after it.
void SettingsRootView::drawOverSkyFromPictures() {
    const auto* sky = static_cast<const Sky*>(m_sky);
    const bool twinkling = sky && sky->options().moving && !sky->options().minimal && sky->liveStars();
    for (QWidget* over : {static_cast<QWidget*>(m_scroll), m_band}) {
        if (!over)
            continue;
        if (!over->graphicsEffect() && twinkling)
            over->setGraphicsEffect(new CachedLayer(over));
        if (auto* layer = dynamic_cast<CachedLayer*>(over->graphicsEffect()))
            layer->setEnabled(twinkling);
    }
}

// Shows `page`: the body built before when nothing changed since, else a new one. The scroll position stays
// while the page stays; another page starts at its top.
void SettingsRootView::showPage(Page page) {
    const bool samePage = page == m_shownPage && m_pageBody;
    QPointer<QWidget>& cached = m_built[page];
    if (samePage && cached == m_pageBody)
        return;
    const int scrolled = samePage ? m_scroll->verticalScrollBar()->value() : 0;
    QWidget* body = cached;
    if (!body) {
        body = nokto::pageBody(m_pages, page, m_holder->parentWidget());
        ++m_pagesBuilt;
        cached = body;
    }
    if (m_pageBody && m_pageBody != body) {
        m_holder->removeWidget(m_pageBody);
        m_pageBody->hide();
    }
    if (m_staleShown && m_staleShown != body)
        m_staleShown->deleteLater();
    m_staleShown = nullptr;
    m_holder->insertWidget(0, body);
    body->show();
    const bool switched = m_pageBody && !samePage;
    m_pageBody = body;
    m_shownPage = page;
    m_holder->activate();
    m_scroll->widget()->adjustSize();
    m_scroll->verticalScrollBar()->setValue(scrolled);
    if (switched && !m_pages.layout().reduceMotion && !m_context.model.tutorialActive && isVisible())
        fadeIn(body);
    else if (!samePage)
        endFade();
}

void SettingsRootView::fadeIn(QWidget* body) {
    endFade();
    m_fade = new QGraphicsOpacityEffect(body);
    m_fade->setOpacity(0);
    body->setGraphicsEffect(m_fade);
    m_fadeStart = animationClock(ViewEnvironment::resolve(this)).uptime();
    m_fadeTimer->start();
}

// The fade's effect goes once the page stands: an opacity layer over a whole page costs every frame.
void SettingsRootView::endFade() {
    m_fadeTimer->stop();
    if (!m_fade)
        return;
    QGraphicsOpacityEffect* fade = m_fade;
    m_fade.clear();
    for (auto& [page, body] : m_built)
        if (body && body->graphicsEffect() == fade)
            body->setGraphicsEffect(nullptr);
    if (m_pageBody && m_pageBody->graphicsEffect() == fade)
        m_pageBody->setGraphicsEffect(nullptr);
}

// At the black stage the band and the page's header bar show only while the pointer is near the window's
// top, and the rim only while it is near the window's edge.
void SettingsRootView::setButtonLayout(const WindowButtonLayout& buttons) {
    m_buttons = buttons;
    if (auto* band = dynamic_cast<SettingsTopBand*>(m_band))
        band->setButtons(buttons);
}

void SettingsRootView::showChrome(bool band, bool rim) {
    const bool animated = !m_pages.layout().reduceMotion;
    QWidget* header = m_pageBody ? m_pageBody->findChild<QWidget*>("settings.sectionHeader") : nullptr;
    const bool bandChanged = band != m_bandShown;
    if (bandChanged || !m_chromeKnown)
        WidgetFade::fade(m_band, band, NightMotion::snap(), animated && m_chromeKnown);
    // The tour's last step spotlights the header bar: it stays in sight wherever the pointer is.
    const bool headerShown = band || m_pages.tourHighlight();
    // A page shown for the first time takes the header's state at once.
    if (header && (headerShown != m_headerShown || header != m_fadedHeader || !m_chromeKnown))
        WidgetFade::fade(header, headerShown, NightMotion::snap(), animated && header == m_fadedHeader, true);
    if (rim != m_rimShown || !m_chromeKnown)
        WidgetFade::fade(m_rim, rim, WidgetFade::easeOut(0.15), animated && m_chromeKnown);
    m_fadedHeader = header;
    m_headerShown = headerShown;
    m_bandShown = band;
    m_rimShown = rim;
    m_chromeKnown = true;
    drawOverSkyFromPictures();
}

void SettingsRootView::followPointer() {
    if (!m_band)
        return;
    const double height = qtFirstScreenHeight();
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
        // Centred on the title band, over its title and clear of its window buttons at the sides: below the band
        // it would cover the page's header row (the Essentials / Advanced switch of a narrow window).
        m_badge->setGeometry((width() - hint.width()) / 2, std::max(0, (m_band->height() - hint.height()) / 2),
                             hint.width(), hint.height());
        m_badge->raise();
    }
}

void SettingsRootView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeOverlays();
}

void SettingsRootView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    QWindow* handle = window()->windowHandle();
    if (!handle || m_screenWatch)
        return;
    m_screenWatch = connect(handle, &QWindow::screenChanged, this, [this] { scheduleRebuild(); });
}

} // namespace nokto
