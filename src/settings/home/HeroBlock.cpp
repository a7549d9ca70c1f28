/*
 * Assembles the hero from the model's state: heroBlock picks the full or the compact form, and
 * both draw on the same helpers for the dot, the status title, the subtitle, the orb and the
 * buttons. State and settings are read while the widgets are built, so a change of state needs a
 * new hero; the orb, the stat line and the rest pill are handed the stats object instead. Much of
 * the layout depends on width, and some measurements rely on the rows before them being filled.
 * Click handlers hold a reference to the model, which must outlive the widgets.
 */
#include "settings/home/HeroBlock.h"

#include "common/CoveredScreens.h"
#include "common/Localization.h"
#include "common/SettingsTable.h"
#include "settings/home/EssentialsRestedPill.h"
#include "settings/home/OrbButton.h"
#include "settings/home/StatLine.h"
#include "settings/home/TourSpot.h"
#include "settings/GuidedTour.h"
#include "settings/HeroActions.h"
#include "settings/HeroTexts.h"
#include "settings/SettingsModel.h"
#include "settings/SettingsViewContext.h"
#include "ui/Flow.h"
#include "ui/KitText.h"
#include "ui/NightPalette.h"
#include "ui/PillButton.h"
#include "ui/SettingsButton.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QVBoxLayout>

#include <algorithm>

