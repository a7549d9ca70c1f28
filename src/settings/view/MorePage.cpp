// The More page: Startup, Screens, This window, Shortcuts, Automation, Troubleshooting, Updates, Community,
// About, the version line and Quit.
#include "common/CoveredScreens.h"
#include "common/Localization.h"
#include "common/ProductInfo.h"
#include "common/ScreenKeys.h"
#include "common/SettingsTable.h"
#include "films/view/ModeFilmView.h"
#include "settings/home/ScreensSection.h"
#include "settings/home/TourSpot.h"
#include "install/UpdateBuildSettings.h"
#include "install/Updater.h"
#include "films/PreviewPlayback.h"
#include "settings/CommunityLinks.h"
#include "settings/SettingsModel.h"
#include "settings/SettingsWindow.h"
#include "settings/SettingsWindowGeometry.h"
#include "settings/Smoothness.h"
#include "settings/view/HoverWatch.h"
#include "settings/view/SettingsPages.h"
#include "status/ShortcutPreferences.h"
#include "status/view/ShortcutRecorderRow.h"
#include "ui/Chips.h"
#include "ui/Divider1.h"
#include "ui/KitText.h"
#include "ui/Localizable.h"
#include "ui/NightCard.h"
#include "ui/NightPalette.h"
#include "ui/PillButton.h"
#include "ui/Row.h"
#include "ui/SectionLabel.h"
#include "ui/TourDimming.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace nokto {

namespace {

QString fromStd(const std::string& text) { return QString::fromStdString(text); }

} // namespace

QWidget* SettingsPages::morePage(QWidget* parent) {
    const SettingsModel& model = m_context.model;
    const bool touring = model.tutorialActive;
    // The step counts only while the tour runs; a leftover step value must not give the section
    // its tour spacing.
    const bool onShortcuts = touring && model.tutorialStep == GuidedTourStep::shortcuts;
    auto* page = new QWidget(parent);
    auto* layout = column(page, 0);
    QWidget* top = morePageTop(page);
    // During the tour the blocks with no step of their own are dimmed as a whole, whichever step
    // is current. The same is done for the window section and the lower sections below.
    setTourDimmed(top, touring);
    layout->addWidget(top);
    // This card isn't dimmed from here because a tour step lies inside it. Dimming the whole card
    // would darken the spotlit group too, so screensSection dims its film and main screen row
    // itself.
    layout->addWidget(card(0, screensSection(page), page));
    QWidget* window = thisWindowSection(page);
    setTourDimmed(window, touring);
    layout->addWidget(window);
    // The section is told whether its step is current so that it can change its spacing, while
    // tourSpotlight wraps it in either case.
    layout->addWidget(tourSpotlight(GuidedTourStep::shortcuts, TourSpotStyle::card, shortcutsSection(onShortcuts, page), page));
    QWidget* lower = moreLowerSections(page);
    setTourDimmed(lower, touring);
    layout->addWidget(lower);
    return page;
}

// --- Startup -------------------------------------------------------------------------------------------------

QWidget* SettingsPages::morePageTop(QWidget* parent) {
    auto* top = new QWidget(parent);
    auto* layout = column(top, 0);
    layout->addWidget(pageOpening(true, localizable("More"), localizable("Startup, screens, this window and shortcuts."), top));
    layout->addWidget(new SectionLabel(localizable("Startup"), std::nullopt, 22, top));
    layout->addWidget(card(0, startupRows(top), top));
    // The label for the screens card is built here, not with the card, so it is dimmed together
    // with the rest of the top while the card is left to handle its own dimming.
    layout->addWidget(new SectionLabel(localizable("Screens"), std::nullopt, 22, top));
    return top;
}

