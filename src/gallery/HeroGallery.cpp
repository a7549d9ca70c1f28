/*
 * Draws the hero's components into PNG files and opens a live window around the orb button for a
 * test to drive. The renders are recipes in a list built once; writeRenders has hostFor turn each
 * into an off-screen host that is laid out, shown and moved on in time before it is grabbed.
 * Renders and live window share one set of sample figures. The live window does not use the render
 * clock: a timer compares its title and swollen stars with what was last printed and reports the
 * differences.
 */
#include "gallery/HeroGallery.h"

#include "settings/home/EssentialsRestedPill.h"
#include "settings/home/OrbButton.h"
#include "settings/home/StatLine.h"
#include "settings/StatsModel.h"
#include "settings/view/SidebarRestedCard.h"
#include "ui/NightPalette.h"
#include "ui/Orb.h"
#include "ui/PillButton.h"
#include "ui/Sky.h"
#include "ui/SkyStarsView.h"
#include "ui/ViewEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QHoverEvent>
#include <QPainter>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace nokto {

namespace {

// The figures every statistics render shows: 12 minutes today, a day and an hour in all, counting down 1:05.
StatsModel& sampleStats() {
    // The initialiser of `filled` runs on the first call only; later calls hand out the same
    // object, so a change made through the reference shows in every later use. 754 s is 12 min 34
    // s, 90000 s is 86400 + 3600, and 65 s is 1:05. The text is a fixed string, so a change of the
    // figures must be made there too.
    static StatsModel stats;
    static const bool filled = [] {
        stats.setRestedSeconds(754);
        stats.setTotalRestedSeconds(90000);
        stats.setRestedSince(std::string("Mar 3, 2026"));
        stats.setLeft(65);
        stats.setProgress(0.35);
        stats.setText("Screens rested today: 12 min · black in 1:05");
        return true;
    }();
    (void)filled;
    return stats;
}

// The renders' animation clock: it stands still until a render moves it past its animations.
class RenderClock final : public Clock {
public:
    Seconds uptime() const override { return m_uptime; }
    // A fixed offset keeps wall time and uptime in step, so one advance moves both: uptime 100
    // goes with 1800000100.
    WallTime now() const override { return 1.8e9 + m_uptime; }
    void advance(Seconds by) { m_uptime += by; }

private:
    Seconds m_uptime = 100;
};

// The hosts' environments hold a pointer to this clock, so it has to outlive them. It is never set
// back: each render starts where the one before left it.
RenderClock& renderClock() {
    static RenderClock clock;
    return clock;
}

// A host with the night backdrop (pure black when plain) holding one component at its ideal size, or at a
// given size.
class RenderHost final : public QWidget {
public:
    // WA_DontShowOnScreen lets show() run without a window appearing on the desktop. The overrides
    // are set here because hostFor makes the component right after, and it should find them from
    // its construction on.
    explicit RenderHost(bool plain) {
        setAttribute(Qt::WA_DontShowOnScreen);
        ViewEnvironment::modify(this, [plain](EnvironmentOverrides& o) {
            o.plain = plain;
            o.clock = &renderClock();
        });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), ViewEnvironment::resolve(this).plain ? QColor(Qt::black) : NightPalette::ink());
    }
};

// `make` runs only when hostFor asks for the component and has to parent it to the given host,
// which then owns it. `then` is an optional step for a component already laid out and shown. A
// width or height of 0 in `size` leaves that side to the component.
struct Render {
    QString name;
    bool plain = false;
    std::function<QWidget*(QWidget* host)> make;
    QSize size; // empty: the component's ideal size
    std::function<void(QWidget*)> then = {};
};

// Both events are sent, not posted, so the target has handled them when this returns. The enter
// comes from (-1, -1), outside the target, and the move then stays on the same point.
void sendHover(QWidget* target, QPointF at) {
    QHoverEvent enter(QEvent::HoverEnter, at, target->mapToGlobal(at), QPointF(-1, -1));
    QCoreApplication::sendEvent(target, &enter);
    QHoverEvent move(QEvent::HoverMove, at, target->mapToGlobal(at), at);
    QCoreApplication::sendEvent(target, &move);
}

