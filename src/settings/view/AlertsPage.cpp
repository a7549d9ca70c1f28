// The Alerts page.
#include "settings/view/AlertsPage.h"

#include "common/BuiltInTables.h"
#include "common/SettingsTable.h"
#include "settings/SettingsModel.h"
#include "settings/view/AlertRows.h"
#include "settings/view/HookSetupPanel.h"
#include "settings/view/ModePageParts.h"
#include "ui/Localizable.h"
#include "ui/NightPalette.h"
#include "ui/Row.h"
#include "ui/SectionLabel.h"
#include "ui/Switch.h"

#include <QGraphicsOpacityEffect>
#include <QVBoxLayout>

namespace nokto {

namespace {

// The message apps: the stored lines, or the built-in messaging apps while nothing is stored.
std::vector<std::string> messageAppIds(const Defaults& defaults) {
    // The test is on the stored text and not on the number of lines: a stored text that yields no
    // lines gives an empty list here, and the built-in apps do not come back in its place.
    if (!settings::messageApps.storedText(defaults))
        return defaultMessageApps();
    return settings::messageApps.lines(defaults);
}

} // namespace

// Adds the sections from top to bottom, each under its own label. The block helpers make their own
// ModePageParts over the same m_pages, so they need nothing but a parent. Every widget made here
// gets `page` as its parent and goes when the page goes.
QWidget* AlertsPage::build(QWidget* parent) {
    ModePageParts parts(m_pages);
    auto* page = new QWidget(parent);
    auto* layout = parts.column(page, 0);
    layout->addWidget(parts.pageTop("Alerts",
                                    "Off by default. Choose which messages or connected AI apps may calmly peek while "
                                    "dark.",
                                    page));
    layout->addWidget(new SectionLabel(localizable("Wake me for"), std::nullopt, 22, page));
    layout->addWidget(wakeMeForBlock(page));
    layout->addWidget(new SectionLabel(localizable("Agent mode"), std::nullopt, 22, page));
    layout->addWidget(agentModeCard(page));
    layout->addWidget(new SectionLabel(localizable("How alerts show"), std::nullopt, 22, page));
    layout->addWidget(howAlertsShowBlock(page));
    layout->addSpacing(parts.px(8));
    layout->addWidget(parts.padded(parts.text(localizable("A lit app's window peeks once calmly without stealing focus, "
                                                          "then goes dark again."),
                                              12, true, NightPalette::textTertiary(), page),
                                   4, 0, 0, 0, page));
    return page;
}

// Puts the message switch, its app chips, the agents switch and the hook set-up panel into one
// card. The order carries meaning: the chips belong to the switch above them, and the agents row's
// text refers to the set-up below it.
QWidget* AlertsPage::wakeMeForBlock(QWidget* parent) {
    ModePageParts parts(m_pages);
    AlertRows rows(parts);
    const Defaults& defaults = parts.context().defaults;
    const bool messages = settings::wakeForMessages.read(defaults);
    auto* content = new QWidget(parent);
    auto* layout = parts.column(content, 0);
    layout->addWidget(rows.newMessagesRow(content));
    // The editor is given the list from messageAppIds, so the built-in apps show as chips even
    // before the setting has been stored.
    QWidget* list = parts.appChipsEditor(settings::messageApps, messageAppIds(defaults), content);
    // Dimmed and deaf while new messages do not wake.
    if (!messages) {
        // The effect changes only how the list looks, so the list is disabled as well; that
        // reaches the chips inside it. setGraphicsEffect hands the effect to the list, which
        // deletes it.
        auto* dim = new QGraphicsOpacityEffect(list);
        dim->setOpacity(0.4);
        list->setGraphicsEffect(dim);
        list->setEnabled(false);
    }
    layout->addWidget(list);
    // False because the set-up panel follows directly in this card, which is what the row's
    // "below" wording points to.
    layout->addWidget(rows.agentsFinishingRow(false, content));
    // Badges arrive over the session bus, so no accessibility note stands here.
    layout->addWidget(HookSetupPanel(parts).build(content));
    return parts.card(0, content, parent);
}

// A single switch row is the card's whole content, so it needs no column around it and no divider.
QWidget* AlertsPage::agentModeCard(QWidget* parent) {
    ModePageParts parts(m_pages);
    return parts.card(0,
                      parts.switchRow("Agent mode",
                                      localizable("Keeps background agent popups and browser tabs blacked out while "
                                                  "agents work. Shows a ready-to-review banner when a connected AI app "
                                                  "notifies Nokto."),
                                      false, settings::agentMode, parent),
                      parent);
}

// Shows how an alert looks and lets the user choose it. The switch here decides the wording of
// both rows in wakeMeForBlock, though it stands in another card.
QWidget* AlertsPage::howAlertsShowBlock(QWidget* parent) {
    ModePageParts parts(m_pages);
    AlertRows rows(parts);
    auto* content = new QWidget(parent);
    auto* layout = parts.column(content, 0);
    // The film is optional; without it the switch row is all the card holds.
    if (parts.films())
        layout->addWidget(parts.film(ModeFilmKind::news, content));
    layout->addWidget(rows.alertsLightOnlyAppRow(false, content));
    return parts.card(0, content, parent);
}

} // namespace nokto