QWidget* SettingsPages::startupRows(QWidget* parent) {
    SettingsModel& model = m_context.model;
    Defaults& defaults = m_context.defaults;
    auto* rows = new QWidget(parent);
    auto* layout = column(rows, 0);
    // The switch gets a getter and setter written out by hand because opening at login goes
    // through the model, unlike the plain stored settings that use binding().
    layout->addWidget(switchRow("Open at login", std::nullopt, false,
                                {[&model] { return model.loginEnabled; }, [&model](bool on) { model.setOpenAtLogin(on); }},
                                rows));
    // An autostart entry never waits for an approval: the only note is a failure.
    const std::optional<std::string> note = model.loginError;
    // The model's error is a text key, translated when shown. With no error there is neither a
    // line nor a gap, and the divider follows the switch directly.
    if (note)
        layout->addWidget(padded(text(fromStd(localized(*note, uiLanguageCode())), 12, true, NightPalette::amber(), rows),
                                 16, 0, 16, 12, rows));
    layout->addWidget(new Divider1(rows));
    // This reading picks just the explanation under the title and stays as it was at build. The
    // switch itself reads the setting afresh through its getter.
    const bool menuIcon = settings::showMenuIcon.read(defaults);
    layout->addWidget(switchRow("Show in the tray",
                                menuIcon ? QString("Pause, Black out now and Settings, top right.")
                                         : QString("Open Nokto again to reach Settings."),
                                true,
                                {[&defaults] { return settings::showMenuIcon.read(defaults); },
                                 [&defaults, &model](bool on) {
                                     // Two steps are needed: the write makes the choice last, and
                                     // the call after it tells the running program to show or
                                     // remove its icon. Without the second, nothing here would
                                     // apply the change at once.
                                     settings::showMenuIcon.write(defaults, on);
                                     model.actions().setMenuIcon(on);
                                 }},
                                rows));
    layout->addWidget(switchRow("Stay awake",
                                QString("Keeps your computer awake for background tasks and AI agents while screens rest "
                                        "in pure black. Releases when locked."),
                                false, binding(settings::stayAwake), rows));
    return rows;
}

// --- Screens -------------------------------------------------------------------------------------------------

QWidget* SettingsPages::screensSection(QWidget* parent) {
    const SettingsModel& model = m_context.model;
    const bool touring = model.tutorialActive;
    // True while the tour stands on the centre step; it is used below just to widen the spacing
    // inside the group.
    const bool onCenter = touring && model.tutorialStep == GuidedTourStep::center;
    auto* section = new QWidget(parent);
    auto* layout = column(section, 0);
    // The block is null when there is no film to show, and then the section begins with the main
    // screen row.
    if (QWidget* film = screensFilmBlock(section)) {
        setTourDimmed(film, touring);
        layout->addWidget(film);
    }
    QWidget* mainScreen = new Row("Main screen",
                                  Row::Options{QString("Goes black first, and Center the video uses this one."), true,
                                               false, std::nullopt, {}},
                                  mainScreenPicker(section), section);
    mainScreen->setObjectName("more.mainScreen");
    setTourDimmed(mainScreen, touring);
    screensFilmOnHover(mainScreen, ModeFilmKind::screens);
    layout->addWidget(mainScreen);
    // The group gets a wrapper of its own so that the spotlight has one widget to frame, separate
    // from the dimmed rows above.
    auto* center = new QWidget(section);
    auto* centerLayout = column(center, onCenter ? 10 : 0);
    QWidget* group = screensGroup(center);
    // The row is found by its object name anywhere inside the group, so renaming it where it is
    // built would silently lose its film. If no such row is found, the null result is accepted by
    // screensFilmOnHover.
    screensFilmOnHover(group->findChild<QWidget*>("more.centerVideo"), ModeFilmKind::center);
    centerLayout->addWidget(group);
    layout->addWidget(tourSpotlight(GuidedTourStep::center, TourSpotStyle::snug, center, section));
    // The video extras and the browser bars have their place beside the screens.
    layout->addWidget(new Divider1(section));
    layout->addWidget(videoExtrasGroup(false, section));
    layout->addWidget(new Divider1(section));
    layout->addWidget(restBrowserBarsRow(section));
    return section;
}

// The film beside the screens rows, while films are on: the one of the row the pointer last entered.
QWidget* SettingsPages::screensFilmBlock(QWidget* parent) {
    SettingsModel& model = m_context.model;
    // Both conditions matter: the setting can switch films off, and the playback pointer can be
    // null and is dereferenced below. Callers have to expect null.
    if (!settings::settingsFilms.read(m_context.defaults) || !m_context.playback)
        return nullptr;
    auto* block = new QWidget(parent);
    auto* layout = column(block, 0);
    // The kind is read from the model while the page is built. Hovering a row changes it there, so
    // the film last chosen survives a rebuild of the page.
    auto* film = new ModeFilmView(*m_context.playback, model.screensFilm);
    film->setObjectName("film.screensCard");
    film->setWindowShown(model.shown);
    layout->addWidget(padded(film, 14, 14, 14, 14, block));
    layout->addWidget(new Divider1(block));
    return block;
}

