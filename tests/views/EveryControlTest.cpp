#include "program/Composition.h"
#include "hub/Controller.h"
#include "backends/sim/SimDesktop.h"
#include "common/Localization.h"
#include "common/SettingsTable.h"
#include "modes/CustomPickerWindow.h"
#include "modes/ProgramModes.h"
#include "settings/ProgramAppWindows.h"
#include "settings/view/SettingsRootView.h"
#include "settings/view/SettingsSidebar.h"
#include "status/StatusPopoverController.h"
#include "status/view/QuickPanelWindowView.h"
#include "status/view/StatusPopoverContent.h"
#include "status/view/StatusPopoverView.h"
#include "ui/Chips.h"
#include "ui/ChipButton.h"
#include "ui/KitText.h"
#include "ui/Localizable.h"
#include "ui/SettingsButton.h"
#include "ui/Switch.h"
#include "views/SettingsWindowFixture.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QMenu>
#include <QTimer>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

namespace nokto {
namespace {
namespace every_control_test {

using Snapshot = std::map<std::string, Value>;

// What one press of a control changed in the store: each key with its value before and after; and the requests
// it sent out.
struct Written {
    std::map<std::string, std::pair<Value, Value>> keys;
    std::size_t requests = 0;
    bool has(const std::string& key) const { return keys.count(key) > 0; }
};

Snapshot snapshotOf(const Defaults& defaults) {
    Snapshot values;
    for (const std::string& key : defaults.keys())
        values.emplace(key, defaults.value(key));
    return values;
}

Written difference(const Snapshot& before, const Snapshot& after) {
    Written written;
    std::set<std::string> keys;
    for (const auto& [key, value] : before)
        keys.insert(key);
    for (const auto& [key, value] : after)
        keys.insert(key);
    for (const std::string& key : keys) {
        const auto b = before.find(key), a = after.find(key);
        const Value was = b == before.end() ? Value() : b->second;
        const Value now = a == after.end() ? Value() : a->second;
        if (!(was == now))
            written.keys.emplace(key, std::make_pair(was, now));
    }
    return written;
}

// A control of a page: its name (stable across builds of the page, in the language shown) and how a user
// works it. Found by walking the widget tree, so a control added later is worked too.
struct Control {
    QString name;
    std::function<void()> work;
    std::function<bool()> on = nullptr; // a switch's state as drawn
};

bool isToggle(const Control& c) { return c.name.startsWith("switch ") || c.name.startsWith("row "); }

QPointF centreOf(const QWidget& w) { return QPointF(w.width() / 2.0, w.height() / 2.0); }

bool isClickArea(const QWidget& w) { return std::string(typeid(w).name()).find("ClickArea") != std::string::npos; }

// The controls below `top`, in the order the tree holds them: buttons of the kit (chips among them), switches,
// the text of rows that flip a setting, adjustable views (each step up and down), drop-downs and Qt buttons.
std::vector<Control> controlsOf(QWidget& top) {
    std::vector<Control> controls;
    std::map<QString, int> seen;
    const auto add = [&](QString name, std::function<void()> work, std::function<bool()> on = nullptr) {
        const int n = seen[name]++;
        if (n > 0)
            name += QStringLiteral(" #%1").arg(n);
        controls.push_back({name, std::move(work), std::move(on)});
    };
    for (QWidget* w : top.findChildren<QWidget*>()) {
        if (!w->isVisibleTo(&top) || !w->isEnabled())
            continue;
        if (auto* chip = dynamic_cast<ChipButton*>(w)) {
            auto* chips = dynamic_cast<Chips*>(chip->parentWidget());
            const auto siblings = chip->parentWidget()->findChildren<ChipButton*>(Qt::FindDirectChildrenOnly);
            const auto index = siblings.indexOf(chip);
            add(QStringLiteral("chip %1 › %2").arg(chips ? chips->accessibleName() : QString()).arg(index),
                [chip] { viewtest::click(*chip, centreOf(*chip)); });
        } else if (auto* button = dynamic_cast<SettingsButton*>(w)) {
            const QString named = !button->objectName().isEmpty() ? button->objectName() : button->accessibleName();
            add("button " + named, [button] { viewtest::click(*button, centreOf(*button)); });
        } else if (auto* toggle = dynamic_cast<Switch*>(w)) {
            add("switch " + toggle->accessibleName(), [toggle] { viewtest::click(*toggle, centreOf(*toggle)); },
                [toggle] { return toggle->isOn(); });
        } else if (isClickArea(*w)) {
            const auto texts = w->findChildren<KitText*>();
            add("row " + (texts.isEmpty() ? QString() : texts.front()->text()),
                [w] { viewtest::click(*w, QPointF(4, w->height() / 2.0)); });
        } else if (auto* kit = dynamic_cast<KitView*>(w); kit && kit->accessibleKind() == AccessibleKind::adjustable &&
                                                          !dynamic_cast<Chips*>(w)) {
            add("step up " + kit->accessibleName(), [kit] { kit->accessibleIncrement(); });
            add("step down " + kit->accessibleName(), [kit] { kit->accessibleDecrement(); });
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            add("menu " + combo->objectName(), [combo] {
                combo->setCurrentIndex(0);
                emit combo->activated(0);
            });
        } else if (auto* qtButton = qobject_cast<QAbstractButton*>(w)) {
            add("qt button " + (qtButton->objectName().isEmpty() ? qtButton->text() : qtButton->objectName()),
                [qtButton] { qtButton->click(); });
        }
    }
    return controls;
}

// While a control is worked, what it opens is answered as a user would: the first entry of a menu is taken and
// a dialog is dismissed. It looks again after each answer, as a menu's entry may open a dialog.
class Answerer {
public:
    Answerer() {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { answer(); });
        m_timer.start();
    }

private:
    void answer() {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            if (auto* dialog = qobject_cast<QDialog*>(modal)) {
                dialog->reject();
            } else {
                modal->close();
            }
            return;
        }
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* menu = qobject_cast<QMenu*>(top);
            if (!menu || !menu->isVisible())
                continue;
            for (QAction* action : menu->actions()) {
                if (action->isSeparator() || !action->isEnabled())
                    continue;
                menu->hide();
                action->trigger();
                return;
            }
            menu->hide();
        }
    }

