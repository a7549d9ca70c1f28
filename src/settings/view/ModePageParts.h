#pragma once

#include "common/SettingKinds.h"
#include "films/ModeFilmKind.h"
#include "settings/view/SettingsPages.h"

#include <QString>

#include <functional>
#include <string>
#include <vector>

class QMenu;
class QWidget;

namespace nokto {

class ModePageServices;

// A text of the model (UTF-8) as Qt's string.
inline QString qtText(const std::string& text) { return QString::fromStdString(text); }

// What the mode pages (Custom, Follow the mouse, Work Focus, What stays lit, Alerts) share: the page's
// layout helpers, the permission strip, the films, the two-way trigger choice, the app lists with their
// "Add app" menu, and the settings they write. One per page build.
class ModePageParts {
public:
    explicit ModePageParts(SettingsPages& pages);

    SettingsPages& pages() { return m_pages; }
    SettingsViewContext& context() { return m_pages.m_context; }
    ModePageServices& services() { return *m_pages.m_context.modePages; }
    double contentWidth() const { return m_pages.m_layout.contentWidth; }
    bool films() const;
    bool touring() const;
    bool onStep(GuidedTourStep step) const;
    std::string language() const;

    // --- Layout -----------------------------------------------------------------------------------------
    QVBoxLayout* column(QWidget* widget, double spacing) const { return m_pages.column(widget, spacing); }
    QWidget* padded(QWidget* content, double left, double top, double right, double bottom, QWidget* parent) const {
        return m_pages.padded(content, left, top, right, bottom, parent);
    }
    QWidget* card(double padding, QWidget* content, QWidget* parent) const { return m_pages.card(padding, content, parent); }
    // A card of rows of fixed height, kept as tall as they ask: in a column that lays out by width (chips,
    // wrapping texts) a card whose height does not follow its width would otherwise get no room.
    QWidget* fixedCard(QWidget* content, QWidget* parent) const;
    // A text; one that wraps gives up its one-line width, so a narrow window keeps the page in its column.
    QWidget* text(const QString& line, double size, bool wrap, const QColor& colour, QWidget* parent) const;
    int px(double points) const { return m_pages.px(points); }
    Binding<bool> binding(const BoolSetting& setting) { return m_pages.binding(setting); }
    // The page's top: the header bar and the page header, dimmed while the tour runs.
    QWidget* pageTop(const char* title, const char* subtitle, QWidget* parent);
    QWidget* switchRow(const char* title, const QString& detail, bool divider, const BoolSetting& setting,
                       QWidget* parent);

    // --- Shared pieces ----------------------------------------------------------------------------------
    // The strip that says a permission is missing, with "Allow…"; stacked below 520 points of content width.
    QWidget* permissionRow(const QString& message, QWidget* parent);
    // The message of a permission strip from its format ("Needs %@ to …"), naming the Accessibility pane.
    QString needsAccessibility(const char* format) const;
    // A mode film, by default with 14 points around it.
    QWidget* film(ModeFilmKind kind, QWidget* parent, double side = 14, double top = 14, double bottom = 14);
    // A two-way choice drawn as chips ("On hover" / "On click"), recording settings activity before it writes.
    QWidget* twoWayChoice(const char* title, const char* first, const char* second, bool secondChosen,
                          std::function<void(bool second)> choose, QWidget* parent);
    // A mode's "On hover" / "On click" choice under its title, with what the chosen way does and any lines
    // below; choosing writes "hover" or "click" to `setting`.
    struct TriggerChoice {
        const char* title;
        const TextSetting& setting;
        const char* objectName;
        bool onClick;
        const char* description; // the chosen way, for screen readers
        const char* explanation; // what the chosen way does
        const char* note = nullptr;
    };
    QWidget* triggerChoice(const TriggerChoice& choice, QWidget* parent);
    // Records settings activity (a control is about to write).
    void recordActivity();

    // --- App lists --------------------------------------------------------------------------------------
    std::string appName(const std::string& id);
    // The id of an app's ids that has a desktop entry here (the first such), else its first id.
    const std::string& entryOf(const std::vector<std::string>& app);
    // The "Add app" button and its menu: the apps offered for a list holding `exclude`, then "Choose from
    // Applications…".
    QWidget* addAppMenu(const std::vector<std::string>& exclude,
                        std::function<void(const std::vector<std::string>&)> add, QWidget* parent);
    // The menu's items: one per offered app, by shown name, then "Choose from Applications…" (its file chooser
    // opens over `owner`).
    void fillAddAppMenu(QMenu& menu, const std::vector<std::string>& exclude,
                        const std::function<void(const std::vector<std::string>&)>& add, QWidget* owner);
    // One app the "Add app" menu offers: its id and shown name.
    struct OfferedApp {
        std::string id;
        std::string name;
    };
    // The card content of a What stays lit list: a row per app with a remove button, then the footer.
    QWidget* appListSection(const LineListSetting& list, bool alwaysLit, QWidget* parent);
    // The Alerts page's chips with their "Add app" menu, side by side from 520 points on.
    QWidget* appChipsEditor(const LineListSetting& list, const std::vector<std::string>& ids, QWidget* parent);

private:
    SettingsPages& m_pages;
};

} // namespace nokto
