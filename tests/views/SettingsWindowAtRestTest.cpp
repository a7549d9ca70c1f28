#include "ui/KitView.h"
#include "settings/home/OrbButton.h"
#include "ui/Sky.h"
#include "ui/SkyStarsView.h"
#include "views/SettingsWindowFixture.h"

#include <QCoreApplication>
#include <QPaintEvent>
#include <QTimer>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace nokto {
namespace {
namespace settings_window_at_rest_test {

using namespace viewtest;

// What of a window is repainted: the area, in the window's coordinates, and how often each widget.
class RepaintCounter : public QObject {
public:
    explicit RepaintCounter(QWidget& window) : m_window(window) { qApp->installEventFilter(this); }
    ~RepaintCounter() override { qApp->removeEventFilter(this); }

    QRegion area;
    int layouts = 0; // layouts asked for again
    std::map<QWidget*, int> counts;
    std::map<QWidget*, std::vector<int>> repainted; // each widget's repaints, the pixels of each

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && event->type() == QEvent::LayoutRequest && (widget == &m_window || m_window.isAncestorOf(widget)))
            ++layouts;
        if (widget && event->type() == QEvent::Paint && (widget == &m_window || m_window.isAncestorOf(widget))) {
            ++counts[widget];
            const QRegion region = static_cast<QPaintEvent*>(event)->region().translated(widget->mapTo(&m_window, QPoint(0, 0)));
            area += region;
            int pixels = 0;
            for (const QRect& r : region)
                pixels += r.width() * r.height();
            repainted[widget].push_back(pixels);
        }
        return false;
    }

private:
    QWidget& m_window;
};

// The settings window as the program opens it, its views on the program's virtual clock and really shown
// (offscreen), so every update of a view is a repaint.
class SettingsWindowAtRestTest : public SettingsWindowFixture, public ::testing::WithParamInterface<bool> {
protected:
    QWidget host;
    void open(bool ready) {
        // Paused, the orb shows the pause symbol and no countdown.
        desk.defaults().set("enabled", Value(ready));
        // Opened from a command on a desktop nobody has touched for a while.
        desk.runLoop().advanceBy(30);
        program->controller().appWindows().openSettingsWindow(std::string("home"));
        desk.runLoop().advanceBy(0.3);
        // The window's views read the virtual clock from the start.
        setEnvironment(host, [this](EnvironmentOverrides& o) { o.clock = &desk.runLoop(); });
        root = std::make_unique<SettingsRootView>(*desk.settingsWindow().context(), &host);
        root->setLayoutFor(desk.settingsWindow().contentWidth(), 1);
        host.resize(int(desk.settingsWindow().contentWidth()), 900);
        root->resize(host.size());
        host.show();
        root->rebuildNow();
        runFor(10);
    }

    // The kit's views carry no meta-object of their own: a cast picks them out of the widgets.
    template <class T>
    std::vector<T*> all() const {
        std::vector<T*> found;
        for (QWidget* widget : root->findChildren<QWidget*>())
            if (auto* typed = dynamic_cast<T*>(widget))
                found.push_back(typed);
        return found;
    }
// Virtual time passes in steps of a quarter second; each step's events and repaints are handled, and the
    // sky draws the frame it is waiting for (its timer counts wall time, which does not pass here).
    void runFor(Seconds seconds) {
        for (Seconds t = 0; t < seconds; t += 0.25) {
            desk.runLoop().advanceBy(0.25);
            for (SkyStarsView* sky : all<SkyStarsView>())
                if (sky->isTicking())
                    sky->frame();
            QCoreApplication::processEvents();
        }
    }
    std::vector<std::string> running() const {
        std::vector<std::string> names;
        for (QTimer* timer : root->findChildren<QTimer*>())
            if (timer->isActive())
                names.push_back("timer of " + timer->parent()->objectName().toStdString() + " " +
                                typeid(*timer->parent()).name());
        for (KitView* view : all<KitView>())
            if (view->isFramePending() && view->isVisibleTo(root.get()))
                names.push_back("frame of " + view->objectName().toStdString() + " " + typeid(*view).name());
        return names;
    }
};