    QTimer m_timer;
};

enum class Layout { essentials, advanced, compactSidebar };

const char* nameOf(Layout layout) {
    switch (layout) {
    case Layout::essentials: return "essentials";
    case Layout::advanced: return "advanced";
    case Layout::compactSidebar: return "compactSidebar";
    }
    return "";
}

// What a control names and what pressing it must leave behind: the setting written and read back through the
// settings table, and the program following it. `group` is the control's name as the crawl gives it, in English;
// the test asks for it in the language shown.
struct Expected {
    std::optional<Page> page; // none: wherever it stands
    const char* kind;  // "chip", "button", "switch" (its row's text too)
    const char* group; // the chips' title, or the control's title
    int index;         // the chip's place in its group; -1 for any chip, 0 for other controls
    std::function<void(const Written&, Defaults&, Program&, SimDesktop&)> check;
};

void flipped(const Written& written, Defaults& defaults, const BoolSetting& setting) {
    ASSERT_TRUE(written.has(std::string(setting.key()))) << setting.key() << " not written";
    const auto& [was, now] = written.keys.at(std::string(setting.key()));
    const bool before = was.asBool().value_or(setting.fallback());
    EXPECT_EQ(setting.read(defaults), !before) << setting.key();
    EXPECT_EQ(now.asBool(), std::optional<bool>(!before)) << setting.key() << " stored with its own type";
}

void gainedAnApp(const Written& written, Defaults& defaults, const LineListSetting& list) {
    ASSERT_TRUE(written.has(std::string(list.key()))) << list.key() << " not written";
    EXPECT_TRUE(!list.lines(defaults).empty()) << list.key();
}

