/*
 * Builds the screens list and the idle-delay ruler of the home page and arranges them in one
 * column or two. For the list, the settings and the connected screens are first resolved into
 * plain facts per screen; widgets are then made from those facts, and the refresh profiles
 * gathered on the way feed the notice under the rows. Clicks and ruler moves write straight to
 * Defaults. The widgets show what was read while they were built, and nothing here updates them
 * afterwards, so a changed setting shows once the section is built again.
 */
#include "settings/home/ScreensSection.h"

#include "common/CoveredScreens.h"
#include "common/Localization.h"
#include "common/SettingsTable.h"
#include "settings/home/Disclosure.h"
#include "settings/home/ScreenNameEditor.h"
#include "settings/home/TourSpot.h"
#include "scene/DisplayIdentity.h"
#include "scene/ScreenNames.h"
#include "settings/DisplayRefreshProfiles.h"
#include "settings/GuidedTour.h"
#include "settings/IdleDelayTexts.h"
#include "settings/RefreshRateTexts.h"
#include "settings/ScreenChoice.h"
#include "settings/SettingsModel.h"
#include "settings/SettingsViewContext.h"
#include "ui/FerroTickRuler.h"
#include "ui/Flow.h"
#include "ui/KitText.h"
#include "ui/NightPalette.h"
#include "ui/SectionLabel.h"
#include "ui/SettingsButton.h"
#include "ui/Switch.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <map>