namespace nokto {

namespace {

using home::Metrics;

// dimWhite leaves the switch and takes the colour after it, which also gives the function a result
// for a value outside the three cases.
QColor tintColour(HeroState state) {
    switch (heroTint(state)) {
    case HeroTint::mint: return NightPalette::mint();
    case HeroTint::amber: return NightPalette::amber();
    case HeroTint::dimWhite: break;
    }
    return NightPalette::white(0.6);
}

QWidget* tintDot(const Metrics& m, HeroState state, QWidget* parent) {
    auto* dot = new home::FrameBox({tintColour(state), Qt::transparent, 0, 0, true}, m, parent);
    dot->setFixedSize(m.px(6), m.px(6));
    return dot;
}

// Gathers what the sentence may depend on from the settings, the status and the actions, and
// leaves the wording to heroSubtitle. The clock's time goes along with pausedUntil, so the text
// function needs no clock of its own.
std::string subtitle(SettingsViewContext& context) {
    SettingsModel& model = context.model;
    const Defaults& d = context.defaults;
    HeroSubtitleFacts facts;
    facts.hero = model.hero;
    facts.idleSeconds = settings::idleSeconds.read(d);
    facts.wakeGuidance = model.actions().wakeGuidance();
    facts.focusPausedNotice = model.actions().focusPausedNotice();
    facts.videoMissing = model.status.videoMissing;
    facts.videoPageLit = model.status.videoPageLit;
    facts.enabled = settings::enabled.read(d);
    facts.pausedUntil = settings::pausedUntil.read(d);
    facts.now = context.clock.now();
    return heroSubtitle(facts, uiLanguageCode());
}

// The title depends on how many screens the current setting covers, so the count is taken afresh
// at each build.
std::string statusTitle(SettingsViewContext& context) {
    const std::size_t covered =
        coveredScreens(settings::monitorsOff.read(context.defaults), context.defaults, context.screens).size();
    return heroStatusTitle(context.model.hero, covered, uiLanguageCode());
}

// The Pause menu: a capsule that opens the four pause lengths.
QWidget* pauseMenu(SettingsViewContext& context, const Metrics& m, QWidget* parent) {
    // The handlers below capture the model and the clock themselves rather than the context, so
    // it's these two that must live as long as the button.
    SettingsModel& model = context.model;
    const Clock& clock = context.clock;
    // Made without an action, because its action opens a menu that needs the button as its parent
    // first.
    auto* button = new SettingsButton({}, parent);
    button->setObjectName("hero.pause");
    button->setAccessibleName(home::tr("Pause"));
    button->setCursor(Qt::PointingHandCursor);
    home::FrameLook look;
    look.fill = NightPalette::white(0.06);
    look.stroke = NightPalette::fill();
    look.strokeWidth = 1;
    look.capsule = true;
    auto* face = new home::FrameBox(look, m, button);
    auto* layout = home::hstack(face, m, 0);
    layout->setContentsMargins(m.px(14), 0, m.px(14), 0);
    layout->addWidget(home::text(home::tr("Pause"), 14, QFont::DemiBold, NightPalette::text(), face));
    face->setFixedHeight(m.px(30));
    button->setLabel(face);
    // The width comes from the filled face, so this has to follow the adding of the label: the
    // translated word's width plus 14 on either side.
    button->setFixedSize(face->sizeHint().width(), m.px(30));
    // As a child of the button, the menu is deleted with it.
    auto* menu = new QMenu(button);
    menu->setObjectName("hero.pauseMenu");
    const std::pair<const char*, PauseChoice> items[] = {{"For 15 minutes", PauseChoice::fifteenMinutes},
                                                         {"For 1 hour", PauseChoice::oneHour},
                                                         {"Until tomorrow", PauseChoice::untilTomorrow},
                                                         {"Until I resume", PauseChoice::untilResumed}};
    for (const auto& [title, choice] : items) {
        // A copy for the handler to capture, so each entry keeps its own choice after the loop has
        // moved on.
        const PauseChoice picked = choice;
        // Naming the button as the receiver ends the connection when the button is destroyed.
        QObject::connect(menu->addAction(home::tr(title)), &QAction::triggered, button,
                         [&model, &clock, picked] { pauseFromHero(model, clock, picked); });
    }
    // The point (0, height) is the button's lower left corner, so the menu drops down from there.
    // popup returns at once, without waiting for a choice; the picked entry's own handler does the
    // pausing.
    button->setAction([button, menu] { menu->popup(button->mapToGlobal(QPoint(0, button->height()))); });
    return button;
}

PillButton* pill(const char* title, bool primary, std::function<void()> action, QWidget* parent) {
    auto* button = new PillButton(home::tr(title), primary, true, std::move(action), parent);
    return button;
}

// The buttons beside the title: by the hero's state.
QWidget* actionRow(SettingsViewContext& context, const Metrics& m, bool compact, QWidget* parent) {
    SettingsModel& model = context.model;
    auto* row = new QWidget(parent);
    // The compact hero wraps its buttons; the full one keeps them on its centred line.
    QLayout* flow = compact ? static_cast<QLayout*>(new Flow(8, row)) : static_cast<QLayout*>(home::hstack(row, m, 8));
    flow->setContentsMargins(0, 0, 0, 0);
    // Shared by the ready and the permission state, which offer the same main button.
    auto blackOut = [&model] { blackOutNowFromHero(model); };
    switch (model.hero) {
    case HeroState::ready:
        flow->addWidget(pill("Black out now", true, blackOut, row));
        flow->addWidget(pauseMenu(context, m, row));
        break;
    case HeroState::black:
        flow->addWidget(pill("Wake now", true, [&model] { model.actions().wake(); }, row));
        break;
    case HeroState::paused:
        flow->addWidget(pill("Resume", true, [&model] { resumeFromHero(model); }, row));
        break;
    // The compact hero puts its own Allow button below, next to an explanation, so its row has
    // space for the Pause menu. The full hero has no such block and offers Allow here.
    case HeroState::permission:
        flow->addWidget(pill("Black out now", true, blackOut, row));
        if (compact)
            flow->addWidget(pauseMenu(context, m, row));
        else
            flow->addWidget(pill("Allow…", false, [&model] { model.actions().grantAccessibility(); }, row));
        break;
    }
    // Names the buttons that have none by their place in the row. The Pause menu already has a
    // name and keeps it, yet still counts as a place: in the ready state the first button becomes
    // hero.action.0 and no hero.action.1 is given.
    for (int i = 0; i < flow->count(); ++i)
        if (QWidget* w = flow->itemAt(i)->widget(); w && w->objectName().isEmpty())
            w->setObjectName(QStringLiteral("hero.action.%1").arg(i));
    return row;
}

// On the tour's blackout step the orb follows the tour's demo instead of the real state: it reads
// as black with "Wake now" while the demo runs and as ready with "Black out now" otherwise.
// Outside that step no title is passed. The click goes to heroMainAction in both cases.
OrbButton* orb(SettingsViewContext& context, double size, QWidget* parent) {
    SettingsModel& model = context.model;
    const bool onBlackoutStep = tourStandsOn(model, GuidedTourStep::blackout);
    HeroState state = model.hero;
    std::optional<QString> title;
    if (onBlackoutStep) {
        state = model.tutorialDemoRunning ? HeroState::black : HeroState::ready;
        title = home::tr(model.tutorialDemoRunning ? "Wake now" : "Black out now");
    }
    auto* button = new OrbButton(model.stats(), state, size, title, [&model] { heroMainAction(model); }, parent);
    button->setObjectName("tour.blackout.action");
    return button;
}

QWidget* fullHero(SettingsViewContext& context, const Metrics& m, double contentWidth, QWidget* parent) {
    SettingsModel& model = context.model;
    auto* hero = new QWidget(parent);
    hero->setObjectName("hero.full");
    auto* layout = home::vstack(hero, m, 14);
    // Inside the tour's spotlight at the narrowest widths the orb shrinks so its glow stays within the column.
    const double spotInset =
        tourStandsOn(model, GuidedTourStep::blackout) ? tourSpotInset(TourSpotStyle::wide, model.plain) : 0;
    // The smaller of two limits: 136 or 160 by the content's width, and what fits the column once
    // the spotlight's inset is taken off both sides. A content width of 500 therefore gives at
    // most 136, and less where the column is tighter.
    const double orbSize =
        std::min(contentWidth < 520 ? 136.0 : 160.0, OrbButton::largestFitting(m.columnWidth - 2 * spotInset));
    layout->addWidget(orb(context, orbSize, hero), 0, Qt::AlignHCenter);
    auto* texts = new QWidget(hero);
    auto* column = home::vstack(texts, m, 8);
    auto* row = new QWidget(texts);
    auto* rowLayout = home::hstack(row, m, 10);
    rowLayout->setAlignment(Qt::AlignHCenter);
    auto* titleGroup = new QWidget(row);
    auto* titleLayout = home::hstack(titleGroup, m, 6);
    titleLayout->addWidget(tintDot(m, model.hero, titleGroup));
    auto* title = home::text(home::tr(statusTitle(context)), 13.5, QFont::Medium, NightPalette::textSecondary(), titleGroup);
    title->setObjectName("hero.title");
    // On a narrow window with longer words the title gives way, so the row never widens the page past its
    // column (and the header with it).
    title->setFit(KitText::Fit::elideRight);
    title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The Preferred policy lets the layout squeeze the title below its full width, and this floor
    // stops it from vanishing altogether.
    title->setMinimumWidth(m.px(24));
    titleLayout->addWidget(title);
    rowLayout->addWidget(titleGroup);
    // Asking for the full form gives the row a box layout, which the cast below relies on; the
    // compact form's Flow has no direction to turn.
    QWidget* actions = actionRow(context, m, false, row);
    // Buttons that together are wider than the column stand one above the other, each with its whole title.
    if (auto* buttons = qobject_cast<QBoxLayout*>(actions->layout());
        buttons && actions->sizeHint().width() > m.px(m.columnWidth)) {
        buttons->setDirection(QBoxLayout::TopToBottom);
        // Stacked buttons of different widths would otherwise not share a centre line, so each one
        // is aligned by itself.
        for (int i = 0; i < buttons->count(); ++i)
            if (QWidget* button = buttons->itemAt(i)->widget())
                buttons->setAlignment(button, Qt::AlignHCenter);
    }
    rowLayout->addWidget(actions);
    // Where the title and the buttons together are wider than the column (a narrow window, longer words), the
    // buttons take a line of their own under the title.
    const int together = titleGroup->sizeHint().width() + m.px(10) + actions->sizeHint().width();
    // The sum is taken after the buttons may have been stacked, when their row is only as wide as
    // its widest button. If px left values as they are, a column of 400 with a title of 150 and
    // buttons of 260 would give 150 + 10 + 260 = 420, and the buttons would move below.
    if (together > m.px(m.columnWidth)) {
        rowLayout->setDirection(QBoxLayout::TopToBottom);
        rowLayout->setSpacing(m.px(10));
        rowLayout->setAlignment(titleGroup, Qt::AlignHCenter);
        rowLayout->setAlignment(actions, Qt::AlignHCenter);
    }
    column->addWidget(row, 0, Qt::AlignHCenter);
    // In the ready state the full hero leaves the sentence out; the compact one shows it in every
    // state.
    if (model.hero != HeroState::ready) {
        auto* line = home::wrapped(home::tr(subtitle(context)), 12, QFont::Normal, NightPalette::textTertiary(),
                                   m.columnWidth, m, texts);
        line->setCentred(true);
        line->setObjectName("hero.subtitle");
        column->addWidget(line);
    }
    column->addSpacing(m.px(2));
    // Added even when there is too little rest to show: the pill then asks for no room and appears
    // by itself once the statistics reach a minute.
    column->addWidget(new EssentialsRestedPill(model.stats(), model.plain, texts), 0, Qt::AlignHCenter);
    layout->addWidget(texts);
    return hero;
}

QWidget* compactHero(SettingsViewContext& context, const Metrics& m, double contentWidth, QWidget* parent) {
    SettingsModel& model = context.model;
    const bool narrow = contentWidth < 520;
    auto* hero = new QWidget(parent);
    hero->setObjectName("hero.compact");
    // Both forms are cast to their shared base so that one pointer can serve the calls below,
    // stretch and alignment included.
    QBoxLayout* layout = narrow ? static_cast<QBoxLayout*>(home::vstack(hero, m, 12))
                                : static_cast<QBoxLayout*>(home::hstack(hero, m, 12));
    layout->addWidget(orb(context, 118, hero), 0, narrow ? Qt::AlignLeft : Qt::AlignVCenter);
    auto* texts = new QWidget(hero);
    auto* column = home::vstack(texts, m, 5);
    auto* titleRow = new QWidget(texts);
    auto* titleLayout = home::hstack(titleRow, m, 7);
    titleLayout->addWidget(tintDot(m, model.hero, titleRow));
    // The state wraps too, so a long state and title share a narrow column whole.
    auto* state = home::text(home::tr(std::string(heroTitle(model.hero))), 12, QFont::DemiBold,
                             NightPalette::textSecondary(), titleRow);
    state->setFit(KitText::Fit::wrap);
    titleLayout->addWidget(state);
    titleLayout->addWidget(home::text(QStringLiteral("·"), 12, QFont::Normal, NightPalette::textTertiary(), titleRow));
    auto* title = home::text(home::tr(statusTitle(context)), 13.5, QFont::DemiBold, NightPalette::text(), titleRow);
    title->setObjectName("hero.title");
    // Longer words wrap the title onto a second line beside the state rather than cutting it; it keeps room for
    // its longest word (a wrapping text's own smallest width).
    title->setFit(KitText::Fit::wrap);
    // The stretch gives the title the row's spare width, so it wraps as late as possible.
    titleLayout->addWidget(title, 1);
    column->addWidget(titleRow);
    // Beside the orb the text loses 1.5 times the orb's 118, which is 177, and the gap of 12: a
    // column of 600 leaves 411. Below a content width of 520 the orb stands above and the text has
    // the whole column.
    const double textWidth = narrow ? m.columnWidth : m.columnWidth - 118 * 1.5 - 12;
    auto* line = home::wrapped(home::tr(subtitle(context)), 12.5, QFont::Normal, NightPalette::textSecondary(),
                               textWidth, m, texts);
    line->setObjectName("hero.subtitle");
    column->addWidget(line);
    auto* stat = new StatLine(model.stats(), texts);
    stat->setFit(KitText::Fit::wrap);
    column->addWidget(stat);
    column->addSpacing(m.px(6));
    column->addWidget(actionRow(context, m, true, texts));
    // Only the permission state gets this extra block: the reason for the request and the button
    // that grants it. Side by side, the sentence gives up 80 of its width to the button, so the
    // 411 above becomes 331; in the narrow form the button goes underneath and the sentence keeps
    // the full width.
    if (model.hero == HeroState::permission) {
        auto* permission = new QWidget(texts);
        QBoxLayout* permissionLayout = narrow ? static_cast<QBoxLayout*>(home::vstack(permission, m, 12))
                                              : static_cast<QBoxLayout*>(home::hstack(permission, m, 12));
        permissionLayout->addWidget(home::wrapped(home::tr("Allow Accessibility for Follow and finding videos"), 12,
                                                  QFont::Normal, NightPalette::textTertiary(),
                                                  narrow ? textWidth : textWidth - 80, m, permission),
                                    narrow ? 0 : 1);
        permissionLayout->addWidget(pill("Allow…", true, [&model] { model.actions().grantAccessibility(); }, permission));
        column->addSpacing(m.px(8));
        column->addWidget(permission);
    }
    // The texts take whatever width the orb leaves over.
    layout->addWidget(texts, 1);
    return hero;
}

} // namespace

QWidget* heroBlock(SettingsViewContext& context, const Metrics& m, double contentWidth, bool compact, QWidget* parent) {
    return compact ? compactHero(context, m, contentWidth, parent) : fullHero(context, m, contentWidth, parent);
}

} // namespace nokto