const std::vector<Expected>& expectations() {
    static const std::vector<Expected> table = {
        // What stays lit and Work Focus.
        {std::nullopt, "chip", "Stream layout", -1,
         [](const Written& w, Defaults& d, Program& p, SimDesktop&) {
             EXPECT_TRUE(w.has("streamLayout"));
             EXPECT_TRUE(settings::videoOnly.read(d)) << "choosing a layout turns Only the video on";
             EXPECT_TRUE(p.controller().app.cropRevision.videoOnly);
         }},
        {std::nullopt, "button", "Enable Only the video", 0,
         [](const Written& w, Defaults& d, Program& p, SimDesktop&) {
             EXPECT_TRUE(w.has("videoOnly"));
             EXPECT_TRUE(settings::videoOnly.read(d));
             EXPECT_TRUE(p.controller().app.cropRevision.videoOnly);
         }},
        {std::nullopt, "chip", "Stop after", -1,
         [](const Written& w, Defaults& d, Program&, SimDesktop&) {
             ASSERT_TRUE(w.has("workFocusMinutes"));
             EXPECT_EQ(w.keys.at("workFocusMinutes").second.asInteger(), settings::workFocusMinutes.stored(d));
         }},
        {std::nullopt, "chip", "Keep windows lit for", -1, [](const Written& w, Defaults&, Program&, SimDesktop&) { EXPECT_TRUE(w.has("mediaAwakeMinutes")); }},
        {Page::lit, "button", "settings.addApp", 0,
         [](const Written& w, Defaults& d, Program&, SimDesktop&) { gainedAnApp(w, d, settings::alwaysLitApps); }},
        {Page::lit, "button", "settings.addApp #1", 0,
         [](const Written& w, Defaults& d, Program&, SimDesktop&) { gainedAnApp(w, d, settings::neverKeepLitApps); }},
        {Page::alerts, "button", "settings.addApp", 0,
         [](const Written& w, Defaults& d, Program&, SimDesktop&) { gainedAnApp(w, d, settings::messageApps); }},
        // Going dark.
        {std::nullopt, "chip", "Style", -1,
         [](const Written& w, Defaults& d, Program&, SimDesktop&) {
             ASSERT_TRUE(w.has("workFocusShade"));
             EXPECT_EQ(w.keys.at("workFocusShade").second.asDouble(), settings::workFocusShade.read(d));
         }},
        {std::nullopt, "switch", "Rest the browser bars", 0,
         [](const Written& w, Defaults& d, Program&, SimDesktop&) { flipped(w, d, settings::restBrowserBars); }},
        // Alerts.
        {std::nullopt, "switch", "New messages", 0, [](const Written& w, Defaults& d, Program&, SimDesktop&) { flipped(w, d, settings::wakeForMessages); }},
        // Follow the mouse and Custom.
        {std::nullopt, "chip", "Light a window", 0,
         [](const Written& w, Defaults& d, Program&, SimDesktop&) {
             ASSERT_TRUE(w.has("followTrigger"));
             EXPECT_EQ(settings::followTrigger.read(d), "hover");
         }},
        {std::nullopt, "chip", "Light a window", 1,
         [](const Written&, Defaults& d, Program&, SimDesktop&) { EXPECT_EQ(settings::followTrigger.read(d), "click"); }},
        {std::nullopt, "chip", "Reveal a vanished window", 0,
         [](const Written&, Defaults& d, Program&, SimDesktop&) { EXPECT_EQ(settings::customTrigger.read(d), "hover"); }},
        {std::nullopt, "chip", "Windows I haven't marked", 1,
         [](const Written& w, Defaults& d, Program& p, SimDesktop&) {
             EXPECT_TRUE(w.has("customRestDark"));
             EXPECT_TRUE(settings::customRestDark.read(d));
             EXPECT_TRUE(dynamic_cast<ProgramModes&>(p.controller().modes()).customStore().restDark());
         }},
        {std::nullopt, "chip", "Windows I haven't marked", 0,
         [](const Written&, Defaults& d, Program& p, SimDesktop&) {
             EXPECT_FALSE(settings::customRestDark.read(d));
             EXPECT_FALSE(dynamic_cast<ProgramModes&>(p.controller().modes()).customStore().restDark());
         }},
        // More.
        {std::nullopt, "switch", "Show in the tray", 0,
         [](const Written& w, Defaults& d, Program&, SimDesktop& desk) {
             flipped(w, d, settings::showMenuIcon);
             EXPECT_EQ(desk.statusBarItem().isVisible(), settings::showMenuIcon.read(d)) << "the tray icon follows";
         }},
        {std::nullopt, "switch", "Allow URL automation", 0,
         [](const Written& w, Defaults& d, Program&, SimDesktop&) { flipped(w, d, settings::allowURLAutomation); }},
        {std::nullopt, "switch", "Show blackout pill on stubborn windows", 0,
         [](const Written& w, Defaults& d, Program&, SimDesktop&) { flipped(w, d, settings::showKeptWindowPill); }},
        {std::nullopt, "button", "Check for Updates…", 0,
         [](const Written& w, Defaults&, Program&, SimDesktop&) { EXPECT_GT(w.requests, 0u) << "the check asks the update host"; }},
    };
    return table;
}

