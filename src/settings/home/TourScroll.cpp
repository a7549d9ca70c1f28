#include "settings/home/TourScroll.h"

#include "settings/SettingsModel.h"

#include "ui/KitText.h"

#include <QBoxLayout>
#include <QEvent>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <optional>

namespace nokto {

std::string tourScrollKey(const SettingsModel& model, double contentWidth) {
    return std::string(rawValue(model.page())) + "|" + std::string(stepName(model.tutorialStep)) + "|" +
           (model.tutorialActive ? "on" : "off") + "|" + std::to_string(int(contentWidth));
}

namespace {

// Room kept under the bubble's Back and Next, so they do not sit on the window's edge.
constexpr int navigationRoom = 12;

// Where the scroll bar puts the spotlight's point a tenth down at the same point of the visible area, but far
// enough down that the bubble's Back and Next show without scrolling, and its top (the badge) never under the
// covered top. A spotlight taller than the visible area keeps its Back and Next in view: they move the tour on.
int wantedValue(const QScrollArea& area, const QWidget& target, int coveredTop) {
    const int top = target.mapTo(area.widget(), QPoint(0, 0)).y();
    const int visible = area.viewport()->height();
    int value = std::min(top + target.height() / 10 - visible / 10, top - coveredTop);
    if (const auto* navigation = target.findChild<QWidget*>(QStringLiteral("tour.navigation"))) {
        const int navigationBottom = navigation->mapTo(area.widget(), QPoint(0, navigation->height())).y();
        value = std::max(value, navigationBottom + navigationRoom - visible);
    }
    return value;
}

// A spotlight taller than the visible area cannot show its badge and the bubble's Back and Next at once: the
// bubble then comes up under the badge, above the control it explains, its arrow pointing down. Whether it moved.
bool raiseBubbleOfTallSpot(const QScrollArea& area, QWidget& target, int coveredTop) {
    auto* layout = qobject_cast<QBoxLayout*>(target.layout());
    auto* navigation = target.findChild<QWidget*>(QStringLiteral("tour.navigation"));
    if (!layout || !navigation || layout->count() < 3)
        return false;
    QWidget* bubble = navigation;
    while (bubble && bubble->parentWidget() != &target)
        bubble = bubble->parentWidget();
    const int at = bubble ? layout->indexOf(bubble) : -1;
    const int span = navigation->mapTo(&target, QPoint(0, navigation->height())).y() + navigationRoom;
    if (at != layout->count() - 1 || span <= area.viewport()->height() - coveredTop)
        return false;
    layout->removeWidget(bubble);
    layout->insertWidget(1, bubble);
    if (auto* pointer = target.findChild<KitText*>(QStringLiteral("tour.pointer")))
        pointer->setText(QStringLiteral("↓"));
    return true;
}

// Keeps the spotlight where the tour put it while the page goes on settling: a wrapped text above it that
// takes its final height a turn later moves it, and the view follows, until the user scrolls (or the next
// step's scroll takes over).
class TourTargetFollower final : public QObject {
public:
    TourTargetFollower(QScrollArea* area, QWidget* target, bool reduceMotion, int coveredTop)
        : QObject(area), m_area(area), m_target(target), m_reduceMotion(reduceMotion), m_coveredTop(coveredTop) {
        setObjectName(QStringLiteral("tour.follower"));
        m_place = placeOfTarget();
        area->widget()->installEventFilter(this);
        QScrollBar* bar = area->verticalScrollBar();
        connect(bar, &QScrollBar::rangeChanged, this, &TourTargetFollower::lookSoon);
        // Wheel, keys and the scroll bar's own drags are the user's: the view is theirs from then on.
        connect(bar, &QScrollBar::actionTriggered, this, &QObject::deleteLater);
    }

