// The What stays lit page.
#include "settings/view/LitPage.h"

#include "common/Localization.h"
#include "common/SettingsTable.h"
#include "settings/home/TourSpot.h"
#include "settings/KeepLitText.h"
#include "settings/ModePageServices.h"
#include "settings/SettingsModel.h"
#include "settings/view/HoverWatch.h"
#include "settings/view/ModePageParts.h"
#include "status/ShortcutPreferences.h"
#include "ui/Chips.h"
#include "ui/Divider1.h"
#include "ui/Localizable.h"
#include "ui/NavRow.h"
#include "ui/NightPalette.h"
#include "ui/PillButton.h"
#include "ui/Row.h"
#include "ui/SectionLabel.h"
#include "ui/TourDimming.h"

#include <QDateTime>
#include <QEvent>
#include <QLocale>
#include <QVBoxLayout>

#include <cmath>

namespace nokto {

// Makes the row choose the film at the top of the page: when the pointer enters, the kind is
// stored in the services and the model announces a change. awayCard() reads it on the next build.
void LitPage::filmOnHover(QWidget* row, ModeFilmKind kind) {
    ModePageParts parts(m_pages);
    ModePageServices& services = parts.services();
    SettingsModel& model = parts.context().model;
    row->setAttribute(Qt::WA_Hover);
    // The watcher is a child of the row, so both go together. It keeps references to the services
    // and the model, which must outlive the row.
    row->installEventFilter(new HoverWatch([&services, &model, kind] {
        // Entering a row whose film is already chosen does nothing. Otherwise each pass of the
        // pointer would announce a change, and a page rebuilt under a resting pointer could set
        // off the next one.
        if (services.litFilm == kind)
            return;
        services.litFilm = kind;
        model.changed();
    }, row));
}

// During the tour the section label and everything below the first card are dimmed here, while
// awayCard() dims its own parts, because the spotlit section sits inside that card.
QWidget* LitPage::build(QWidget* parent) {
    ModePageParts parts(m_pages);
    const bool touring = parts.touring();
    auto* page = new QWidget(parent);
    auto* layout = parts.column(page, 0);
    layout->addWidget(parts.pageTop("What stays lit", "What stays lit while you're away.", page));
    auto* label = new SectionLabel(localizable("While you're away"), std::nullopt, 22, page);
    setTourDimmed(label, touring);
    layout->addWidget(label);
    layout->addWidget(awayCard(page));
    QWidget* lower = lowerSections(page);
    setTourDimmed(lower, touring);
    layout->addWidget(lower);
    return page;
}

QWidget* LitPage::awayCard(QWidget* parent) {
    ModePageParts parts(m_pages);
    const bool touring = parts.touring();
    auto* content = new QWidget(parent);
    auto* layout = parts.column(content, 0);
    // Without films the card starts at the switches. Hovering still records a film kind, which
    // then has no visible effect until films are turned on.
    if (parts.films()) {
        auto* film = new QWidget(content);
        auto* filmLayout = parts.column(film, 0);
        // The kind comes from the services and not from this page, so the last hovered film is
        // still the chosen one after a rebuild.
        filmLayout->addWidget(parts.film(parts.services().litFilm, film));
        filmLayout->addWidget(new Divider1(film));
        setTourDimmed(film, touring);
        layout->addWidget(film);
    }
    // Only this section goes into the spotlight. The film above and the rows below are dimmed
    // separately, so they have to stay outside it.
    layout->addWidget(m_pages.tourSpotlight(GuidedTourStep::video, TourSpotStyle::snug, onlyVideoSection(content), content));
    QWidget* rows = awayRows(content);
    setTourDimmed(rows, touring);
    layout->addWidget(rows);
    return parts.card(0, content, parent);
}

// Groups the two video switches so that the tour can highlight them together. Between them comes a
// permission row, present only while "Only the video" is on and the model isn't trusted.
QWidget* LitPage::onlyVideoSection(QWidget* parent) {
    ModePageParts parts(m_pages);
    const Defaults& defaults = parts.context().defaults;
    auto* section = new QWidget(parent);
    auto* layout = parts.column(section, parts.onStep(GuidedTourStep::video) ? 10 : 0);
    QWidget* onlyVideo = parts.switchRow("Only the video", localizable("Tabs, address bar and comments go dark too."),
                                         true, settings::videoOnly, section);
    filmOnHover(onlyVideo, ModeFilmKind::videoOnly);
    layout->addWidget(onlyVideo);
    // X11 lets the program read the screen, so the optional Screen Recording row has nothing to ask for.
    if (settings::videoOnly.read(defaults) && !parts.context().model.trusted)
        layout->addWidget(parts.permissionRow(parts.needsAccessibility("Needs %@ to find where the video sits on screen."),
                                              section));
    // This switch has no film of its own, so pointing at it leaves the current film in place.
    layout->addWidget(parts.switchRow("Keep browser dark on video clicks",
                                      localizable("Click play, scrub forward, or change video settings without "
                                                  "lighting the rest of the window."),
                                      true, settings::videoControlsStayDark, section));
    return section;
}

QWidget* LitPage::awayRows(QWidget* parent) {
    ModePageParts parts(m_pages);
    const Defaults& defaults = parts.context().defaults;
    // Any one of the three modes is enough. It changes only the explanation of the dictation
    // switch: with just focusMode on, the row says "Only while you dictate", and with all three
    // off it promises 30 seconds afterwards.
    const bool nonAwayMode = parts.context().model.workFocusOn || settings::focusMode.read(defaults) ||
                             settings::spotlight.read(defaults);
    auto* rows = new QWidget(parent);
    auto* layout = parts.column(rows, 0);
    QWidget* every = parts.switchRow("Every playing video",
                                     localizable("When two apps play, both stay lit, not only the one you used last."),
                                     true, settings::allMedia, rows);
    // Shares its film with "Only the video", so moving the pointer between those two rows changes
    // nothing.
    filmOnHover(every, ModeFilmKind::videoOnly);
    layout->addWidget(every);
    // Also without a film: the one chosen by an earlier row stays.
    layout->addWidget(parts.switchRow("Keep calls lit",
                                      localizable("Voice and video call windows stay lit while you're on a call."), true,
                                      settings::keepCallsLit, rows));
    QWidget* dictating = parts.switchRow(
        "Keep the window I'm dictating into lit",
        localizable(nonAwayMode ? "Only while you dictate (Custom, Follow the mouse and Work Focus)."
                                : "For 30 seconds after you stop."),
        true, settings::keepActiveWhileDictating, rows);
    filmOnHover(dictating, ModeFilmKind::dictation);
    layout->addWidget(dictating);
    QWidget* lastUsed = parts.switchRow("Keep the last window lit while its app works",
                                        localizable("For example an AI chat writing an answer. It goes dark when the "
                                                    "app is idle."),
                                        true, settings::keepLastUsed, rows);
    filmOnHover(lastUsed, ModeFilmKind::busy);
    layout->addWidget(lastUsed);
    QWidget* pinned = pinnedRow(rows);
    filmOnHover(pinned, ModeFilmKind::pinned);
    layout->addWidget(pinned);
    return rows;
}

// The detail line has two uses: with pinned windows it gives their number, such as "3 pinned", and
// with none it names the shortcut that pins one.
QWidget* LitPage::pinnedRow(QWidget* parent) {
    ModePageParts parts(m_pages);
    SettingsModel& model = parts.context().model;
    const std::string lang = parts.language();
    const std::size_t pinned = parts.services().pinnedCount();
    QString detail;
    if (pinned >= 1) {
        detail = QString::number(pinned) + qtText(localized(" pinned", lang));
    } else {
        const ShortcutPreferences* shortcuts = parts.context().shortcuts;
        // The shortcuts may be absent. A null pointer is then shown as a shortcut that is off, so
        // the English line reads "Pin shortcut: Off." instead of the pointer being followed.
        const std::string chord = shortcuts ? shortcuts->displayText(ShortcutAction::pin)
                                            : (isSpanish(lang) ? "Desactivado" : "Off");
        detail = qtText((isSpanish(lang) ? "Las ventanas fijadas quedan visibles. Atajo para fijar: "
                                    : "Pinned windows stay lit. Pin shortcut: ") +
                   chord + ".");
    }
    auto* button = new PillButton(localizable("Choose windows…"), false, true,
                                  [&model] { model.actions().chooseWindows(); });
    button->setObjectName("lit.chooseWindows");
    return new Row(localizable("Pinned windows"), Row::Options{detail, false, false, std::nullopt, {}}, button, parent);
}

// Explains the current limit in a sentence and offers the chips to change it. The end time in that
// sentence is worked out when the card is built and doesn't move on by itself.
QWidget* LitPage::keepLitCard(QWidget* parent) {
    ModePageParts parts(m_pages);
    Defaults& defaults = parts.context().defaults;
    SettingsModel& model = parts.context().model;
    const std::int64_t minutes = settings::mediaAwakeMinutes.read(defaults);
    const WallTime end = parts.context().clock.now() + double(minutes) * 60;
    // The clock counts seconds and Qt wants milliseconds, hence the factor of 1000. Only the local
    // time of day is kept: four hours from 22:30 becomes 02:30, with no hint that it is the next
    // day.
    const QTime endTime = QDateTime::fromMSecsSinceEpoch(std::int64_t(std::llround(end * 1000))).time();
    // The form of the time follows the default QLocale, while the sentence around it follows the
    // page's language.
    const std::string endText = QLocale().toString(endTime, QLocale::ShortFormat).toStdString();
    auto* content = new QWidget(parent);
    auto* layout = parts.column(content, 0);
    layout->addWidget(parts.text(qtText(keepLitText(minutes, endText, parts.language())), 12, true,
                                 NightPalette::textSecondary(), content));
    layout->addSpacing(parts.px(4));
    layout->addWidget(parts.text(localizable("A pointer resting on a window doesn't keep it lit."), 12, true,
                                 NightPalette::textSecondary(), content));
    layout->addSpacing(parts.px(10));
    layout->addWidget(new Chips(localizable("Keep windows lit for"),
                                {{30, "30 min"}, {60, "1 h"}, {120, "2 h"}, {240, "4 h"}, {-1, "Until I'm back"}},
                                double(minutes),
                                [&defaults, &model](double value) {
                                    // Choosing a chip counts as activity. It is recorded before
                                    // the write, so anything that reacts to the new limit finds
                                    // the activity already noted.
                                    model.recordActivity();
                                    // Rounded back to a whole number, since the setting is read as
                                    // an integer: 120.0 is stored as 120 and -1.0 as -1.
                                    defaults.set(std::string(settings::mediaAwakeMinutes.key()), Value(std::int64_t(std::lround(value))));
                                },
                                content));
    return parts.card(14, content, parent);
}

// Everything below the first card sits in one widget, so build() can dim it for the tour with a
// single call.
QWidget* LitPage::lowerSections(QWidget* parent) {
    ModePageParts parts(m_pages);
    auto* lower = new QWidget(parent);
    auto* layout = parts.column(lower, 0);
    layout->addWidget(new SectionLabel(localizable("Keep windows lit for"), std::nullopt, 22, lower));
    layout->addWidget(keepLitCard(lower));
    layout->addWidget(new SectionLabel(localizable("Apps that never go dark"), std::nullopt, 22, lower));
    // This list and the next use the same section builder but different settings, so the two must
    // not be swapped: alwaysLitApps here, neverKeepLitApps below.
    layout->addWidget(parts.card(0, parts.appListSection(settings::alwaysLitApps, true, lower), lower));
    layout->addWidget(new SectionLabel(localizable("Apps that always go dark"), std::nullopt, 22, lower));
    layout->addWidget(parts.card(0, parts.appListSection(settings::neverKeepLitApps, false, lower), lower));
    layout->addSpacing(parts.px(20));
    // The handler captures this reference instead of the LitPage itself, so a later click needs
    // only the SettingsPages object to be alive.
    SettingsPages& pages = m_pages;
    auto* alerts = new QWidget(lower);
    auto* alertsLayout = parts.column(alerts, 0);
    auto* alertsRow = new NavRow(localizable("Alerts"), localizable("Apps that may light up while it's black"), false,
                                 [&pages] { pages.openPage(Page::alerts); }, alerts);
    alertsRow->setObjectName("lit.alerts");
    alertsLayout->addWidget(alertsRow);
    layout->addWidget(parts.fixedCard(alerts, lower));
    return lower;
}

} // namespace nokto
