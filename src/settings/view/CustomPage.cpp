// The Custom page.
#include "settings/view/CustomPage.h"

#include "common/Localization.h"
#include "common/SettingsTable.h"
#include "common/TextFormat.h"
#include "settings/home/TourSpot.h"
#include "modes/CustomStore.h"
#include "settings/ModePageServices.h"
#include "settings/SettingsModel.h"
#include "settings/view/ModePageParts.h"
#include "ui/Chips.h"
#include "ui/Divider1.h"
#include "ui/KitText.h"
#include "ui/Localizable.h"
#include "ui/NightPalette.h"
#include "ui/PillButton.h"
#include "ui/Row.h"
#include "ui/SectionLabel.h"
#include "ui/SettingsButton.h"
#include "ui/TourDimming.h"

#include <QCache>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include <set>

namespace nokto {

namespace {

// The stored trigger reads as "click" only when it is exactly that.
bool revealsOnClick(const Defaults& defaults) { return settings::customTrigger.read(defaults) == "click"; }

// The page's icons by app id, for the life of the process; an empty picture marks an app without one, so the
// file system is asked once per id.
QCache<QString, QPixmap>& iconCache() {
    // Each entry is inserted at the default cost of 1, so the cache holds at most 64 icons; a 65th
    // pushes out the one used longest ago, which is then simply loaded again when needed.
    static QCache<QString, QPixmap> cache(64);
    return cache;
}

} // namespace

// Also forgets which apps had no icon, so the next build of the page asks the services about those
// again.
void CustomPage::dropIcons() { iconCache().clear(); }

namespace {

// Looks in the cache first and asks the services only for an id it does not hold. No icon comes
// back as nullopt, whether that was found out now or on an earlier call.
std::optional<QPixmap> customAppIcon(ModePageServices& services, const std::string& id) {
    const QString key = qtText(id);
    // The pointer belongs to the cache and may die at a later insert, so the caller gets a copy;
    // copying a QPixmap shares its data and costs little.
    if (const QPixmap* cached = iconCache().object(key))
        return cached->isNull() ? std::nullopt : std::optional<QPixmap>(*cached);
    QPixmap icon;
    // A missing path and a file that fails to load both leave `icon` null, and both are remembered
    // as "no icon".
    if (const std::optional<std::string> path = services.iconPath(id))
        icon.load(qtText(*path));
    // The cache takes ownership of the new QPixmap and may delete it at any time, so the return
    // below uses the local one.
    iconCache().insert(key, new QPixmap(icon));
    return icon.isNull() ? std::nullopt : std::optional<QPixmap>(icon);
}

// Gives a placeholder glyph when there is no icon, so every choice row has something in the icon's
// place.
QWidget* iconView(const std::optional<QPixmap>& icon, double scale, QWidget* parent) {
    if (!icon)
        return new KitText(QStringLiteral("▢"), 22, QFont::Normal, NightPalette::textSecondary(), parent);
    auto* label = new QLabel(parent);
    // The side is cut to whole pixels: a scale of 1.25 gives 35, and 1.1 gives 30.8, so 30. A
    // picture that is not square keeps its proportions, 64 by 32 becoming 28 by 14 at scale 1,
    // while the label stays square so the texts beside it line up from row to row.
    const int side = int(28 * scale);
    label->setPixmap(icon->scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    label->setFixedSize(side, side);
    return label;
}

} // namespace

// Dims only the choices as a whole during the tour. The card holds the spotlight, so customCard
// dims its own parts one by one.
QWidget* CustomPage::build(QWidget* parent) {
    ModePageParts parts(m_pages);
    auto* page = new QWidget(parent);
    auto* layout = parts.column(page, 0);
    layout->addWidget(parts.pageTop("Custom", "Keep some windows lit. Make others vanish.", page));
    layout->addWidget(customCard(page));
    QWidget* choices = choicesSection(page);
    setTourDimmed(choices, parts.touring());
    layout->addWidget(choices);
    return page;
}

QWidget* CustomPage::customCard(QWidget* parent) {
    ModePageParts parts(m_pages);
    const bool touring = parts.touring();
    auto* content = new QWidget(parent);
    auto* layout = parts.column(content, 0);
    if (parts.films()) {
        // The film follows the stored trigger, so it shows the same way of revealing that
        // triggerChoice has selected.
        const ModeFilmKind kind = revealsOnClick(parts.context().defaults) ? ModeFilmKind::customClick
                                                                            : ModeFilmKind::custom;
        QWidget* film = parts.film(kind, content);
        setTourDimmed(film, touring);
        layout->addWidget(film);
        layout->addWidget(new Divider1(content));
    }
    // Only the choose block is wrapped. The film and the options are its siblings and are dimmed
    // on their own, since dimming `content` would take the spotlight with it.
    layout->addWidget(m_pages.tourSpotlight(GuidedTourStep::custom, TourSpotStyle::snug, chooseBlock(content), content));
    auto* options = new QWidget(content);
    auto* optionsLayout = parts.column(options, 0);
    optionsLayout->addWidget(triggerChoice(options));
    optionsLayout->addWidget(unmarkedRow(options));
    setTourDimmed(options, touring);
    layout->addWidget(options);
    return parts.card(0, content, parent);
}

QWidget* CustomPage::chooseBlock(QWidget* parent) {
    ModePageParts parts(m_pages);
    SettingsModel& model = parts.context().model;
    auto* block = new QWidget(parent);
    auto* layout = parts.column(block, parts.onStep(GuidedTourStep::custom) ? 10 : 0);
    // The handler keeps a reference to the model, not a copy, so the model must outlive the
    // button.
    auto* button = new PillButton(localizable("Choose on screen…"), true, true, [&model] { model.actions().chooseCustom(); });
    button->setObjectName("custom.chooseOnScreen");
    layout->addWidget(new Row(localizable("Choose what vanishes"),
                              Row::Options{localizable("Applies only to the screens you’ve chosen."), false, false,
                                           std::nullopt, {}},
                              button, block));
    return block;
}

QWidget* CustomPage::triggerChoice(QWidget* parent) {
    ModePageParts parts(m_pages);
    // Read once and used for the selected state, the label and the detail, so the three cannot
    // disagree.
    const bool click = revealsOnClick(parts.context().defaults);
    return parts.triggerChoice(
        {"Reveal a vanished window", settings::customTrigger, "settings.customTrigger", click,
         click ? "Reveal on click" : "Reveal on hover",
         click ? "Click a vanished window to reveal it temporarily. That first click only reveals it; click again to "
                 "use its controls."
               : "Point at a vanished window to reveal it temporarily. Your Keep and Vanish choices stay saved.",
         "It starts going dark 1.5 seconds after the pointer leaves. Return during the fade to keep it visible."},
        parent);
}

QWidget* CustomPage::unmarkedRow(QWidget* parent) {
    ModePageParts parts(m_pages);
    CustomStore* store = parts.services().customStore();
    // Without a store the page acts as if unmarked windows stay lit: the chip "Stay lit" is
    // selected and the text speaks of Vanish choices only.
    const bool restDark = store && store->restDark();
    const std::string lang = parts.language();
    // Two sentences translated separately and then joined. The second key begins with a space,
    // which parts them, so a translation has to keep it.
    const std::string coverage = localized(restDark ? "Your Keep choices and playing video stay lit."
                                                    : "Only your Vanish choices go black.",
                                           lang) +
                                 localized(" Vanish covers video in that app or window too.", lang);
    SettingsModel& model = parts.context().model;
    // The chips carry the numbers 0 and 1, and the handler gets the chosen one back as a double.
    // Picking "Go dark" gives 1 and so setRestDark(true); "Stay lit" gives 0 and so false.
    return m_pages.chipBlock("Windows I haven't marked", qtText(coverage), {{0, "Stay lit"}, {1, "Go dark"}},
                             restDark ? 1 : 0,
                             [store, &model](double value) {
                                 model.recordActivity();
                                 if (store)
                                     store->setRestDark(value == 1);
                                 // Comes after the store is written, so whatever reacts to the
                                 // change reads the new value. It runs without a store too.
                                 model.changed();
                             },
                             parent);
}

QWidget* CustomPage::choicesSection(QWidget* parent) {
    ModePageParts parts(m_pages);
    auto* section = new QWidget(parent);
    auto* layout = parts.column(section, 0);
    layout->addWidget(new SectionLabel(localizable("Your choices"), std::nullopt, 22, section));
    auto* rows = new QWidget(section);
    auto* rowsLayout = parts.column(rows, 0);
    CustomStore* store = parts.services().customStore();
    // A copy of its own, which stays put while the rows are built. A missing store counts as no
    // choices and leads to the "No choices yet" row.
    const std::vector<CustomMark> marks = store ? store->marks() : std::vector<CustomMark>{};
    if (marks.empty()) {
        rowsLayout->addWidget(new Row(localizable("No choices yet"),
                                      Row::Options{localizable("Choose on screen to get started."), false, false,
                                                   std::nullopt, {}},
                                      new QWidget, rows));
    } else {
        // The running apps are read once for the whole list.
        std::set<std::string> running;
        // Apps without an id are left out, so a mark with an empty id can't count as running. The
        // set also folds several entries with the same id into one.
        for (const RunningApp& app : parts.context().workspace.runningApps())
            if (!app.bundleId.empty())
                running.insert(app.bundleId);
        // back() is valid because this branch has at least one mark. Comparing ids tells the last
        // row, which gets no divider: three marks give two dividers.
        for (const CustomMark& mark : marks)
            rowsLayout->addWidget(choiceRow(mark, running.count(mark.bundleID) > 0, mark.id == marks.back().id, rows));
    }
    layout->addWidget(parts.card(0, rows, section));
    auto* note = parts.text(localizable("Keep and Vanish choices stay saved during temporary reveals. Press Esc three "
                                        "times quickly to see everything, or click Wake now."),
                            12, true, NightPalette::textTertiary(), section);
    layout->addSpacing(parts.px(12));
    layout->addWidget(note);
    return section;
}

// Builds one saved choice: icon, name and scope with a remove button beside them, and the Keep /
// Vanish chips below. A mark with a title stands for one window, a mark without one for the whole
// app, and the texts follow that difference.
QWidget* CustomPage::choiceRow(const CustomMark& mark, bool running, bool last, QWidget* parent) {
    ModePageParts parts(m_pages);
    const std::string lang = parts.language();
    // A stored name equal to the id is no real name, so a readable one is looked up instead;
    // otherwise the name kept in the mark is shown.
    const std::string shown = mark.appName == mark.bundleID ? parts.appName(mark.bundleID) : mark.appName;
    const std::string named = mark.title ? shown + ", " + *mark.title : shown;
    // `named` takes the place of %@. Spelling out "all windows" keeps the whole app's controls
    // apart from those of one of its windows for a screen reader, which would otherwise meet
    // several alike buttons.
    const char* removeFormat = mark.title ? "Remove this choice for %@" : "Remove this choice for %@, all windows";
    const char* actionFormat = mark.title ? "Action for %@" : "Action for %@, all windows";
    std::string scope = mark.title ? localized("One window · ", lang) + *mark.title : localized("Whole app", lang);
    if (!running)
        scope += localized(" · App isn’t open", lang);

    auto* row = new QWidget(parent);
    row->setObjectName(qtText("custom.choice." + mark.id));
    auto* outer = parts.column(row, 0);
    auto* body = new QWidget(row);
    auto* layout = parts.column(body, 10);
    layout->setContentsMargins(parts.px(16), parts.px(12), parts.px(16), parts.px(12));
    auto* label = new QHBoxLayout;
    label->setSpacing(parts.px(10));
    label->addWidget(iconView(customAppIcon(parts.services(), mark.bundleID), parts.pages().layout().zoom, body));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(parts.px(3));
    texts->addWidget(new KitText(qtText(shown), 13, QFont::Medium, NightPalette::text(), body));
    texts->addWidget(new KitText(qtText(scope), 11, QFont::Normal, NightPalette::textSecondary(), body));
    label->addLayout(texts, 1);
    CustomStore* store = parts.services().customStore();
    SettingsModel& model = parts.context().model;
    // `mark` refers into a list that is local to choicesSection and gone by the time a button is
    // clicked, so the handlers capture this copy of the id.
    const std::string id = mark.id;
    // Finds the mark by id at the moment of the click. The store pointer is captured as it was
    // when the row was built, so a store must outlive the row; a null one skips the removal but
    // still reports the change.
    auto* remove = new PillButton(QStringLiteral("✕"), false, true, [store, &model, id] {
        if (store)
            store->removeMark(id);
        model.changed();
    }, body);
    // The button shows only a cross, so this name is what tells which choice it removes.
    remove->setAccessibleName(qtText(formatText(localized(removeFormat, lang), {named})));
    label->addWidget(remove);
    layout->addLayout(label);
    // As in unmarkedRow, 1 stands for the dark side: a vanish mark starts on chip 1, and choosing
    // chip 0 stores keep. The action is written before changed() is called.
    auto* action = new Chips(qtText(formatText(localized(actionFormat, lang), {named})), {{0, "Keep"}, {1, "Vanish"}},
                             mark.action == CustomAction::vanish ? 1 : 0,
                             [store, &model, id](double value) {
                                 model.recordActivity();
                                 if (store)
                                     store->setAction(id, value == 1 ? CustomAction::vanish : CustomAction::keep);
                                 model.changed();
                             },
                             body);
    action->setMaximumWidth(parts.px(240));
    layout->addWidget(action);
    outer->addWidget(body);
    // The divider goes into `outer` and not into the padded `body`, so it runs the row's full
    // width.
    if (!last)
        outer->addWidget(new Divider1(row));
    return row;
}

} // namespace nokto