    void moveTo(int value) {
        QScrollBar* bar = m_area->verticalScrollBar();
        if (m_ease)
            m_ease->stop();
        if (m_reduceMotion) {
            bar->setValue(value);
            return;
        }
        m_ease = new QPropertyAnimation(bar, "value", bar);
        m_ease->setDuration(250);
        m_ease->setEasingCurve(QEasingCurve::OutCubic);
        m_ease->setEndValue(value);
        m_ease->start(QAbstractAnimation::DeleteWhenStopped);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize)
            lookSoon();
        return QObject::eventFilter(watched, event);
    }

private:
    // Its top and height: the bubble under the spotlight settling its height moves Back and Next.
    QRect placeOfTarget() const {
        return m_target ? QRect(m_target->mapTo(m_area->widget(), QPoint(0, 0)), m_target->size()) : QRect();
    }

    // Once the layout the change asked for has run.
    void lookSoon() {
        if (m_lookPending)
            return;
        m_lookPending = true;
        QTimer::singleShot(0, this, [this] {
            m_lookPending = false;
            if (!m_area || !m_target || !m_area->widget() || !m_target->isVisible())
                return;
            const QRect place = placeOfTarget();
            if (place == m_place)
                return;
            m_place = place;
            QScrollBar* bar = m_area->verticalScrollBar();
            moveTo(std::clamp(wantedValue(*m_area, *m_target, m_coveredTop), bar->minimum(), bar->maximum()));
        });
    }

    QPointer<QScrollArea> m_area;
    QPointer<QWidget> m_target;
    bool m_reduceMotion;
    int m_coveredTop;
    QRect m_place;
    bool m_lookPending = false;
    QPointer<QPropertyAnimation> m_ease;
};

// The spotlight may not be laid out yet (a window opening with the tour): try again shortly, a few times.
void scrollWhenLaidOut(QScrollArea* scroller, const QString& anchor, bool reduceMotion, int coveredTop, int attempts,
                       std::optional<int> lastTop, std::function<void()> done) {
    QPointer<QScrollArea> area = scroller;
    QTimer::singleShot(attempts == 20 ? 0 : 50, scroller, [area, anchor, reduceMotion, coveredTop, attempts, lastTop, done] {
        if (!area || !area->widget())
            return;
        QWidget* target = area->widget()->findChild<QWidget*>(anchor);
        if (!target)
            return;
        if (!area->isVisible() || !target->isVisible()) {
            if (attempts > 1)
                scrollWhenLaidOut(area, anchor, reduceMotion, coveredTop, attempts - 1, std::nullopt, done);
            return;
        }
        const int top = target->mapTo(area->widget(), QPoint(0, 0)).y();
        const int wanted = wantedValue(*area, *target, coveredTop);
        QScrollBar* bar = area->verticalScrollBar();
        // A range that does not reach the spotlight yet, or a spotlight that moved since the last look (wrapped
        // texts above it settling their heights), means the page is still being laid out.
        if ((wanted > bar->maximum() || lastTop != top) && attempts > 1) {
            scrollWhenLaidOut(area, anchor, reduceMotion, coveredTop, attempts - 1, top, done);
            return;
        }
        // Only a settled page tells a spotlight truly too tall from one still wrapping its texts.
        if (raiseBubbleOfTallSpot(*area, *target, coveredTop) && attempts > 1) {
            scrollWhenLaidOut(area, anchor, reduceMotion, coveredTop, attempts - 1, std::nullopt, done);
            return;
        }
        const int value = std::clamp(wanted, bar->minimum(), bar->maximum());
        done();
        for (QObject* before : area->findChildren<QObject*>(QStringLiteral("tour.follower"), Qt::FindDirectChildrenOnly))
            delete before;
        (new TourTargetFollower(area, target, reduceMotion, coveredTop))->moveTo(value);
    });
}

} // namespace

void scrollToTourStep(QScrollArea* scroller, const SettingsModel& model, bool reduceMotion, int coveredTop,
                      std::function<void()> done) {
    if (!scroller || !model.tutorialActive || model.page() != pageForStep(model.tutorialStep)) {
        done();
        return;
    }
    const QString anchor = QStringLiteral("tour.") + QString::fromUtf8(stepName(model.tutorialStep).data(),
                                                                       int(stepName(model.tutorialStep).size()));
    scrollWhenLaidOut(scroller, anchor, reduceMotion, coveredTop, 20, std::nullopt, std::move(done));
}

} // namespace nokto
