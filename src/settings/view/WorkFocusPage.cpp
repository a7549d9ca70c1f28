// The Work Focus page.
#include "settings/view/WorkFocusPage.h"

#include "common/Localization.h"
#include "common/SettingsTable.h"
#include "settings/home/TourSpot.h"
#include "settings/ModePageServices.h"
#include "settings/SettingsModel.h"
#include "settings/view/ModePageParts.h"
#include "status/ShortcutPreferences.h"
#include "ui/Divider1.h"
#include "ui/Localizable.h"
#include "ui/NightPalette.h"
#include "ui/PillButton.h"
#include "ui/Row.h"
#include "ui/SectionLabel.h"
#include "ui/TourDimming.h"

#include <QVBoxLayout>

#include <cmath>

namespace nokto {

// The chord is placed in the sentence as it comes, so it has to be display text already: "Off"
// gives "Use Start or Stop below. Shortcut: Off." The language is passed in and the sentence
// returned finished, which leaves nothing here to translate later.
std::string WorkFocusPage::shortcutSentence(const std::string& chord, const std::string& language) {
    const std::string leadIn = isSpanish(language) ? "Usa Iniciar o Detener. Atajo: " : "Use Start or Stop below. Shortcut: ";
    return leadIn + chord + ".";
}

// Stacks the page top, a section label and one card. The label dims for the tour here, but the
// card as a whole does not: it contains the block the tour points at, so card() dims its own
// pieces one by one.
QWidget* WorkFocusPage::build(QWidget* parent) {
    ModePageParts parts(m_pages);
    auto* page = new QWidget(parent);
    auto* layout = parts.column(page, 0);
    layout->addWidget(parts.pageTop("Work Focus", "The black while you work, not only when you step away.", page));
    auto* label = new SectionLabel(localizable("While you work"), std::nullopt, 22, page);
    setTourDimmed(label, parts.touring());
    layout->addWidget(label);
    layout->addWidget(card(page));
    return page;
}

// The inner column is filled first, top to bottom, and wrapped by parts.card at the end. Each
// method makes its own ModePageParts from m_pages, so none relies on what another left behind.
QWidget* WorkFocusPage::card(QWidget* parent) {
    ModePageParts parts(m_pages);
    const bool touring = parts.touring();
    auto* content = new QWidget(parent);
    auto* layout = parts.column(content, 0);
    // The film and the divider under it come as a pair. Without films the card starts directly
    // with the Start / Stop block and no stray line above it.
    if (parts.films()) {
        QWidget* film = parts.film(ModeFilmKind::work, content);
        setTourDimmed(film, touring);
        layout->addWidget(film);
        layout->addWidget(new Divider1(content));
    }
    // Only this block goes through the spotlight, and it is the one piece of the card that gets no
    // tour dimming; the film above and the rows below both do.
    layout->addWidget(m_pages.tourSpotlight(GuidedTourStep::work, TourSpotStyle::snug, startStopBlock(content), content));
    QWidget* rows = options(content);
    setTourDimmed(rows, touring);
    layout->addWidget(rows);
    return parts.card(0, content, parent);
}

// Work Focus's state, the shortcut and the texts are read once, while the row is built. The class
// keeps no pointer to the row, so it shows a new state by building the block again.
QWidget* WorkFocusPage::startStopBlock(QWidget* parent) {
    ModePageParts parts(m_pages);
    SettingsModel& model = parts.context().model;
    const bool on = model.workFocusOn;
    // Esc three times and the shortcut come from the keyboard itself: nothing here needs accessibility.
    const ShortcutPreferences* shortcuts = parts.context().shortcuts;
    // Without shortcut preferences the row still needs a chord text, so it reads as switched off.
    // The word is chosen by hand in the page's language because it ends up inside a composed
    // sentence.
    const std::string chord = shortcuts ? shortcuts->displayText(ShortcutAction::workFocus)
                                        : (isSpanish(parts.language()) ? "Desactivado" : "Off");
    const QString detail = qtText(shortcutSentence(chord, parts.language()));
    auto* block = new QWidget(parent);
    auto* layout = parts.column(block, parts.onStep(GuidedTourStep::work) ? 10 : 0);
    // The callback holds a reference to the model, which must outlive the button. It must not
    // capture `parts`, a local that is gone once this method returns. One toggle action serves
    // both labels.
    auto* button = new PillButton(localizable(on ? "Stop" : "Start"), !on, true,
                                  [&model] { model.actions().toggleWorkFocus(); });
    button->setObjectName("work.startStop");
    layout->addWidget(new Row(localizable(on ? "Work Focus is on" : "Work Focus"),
                              Row::Options{detail, false, false, std::nullopt, {}}, button, block));
    return block;
}

// Both chip blocks start from the value in the defaults and write straight back to them, so this
// class holds no copy of a setting. Their callbacks keep references to the defaults and the model,
// which must therefore outlive the rows.
QWidget* WorkFocusPage::options(QWidget* parent) {
    ModePageParts parts(m_pages);
    Defaults& defaults = parts.context().defaults;
    SettingsModel& model = parts.context().model;
    auto* rows = new QWidget(parent);
    auto* layout = parts.column(rows, 0);
    layout->addWidget(new Divider1(rows));
    layout->addWidget(m_pages.chipBlock("Keep lit", "The window you're in, and the one you used before it (editor and docs).",
                                        {{1, "Current window"}, {2, "Current + previous"}},
                                        double(settings::workFocusKeep.read(defaults)),
                                        [&defaults, &model](double value) {
                                            model.recordActivity();
                                            // Chips hand over a double while the setting is stored
                                            // as an integer. Rounding instead of truncating keeps
                                            // a value such as 1.9999 from being stored as 1.
                                            defaults.set(std::string(settings::workFocusKeep.key()), Value(std::int64_t(std::lround(value))));
                                        },
                                        rows));
    layout->addWidget(new Divider1(rows));
    layout->addWidget(pinnedRow(rows));
    layout->addWidget(new Divider1(rows));
    // No divider follows this film, so it reads as one group with the dim style row below it.
    if (parts.films())
        layout->addWidget(parts.film(ModeFilmKind::dim, rows, 16, 14, 0));
    layout->addWidget(m_pages.dimStyleRow(rows));
    layout->addWidget(new Divider1(rows));
    layout->addWidget(m_pages.chipBlock("Stop after",
                                        "Work Focus only, counted from its start. Changes apply now; then the black "
                                        "lifts by itself.",
                                        {{0, "Until I stop"}, {25, "25 min"}, {50, "50 min"}, {90, "90 min"}},
                                        double(settings::workFocusMinutes.stored(defaults).value_or(0)),
                                        [&defaults, &model](double value) {
                                            model.recordActivity();
                                            defaults.set(std::string(settings::workFocusMinutes.key()),
                                                         Value(std::int64_t(std::lround(value))));
                                        },
                                        rows));
    return rows;
}

// The count is taken at build time: with 3 pinned windows the detail reads "3 pinned" in English,
// with 0 it explains what the row is for.
QWidget* WorkFocusPage::pinnedRow(QWidget* parent) {
    ModePageParts parts(m_pages);
    SettingsModel& model = parts.context().model;
    const std::size_t pinned = parts.services().pinnedCount();
    // The space before "pinned" belongs to the text that is looked up, and it is also what
    // separates the word from the number.
    const QString detail = pinned >= 1 ? QString::number(pinned) + qtText(localized(" pinned", parts.language()))
                                       : localizable("Windows that stay lit whichever one you're in.");
    auto* button = new PillButton(localizable("Choose windows…"), false, true,
                                  [&model] { model.actions().chooseWindows(); });
    button->setObjectName("work.chooseWindows");
    return new Row(localizable("Also keep lit"), Row::Options{detail, false, false, std::nullopt, {}}, button, parent);
}

} // namespace nokto