// The crawl's name of a control the table names, in the language shown.
QString crawlName(const Expected& e) {
    const QString kind = QString::fromLatin1(e.kind);
    if (kind == "chip")
        return QStringLiteral("chip %1 › %2").arg(localizable(e.group)).arg(e.index);
    if (kind == "button" && QString(e.group).startsWith("settings."))
        return "button " + QString(e.group);
    return kind + " " + localizable(e.group);
}

bool matches(const Expected& e, Page page, const QString& name) {
    if (e.page && *e.page != page)
        return false;
    const QString wanted = crawlName(e);
    if (QString(e.kind) == "switch")
        return name == wanted || name == "row " + localizable(e.group);
    if (e.index < 0 && QString(e.kind) == "chip")
        return name.startsWith(wanted.left(wanted.lastIndexOf(' ')) + " ");
    return name == wanted;
}

// Every control of the settings window pressed once, page by page, in each layout: the window survives each
// press, what the control names is written with its own type and reads back, and the program follows it.
class EveryControlTest : public viewtest::SettingsWindowFixture, public ::testing::WithParamInterface<Layout> {
protected:
    void SetUp() override {
        // Apps to offer in the "Add app" menus: one running, one more running without an entry of its own.
        desk.addApp({81, "org.example.sketchpad", "Sketchpad", "/usr/bin/sketchpad", 1.7e9, ActivationPolicy::regular});
        desk.addApp({82, "org.example.chat", "Chat", "/usr/bin/chat", 1.7e9 + 1, ActivationPolicy::regular});
        // Off, so the button that enables it stands on the More page.
        settings::videoOnly.write(desk.defaults(), false);
        viewtest::SettingsWindowFixture::SetUp();
    }

    // The page as a user opens it in the layout. A press that changed a setting has had the page built
    // again already, as the window does; one that took the window elsewhere is undone here.
    void open(Page page) {
        Defaults& d = desk.defaults();
        const bool advanced = GetParam() != Layout::essentials, compact = GetParam() == Layout::compactSidebar;
        const bool away = !root || model().page() != page || model().tutorialActive || !desk.settingsWindow().context() ||
                          settings::settingsAdvanced.read(d) != advanced || settings::sidebarCompact.read(d) != compact ||
                          settings::settingsZoom.read(d) != 1.0;
        if (!away)
            return;
        settings::settingsAdvanced.write(d, advanced);
        settings::sidebarCompact.write(d, compact);
        settings::settingsZoom.write(d, 1.0);
        if (model().tutorialActive)
            model().publish(model().tutorialActive, false);
        program->controller().appWindows().openSettingsWindow(std::string(rawValue(page)));
        desk.runLoop().advanceBy(0.3);
        if (!root)
            showRoot(0, 1.0, 2600);
        model().setPage(page);
        QCoreApplication::processEvents();
        root->rebuildNow();
        QCoreApplication::processEvents();
    }

    // The page's own controls, and on the first page the sidebar's.
    std::vector<Control> controls(Page page) {
        std::vector<Control> all = controlsOf(*root->pageBody());
        if (page != Page::home)
            return all;
        // The kit's views carry no meta-object of their own: a cast picks the sidebar out of the widgets.
        for (QWidget* w : root->findChildren<QWidget*>()) {
            auto* sidebar = dynamic_cast<SettingsSidebar*>(w);
            if (!sidebar || !sidebar->isVisibleTo(root.get()))
                continue;
            for (Control& c : controlsOf(*sidebar)) {
                c.name = "sidebar " + c.name;
                all.push_back(std::move(c));
            }
        }
        return all;
    }

    // A switch pressed reads back from what it wrote: the page built again draws it the other way.
    void expectFlipped(const QString& name, bool wasOn) {
        for (const Control& c : controls(model().page())) {
            if (c.name == name) {
                EXPECT_NE(c.on(), wasOn) << "the switch reads back as it was";
            }
        }
    }

