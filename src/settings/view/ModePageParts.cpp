// The pieces the mode pages share: their top, the permission strip, films, the two-way trigger choice and the
// app lists with the "Add app" menu.
#include "settings/view/ModePageParts.h"

#include "common/BuiltInTables.h"
#include "common/Localization.h"
#include "common/SettingsTable.h"
#include "common/TextFormat.h"
#include "films/view/ModeFilmView.h"
#include "settings/AppLists.h"
#include "settings/ChosenDesktopEntries.h"
#include "settings/ModePageServices.h"
#include "settings/SettingsModel.h"
#include "ui/AppChip.h"
#include "ui/Chips.h"
#include "ui/Divider1.h"
#include "ui/FileChooserSidebar.h"
#include "ui/Flow.h"
#include "ui/KitText.h"
#include "ui/Localizable.h"
#include "ui/NightPalette.h"
#include "ui/PillButton.h"
#include "ui/Row.h"
#include "ui/SettingsButton.h"
#include "ui/Switch.h"
#include "ui/NightControls.h"
#include "ui/Symbols.h"
#include "ui/TourDimming.h"

#include <QCollator>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

namespace nokto {

namespace {

// The folder "Choose from Applications…" opens in: the user's own launcher entries when there are any.
QString applicationsFolder() {
    // The test is made on each call and asks just whether the folder exists, so the result is a
    // path in either case and the chooser never starts without a folder.
    const QString own = QDir::homePath() + "/.local/share/applications";
    return QDir(own).exists() ? own : QStringLiteral("/usr/share/applications");
}

// The chooser stands over the window, not the control that opened it: a rebuild of the page while it is open
// takes that control away, and a chooser of its own would go with it.
std::vector<std::string> chooseApplications(QWidget* owner) {
    // Held in a QPointer because the dialog is a child of the window: if the window is destroyed
    // while the dialog runs, Qt deletes the dialog too and this pointer turns null. A null `owner`
    // gives a dialog with no parent, which is why it is also deleted by hand below.
    QPointer<QFileDialog> dialog = new QFileDialog(owner ? owner->window() : nullptr,
                                                   localizable("Choose from Applications…"), applicationsFolder(),
                                                   localizable("Applications") + " (*.desktop)");
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setObjectName("settings.chooseApplications");
    NightControls::dress(*dialog);
    FileChooserSidebar::fitNames(*dialog);
    // exec runs an event loop of its own, so pages can be rebuilt and windows closed before it
    // returns. Nothing that may die in that time should be used afterwards without a check.
    const bool accepted = dialog->exec() == QDialog::Accepted;
    // Null means the window went away and took the dialog along. Reading the selection or deleting
    // the dialog now would touch freed memory, so the answer is an empty list.
    if (!dialog)
        return {};
    // The selection has to be read before the delete below. A cancelled dialog leaves the list
    // empty and then takes the same path to the end, so cleanup happens once for both outcomes.
    const QStringList files = accepted ? dialog->selectedFiles() : QStringList();
    delete dialog;
    std::vector<std::string> paths;
    for (const QString& file : files)
        paths.push_back(file.toStdString());
    return appIdsOfDesktopEntries(paths);
}

// A plain button with a drawn symbol, such as a list row's remove button.
class SymbolButton final : public SettingsButton {
public:
    SymbolButton(QString symbol, QString glyph, std::function<void()> action, QWidget* parent = nullptr)
        : SettingsButton(std::move(action), parent), m_symbol(std::move(symbol)), m_glyph(std::move(glyph)) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    QSizeF idealSize() const override { return {32, 32}; }
    void paintFace(QPainter& p, const QSizeF& size) override {
        // The button's whole face is the target box, in the coordinates the painter is handed. The
        // drawn symbol comes first; when Symbols::draw reports false, the text glyph is centred in
        // the same box in the same colour, so the button never shows up blank.
        const QRectF box(0, 0, size.width(), size.height());
        if (Symbols::draw(p, m_symbol, box, 15, NightPalette::textSecondary()))
            return;
        p.setFont(QFont(p.font().family(), 14));
        p.setPen(NightPalette::textSecondary());
        p.drawText(box, Qt::AlignCenter, m_glyph);
    }

private:
    QString m_symbol;
    QString m_glyph;
};

// The apps the "Add app" menu offers for a list holding `exclude`, each by its id and shown name.
std::vector<ModePageParts::OfferedApp> offeredAppsOf(SettingsViewContext& context,
                                                     const std::vector<std::string>& exclude) {
    // modePages is dereferenced unchecked, so whoever builds a mode page or opens its menu must
    // have set it in the context.
    ModePageServices& services = *context.modePages;
    appLists::MenuSources sources;
    sources.running = context.workspace.runningApps();
    sources.ownPid = context.workspace.ownPid();
    sources.installed = services.catalog().installedIDs();
    // A running app without a desktop entry goes by the name the desktop gives it, not by its raw id.
    std::map<std::string, std::string> runningNames;
    // emplace keeps the first entry for an id, so when several running processes share one id the
    // name of the first in the list is used.
    for (const RunningApp& app : sources.running)
        runningNames.emplace(app.bundleId, app.name);
    // One function gives the names for both the menu's sorting and its labels, so the order
    // matches what is read on screen. It captures locals by reference, so neither it nor `sources`
    // may be kept beyond this call.
    const auto shownName = [&services, &runningNames](const std::string& id) {
        const auto running = runningNames.find(id);
        return services.appName(id, running == runningNames.end() ? std::string() : running->second);
    };
    sources.shownName = shownName;
    // The collator sits behind a shared pointer so that copies of the comparing function use one
    // collator. Ignoring case puts "Files" before "firefox", which plain byte order would also do,
    // but likewise "firefox" before "Gimp", which byte order would not.
    auto collator = std::make_shared<QCollator>();
    collator->setCaseSensitivity(Qt::CaseInsensitive);
    sources.nameBefore = [collator](const std::string& a, const std::string& b) {
        return collator->compare(qtText(a), qtText(b)) < 0;
    };
    std::vector<ModePageParts::OfferedApp> offered;
    for (std::string& id : appLists::addAppMenuIDs(exclude, sources)) {
        // The name must be looked up before the next line moves the id out; in the other order the
        // lookup would get a moved-from string.
        std::string name = shownName(id);
        offered.push_back({std::move(id), std::move(name)});
    }
    return offered;
}

// The menu's items: one per offered app, then "Choose from Applications…", whose file chooser opens over
// `owner` while it still stands.
void fillAddAppMenuOf(SettingsViewContext& context, QMenu& menu, const std::vector<std::string>& exclude,
                      const std::function<void(const std::vector<std::string>&)>& add, QWidget* owner) {
    // Each item keeps its own copy of the id and of `add`, because the offered list is gone once
    // this function returns, long before a click.
    for (const ModePageParts::OfferedApp& app : offeredAppsOf(context, exclude))
        menu.addAction(qtText(app.name), [add, id = app.id] { add({id}); });
    menu.addSeparator();
    // The owner is tracked weakly: if it is deleted before the item is chosen, the chooser gets
    // null and opens without a parent. `add` is called whatever happens in the chooser, so it has
    // to cope with an empty list.
    menu.addAction(localizable("Choose from Applications…"), [add, owner = QPointer<QWidget>(owner)] {
        add(chooseApplications(owner));
    });
}

} // namespace

ModePageParts::ModePageParts(SettingsPages& pages) : m_pages(pages) {}

QWidget* ModePageParts::fixedCard(QWidget* content, QWidget* parent) const {
    QWidget* card = m_pages.card(0, content, parent);
    // The height is taken from the layout once, with the content already in place. Content that
    // grows later doesn't raise this minimum, so fill the content before passing it in.
    card->setMinimumHeight(card->layout()->sizeHint().height());
    return card;
}

QWidget* ModePageParts::text(const QString& line, double size, bool wrap, const QColor& colour, QWidget* parent) const {
    QWidget* label = m_pages.text(line, size, wrap, colour, parent);
    if (wrap)
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

bool ModePageParts::films() const { return settings::settingsFilms.read(m_pages.m_context.defaults); }

bool ModePageParts::touring() const { return m_pages.m_context.model.tutorialActive; }

bool ModePageParts::onStep(GuidedTourStep step) const {
    // Both parts count: the model's step may still hold a value while no tour runs, and then no
    // step is current.
    return touring() && m_pages.m_context.model.tutorialStep == step;
}

std::string ModePageParts::language() const { return uiLanguageCode(); }

void ModePageParts::recordActivity() { m_pages.m_context.model.recordActivity(); }

QWidget* ModePageParts::pageTop(const char* title, const char* subtitle, QWidget* parent) {
    auto* top = new QWidget(parent);
    auto* layout = column(top, 0);
    layout->addWidget(m_pages.sectionHeader(true, top));
    // Title and subtitle arrive as text keys and are translated here, so callers pass the
    // untranslated literals. The page header is inset by 2 and 14 points, while the section header
    // above it stays flush.
    layout->addWidget(padded(m_pages.pageHeader(localizable(title), localizable(subtitle), top), 2, 14, 0, 0, top));
    setTourDimmed(top, touring());
    return top;
}

QWidget* ModePageParts::switchRow(const char* title, const QString& detail, bool divider, const BoolSetting& setting,
                                  QWidget* parent) {
    return m_pages.switchRow(localizable(title), detail, divider, binding(setting), parent);
}

QString ModePageParts::needsAccessibility(const char* format) const {
    // The format is translated first with its %@ still in it, then the translated pane name is put
    // in. That way a translation can place the name anywhere in its sentence.
    return qtText(formatText(localized(format, language()), {localized(accessibilityPaneName(), language())}));
}

QWidget* ModePageParts::permissionRow(const QString& message, QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName("settings.permissionRow");
    row->setMinimumHeight(px(50));
    // The choice is made once while the row is built: 519 points stack the parts, 520 put them
    // side by side. Another width takes effect with the next build.
    const bool stacked = contentWidth() < 520;
    // The cast gives both branches a common type, since a vertical and a horizontal layout pointer
    // share only their base class. The code below can then treat the two arrangements alike.
    QBoxLayout* layout = stacked ? static_cast<QBoxLayout*>(new QVBoxLayout(row)) : new QHBoxLayout(row);
    layout->setContentsMargins(px(16), px(8), px(16), px(8));
    layout->setSpacing(px(12));
    layout->addWidget(new KitText(QStringLiteral("⚠"), 13, QFont::Normal, NightPalette::amber(), row),
                      0, stacked ? Qt::AlignLeft : Qt::AlignVCenter);
    // Side by side, the stretch of 1 hands the leftover width to the message and pushes the button
    // to the right edge. Stacked, a stretch would add height instead, so it is 0.
    layout->addWidget(text(message, 12, true, NightPalette::textSecondary(), row), stacked ? 0 : 1);
    if (!stacked)
        layout->addSpacing(px(8));
    // The click handler captures the model and not this object, because these parts live for one
    // page build and are gone by the time of a click.
    SettingsModel& model = m_pages.m_context.model;
    auto* allow = new PillButton(localizable("Allow…"), false, true, [&model] { model.actions().grantAccessibility(); }, row);
    allow->setObjectName("settings.permissionRow.allow");
    layout->addWidget(allow, 0, stacked ? Qt::AlignLeft : Qt::AlignVCenter);
    return row;
}

QWidget* ModePageParts::film(ModeFilmKind kind, QWidget* parent, double side, double top, double bottom) {
    auto* view = new ModeFilmView(services().playback(), kind);
    view->setWindowShown(m_pages.m_context.model.shown);
    // The kind's raw text is passed with its length, so it need not end in a null character. The
    // resulting name is "film." followed by that text, one distinct name per kind for lookups.
    view->setObjectName(QStringLiteral("film.") + QString::fromLatin1(rawValue(kind).data(), int(rawValue(kind).size())));
    return padded(view, side, top, side, bottom, parent);
}

QWidget* ModePageParts::triggerChoice(const TriggerChoice& choice, QWidget* parent) {
    Defaults& defaults = context().defaults;
    auto* block = new QWidget(parent);
    auto* layout = column(block, 10);
    layout->setContentsMargins(px(16), px(16), px(16), px(16));
    layout->addWidget(new KitText(localizable(choice.title), 14, QFont::Normal, NightPalette::text(), block));
    // This binds to the setting itself, not to the `choice` struct, so the handler below stays
    // valid after a temporary struct is gone. The setting must therefore outlive the picker.
    const TextSetting& setting = choice.setting;
    QWidget* picker = twoWayChoice(choice.title, "On hover", "On click", choice.onClick,
                                   [&defaults, &setting](bool onClick) {
                                       // The second chip arrives as true. A click on "On click"
                                       // travels as value 1, passes the 0.5 test in twoWayChoice,
                                       // becomes true and is stored as "click"; the first chip
                                       // goes as 0, false and "hover".
                                       setting.write(defaults, onClick ? "click" : "hover");
                                   },
                                   block);
    picker->setObjectName(choice.objectName);
    picker->setAccessibleDescription(localizable(choice.description));
    layout->addWidget(picker);
    layout->addWidget(text(localizable(choice.explanation), 12, true, NightPalette::textSecondary(), block));
    // The note is optional and null by default; the check keeps a null pointer away from the
    // translation call.
    if (choice.note)
        layout->addWidget(text(localizable(choice.note), 12, true, NightPalette::textSecondary(), block));
    return block;
}

QWidget* ModePageParts::twoWayChoice(const char* title, const char* first, const char* second, bool secondChosen,
                                     std::function<void(bool)> choose, QWidget* parent) {
    // Chips deals in numbers, so the two choices become the stops 0 and 1, and `secondChosen`
    // picks the one that starts out selected.
    std::vector<ValueStop> stops = {{0, first}, {1, second}};
    SettingsModel& model = m_pages.m_context.model;
    return new Chips(localizable(title), std::move(stops), secondChosen ? 1 : 0,
                     [&model, choose = std::move(choose)](double value) {
                         model.recordActivity();
                         // Any cut between the two stops would do; half way avoids comparing
                         // floating-point values for equality.
                         choose(value >= 0.5);
                     },
                     parent);
}

// --- App lists -----------------------------------------------------------------------------------------------

std::string ModePageParts::appName(const std::string& id) { return services().appName(id); }

const std::string& ModePageParts::entryOf(const std::vector<std::string>& app) {
    // The list must hold at least one id, since front() on an empty one is undefined. With ids {a,
    // b} where just b has an icon or is installed, b is returned; where neither does, a is. The
    // result is a reference into `app`, valid only as long as that list.
    for (const std::string& id : app)
        if (services().iconPath(id) || services().installed(id))
            return id;
    return app.front();
}

QWidget* ModePageParts::addAppMenu(const std::vector<std::string>& exclude,
                                   std::function<void(const std::vector<std::string>&)> add, QWidget* parent) {
    // The button starts with an empty action because its real one needs the button's own pointer,
    // for the menu's parent and position. setAction fills it in below.
    auto* button = new PillButton(localizable("Add app"), false, true, {}, parent);
    button->setObjectName("settings.addApp");
    // The page's parts are gone by the time of a click: the menu takes only the window's context, which
    // outlives every page built on it.
    SettingsViewContext& context = m_pages.m_context;
    // The excluded ids are copied when the page is built, but the offered apps are gathered at
    // each click, so an app started since then can show up in the menu.
    button->setAction([&context, button, exclude, add = std::move(add)] {
        // Not run in a loop of its own: a rebuild of the page while the menu is open takes the button, and the
        // menu with it, away.
        auto* menu = new QMenu(button);
        menu->setObjectName("settings.addAppMenu");
        // Each click makes a new menu, so a hidden one must go or they would pile up on the
        // button. The deletion is deferred because QMenu hides before it triggers the chosen
        // action; deleting at once would destroy that action first.
        QObject::connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
        fillAddAppMenuOf(context, *menu, exclude, add, button);
        menu->popup(button->mapToGlobal(QPoint(0, button->height())));
    });
    return button;
}

void ModePageParts::fillAddAppMenu(QMenu& menu, const std::vector<std::string>& exclude,
                                   const std::function<void(const std::vector<std::string>&)>& add, QWidget* owner) {
    fillAddAppMenuOf(context(), menu, exclude, add, owner);
}

QWidget* ModePageParts::appListSection(const LineListSetting& list, bool alwaysLit, QWidget* parent) {
    Defaults& defaults = m_pages.m_context.defaults;
    // Both removing and adding hand this function on to do the saving, so the two lists share the
    // code below and differ in how they are stored. Passing the wrong flag for a list would save
    // it the other list's way.
    const auto store = alwaysLit ? appLists::saveAlwaysLit : appLists::saveNeverLit;
    // The rows, the footer text and the menu's exclusions all come from this one reading. A click
    // writes the setting but doesn't touch the widgets here, so the section shows a change once it
    // is built again.
    const std::vector<std::string> ids = list.lines(defaults);
    auto* section = new QWidget(parent);
    auto* layout = column(section, 0);
    for (const std::string& id : ids) {
        const QString name = qtText(appName(id));
        // The handler copies the id, since the loop's variable is gone by a click, but refers to
        // `list` and the defaults, which must outlive the section.
        auto* remove = new SymbolButton(QStringLiteral("minus.circle"), QStringLiteral("⊖"), [&defaults, &list, id, store] {
            appLists::remove(defaults, list, id, store);
        });
        // The button shows just a symbol, so screen readers get the app's name in its label;
        // otherwise the rows' buttons would all sound the same.
        remove->setAccessibleName(qtText(formatText(localized("Remove %@", language()), {appName(id)})));
        layout->addWidget(new Row(name, Row::Options{std::nullopt, true, false, std::nullopt, {}}, remove, section));
    }
    // The wording depends on two things: which list this is, and whether it is empty, where the
    // text invites adding an app instead of describing the rows above it.
    const char* description = alwaysLit
        ? (ids.empty() ? "Windows of apps you add here always stay lit." : "These apps' windows always stay lit.")
        : (ids.empty() ? "Apps you choose to always black out (or add here) never stay lit on their own."
                       : "These apps always go dark when you step away.");
    auto* footer = new QWidget(section);
    footer->setMinimumHeight(px(46));
    auto* line = new QHBoxLayout(footer);
    line->setContentsMargins(px(16), px(6), px(16), px(6));
    line->addWidget(text(localizable(description), 12, true, NightPalette::textSecondary(), footer), 1);
    // The listed ids are passed as the exclusions, so the menu doesn't offer an app that already
    // has a row.
    line->addWidget(addAppMenu(ids, [&defaults, &list, store](const std::vector<std::string>& added) {
        appLists::add(defaults, list, added, store);
    }, footer), 0, Qt::AlignVCenter);
    layout->addWidget(footer);
    return section;
}

QWidget* ModePageParts::appChipsEditor(const LineListSetting& list, const std::vector<std::string>& ids,
                                       QWidget* parent) {
    Defaults& defaults = m_pages.m_context.defaults;
    auto* editor = new QWidget(parent);
    editor->setObjectName("alerts.messageApps");
    const bool stacked = contentWidth() < 520;
    QBoxLayout* layout = stacked ? static_cast<QBoxLayout*>(new QVBoxLayout(editor)) : new QHBoxLayout(editor);
    layout->setContentsMargins(px(16), px(2), px(16), px(12));
    layout->setSpacing(px(12));
    auto* chips = new QWidget(editor);
    auto* flow = new Flow(5, chips);
    // One chip per app, however many of its ids the list holds; removing it removes them all.
    for (const std::vector<std::string>& app : appLists::appsOf(ids)) {
        // The reference points into the loop's current app, so it may be used while the chip is
        // built but not inside the handler, which takes its own copy of `app`.
        const std::string& shown = entryOf(app);
        const std::optional<std::string> icon = services().iconPath(shown);
        auto* chip = new AppChip(
            qtText(appName(shown)), icon ? qtText(*icon) : QString(),
            [&defaults, &list, ids, app] {
                // Ids of other apps are kept in their old order: removing app {a, b} from {a, b,
                // c} saves {c}. The start is the list as it was at build, so the editor must be
                // rebuilt after a save; a second removal on an old editor would bring back the
                // first app's ids.
                std::vector<std::string> kept;
                for (const std::string& other : ids)
                    if (std::find(app.begin(), app.end(), other) == app.end())
                        kept.push_back(other);
                appLists::save(defaults, list, kept);
            },
            chips);
        chip->setObjectName(QStringLiteral("settings.appChip"));
        flow->addWidget(chip);
    }
    QWidget* add = addAppMenu(ids, [&defaults, &list, ids](const std::vector<std::string>& added) {
        // New ids go after the existing ones, so chips already there keep their places. As with
        // removal, the base is the list captured at build.
        std::vector<std::string> all = ids;
        all.insert(all.end(), added.begin(), added.end());
        appLists::save(defaults, list, all);
    }, editor);
    // The chips wrap within the card: the layouts above do not all pass a width down, so the flow keeps the
    // height it needs for the width it will get (the card's, less the editor's margins and, side by side, the
    // menu button).
    chips->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Counted in points before zoom. The 32 is the editor's 16 on each side: a 600-point column
    // with the sidebar shown leaves 600 - 52 - 32 = 516 for stacked chips. The other margins must
    // be kept in step with the page and card around the editor.
    double width = m_pages.pageColumnWidth() - 2 * (m_pages.sidebarShown() ? 26 : 28) - 32;
    // The button's size hint is in pixels, so it is divided by the zoom to match the points here,
    // and 12 is the layout's spacing. At zoom 1.25 a 100-pixel button takes 80 + 12 = 92, leaving
    // 424 of the 516.
    if (!stacked)
        width -= add->sizeHint().width() / m_pages.m_layout.zoom + 12;
    // This must follow the loop that fills the flow, or the height would be that of an empty one.
    // It is fixed for this build: too large a width above would give too few lines and cut off the
    // last chips.
    chips->setFixedHeight(flow->heightForWidth(px(width)));
    layout->addWidget(chips, 1);
    layout->addWidget(add, 0, stacked ? Qt::AlignLeft : Qt::AlignVCenter);
    return editor;
}

} // namespace nokto