void SettingsPages::screensFilmOnHover(QWidget* row, ModeFilmKind kind) {
    // A null row is allowed because one caller passes the result of a lookup by name straight in.
    if (!row)
        return;
    SettingsModel& model = m_context.model;
    // Qt sends hover events to a widget only with this attribute set; without it the filter could
    // wait in vain for the pointer to enter.
    row->setAttribute(Qt::WA_Hover);
    // The watch is given the row as its owner, so it goes when the row does. The handler captures
    // the model and the kind, not the row or the page.
    row->installEventFilter(new HoverWatch([&model, kind] {
        // Entering the row whose film already shows does nothing. This also ends a possible
        // circle, where a refresh puts a new row under the resting pointer and its enter event
        // asks for another refresh.
        if (model.screensFilm == kind)
            return;
        model.screensFilm = kind;
        // The announcement comes after the new kind is stored, so whoever reacts to it reads the
        // new value.
        model.changed();
    }, row));
}

QWidget* SettingsPages::mainScreenPicker(QWidget* parent) {
    SettingsModel& model = m_context.model;
    Defaults& defaults = m_context.defaults;
    const std::vector<ScreenInfo> screens = m_context.screens.screens();
    // The stored key is resolved against the screens connected now, so the picker can show the
    // screen in use even where the stored choice doesn't settle it. When nothing resolves and no
    // entry matches, Qt leaves the first item selected.
    const std::string selected = resolveMainScreenKey(settings::mainScreen.read(defaults), screens).value_or("");
    auto* picker = new QComboBox(parent);
    picker->setAccessibleName(localizable("Main screen"));
    for (const ScreenInfo& screen : screens) {
        const std::string key = screenKey(screen);
        // The name is what people see, the key is what gets stored. Keeping the key as item data
        // means the name never has to be turned back into a screen.
        picker->addItem(fromStd(screen.name), fromStd(key));
        // The entry just added is the last one, so its index is the count less one: with three
        // entries in the box, that is 2.
        if (key == selected)
            picker->setCurrentIndex(picker->count() - 1);
    }
    picker->setStyleSheet("QComboBox { color: white; background: rgb(20,21,26); border: 1px solid rgba(255,255,255,40);"
                          " border-radius: 6px; padding: 2px 8px; }");
    // activated fires on a choice made by the user, not on setCurrentIndex, so filling the box
    // never writes the setting. The picker is also the connection's context, which ends the
    // connection when the picker is deleted.
    QObject::connect(picker, QOverload<int>::of(&QComboBox::activated), picker, [picker, &model, &defaults](int index) {
        // Activity is recorded before the write, the same order the other controls of these pages
        // keep.
        model.recordActivity();
        defaults.set(std::string(settings::mainScreen.key()), Value(picker->itemData(index).toString().toStdString()));
    });
    return picker;
}

// --- This window ---------------------------------------------------------------------------------------------

QWidget* SettingsPages::thisWindowSection(QWidget* parent) {
    auto* section = new QWidget(parent);
    auto* layout = column(section, 0);
    const home::Metrics metrics{m_layout.zoom, pageColumnWidth() - 60};
    // The notice may be null, in which case nothing is placed above the section's label. It is
    // worked out from the screens and the frame rate as they are at build.
    if (QWidget* notice = refreshRateNotice(metrics, currentScreens(), int(settings::frameRate.read(m_context.defaults)),
                                            section))
        layout->addWidget(notice);
    layout->addWidget(new SectionLabel(localizable("This window"), std::nullopt, 22, section));
    layout->addWidget(card(0, thisWindowCard(section), section));
    return section;
}