    // Presses every control of the page once, each on a fresh build of the page; gives what each wrote.
    std::map<QString, Written> pressEach(Page page) {
        std::map<QString, Written> pressed;
        for (int step = 0; step < 400; ++step) {
            open(page);
            std::vector<Control> found = controls(page);
            // Switches last: one turned on may show controls of its own, which are pressed before it is
            // turned off again. The other controls from the page's end up: a choice near the top (a stream
            // layout) may take away a control further down (the button that enables what it turns on).
            const auto unpressed = [&](const Control& c) { return !pressed.count(c.name); };
            const auto last = std::find_if(found.rbegin(), found.rend(),
                                           [&](const Control& c) { return unpressed(c) && !isToggle(c); });
            const auto next = last != found.rend() ? std::prev(last.base())
                                                   : std::find_if(found.begin(), found.end(), unpressed);
            if (next == found.end())
                break;
            SCOPED_TRACE(next->name.toStdString());
            const QString name = next->name;
            const bool isSwitch = bool(next->on);
            const bool wasOn = isSwitch && next->on();
            const Snapshot before = snapshotOf(desk.defaults());
            const std::size_t requests = desk.http().requests().size();
            {
                Answerer answerer;
                next->work();
                for (int i = 0; i < 4; ++i)
                    QCoreApplication::processEvents();
            }
            desk.runLoop().advanceBy(0.1);
            QCoreApplication::processEvents();
            Written written = difference(before, snapshotOf(desk.defaults()));
            written.requests = desk.http().requests().size() - requests;
            for (const Expected& e : expectations())
                if (matches(e, page, name))
                    e.check(written, desk.defaults(), *program, desk);
            if (isSwitch && model().page() == page)
                expectFlipped(name, wasOn);
            pressed.emplace(name, std::move(written));
        }
        return pressed;
    }
};

TEST_P(EveryControlTest, EveryPageSurvivesEveryPressAndWhatItNamesIsWritten) {
    const Page pages[] = {Page::home, Page::work, Page::custom, Page::follow, Page::lit,
                          Page::effects, Page::alerts, Page::more};
    std::vector<std::pair<Page, QString>> met;
    for (Page page : pages) {
        SCOPED_TRACE(rawValue(page));
        for (const auto& [name, written] : pressEach(page))
            met.emplace_back(page, name);
    }
    // The controls the table names are on the pages of every layout, so each was pressed and checked.
    for (const Expected& e : expectations()) {
        const bool pressed = std::any_of(met.begin(), met.end(), [&](const auto& m) { return matches(e, m.first, m.second); });
        EXPECT_TRUE(pressed) << "never met: " << crawlName(e).toStdString();
    }
}

// The quick panel bound to the program as the program binds it, opened from the tray as a user opens it: every
// control pressed once, the panel opened again before each press.
class EveryQuickPanelControlTest : public viewtest::SettingsWindowFixture {
protected:
    void SetUp() override {
        viewtest::SettingsWindowFixture::SetUp();
        ASSERT_NE(program->quickPanel(), nullptr);
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.bind(*program->quickPanel());
    }
    void TearDown() override {
        window.unbind();
        viewtest::SettingsWindowFixture::TearDown();
    }

    StatusPopoverView& openPanel() {
        if (!desk.quickPanelWindow().isVisible()) {
            desk.statusBarItem().click(StatusClickButton::left);
            desk.runLoop().advanceBy(0.3);
        }
        window.layoutContent();
        StatusPopoverView* view = window.view();
        view->resize(int(StatusPopoverContent::width), int(view->preferredHeight()));
        QCoreApplication::processEvents();
        return *view;
    }

    QuickPanelWindowView window;
};

