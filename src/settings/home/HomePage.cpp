/*
 * Builds the settings window's home page as one widget tree, top to bottom, from the model, the
 * stored defaults and the updater as they stand at the call. homePage works out the metrics and
 * the stacked flag once and hands them to the builders above it; spaced wraps the blocks other
 * than the header to give them a top gap and the tour's dimming. The notices and the page body are
 * chosen at build time, so a later change of state needs a new build to show. Handlers hold the
 * model or the updater by reference, so both must outlive the page.
 */
#include "settings/home/HomePage.h"

#include "common/AccessibilitySwitchCommand.h"
#include "common/Localization.h"
#include "common/ProductInfo.h"
#include "common/SettingsTable.h"
#include "settings/home/EffectsStrip.h"
#include "settings/home/HeroBlock.h"
#include "settings/home/HomeKit.h"
#include "settings/home/ModeViews.h"
#include "settings/home/ScreensSection.h"
#include "settings/home/TourSpot.h"
#include "install/Updater.h"
#include "settings/GuidedTour.h"
#include "settings/SettingsModel.h"
#include "settings/SettingsViewContext.h"
#include "status/ShortcutPreferences.h"
#include "ui/KitText.h"
#include "ui/NightPalette.h"
#include "ui/PillButton.h"
#include "ui/TourDimming.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace nokto {

