#include "home/TourScroll.h"

#include "settings/SettingsModel.h"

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
        const int wanted = std::min(top + target->height() / 10 - area->viewport()->height() / 10, top - coveredTop);
        QScrollBar* bar = area->verticalScrollBar();
        // A range that does not reach the spotlight yet, or a spotlight that moved since the last look (wrapped
        // texts above it settling their heights), means the page is still being laid out.
        if ((wanted > bar->maximum() || lastTop != top) && attempts > 1) {
            scrollWhenLaidOut(area, anchor, reduceMotion, coveredTop, attempts - 1, top, done);
            return;
        }
        const int value = std::clamp(wanted, bar->minimum(), bar->maximum());
        done();
        if (reduceMotion) {
            bar->setValue(value);
            return;
        }
        auto* ease = new QPropertyAnimation(bar, "value", bar);
        ease->setDuration(250);
        ease->setEasingCurve(QEasingCurve::OutCubic);
        ease->setEndValue(value);
        ease->start(QAbstractAnimation::DeleteWhenStopped);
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
