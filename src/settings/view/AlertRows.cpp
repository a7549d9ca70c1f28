// The alert rows: "New messages", "AI agents finishing" and "Alerts light only that app".
#include "settings/view/AlertRows.h"

#include "common/SettingsTable.h"
#include "settings/view/ModePageParts.h"
#include "ui/Localizable.h"

namespace nokto {

// Static and handed the switch's value, so the wording can be had without an AlertRows object or
// any stored settings.
QString AlertRows::newMessagesDetail(bool revealsApp) {
    return localizable(revealsApp ? "Off by default. Calmly peeks that app's window once when its badge on the dock or "
                                    "panel increases, without stealing focus."
                                  : "Off by default. Lights the screen holding that app in Away, or peeks its window "
                                    "in focus modes.");
}

// With `inAlerts` the text sends the reader to the Alerts page; without it the text speaks of a
// set-up "below", so the caller must place the hook panel under the row, as AlertsPage does.
QString AlertRows::agentsFinishingDetail(bool revealsApp, bool inAlerts) {
    if (inAlerts)
        return localizable(revealsApp ? "Off by default. Calmly lights your AI app or terminal once connected in Alerts."
                                      : "Off by default. Lights the screen holding your AI app in Away, or its window "
                                        "in focus modes. Set up in Alerts.");
    return localizable(revealsApp ? "Off by default. Calmly lights your AI app or terminal when connected via the "
                                    "zero-token hook setup below."
                                  : "Off by default. Lights the screen holding your AI app in Away, or its window in "
                                    "focus modes. Requires the quick setup below.");
}

// Read from the stored settings each time a row is built, so a row's detail matches the switch as
// it stood at that moment.
bool AlertRows::revealsApp() const { return settings::newsRevealsApp.read(m_parts.context().defaults); }

// The third argument is the divider: fixed on here and off for the agents row, while
// alertsLightOnlyAppRow leaves it to its caller.
QWidget* AlertRows::newMessagesRow(QWidget* parent) {
    return m_parts.switchRow("New messages", newMessagesDetail(revealsApp()), true, settings::wakeForMessages, parent);
}

QWidget* AlertRows::agentsFinishingRow(bool inAlerts, QWidget* parent) {
    return m_parts.switchRow("AI agents finishing", agentsFinishingDetail(revealsApp(), inAlerts), false,
                             settings::wakeForAgents, parent);
}

// This switch is bound to newsRevealsApp, the setting that revealsApp() reads, so flipping it also
// changes which details the other two rows get when they are next built.
QWidget* AlertRows::alertsLightOnlyAppRow(bool divider, QWidget* parent) {
    return m_parts.switchRow("Alerts light only that app",
                             localizable("On: only that app's window lights up, next to your video. Off: in Away, only "
                                         "the screen holding that app lights up; focus modes still light only that "
                                         "app."),
                             divider, settings::newsRevealsApp, parent);
}

} // namespace nokto