QWidget* SettingsPages::thisWindowCard(QWidget* parent) {
    Defaults& defaults = m_context.defaults;
    auto* rows = new QWidget(parent);
    auto* layout = column(rows, 0);
    // Two stored settings, films and minimal, are folded into the one number the chips use: 2, 1
    // or 0, matching the stops below.
    const double motion =
        motionChoice({settings::settingsFilms.read(defaults), settings::settingsMinimal.read(defaults)});
    layout->addWidget(chipBlock("Motion in this window",
                                "Full: moving stars and previews. Calm: still stars; previews play when you click them. "
                                "Off: still effect cards; mode previews hidden.",
                                {{2, "Full"}, {1, "Calm"}, {0, "Off"}}, motion,
                                [&defaults, &model = m_context.model](double value) {
                                    // The way back: the chosen number is split into both settings
                                    // and both are written, so one click can't leave half of the
                                    // old choice behind. A new stop here needs handling in
                                    // motionSettingsFor and in motionChoice as well.
                                    const MotionSettings motion = motionSettingsFor(value);
                                    settings::settingsFilms.write(defaults, motion.films);
                                    settings::settingsMinimal.write(defaults, motion.minimal);
                                    // Called after both writes, so that the previews settle under
                                    // the new choice and not the one before it.
                                    model.previews().settlePreviewsForMotion();
                                },
                                rows));
    layout->addWidget(new Divider1(rows));
    layout->addWidget(smoothnessRow(rows));
    layout->addWidget(new Divider1(rows));
    // With nothing stored the zoom counts as 1.0, the same value the reset button writes.
    const double stored = settings::settingsZoom.stored(defaults).value_or(1.0);
    layout->addWidget(new Row("Text & window size",
                              Row::Options{QString("Use Ctrl+ to zoom in, Ctrl- to zoom out, or Ctrl+0 to reset to 100%."),
                                           false, false, std::nullopt, {}},
                              zoomButtons(settingsZoomPercent(stored), rows), rows));
    return rows;
}

QWidget* SettingsPages::zoomButtons(int percent, QWidget* parent) {
    SettingsWindow& window = m_context.window;
    Defaults& defaults = m_context.defaults;
    const std::string language = uiLanguageCode();
    auto* buttons = new QWidget(parent);
    auto* line = new QHBoxLayout(buttons);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(px(6));
    // Zooming by steps is left to the window, which also keeps the step size in one place for both
    // buttons. The handler holds the window, not this page, so a rebuild of the page doesn't
    // matter to it.
    auto* out = new PillButton(QStringLiteral("−"), false, true, [&window] { window.stepZoom(-1); }, buttons);
    out->setAccessibleName(fromStd(localized("Zoom out", language)));
    // The percentage is the one from build time. At 86 zooming out is still offered, at 85 and
    // below it is not.
    out->setEnabled(percent >= 86);
    // The middle button doubles as the readout: it shows the current percentage and goes back to
    // 1.0 when pressed. Its accessible name says what pressing does, since the number alone would
    // not.
    auto* reset = new PillButton(QString::number(percent) + "%", false, true,
                                 [&defaults] { settings::settingsZoom.write(defaults, 1.0); }, buttons);
    reset->setAccessibleName(fromStd(localized("Reset zoom", language)));
    auto* in = new PillButton(QStringLiteral("+"), false, true, [&window] { window.stepZoom(+1); }, buttons);
    in->setAccessibleName(fromStd(localized("Zoom in", language)));
    // The upper end mirrors the lower one: 149 can still grow, 150 cannot. Both tests use the
    // rounded percentage that the middle button shows.
    in->setEnabled(percent <= 149);
    line->addWidget(out);
    line->addWidget(reset);
    line->addWidget(in);
    return buttons;
}

// --- Shortcuts -----------------------------------------------------------------------------------------------

QWidget* SettingsPages::shortcutsSection(bool onTourStep, QWidget* parent) {
    auto* section = new QWidget(parent);
    auto* layout = column(section, onTourStep ? 10 : 0);
    // On the tour step the section brings 18 points of its own above the label, whose value drops
    // from 22 to 2 in exchange. Change these numbers together, or the section will jump when the
    // step begins or ends.
    layout->setContentsMargins(0, px(onTourStep ? 18 : 0), 0, 0);
    layout->addWidget(new SectionLabel(localizable("Shortcuts"), std::nullopt, onTourStep ? 2 : 22, section));
    auto* content = new QWidget(section);
    auto* rows = column(content, 12);
    const bool es = spanish();
    // This headline and the fallback caption below carry both languages in the code instead of
    // going through the text table, so a change of wording has to be made twice here.
    auto* headline = new KitText(es ? QStringLiteral("Esc  Esc  Esc · Recuperación de emergencia fija")
                                    : QStringLiteral("Esc  Esc  Esc · Fixed emergency recovery"),
                                 14, QFont::DemiBold, NightPalette::text(), content);
    // The line is long for a narrow window, so it may wrap instead of forcing the page wider.
    headline->setFit(KitText::Fit::wrap);
    rows->addWidget(headline);
    QString caption;
    // The caption follows whether the keys work at the moment, in the tour and outside it alike.
    // People are told to press Esc only when that can work, and are otherwise pointed to Wake now
    // or the menu.
    if (m_context.model.tutorialKeysAvailable)
        caption = fromStd(localized("Press Esc three times quickly.", uiLanguageCode()));
    else
        caption = es ? QStringLiteral("La recuperación por teclado no está disponible ahora. Usa Despertar ahora o el "
                                      "menú para restaurar tus pantallas.")
                     : QStringLiteral("Keyboard recovery is unavailable right now. Use Wake now or the menu to restore "
                                      "your screens.");
    rows->addWidget(text(caption, 12, true, NightPalette::textSecondary(), content));
    rows->addWidget(new Divider1(content));
    rows->addWidget(escOpensSettingsRow(content));
    // Without shortcut preferences the recorder rows are left out together with their divider; the
    // recovery text and the Esc row above remain.
    if (ShortcutPreferences* shortcuts = m_context.shortcuts) {
        rows->addWidget(new Divider1(content));
        // The braces set both which actions can be recorded here and their order on the page. An
        // action added to the enumeration gets no row until it is named here.
        for (ShortcutAction action : {ShortcutAction::workFocus, ShortcutAction::pin, ShortcutAction::quickPanel})
            rows->addWidget(new ShortcutRecorderRow(action, *shortcuts, content));
    }
    layout->addWidget(card(12, content, section));
    return section;
}

