#include "settings/home/TourScroll.h"

#include "settings/SettingsModel.h"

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

// Where the scroll bar puts the spotlight's point a tenth down at the same point of the visible area, its top
// (the badge) never under the covered top.
int wantedValue(const QScrollArea& area, const QWidget& target, int coveredTop) {
    const int top = target.mapTo(area.widget(), QPoint(0, 0)).y();
    return std::min(top + target.height() / 10 - area.viewport()->height() / 10, top - coveredTop);
}

// Keeps the spotlight where the tour put it while the page goes on settling: a wrapped text above it that
// takes its final height a turn later moves it, and the view follows, until the user scrolls (or the next
// step's scroll takes over).
class TourTargetFollower final : public QObject {
public:
    TourTargetFollower(QScrollArea* area, QWidget* target, bool reduceMotion, int coveredTop)
        : QObject(area), m_area(area), m_target(target), m_reduceMotion(reduceMotion), m_coveredTop(coveredTop) {
        setObjectName(QStringLiteral("tour.follower"));
        m_top = topOfTarget();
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
    int topOfTarget() const { return m_target ? m_target->mapTo(m_area->widget(), QPoint(0, 0)).y() : 0; }

    // Once the layout the change asked for has run.
    void lookSoon() {
        if (m_lookPending)
            return;
        m_lookPending = true;
        QTimer::singleShot(0, this, [this] {
            m_lookPending = false;
            if (!m_area || !m_target || !m_area->widget() || !m_target->isVisible())
                return;
            const int top = topOfTarget();
            if (top == m_top)
                return;
            m_top = top;
            QScrollBar* bar = m_area->verticalScrollBar();
            moveTo(std::clamp(wantedValue(*m_area, *m_target, m_coveredTop), bar->minimum(), bar->maximum()));
        });
    }

    QPointer<QScrollArea> m_area;
    QPointer<QWidget> m_target;
    bool m_reduceMotion;
    int m_coveredTop;
    int m_top = 0;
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