void addOrbs(std::vector<Render>& all) {
    for (HeroState state : {HeroState::ready, HeroState::black, HeroState::paused, HeroState::permission})
        for (bool plain : {false, true})
            for (bool halo : {true, false}) {
                // Four states, plain or not, with or without halo, make 16 names; a plain one
                // without halo ends in "-plain-nohalo". The raw name is passed with its length, so
                // it need not be zero-terminated.
                const QString name = QStringLiteral("orb-%1%2%3")
                                         .arg(QString::fromUtf8(rawValue(state).data(), qsizetype(rawValue(state).size())),
                                              plain ? QStringLiteral("-plain") : QString(),
                                              halo ? QString() : QStringLiteral("-nohalo"));
                all.push_back({name, plain, [state, halo](QWidget* host) -> QWidget* { return new Orb(state, 120, halo, host); }});
            }
}

void addSkies(std::vector<Render>& all) {
    all.push_back({"sky-still", false, [](QWidget* host) -> QWidget* {
                       return new Sky({.count = 320, .moving = false, .fps = 60, .live = false}, {}, host);
                   }, QSize(900, 760)});
    all.push_back({"sky-live", false, [](QWidget* host) -> QWidget* {
                       return new Sky({.count = 320, .moving = false, .fps = 60, .live = true}, {}, host);
                   }, QSize(900, 760)});
    all.push_back({"sky-plain", true, [](QWidget* host) -> QWidget* {
                       return new Sky({.count = 320, .moving = true, .fps = 60, .live = false}, {}, host);
                   }, QSize(900, 760)});
}

void addStats(std::vector<Render>& all) {
    // The recipes outlive this function, so they capture the lambda by value. Each call makes a
    // new button whose click does nothing.
    auto replay = [](QWidget* host) { return new PillButton("Replay tour", false, true, [] {}, host); };
    all.push_back({"stats-card-full", false, [replay](QWidget* host) -> QWidget* {
                       return new SidebarRestedCard(sampleStats(), {}, replay(host), host);
                   }, QSize(240, 0)});
    all.push_back({"stats-card-compact", false, [replay](QWidget* host) -> QWidget* {
                       return new SidebarRestedCard(sampleStats(), {.compact = true}, replay(host), host);
                   }});
    all.push_back({"stats-pill", false, [](QWidget* host) -> QWidget* { return new EssentialsRestedPill(sampleStats(), false, host); }});
    all.push_back({"stats-line", false, [](QWidget* host) -> QWidget* { return new StatLine(sampleStats(), host); }, QSize(360, 0)});
}

void addOrbButtons(std::vector<Render>& all) {
    all.push_back({"orbbutton-countdown", false, [](QWidget* host) -> QWidget* {
                       return new OrbButton(sampleStats(), HeroState::ready, 160, std::nullopt, [] {}, host);
                   }});
    all.push_back({"orbbutton-hovered", false, [](QWidget* host) -> QWidget* {
                       // The cast in the extra step holds because this recipe's `make` returns an
                       // OrbButton. The hover point is 40 across and 30 down from the corner of
                       // the button's own rectangle, not of the widget.
                       return new OrbButton(sampleStats(), HeroState::ready, 160, std::nullopt, [] {}, host);
                   }, QSize(), [](QWidget* button) { sendHover(button, static_cast<OrbButton*>(button)->buttonRect().topLeft() + QPointF(40, 30)); }});
    all.push_back({"orbbutton-paused", false, [](QWidget* host) -> QWidget* {
                       return new OrbButton(sampleStats(), HeroState::paused, 160, std::nullopt, [] {}, host);
                   }});
}

const std::vector<Render>& renders() {
    // Built on first use, in the order the files are written: 16 orbs, 3 skies, 4 statistics views
    // and 3 orb buttons, 26 in all.
    static const std::vector<Render> all = [] {
        std::vector<Render> list;
        addOrbs(list);
        addSkies(list);
        addStats(list);
        addOrbButtons(list);
        return list;
    }();
    return all;
}

