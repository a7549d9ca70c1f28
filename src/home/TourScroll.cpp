#include "home/TourScroll.h"

#include "settings/SettingsModel.h"

#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace nokto {

std::string tourScrollKey(const SettingsModel& model, double contentWidth) {
    return std::string(rawValue(model.page())) + "|" + std::string(stepName(model.tutorialStep)) + "|" +
           (model.tutorialActive ? "on" : "off") + "|" + std::to_string(int(contentWidth));
}

void scrollToTourStep(QScrollArea* scroller, const SettingsModel& model, bool reduceMotion) {
    if (!scroller || !model.tutorialActive || model.page() != pageForStep(model.tutorialStep))
        return;
    const QString anchor = QStringLiteral("tour.") + QString::fromUtf8(stepName(model.tutorialStep).data(),
                                                                       int(stepName(model.tutorialStep).size()));
    QPointer<QScrollArea> area = scroller;
    QTimer::singleShot(0, scroller, [area, anchor, reduceMotion] {
        if (!area || !area->widget())
            return;
        QWidget* target = area->widget()->findChild<QWidget*>(anchor);
        if (!target || !target->isVisible())
            return;
        const int top = target->mapTo(area->widget(), QPoint(0, 0)).y();
        const int wanted = top + target->height() / 10 - area->viewport()->height() / 10;
        QScrollBar* bar = area->verticalScrollBar();
        const int value = std::clamp(wanted, bar->minimum(), bar->maximum());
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

} // namespace nokto