// Paused, the orb shows nothing that changes; ready, it counts down the seconds: once a second the ring steps on
// and the countdown inside it changes, in one redraw of that much of the window.
TEST_P(SettingsWindowAtRestTest, SettledAndUntouchedItRunsNoTimerAndRedrawsOnlyTheCountdown) {
    const bool ready = GetParam();
    {
        open(ready);
        ASSERT_EQ(all<SkyStarsView>().size(), 1u);
        const SkyStarsView* sky = all<SkyStarsView>().front();
        EXPECT_FALSE(model().skyMoving());
        EXPECT_FALSE(sky->isTicking());
        EXPECT_EQ(running(), std::vector<std::string>{}) << "nothing moves on a window left alone";

        // Five more seconds of the status refresh, which changes the countdown every second.
        RepaintCounter repaints(*root);
        runFor(5);
        EXPECT_EQ(running(), std::vector<std::string>{});
        ASSERT_EQ(all<OrbButton>().size(), 1u);
        OrbButton* orb = all<OrbButton>().front();
        const QRect orbArea(orb->mapTo(root.get(), QPoint(0, 0)), orb->size());
        EXPECT_TRUE(orbArea.contains(repaints.area.boundingRect()) || repaints.area.isEmpty())
            << "only the orb shows something that changes";
        EXPECT_EQ(repaints.layouts, 0) << "nothing shown changes its size";
        const std::vector<int>& orbRepaints = repaints.repainted[orb];
        const auto large = std::count_if(orbRepaints.begin(), orbRepaints.end(),
                                         [&](int pixels) { return pixels * 10 > orbArea.width() * orbArea.height(); });
        if (ready) {
            EXPECT_GE(repaints.counts[orb], 4) << "the ring's steps";
            EXPECT_LE(repaints.counts[orb], 5) << "one redraw a second";
            EXPECT_EQ(large, 0) << "each redraws only where the ring's end and the ticks it lights changed";
        } else {
            EXPECT_TRUE(repaints.area.isEmpty()) << "nothing shown changes";
        }
    }
}

// Just after input the stars twinkle at the screen's rate, and most frames redraw the whole sky. The page's
// views over it are copied from a picture of them, taken again now and then, not drawn on each frame.
TEST_P(SettingsWindowAtRestTest, FramesOfTheTwinklingSkyRarelyDrawTheViewsOverIt) {
    open(GetParam());
    desk.movePointer({5, 5});
    runFor(1);
    ASSERT_TRUE(model().skyMoving());
    ASSERT_EQ(all<SkyStarsView>().size(), 1u);
    SkyStarsView* sky = all<SkyStarsView>().front();
    ASSERT_TRUE(sky->isTicking());
    auto frame = [&] {
        desk.runLoop().advanceBy(1.0 / 60);
        sky->frame();
        QCoreApplication::processEvents();
    };
    for (int i = 0; i < 30; ++i)
        frame();
    RepaintCounter repaints(*root);
    const int frames = 60;
    int whole = 0;
    for (int i = 0; i < frames; ++i) {
        frame();
        whole += sky->lastFrameArea() == QRegion(sky->rect()) ? 1 : 0;
    }
    ASSERT_GT(whole, frames / 3) << "the baked stars' twinkle redraws the whole sky on most frames";
    EXPECT_GE(repaints.counts[sky], whole);
    std::vector<std::string> drawnOften;
    for (const auto& [widget, count] : repaints.counts)
        if (count > frames / 3 && !dynamic_cast<SkyStarsView*>(widget) && !dynamic_cast<Sky*>(widget) &&
            widget != root.get() && !widget->isAncestorOf(sky))
            drawnOften.push_back(typeid(*widget).name() + std::string(" ") + std::to_string(count));
    EXPECT_EQ(drawnOften, std::vector<std::string>{}) << "views over the sky drawn with its frames";
}

// Under the black nobody sees the window's chrome: the pointer is not followed there.
TEST_P(SettingsWindowAtRestTest, UnderTheBlackThePointerIsNotFollowed) {
    open(GetParam());
    program->controller().performBlackOutNow();
    runFor(2);
    ASSERT_EQ(model().hero, HeroState::black);
    ASSERT_EQ(windows->settingsWindow().level(), 0) << "the window lies under the black";
    root->rebuildNow();
    QCoreApplication::processEvents();
    EXPECT_EQ(running(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Hero, SettingsWindowAtRestTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "ready" : "paused"; });

} // namespace
} // anonymous namespace
} // namespace nokto