TEST_F(EveryQuickPanelControlTest, EveryControlWorksAndWhatItNamesIsWritten) {
    using Check = std::function<void(const Written&)>;
    Defaults& d = desk.defaults();
    const std::map<QString, Check> table = {
        {"status.stayAwake", [&](const Written& w) { flipped(w, d, settings::stayAwake); }},
        {"status.agentMode", [&](const Written& w) { flipped(w, d, settings::agentMode); }},
        {"status.mode.work", [&](const Written&) { EXPECT_TRUE(settings::workFocusActive.read(d)); }},
        {"status.pause.15", [&](const Written&) { EXPECT_FALSE(settings::enabled.read(d)) << "paused"; }},
    };
    std::set<QString> pressed;
    for (int step = 0; step < 60; ++step) {
        StatusPopoverView& view = openPanel();
        std::optional<PanelAccessibleElement> next;
        for (const PanelAccessibleElement& e : view.content().accessibleElements())
            if (e.control && !pressed.count(e.key) && !next)
                next = e;
        if (!next)
            break;
        SCOPED_TRACE(next->key.toStdString());
        pressed.insert(next->key);
        const Snapshot before = snapshotOf(d);
        {
            Answerer answerer;
            viewtest::click(view.content(), next->rect.center());
            QCoreApplication::processEvents();
        }
        desk.runLoop().advanceBy(0.2);
        QCoreApplication::processEvents();
        const Written written = difference(before, snapshotOf(d));
        if (const auto check = table.find(next->key); check != table.end())
            check->second(written);
    }
    for (const auto& [key, check] : table)
        EXPECT_TRUE(pressed.count(key)) << "never met: " << key.toStdString();
}

// The Custom picker on the simulated desktop, opened from the settings window's Custom page: every button it
// draws clicked once where it stands, the picker opened again when a button closed it.
TEST_P(EveryControlTest, EveryButtonOfTheCustomPickerOpenedFromTheCustomPage) {
    SimWindowSpec spec;
    spec.pid = 81;
    spec.owner = "Sketchpad";
    spec.title = "drawing";
    spec.bounds = toWindowServer(Rect{100, 100, 600, 400}, 1080);
    desk.addWindow(spec);
    CustomPickerWindow& picker = windows->customPicker();
    CustomStore& store = dynamic_cast<ProgramModes&>(program->controller().modes()).customStore();
    Defaults& d = desk.defaults();
    // Some buttons carry their title in English, some in the language shown.
    const auto named = [](const std::string& name, const char* english) {
        return name == english || name == localized(english, uiLanguageCode());
    };
    const std::pair<const char*, std::function<void()>> table[] = {
        {"Go dark", [&] { EXPECT_TRUE(settings::customRestDark.read(d)); EXPECT_TRUE(store.restDark()); }},
        {"Stay lit", [&] { EXPECT_FALSE(settings::customRestDark.read(d)); EXPECT_FALSE(store.restDark()); }},
        {"Vanish", [&] { EXPECT_FALSE(store.marks().empty()) << "the choice is stored"; }},
    };
    std::set<std::string> pressed;
    for (int step = 0; step < 60; ++step) {
        if (!picker.isShown()) {
            open(Page::custom);
            auto* choose = root->pageBody()->findChild<SettingsButton*>("custom.chooseOnScreen");
            ASSERT_NE(choose, nullptr);
            viewtest::click(*choose, centreOf(*choose));
            desk.runLoop().advanceBy(0.6);
            ASSERT_TRUE(picker.isShown());
        }
        std::map<std::string, int> seen;
        std::optional<std::pair<std::string, CustomPickerWindow::Button>> next;
        for (const CustomPickerWindow::Button& b : picker.buttons()) {
            const int n = seen[b.title]++;
            const std::string name = n ? b.title + " #" + std::to_string(n) : b.title;
            if (!next && !pressed.count(name))
                next.emplace(name, b);
        }
        if (!next)
            break;
        SCOPED_TRACE(next->first);
        pressed.insert(next->first);
        const Rect& f = next->second.frame;
        desk.click(Point{f.x + f.width / 2, f.y + f.height / 2});
        desk.runLoop().advanceBy(0.2);
        QCoreApplication::processEvents();
        for (const auto& [english, check] : table)
            if (named(next->first, english))
                check();
    }
    for (const auto& [english, check] : table)
        EXPECT_TRUE(std::any_of(pressed.begin(), pressed.end(), [&](const std::string& p) { return named(p, english); }))
            << "never met: " << english;
}

INSTANTIATE_TEST_SUITE_P(Layouts, EveryControlTest,
                         ::testing::Values(Layout::essentials, Layout::advanced, Layout::compactSidebar),
                         [](const ::testing::TestParamInfo<Layout>& info) { return std::string(nameOf(info.param)); });

} // namespace every_control_test
} // namespace
} // namespace nokto