namespace nokto {

namespace {

using home::Metrics;

// The screens block keeps the user's screen names for its name editors.
class ScreensBlock final : public QWidget {
public:
    ScreensBlock(Defaults& defaults, QWidget* parent) : QWidget(parent), names(defaults) {}
    // The name editors hold a reference to this member, so it lives in their ancestor widget.
    // Members are destroyed before QWidget deletes its children, so an editor must not use the
    // names in its destructor.
    ScreenNames names;
};

// What one row needs, resolved before a widget exists. The name is the one to display, chosen
// means the screen goes black, and an empty profile leaves the row without a rate.
struct ScreenRowFacts {
    ScreenInfo screen;
    DisplayIdentity identity;
    std::string name;
    std::optional<DisplayRefreshProfile> profile;
    bool chosen = true;
    bool main = false;
};

// The quiet tone leaves the switch instead of returning, so the tertiary colour is also the
// fallback and the function returns on every path.
QColor rateColour(RateTextTone tone) {
    switch (tone) {
    case RateTextTone::capped: return NightPalette::amber();
    case RateTextTone::lively: return NightPalette::withOpacity(NightPalette::accentPale(), 0.85);
    case RateTextTone::quiet: break;
    }
    return NightPalette::textTertiary();
}

// Builds one row: the name and status as a large button, the switch beside it and, when naming is
// on, a disclosure with the name editor below. The text button and the switch share one flip
// action, so both change the same stored choice.
QWidget* screenRow(SettingsViewContext& context, const Metrics& m, const ScreenRowFacts& facts,
                   const std::vector<ScreenInfo>& screens, ScreenNames& names, QWidget* parent) {
    SettingsModel& model = context.model;
    Defaults& defaults = context.defaults;
    const int frameRate = int(settings::frameRate.read(defaults));
    const bool spanish = isSpanish(uiLanguageCode());
    auto* row = new QWidget(parent);
    row->setObjectName(QString::fromStdString("home.screen." + facts.identity.id));
    auto* column = home::vstack(row, m, 4);
    auto* line = new QWidget(row);
    auto* lineLayout = home::hstack(line, m, 10);
    lineLayout->setContentsMargins(0, m.px(4), 0, m.px(4));
    const std::string key = facts.identity.id;
    // The callback runs long after the build, when the caller's list and facts are gone, so
    // screens and key are captured by copy. Only defaults is held by reference and has to outlive
    // the row.
    auto flip = [&defaults, screens, key] { flipScreenChoice(defaults, screens, key); };

    auto* textArea = new SettingsButton([&model, flip] {
        model.recordActivity();
        flip();
    }, line);
    auto* texts = new QWidget(textArea);
    auto* textsLayout = home::vstack(texts, m, 2);
    textsLayout->addWidget(home::text(home::fromStd(facts.name), 13.5, QFont::Medium, NightPalette::text(), texts));
    auto* status = new QWidget(texts);
    // Where status and rate do not fit on one line, the rate goes onto a line of its own under the status,
    // whole, without the dot that parts them on one line.
    auto* statusLayout = new Flow(5, status);
    // The choice is tested before the main mark, so a main screen that is not covered reads "Left
    // alone", without "Main". The English text serves as the key for home::tr().
    const char* state = !facts.chosen ? "Left alone" : facts.main ? "Main · goes black" : "Goes black";
    auto* stateText = home::text(home::tr(state), 11, QFont::Normal, NightPalette::textTertiary(), status);
    stateText->setObjectName("home.screen.status");
    stateText->setFit(KitText::Fit::wrap);
    statusLayout->addWidget(stateText);
    // Declared outside the block because the accessible name below repeats the same rate text.
    std::string rate;
    if (facts.profile) {
        rate = screenRateText(frameRate, *facts.profile, spanish);
        statusLayout->addSeparator(home::text(QStringLiteral("·"), 11, QFont::Normal, NightPalette::textTertiary(), status));
        const RateTextTone tone = rateTextTone(frameRate, *facts.profile);
        auto* rateText = home::text(home::fromStd(rate), 10.5, tone == RateTextTone::capped ? QFont::Medium : QFont::Normal,
                                    rateColour(tone), status);
        rateText->setObjectName("home.screen.rate");
        rateText->setFit(KitText::Fit::wrap);
        statusLayout->addWidget(rateText);
    }
    textsLayout->addWidget(status);
    textArea->setLabel(texts);
    // The button takes its minimum size from its label. This has to follow the filling of the
    // status line, or the measured size would leave out the state and rate texts.
    textArea->setMinimumHeight(texts->sizeHint().height());
    textArea->setMinimumWidth(texts->minimumSizeHint().width());
    lineLayout->addWidget(textArea, 1);

    // The getter returns the choice captured at build time. The setter ignores the bool it
    // receives, because flip() takes no target state and works from the stored settings.
    auto* toggle = new Switch(home::fromStd(facts.name), Binding<bool>{[chosen = facts.chosen] { return chosen; },
                                                                       [flip](bool) { flip(); }},
                              line);
    toggle->setObjectName("home.screen.switch");
    lineLayout->addWidget(toggle, 0, Qt::AlignVCenter);
    column->addWidget(line);
    // Gives the row one spoken summary: a screen named Desk that is not covered and has no profile
    // becomes "Desk, left alone". With a profile the rate follows after another comma.
    std::string label = facts.name + ", " + (facts.chosen ? "goes black" : "left alone");
    if (facts.profile)
        label += ", " + rate;
    row->setAccessibleName(home::fromStd(label));

    // The editor is offered with advanced settings on, and also during the tour's screens step
    // whatever that setting says.
    const bool naming = settings::settingsAdvanced.read(defaults) || tourStandsOn(model, GuidedTourStep::screens);
    if (naming) {
        auto* editor = new ScreenNameEditor(facts.identity, names, uiLanguageCode(), row);
        column->addWidget(new Disclosure(home::tr("Name this screen"), 11, NightPalette::textTertiary(), editor, m, row));
    }
    return row;
}


// Returns one entry per screen, in the order of the list. All identities are made before the loop
// because displayName() takes the whole list along with the screen it names.
std::vector<ScreenRowFacts> rowFacts(SettingsViewContext& context, const ScreenNames& names,
                                     const std::vector<ScreenInfo>& screens) {
    const Defaults& defaults = context.defaults;
    std::vector<DisplayIdentity> identities;
    for (const ScreenInfo& screen : screens)
        identities.push_back(displayIdentity(screen));
    const std::string mainKey = resolveMainScreenKey(settings::mainScreen.read(defaults), screens).value_or("");
    // Holds the keys of the screens to leave alone, worked out from both the off and the on lists
    // against the screens now connected.
    const std::set<std::string> uncovered =
        expandScreenKeys(settings::monitorsOff.read(defaults), screens, settings::monitorsOn.read(defaults));
    DisplayRefreshProfiles profiles;
    std::vector<ScreenRowFacts> rows;
    // Looking up a new key inserts false, so the first screen with that key passes the test below.
    // With the keys A, A, B the first and third rows get a profile; the second shows no rate and
    // adds nothing to the notice.
    std::map<std::string, bool> seen;
    for (std::size_t i = 0; i < screens.size(); ++i) {
        ScreenRowFacts facts;
        facts.screen = screens[i];
        facts.identity = identities[i];
        facts.name = names.displayName(identities[i], identities);
        // Two screens reporting one key share the first one's rate facts only.
        if (!seen[facts.identity.id]) {
            DisplayRefreshProfile profile = profiles.screenMaxFramesPerSecond(screens[i]);
            // The profile takes over the row's key and display name, so the notice text is given
            // the same name as the row shows.
            profile.id = facts.identity.id;
            profile.name = facts.name;
            facts.profile = profile;
        }
        seen[facts.identity.id] = true;
        // Absence from the set means covered: a screen that expandScreenKeys() does not return
        // goes black.
        facts.chosen = uncovered.count(facts.identity.id) == 0;
        facts.main = facts.identity.id == mainKey;
        rows.push_back(std::move(facts));
    }
    return rows;
}

// Stacks the label and the list, with the rate notice as the list's last item when there is one.
QWidget* screensBlock(SettingsViewContext& context, const Metrics& m, QWidget* parent) {
    const SettingsModel& model = context.model;
    // The list is fetched once, so the facts, the rows and their flip actions all work from the
    // same set of screens.
    const std::vector<ScreenInfo> screens = context.screens.screens();
    auto* block = new ScreensBlock(context.defaults, parent);
    auto* layout = home::vstack(block, m, 0);
    const bool onStep = tourStandsOn(model, GuidedTourStep::screens);
    layout->addWidget(new SectionLabel(home::tr("Your screens"), std::nullopt, onStep ? 2 : 6, block));
    auto* list = new QWidget(block);
    auto* listLayout = home::vstack(list, m, 6);
    std::vector<DisplayRefreshProfile> profiles;
    // The facts live only as long as this loop, so whatever a row needs later has to be copied
    // while it is built.
    for (const ScreenRowFacts& facts : rowFacts(context, block->names, screens)) {
        listLayout->addWidget(screenRow(context, m, facts, screens, block->names, list));
        if (facts.profile)
            profiles.push_back(*facts.profile);
    }
    // A null result means there is nothing to explain, and the list then ends with its last row.
    if (QWidget* notice = refreshRateNotice(m, profiles, int(settings::frameRate.read(context.defaults)), list))
        listLayout->addWidget(notice);
    layout->addWidget(list);
    return block;
}

QWidget* awayBlock(SettingsViewContext& context, const Metrics& m, bool stacked, QWidget* parent) {
    const SettingsModel& model = context.model;
    Defaults& defaults = context.defaults;
    const long long idle = settings::idleSeconds.read(defaults);
    auto* block = new QWidget(parent);
    auto* layout = home::vstack(block, m, 6);
    const bool onStep = tourStandsOn(model, GuidedTourStep::away);
    // The || binds before the ?:, so the value is 6 only when the blocks are stacked and the tour
    // is not on this step; otherwise it is 2.
    layout->addWidget(new SectionLabel(home::tr("Black out after"), std::nullopt, !stacked || onStep ? 2 : 6, block));
    std::vector<ValueStop> stops;
    for (const IdleDelayStop& stop : idleDelayStops(idle))
        stops.push_back({stop.seconds, QString::fromStdString(stop.label)});
    // The ruler reports doubles while the setting is a whole number of seconds, so the value is
    // rounded to the nearest before it is stored: 299.6 becomes 300. The callback refers to the
    // Defaults object itself, which has to outlive the ruler.
    auto* ruler = new FerroTickRuler(home::tr("Black out after"), stops, double(idle),
                                     [&defaults](double seconds) {
                                         defaults.set(std::string(settings::idleSeconds.key()),
                                                      Value(static_cast<long long>(std::llround(seconds))));
                                     },
                                     block);
    ruler->setObjectName("home.idleRuler");
    layout->addWidget(ruler);
    return block;
}

} // namespace

// Returns null before any widget is created, so the caller has nothing to add or delete in that
// case. The holder around the framed box carries the gap of 8 above it.
QWidget* refreshRateNotice(const home::Metrics& m, const std::vector<DisplayRefreshProfile>& profiles, int frameRate,
                           QWidget* parent) {
    const std::optional<std::string> sentence = refreshRateText(profiles, frameRate, isSpanish(uiLanguageCode()));
    if (!sentence)
        return nullptr;
    // One capped screen is enough to turn the whole notice amber, even when the others reach the
    // chosen rate.
    const bool warning = std::any_of(profiles.begin(), profiles.end(), [frameRate](const DisplayRefreshProfile& p) {
        return rateCapped(frameRate, p);
    });
    auto* holder = new QWidget(parent);
    auto* holderLayout = home::vstack(holder, m, 0);
    holderLayout->setContentsMargins(0, m.px(8), 0, 0);
    home::FrameLook look;
    look.fill = NightPalette::white(0.04);
    look.stroke = warning ? NightPalette::withOpacity(NightPalette::amber(), 0.38) : NightPalette::fill();
    look.strokeWidth = 1;
    look.radius = 12;
    auto* notice = new home::FrameBox(look, m, holder);
    notice->setObjectName("displays.refresh.notice");
    auto* layout = home::hstack(notice, m, 8);
    layout->setContentsMargins(m.px(12), m.px(9), m.px(12), m.px(9));
    // ℹ rather than the circled ⓘ, which the common fonts lack (it drew as an empty box).
    auto* icon = home::text(warning ? QStringLiteral("ℹ") : QStringLiteral("▭"), 12.5, QFont::Bold,
                            warning ? NightPalette::amber() : NightPalette::accent(), notice);
    layout->addWidget(icon, 0, Qt::AlignTop);
    // The text wraps at the column width less 80, so 400 gives 320. That leaves room for the side
    // margins of 12, the gap of 8 and the icon.
    layout->addWidget(home::wrapped(home::fromStd(*sentence), 12, QFont::Normal, NightPalette::textSecondary(),
                                    m.columnWidth - 80, m, notice),
                      1);
    holderLayout->addWidget(notice);
    return holder;
}

// The object name records which arrangement was built. Both blocks are wrapped by tourSpot()
// before they are placed, so the spotlight works alike in either arrangement.
QWidget* screensSection(SettingsViewContext& context, const Metrics& m, bool stacked, QWidget* parent) {
    const SettingsModel& model = context.model;
    auto* section = new QWidget(parent);
    section->setObjectName(stacked ? "home.screens.stacked" : "home.screens.sideBySide");
    QWidget* screens = tourSpot(context, m, GuidedTourStep::screens, TourSpotStyle::card,
                                screensBlock(context, m, section), section);
    QWidget* away = tourSpot(context, m, GuidedTourStep::away, TourSpotStyle::card, awayBlock(context, m, stacked, section),
                             section);
    if (stacked) {
        auto* layout = home::vstack(section, m, 14);
        layout->addWidget(screens);
        layout->addWidget(away);
        return section;
    }
    auto* layout = home::hstack(section, m, 20);
    layout->addWidget(screens, 1, Qt::AlignTop);
    // Plain mode is tested first and keeps a visible line even on a black hero. Otherwise a black
    // hero makes the line transparent; it stays in the layout, so the columns do not move.
    const bool blackStage = model.hero == HeroState::black && !model.plain;
    const QColor lineColour = model.plain ? NightPalette::white(0.3) : blackStage ? QColor(Qt::transparent)
                                                                                  : NightPalette::fillFaint();
    auto* lineBox = new QWidget(section);
    auto* lineLayout = home::vstack(lineBox, m, 0);
    lineLayout->setContentsMargins(0, m.px(6), 0, 0);
    auto* line = new home::FrameBox({lineColour}, m, lineBox);
    // Keeps the line at least one pixel wide when scaling rounds it down to zero.
    line->setFixedWidth(std::max(1, m.px(1)));
    lineLayout->addWidget(line);
    layout->addWidget(lineBox);
    layout->addWidget(away, 1, Qt::AlignTop);
    return section;
}

} // namespace nokto
