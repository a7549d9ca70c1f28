/*
 * Keeps a label in step with the statistics: it observes the model from construction to
 * destruction, and refresh() rebuilds the sentence on each notification.
 */
#include "settings/home/StatLine.h"

#include "common/Localization.h"
#include "settings/RestedTexts.h"
#include "ui/Localizable.h"
#include "ui/NightPalette.h"

namespace nokto {

StatLine::StatLine(StatsModel& stats, QWidget* parent)
    : KitText({}, 12, QFont::Normal, NightPalette::textTertiary(), parent), m_stats(stats) {
    setFit(Fit::wrap);
    m_subscription = m_stats.observe([this] { refresh(); });
    refresh();
}

// Unsubscribing keeps the model, which has to outlive the label, from calling into a destroyed
// object.
StatLine::~StatLine() { m_stats.unobserve(m_subscription); }

void StatLine::refresh() {
    setText(localizable(QString::fromStdString(statLineText(m_stats.text(), uiLanguageCode()))));
}

} // namespace nokto