// --- Automation to Quit ----------------------------------------------------------------------------------------

QWidget* SettingsPages::moreLowerSections(QWidget* parent) {
    SettingsModel& model = m_context.model;
    auto* lower = new QWidget(parent);
    auto* layout = column(lower, 0);
    layout->addWidget(new SectionLabel(localizable("Automation"), std::nullopt, 22, lower));
    layout->addWidget(card(0,
                           switchRow("Allow URL automation",
                                     QString("Off by default. Lets launchers, scripts, hot-key tools and Stream Deck "
                                             "trigger modes, pinning, blackout, and wake via nokto:// URLs."),
                                     false, binding(settings::allowURLAutomation), lower),
                           lower));
    layout->addWidget(new SectionLabel(localizable("Troubleshooting"), std::nullopt, 22, lower));
    layout->addWidget(card(0,
                           switchRow("Show blackout pill on stubborn windows",
                                     QString("Off by default. Shows a floating Black out this time / Always pill when you "
                                             "hover an auto-kept window while blacked out."),
                                     false, binding(settings::showKeptWindowPill), lower),
                           lower));
    // The updater may be missing, and then neither the label nor the card appears. This check is
    // what allows updateRow to dereference the pointer.
    if (m_context.updater) {
        layout->addWidget(new SectionLabel(localizable("Updates"), std::nullopt, 22, lower));
        layout->addWidget(card(0, updateRow(lower), lower));
    }
    // One link in either list is enough for the section. With both empty it would be a label over
    // an empty card, so it is skipped altogether.
    if (!CommunityLinks::forum().empty() || !CommunityLinks::follow().empty()) {
        layout->addWidget(new SectionLabel(localizable("Community & Feedback"), std::nullopt, 22, lower));
        layout->addWidget(card(0, communityRows(lower), lower));
    }
    layout->addWidget(new SectionLabel(localizable("About"), std::nullopt, 22, lower));
    layout->addWidget(card(0, aboutFacts(lower), lower));
    // The sentence is translated with its %@ still in it and the version goes in afterwards, so
    // one table entry serves each release. A translation that drops the %@ would show no version.
    const QString version = fromStd(localized("Nokto for Linux %@", uiLanguageCode()))
                                .replace("%@", QString::fromLatin1(ProductInfo::version));
    layout->addWidget(padded(text(version, 12, false, NightPalette::textTertiary(), lower), 4, 10, 0, 0, lower));
    auto* quit = new PillButton("Quit Nokto", false, true, [&model] { model.actions().quit(); }, lower);
    layout->addSpacing(px(10));
    layout->addWidget(quit, 0, Qt::AlignLeft);
    return lower;
}