namespace {

using home::Metrics;

QString pick(const char* english, const char* spanish) {
    return QString::fromUtf8(isSpanish(uiLanguageCode()) ? spanish : english);
}

// A block that sits at `top` points below what precedes it, dimmed while the tour runs elsewhere.
QWidget* spaced(QWidget* content, const Metrics& m, double top, bool dimmed, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = home::vstack(box, m, 0);
    // Replaces the zero margins vstack has just set, so it must come after that call. The gap
    // scales with the zoom: 16 points at zoom 1.25 make 20 pixels.
    layout->setContentsMargins(0, m.px(top), 0, 0);
    content->setParent(box);
    layout->addWidget(content);
    setTourDimmed(box, dimmed);
    return box;
}

QWidget* divider(const SettingsModel& model, const Metrics& m, QWidget* parent) {
    // The plain look wins over the black hero: with both, the line is white at 0.35. On a black
    // stage the line is transparent but stays in the layout, so the blocks around it keep their
    // distance.
    const bool blackStage = model.hero == HeroState::black && !model.plain;
    const QColor colour = model.plain ? NightPalette::white(0.35) : blackStage ? QColor(Qt::transparent)
                                                                               : NightPalette::fillFaint();
    // The braces set fill, FrameLook's first member, and leave the rest at its defaults, so the
    // box has no stroke or glow. Reordering FrameLook would change what this colour means.
    auto* line = new home::FrameBox({colour}, m, parent);
    line->setObjectName("home.divider");
    // At a small zoom the line would round away, as px(1) at 0.4 is 0, so one pixel is the floor.
    line->setFixedHeight(std::max(1, m.px(1)));
    return line;
}

home::FrameBox* noticeCard(const QColor& outline, const Metrics& m, QWidget* parent) {
    home::FrameLook look;
    look.fill = NightPalette::white(0.05);
    look.stroke = outline;
    look.strokeWidth = 1;
    look.radius = 12;
    return new home::FrameBox(look, m, parent);
}

QWidget* iconNotice(SettingsViewContext& context, const Metrics& m, QWidget* parent) {
    // Used as it stands when the context has no shortcuts object. It is joined into the sentence
    // without a lookup, so it has to be in the interface language already.
    std::string shortcut = isSpanish(uiLanguageCode()) ? "Desactivado" : "Off";
    if (context.shortcuts)
        shortcut = context.shortcuts->displayText(ShortcutAction::quickPanel);
    const QString text = pick("Nokto's tray icon is hidden. Open Nokto from your application menu or launcher to reach "
                              "Settings. Quick panel shortcut: ",
                              "El icono de Nokto está oculto. Abre Nokto desde el menú de aplicaciones o el lanzador "
                              "para acceder a Ajustes. Atajo del panel rápido: ") +
                         home::fromStd(shortcut) + ".";
    auto* card = noticeCard(NightPalette::fill(), m, parent);
    card->setObjectName("home.iconNotice");
    auto* layout = home::hstack(card, m, 10);
    layout->setContentsMargins(m.px(12), m.px(12), m.px(12), m.px(12));
    layout->addWidget(home::text(QStringLiteral("⊘"), 13, QFont::Normal, NightPalette::amber(), card), 0, Qt::AlignTop);
    // The 60 points taken off cover the two 12-point margins, the 10-point gap and the sign. The
    // result, 540 for a 600-point column, sets the height that wrapped reserves; the stretch of 1
    // gives the text the real remaining width.
    layout->addWidget(home::wrapped(text, 12, QFont::Normal, NightPalette::textSecondary(), m.columnWidth - 60, m, card), 1);
    return card;
}

QWidget* commandRow(SettingsModel& model, const Metrics& m, bool narrow, QWidget* parent) {
    (void)model;
    auto* row = new QWidget(parent);
    // The casts give both branches one type, so the code below fills a column or a row alike. In
    // the narrow form the button goes under the command instead of squeezing it.
    QBoxLayout* layout = narrow ? static_cast<QBoxLayout*>(home::vstack(row, m, 12))
                                : static_cast<QBoxLayout*>(home::hstack(row, m, 12));
    auto* command = new QLabel(QString::fromLatin1(accessibilitySwitchCommand), row);
    command->setObjectName("home.accessibilityCommand");
    command->setTextInteractionFlags(Qt::TextSelectableByMouse);
    command->setWordWrap(true);
    QFont mono("monospace");
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(m.px(12));
    command->setFont(mono);
    command->setStyleSheet("color: white; background: transparent;");
    layout->addWidget(command, 1);
    // The handler reads the constant the label was made from, so it captures nothing and a partial
    // selection in the label does not affect what is copied.
    auto* copy = new PillButton(home::tr("Copy"), false, true, [] {
        QApplication::clipboard()->clear();
        QApplication::clipboard()->setText(QString::fromLatin1(accessibilitySwitchCommand));
    }, row);
    copy->setObjectName("home.accessibilityCopy");
    layout->addWidget(copy, 0, narrow ? Qt::AlignLeft : Qt::AlignVCenter);
    return row;
}

QWidget* accessibilityNotice(SettingsViewContext& context, const Metrics& m, double contentWidth, QWidget* parent) {
    SettingsModel& model = context.model;
    auto* card = noticeCard(NightPalette::withOpacity(NightPalette::amber(), 0.5), m, parent);
    card->setObjectName("home.accessibilityNotice");
    auto* layout = home::vstack(card, m, 6);
    layout->setContentsMargins(m.px(12), m.px(12), m.px(12), m.px(12));
    auto* title = new QWidget(card);
    auto* titleLayout = home::hstack(title, m, 8);
    titleLayout->addWidget(home::text(QStringLiteral("⚠"), 13, QFont::Normal, NightPalette::amber(), title));
    titleLayout->addWidget(home::text(pick("It looks on, but it doesn't work yet", "Parece activado, pero aún no funciona"),
                                      13, QFont::DemiBold, NightPalette::text(), title));
    titleLayout->addStretch(1);
    layout->addWidget(title);
    const double width = m.columnWidth - 60;
    // Each pair is English, then Spanish, the order pick expects. The numbers are part of the
    // text, so moving a step means renumbering both languages. The fourth ends in a colon and has
    // to stay last, as the command row follows it.
    const char* steps[][2] = {
        {"1. In your desktop's settings › Accessibility, switch assistive technologies off, then on again.",
         "1. En los ajustes del escritorio › Accesibilidad, desactiva las tecnologías de asistencia y vuelve a "
         "activarlas."},
        {"2. Still not working? Log out and back in, so the accessibility bus starts with your session.",
         "2. ¿Sigue sin funcionar? Cierra la sesión y vuelve a entrar para que el bus de accesibilidad se inicie con "
         "ella."},
        {"3. Quit Nokto and open it again.", "3. Sal de Nokto y ábrelo de nuevo."},
        {"4. Or turn the accessibility bus on in a terminal, then open Nokto again:",
         "4. O activa el bus de accesibilidad en un terminal y abre Nokto de nuevo:"},
    };
    for (const auto& step : steps)
        layout->addWidget(home::wrapped(pick(step[0], step[1]), 12, QFont::Normal, NightPalette::textSecondary(), width,
                                        m, card));
    layout->addWidget(commandRow(model, m, contentWidth < 520, card));
    auto* footer = new QWidget(card);
    auto* footerLayout = home::hstack(footer, m, 12);
    footerLayout->addWidget(home::text(QStringLiteral("Nokto ") + QString::fromLatin1(ProductInfo::version) + " · " +
                                           QString::fromLatin1(ProductInfo::bundleIdentifier),
                                       11, QFont::Normal, NightPalette::textTertiary(), footer));
    footerLayout->addStretch(1);
    // Both lambdas hold the model and no widget of this card, so the answer does not depend on the
    // card still existing. The result is turned round: a check that worked publishes probeFailed
    // as false, the flag homePage tests before adding this notice.
    auto* check = new PillButton(home::tr("Check again"), false, true, [&model] {
        model.actions().checkAccessibility([&model](bool worked) { model.publish(model.probeFailed, !worked); });
    }, footer);
    check->setObjectName("home.accessibilityCheck");
    footerLayout->addWidget(check);
    layout->addWidget(footer);
    return card;
}

// The update banner: the version on offer and the button that installs it and relaunches.
QWidget* updateBanner(Updater& updater, const Metrics& m, QWidget* parent) {
    const Updater::State& state = updater.state();
    auto* card = noticeCard(NightPalette::withOpacity(NightPalette::accent(), 0.5), m, parent);
    card->setObjectName("home.updateBanner");
    auto* layout = home::hstack(card, m, 12);
    layout->setContentsMargins(m.px(12), m.px(10), m.px(12), m.px(10));
    const QString version = home::fromStd(state.available ? state.available->version : std::string());
    layout->addWidget(home::wrapped(QStringLiteral("Nokto ") + version +
                                        pick(" is available", " está disponible"),
                                    12.5, QFont::Medium, NightPalette::text(), m.columnWidth - 200, m, card),
                      1);
    // A banner built while the updater is busy shows a disabled button, so it cannot start a
    // second install.
    auto* install = new PillButton(home::tr(state.busy ? "Updating…" : "Update & Relaunch"), true, true,
                                   [&updater] { updater.refreshThenInstall(); }, card);
    install->setEnabled(!state.busy);
    layout->addWidget(install, 0, Qt::AlignVCenter);
    return card;
}

// The message serves as the English key for home::tr. With no card or margins around it, the line
// wraps at the full column width.
QWidget* failureLine(const std::string& message, const Metrics& m, QWidget* parent) {
    auto* line = home::wrapped(home::tr(message), 12, QFont::Normal, NightPalette::amber(), m.columnWidth, m, parent);
    line->setObjectName("home.failure");
    return line;
}

// The hero inside the tour's blackout spotlight.
QWidget* heroSpot(SettingsViewContext& context, const Metrics& m, double contentWidth, bool compact, QWidget* parent) {
    return tourSpot(context, m, GuidedTourStep::blackout, TourSpotStyle::wide,
                    heroBlock(context, m, contentWidth, compact, parent), parent);
}

// The picker and the effects strip dim while the tour runs. The hero, which carries the blackout
// spot, and the screens section, whose stacked form depends on two tour steps, are passed false.
void essentialsContent(SettingsViewContext& context, const Metrics& m, double contentWidth, bool stacked,
                       SelectionMemory& selections, QVBoxLayout* page, QWidget* parent) {
    const SettingsModel& model = context.model;
    const bool touring = model.tutorialActive;
    page->addWidget(spaced(heroSpot(context, m, contentWidth, false, parent), m, 8, false, parent));
    page->addWidget(spaced(modePicker(context, m, &selections, parent), m, 16, touring, parent));
    page->addWidget(spaced(divider(model, m, parent), m, 18, false, parent));
    page->addWidget(spaced(screensSection(context, m, stacked, parent), m, 14, false, parent));
    page->addWidget(spaced(divider(model, m, parent), m, 14, false, parent));
    page->addWidget(spaced(effectsStrip(context, m, &selections, parent), m, 12, touring, parent));
}

// The explainer stands in for the picker and is the one block dimmed here. There is no effects
// strip, so this body needs no SelectionMemory.
void advancedContent(SettingsViewContext& context, const Metrics& m, double contentWidth, bool stacked,
                     QVBoxLayout* page, QWidget* parent) {
    const SettingsModel& model = context.model;
    const bool touring = model.tutorialActive;
    page->addWidget(spaced(heroSpot(context, m, contentWidth, true, parent), m, 4, false, parent));
    page->addWidget(spaced(divider(model, m, parent), m, 14, false, parent));
    page->addWidget(spaced(modesExplainer(context, m, contentWidth, parent), m, 0, touring, parent));
    page->addWidget(spaced(divider(model, m, parent), m, 16, false, parent));
    page->addWidget(spaced(screensSection(context, m, stacked, parent), m, 12, false, parent));
}

} // namespace