// The caller owns the returned host, and the component goes with it.
QWidget* hostFor(const Render& r) {
    auto* host = new RenderHost(r.plain);
    QWidget* component = r.make(host);
    QSize size = component->sizeHint();
    // The width is settled first because the height may depend on it. A size of (240, 0) fixes the
    // width at 240 and asks heightForWidth(240), or keeps the hint's height when the component has
    // no such rule.
    if (r.size.width() > 0)
        size.setWidth(r.size.width());
    if (r.size.height() > 0)
        size.setHeight(r.size.height());
    else if (component->hasHeightForWidth())
        size.setHeight(component->heightForWidth(size.width()));
    // A margin of 16 on every side: a 900 x 760 sky gets a 932 x 792 host.
    component->setGeometry(QRect(QPoint(16, 16), size));
    host->resize(size + QSize(32, 32));
    host->show();
    // Runs before the clock moves on, so that an animation it starts has those 2 seconds to
    // finish.
    if (r.then)
        r.then(component);
    // Every change has landed when the picture is taken.
    renderClock().advance(2);
    return host;
}

} // namespace

QStringList HeroGallery::writeRenders(const QString& folder) {
    QDir().mkpath(folder);
    QStringList written;
    for (const Render& r : renders()) {
        // Each host is deleted before the next one is made. A picture that cannot be saved is left
        // out of the returned names, and the rest are still written.
        std::unique_ptr<QWidget> host(hostFor(r));
        const QString name = r.name + QStringLiteral(".png");
        if (host->grab().toImage().save(QDir(folder).filePath(name)))
            written << name;
    }
    return written;
}

// The window has no parent, so the caller owns it. Sky and button are placed once, without a
// layout, and do not follow a later resize. The sky is created first so that the button lies above
// it.
QWidget* HeroGallery::makeOrbWindow() {
    auto* window = new QWidget;
    window->setWindowTitle(QStringLiteral("Nokto orb"));
    window->setAutoFillBackground(true);
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, Qt::black);
    window->setPalette(palette);
    auto* sky = new Sky({.count = 120, .moving = false, .fps = 60, .live = true}, {}, window);
    auto* button = new OrbButton(sampleStats(), HeroState::ready, 160, std::nullopt,
                                 [] { std::printf("orb clicked\n"), std::fflush(stdout); }, window);
    // reportOrbTarget finds the button by this name; change both together.
    button->setObjectName(QStringLiteral("gallery.orb"));
    window->resize(460, 400);
    sky->setGeometry(window->rect());
    button->resize(button->sizeHint());
    button->move((window->width() - button->width()) / 2, (window->height() - button->height()) / 2);
    // Tells the test every change of the title, as a screen reader would hear it.
    auto* watch = new QTimer(window);
    // Shared pointers let the last printed values survive from one timeout to the next. The title
    // starts empty and the count at 0, so a first non-empty title is printed but a count of 0 is
    // not.
    auto last = std::make_shared<std::string>();
    auto lastSwollen = std::make_shared<int>(0);
    QObject::connect(watch, &QTimer::timeout, window, [button, sky, last, lastSwollen] {
        const std::string title = button->texts().title;
        if (title != *last) {
            *last = title;
            std::printf("orb title %s\n", title.c_str());
        }
        const int swollen = sky->liveStars() ? int(sky->liveStars()->swollen().size()) : 0;
        if (swollen != *lastSwollen) {
            *lastSwollen = swollen;
            std::printf("sky swollen %d\n", swollen);
        }
        std::fflush(stdout);
    });
    // A change that comes and goes between two looks 50 ms apart is not reported. The timer does
    // not wait for reportOrbTarget, so a title line can come before "ready".
    watch->start(50);
    return window;
}

// Call it once the window is shown, since the position is read in screen coordinates at that
// moment. "ready" comes last, so a reader waiting for it already has the target; it is printed
// even when no button is found.
void HeroGallery::reportOrbTarget(QWidget* window) {
    if (auto* button = window->findChild<OrbButton*>(QStringLiteral("gallery.orb"))) {
        const QRect square = button->buttonRect().toRect();
        const QPoint origin = button->mapToGlobal(square.topLeft());
        std::printf("target orb %d %d %d %d\n", origin.x(), origin.y(), square.width(), square.height());
    }
    std::printf("ready\n");
    std::fflush(stdout);
}

} // namespace nokto