QWidget* SettingsPages::updateRow(QWidget* parent) {
    // Call this only with an updater in the context; the pointer is dereferenced without a check.
    Updater& updater = *m_context.updater;
    const Updater::State& state = updater.state();
    const bool es = spanish();
    QString title = QStringLiteral("Nokto ") + QString::fromLatin1(ProductInfo::version);
    // The title names the version on offer when there is one, otherwise the running one: an
    // available 2.1 reads "Nokto 2.1 is available". The title and the install button test the same
    // value, so they appear together.
    if (state.available)
        title = QStringLiteral("Nokto ") + fromStd(state.available->version) + (es ? " está disponible" : " is available");
    const std::string host = UpdateBuildSettings::updateHost();
    QString detail = es ? fromStd("Busca actualizaciones en " + host + " automáticamente una vez al día.")
                        : fromStd("Checks " + host + " automatically once a day.");
    // A status text replaces the standing sentence about the daily check, so the latest message is
    // what shows.
    if (state.statusText)
        detail = fromStd(*state.statusText);
    auto* pills = new QWidget(parent);
    auto* line = new QHBoxLayout(pills);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(px(8));
    // Installing is offered just when there is a version to install. The check button below is
    // there in either case.
    if (state.available) {
        auto* install = new PillButton(state.busy ? "Updating…" : "Update & Relaunch", true, true,
                                       [&updater] { updater.refreshThenInstall(); }, pills);
        // While the updater is busy this button is disabled and reads "Updating…", and the check
        // button is disabled too, so neither can start a second run on top of the first.
        install->setEnabled(!state.busy);
        line->addWidget(install);
    }
    auto* check = new PillButton("Check for Updates…", false, true, [&updater] { updater.startCheck(true); }, pills);
    check->setEnabled(!state.busy);
    line->addWidget(check);
    // The title is built here, not a table key: it is shown as given.
    return new Row(title, Row::Options{detail, false, false, std::nullopt, {}}, pills, parent);
}

QWidget* SettingsPages::communityRows(QWidget* parent) {
    Workspace& workspace = m_context.workspace;
    auto* rows = new QWidget(parent);
    auto* layout = column(rows, 0);
    const std::vector<CommunityLink> forum = CommunityLinks::forum();
    const std::vector<CommunityLink> follow = CommunityLinks::follow();
    // The section's own check passes when either list has entries, so each must be tested again
    // here before front() or the loop is used.
    if (!forum.empty()) {
        // Copied because the list is a local that is gone by the time of a click. Only the first
        // forum link gets a row; further entries would not be shown.
        const CommunityLink link = forum.front();
        auto* open = new PillButton(fromStd("Open " + link.name + " ↗"), true, true,
                                    [&workspace, link] { workspace.openURL(link.url); });
        layout->addWidget(new Row(fromStd("Join Nokto on " + link.name),
                                  Row::Options{QString("Report bugs, request features, and connect with other Nokto users."),
                                               !follow.empty(), false, std::nullopt, {}},
                                  open, rows));
    }
    if (!follow.empty()) {
        auto* pills = new QWidget(rows);
        auto* line = new QHBoxLayout(pills);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(px(6));
        // The handler copies the link for the same reason as above, while the workspace is held by
        // reference and must outlive the row. The pills stand in the order of the list.
        for (const CommunityLink& link : follow)
            line->addWidget(new PillButton(fromStd(link.name + " ↗"), false, true,
                                           [&workspace, link] { workspace.openURL(link.url); }, pills));
        layout->addWidget(new Row("Follow Nokto",
                                  Row::Options{QString("Demos, release updates, and setup tips."), false, false,
                                               std::nullopt, {}},
                                  pills, rows));
    }
    return rows;
}

QWidget* SettingsPages::aboutFacts(QWidget* parent) {
    struct Fact {
        const char* title;
        // Without a detail the row shows its title alone; the last fact uses this.
        std::optional<QString> detail;
        const char* symbol;
    };
    const Fact facts[] = {
        {"Native on Linux", QString("Built for Linux desktops on X11. Runs as a native program."), "◆"},
        {"Made with the desktop's own parts", QString("Only Qt and the system's libraries, nothing extra bundled."), "▣"},
        {"Usage counts stay on this computer", std::nullopt, "◉"},
    };
    auto* rows = new QWidget(parent);
    auto* layout = column(rows, 0);
    // The count comes from the array, so a fact added above gets its row without a change here.
    for (std::size_t i = 0; i < std::size(facts); ++i) {
        auto* symbol = new KitText(QString::fromUtf8(facts[i].symbol), 15, QFont::Normal, NightPalette::accent());
        // The glyphs differ in width; a shared minimum, scaled with the zoom, gives each the same
        // room so the rows line up.
        symbol->setMinimumWidth(px(24));
        // The divider is asked for while another row follows: with three facts, i of 0 and 1 get
        // one and i of 2 does not, so the card doesn't end in a line.
        layout->addWidget(new Row(facts[i].title, Row::Options{facts[i].detail, i + 1 < std::size(facts), false,
                                                                std::nullopt, {}},
                                  symbol, rows));
    }
    return rows;
}

} // namespace nokto