QWidget* homePage(SettingsViewContext& context, const HomePageFrame& frame, QWidget* parent) {
    const SettingsModel& model = context.model;
    const double contentWidth = frame.contentWidth;
    // columnWidth is the page column less 60 points, so 760 gives 700. pageColumnWidth defaults to
    // 0 in the frame, which would make the result negative, so the caller has to fill it in.
    const Metrics m{frame.zoom, frame.pageColumnWidth - 60};
    const bool touring = model.tutorialActive;
    // The limit itself is not narrow: 519 points stack, 520 do not. The tour's screens and away
    // steps force the stacked form at any width.
    const bool stacked = contentWidth < 520 || tourStandsOn(model, GuidedTourStep::screens) ||
                         tourStandsOn(model, GuidedTourStep::away);

    auto* page = new QWidget(parent);
    page->setObjectName("home.page");
    auto* layout = home::vstack(page, m, 0);
    if (model.protectionFailure)
        layout->addWidget(spaced(failureLine(*model.protectionFailure, m, page), m, 0, touring, page));
    // frame.sectionHeader is called without a check, so it must hold a function; an empty
    // std::function would throw. The header skips spaced, hence has no gap or dimming from here.
    layout->addWidget(tourSpot(context, m, GuidedTourStep::finish, TourSpotStyle::wide, frame.sectionHeader(page),
                               page));
    if (model.iconHidden)
        layout->addWidget(spaced(iconNotice(context, m, page), m, 12, touring, page));
    if (model.probeFailed)
        layout->addWidget(spaced(accessibilityNotice(context, m, contentWidth, page), m, 12, touring, page));
    if (context.updater && context.updater->state().available)
        layout->addWidget(spaced(updateBanner(*context.updater, m, page), m, 10, touring, page));
    if (settings::settingsAdvanced.read(context.defaults))
        advancedContent(context, m, contentWidth, stacked, layout, page);
    else
        essentialsContent(context, m, contentWidth, stacked, frame.selections, layout, page);
    // Takes up the spare height at the bottom; without it a tall window would spread the blocks
    // apart.
    layout->addStretch(1);
    return page;
}

} // namespace nokto
