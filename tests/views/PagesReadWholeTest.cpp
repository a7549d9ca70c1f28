#include "backends/linux/PanelPainting.h"
#include "common/Localization.h"
#include "common/SettingsTable.h"
#include "films/view/ModeFilmView.h"
#include "install/view/MessageBoxAlerts.h"
#include "modes/CustomPickerWindow.h"
#include "modes/view/WindowPickerView.h"
#include "settings/GuidedTour.h"
#include "settings/view/ModePageParts.h"
#include "settings/view/SettingsPages.h"
#include "status/StatusPopoverModel.h"
#include "status/view/StatusPopoverView.h"
#include "views/SettingsWindowFixture.h"
#include "views/TextFitCheck.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QCursor>
#include <QScrollBar>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QPainter>
#include <QMenu>
#include <QRegularExpression>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>

namespace nokto {
namespace {
namespace pages_read_whole_test {

using viewtest::CutFault;
using viewtest::TreeLook;

bool isFilm(const QWidget& widget) { return dynamic_cast<const ModeFilmView*>(&widget) != nullptr; }

QString languageName() { return isSpanish(uiLanguageCode()) ? QStringLiteral("es") : QStringLiteral("en"); }

// The words of a text, lower-cased, of three letters or more.
std::set<QString> wordsOf(const QString& text) {
    std::set<QString> words;
    for (const QString& word : text.toLower().split(QRegularExpression(QStringLiteral("[^\\p{L}]+")), Qt::SkipEmptyParts))
        if (word.size() >= 3)
            words.insert(word);
    return words;
}

// The words the table's English texts use and its Spanish texts never do ("the", "window", "click").
const std::set<QString>& englishOnlyWords() {
    static const std::set<QString> words = [] {
        std::set<QString> english, spanish, only;
        for (const auto& [en, es] : spanishTexts()) {
            for (const QString& w : wordsOf(QString::fromUtf8(en.data(), qsizetype(en.size()))))
                english.insert(w);
            for (const QString& w : wordsOf(QString::fromUtf8(es.data(), qsizetype(es.size()))))
                spanish.insert(w);
        }
        std::set_difference(english.begin(), english.end(), spanish.begin(), spanish.end(),
                            std::inserter(only, only.end()));
        return only;
    }();
    return words;
}

// Whether a text the table left alone reads as English: two words or more that only the English texts use.
// Names, numbers and texts already in Spanish pass.
bool readsEnglish(const QString& text) {
    int english = 0;
    for (const QString& word : wordsOf(text))
        english += englishOnlyWords().count(word) ? 1 : 0;
    return english >= 2;
}

QString squeezed(const QString& text);

// Every text of the table, in both languages.
const std::vector<QString>& tableTexts() {
    static const std::vector<QString> texts = [] {
        std::vector<QString> out;
        for (const auto& [en, es] : spanishTexts()) {
            out.push_back(QString::fromUtf8(en.data(), qsizetype(en.size())));
            out.push_back(QString::fromUtf8(es.data(), qsizetype(es.size())));
        }
        return out;
    }();
    return texts;
}

// Whether a drawn line was shortened with an ellipsis: the piece before an "…" goes on with a letter in one
// of the table's texts ("Qué queda encen…" of "Qué queda encendido"). Texts that end in "…" themselves
// ("Settings…") and names of other apps pass.
bool cutWithEllipsis(const QString& line) {
    const QChar ellipsis(0x2026);
    qsizetype from = 0;
    for (qsizetype at = line.indexOf(ellipsis); at >= 0; from = at + 1, at = line.indexOf(ellipsis, from)) {
        const QString piece = line.mid(from, at - from).trimmed();
        if (piece.size() < 2)
            continue;
        for (const QString& text : tableTexts())
            for (qsizetype found = text.indexOf(piece); found >= 0; found = text.indexOf(piece, found + 1))
                if (found + piece.size() < text.size() && text.at(found + piece.size()).isLetter())
                    return true;
    }
    return false;
}

// The table's English texts that read as English and have a Spanish text of their own, squeezed: one of them
// drawn whole in the Spanish window was never looked up.
const std::set<QString>& englishKeys() {
    static const std::set<QString> keys = [] {
        std::set<QString> out;
        for (const auto& [en, es] : spanishTexts()) {
            const QString english = QString::fromUtf8(en.data(), qsizetype(en.size()));
            if (en != es && readsEnglish(english))
                out.insert(squeezed(english));
        }
        return out;
    }();
    return keys;
}

// Letters and digits only, so a text matches across the lines it was wrapped onto.
QString squeezed(const QString& text) {
    QString out;
    for (const QChar c : text)
        if (c.isLetterOrNumber())
            out += c;
    return out;
}

// A layout the window can take: its form, its content width in points and its zoom.
struct Form {
    const char* name;
    bool advanced;
    double width;
    double zoom = 1.0;
};
constexpr Form forms[] = {
    {"essentials-600", false, 600}, // the default on a 1920 × 1080 screen, at every zoom step
    {"essentials-600-zoom085", false, 600, 0.85},
    {"essentials-600-zoom150", false, 600, 1.5},
    {"advanced-720", true, 720}, // the narrowest with the sidebar
    {"advanced-900", true, 900}, // the default on a 1920 × 1080 screen
    {"essentials-320", false, 320}, // the narrowest layout the window keeps, at its zoom steps
    {"essentials-320-zoom150", false, 320, 1.5},
    {"advanced-320", true, 320},
    {"advanced-320-zoom085", true, 320, 0.85},
};

// Every page of the settings window, the home page on each of the tour's steps and while black, and the quick
// panel, in the window's default layouts, its narrowest (320 points, with and without the sidebar's setting) and
// the narrowest with the sidebar, at the window's zoom steps, looked over for
// text that does not fit its box, a view wider than the window and films cut inside their cards. Run once in
// English and once in Spanish (LANGUAGE=es, a test entry of its own); in Spanish, a text the window shows that
// the table does not translate fails too. The pictures are kept under the build folder ("gallery/pages") for a
// person to look at.
class PagesReadWholeTest : public viewtest::SettingsWindowFixture {
protected:
    void SetUp() override {
        desk.defaults().set("settingsFilms", Value(true));
        SettingsWindowFixture::SetUp();
        watchUntranslatedTexts(true);
    }
    void TearDown() override {
        watchUntranslatedTexts(false);
        SettingsWindowFixture::TearDown();
    }

    // The page drawn in a form, kept in the gallery, and looked over; `height` points tall (by default tall
    // enough for every page to show whole).
    void lookAt(const Form& form, Page page, const QString& name, std::optional<HeroState> hero = std::nullopt,
                double height = 2600) {
        root.reset();
        settings::settingsAdvanced.write(desk.defaults(), form.advanced);
        settings::settingsZoom.write(desk.defaults(), form.zoom);
        program->controller().appWindows().openSettingsWindow(std::string(rawValue(page)));
        desk.runLoop().advanceBy(0.3);
        model().setPage(page);
        // The installed apps' scan and the model settle first; a hero state asked for is shown over them.
        desk.runLoop().advanceBy(1.0);
        if (hero)
            model().publish(model().hero, *hero);
        showRoot(form.width, form.zoom, height);
        root->rebuildNow();
        // A text that wraps to more lines asks its layouts again, a turn later.
        for (int turn = 0; turn < 4; ++turn)
            QCoreApplication::processEvents();
        keep(name);
        judge(name, viewtest::lookOver(*root, isFilm));
    }

    void keep(const QString& name) {
        const QString folder = QString(NOKTO_TEST_BINARY_DIR) + "/gallery/pages";
        QDir().mkpath(folder);
        viewtest::renderOver(*root).save(folder + "/" + languageName() + "-" + name + ".png");
    }

    // Whether a text of ours shortened with an ellipsis is a fault too (see cutWithEllipsis).
    bool lookForEllipses = false;

    // Every cut text and film a fault; the orb's texts, which may take two lines, the hero's buttons and the mode
    // picker's segments ending in "…" too; in Spanish, every shown text the table left in English too.
    void judge(const QString& name, const TreeLook& look) {
        for (const CutFault& fault : look.faults)
            ADD_FAILURE() << name.toStdString() << ": " << viewtest::describe(fault).toStdString();
        // The orb, the hero's buttons and the mode picker's segments have room to give their titles whole.
        const auto keepsItsTitleWhole = [](const QWidget& widget) {
            const QString name = widget.objectName();
            return name == QLatin1String("tour.blackout.action") || name.startsWith(QLatin1String("hero.action.")) ||
                   name.startsWith(QLatin1String("home.picker."));
        };
        for (const viewtest::DrawnText& drawn : look.texts)
            if ((keepsItsTitleWhole(*drawn.widget) && drawn.lines.join(' ').contains(QChar(0x2026))) ||
                (lookForEllipses && std::any_of(drawn.lines.begin(), drawn.lines.end(), cutWithEllipsis)))
                ADD_FAILURE() << name.toStdString() << ": " << drawn.widget->objectName().toStdString()
                              << " cut short: \"" << drawn.lines.join(" / ").toStdString() << "\"";
        if (!isSpanish(uiLanguageCode()))
            return;
        for (const viewtest::DrawnText& drawn : look.texts)
            if (englishKeys().count(squeezed(drawn.lines.join(QString()))))
                ADD_FAILURE() << name.toStdString() << ": shown in English: \"" << drawn.lines.join(' ').toStdString()
                              << "\"";
        for (const std::string& english : untranslatedTexts()) {
            const QString text = QString::fromStdString(english);
            if (!readsEnglish(text))
                continue;
            const QString wanted = squeezed(text);
            for (const viewtest::DrawnText& drawn : look.texts) {
                if (squeezed(drawn.lines.join(QString())).contains(wanted)) {
                    ADD_FAILURE() << name.toStdString() << ": shown in English: \"" << english << "\"";
                    break;
                }
            }
        }
    }
};

// The window's height in points for a form, as the window takes it on a screen that gives it that width: the
// Advanced layout's most, else three by four.
double windowHeight(const Form& form) { return form.advanced && form.width >= 720 ? 760 : std::round(form.width * 4 / 3); }

// Where a widget lies in the root view's pixels.
QRect placeIn(const QWidget& widget, const QWidget& root) { return {widget.mapTo(&root, QPoint(0, 0)), widget.size()}; }

constexpr Page pages[] = {Page::home, Page::work, Page::custom, Page::follow,
                          Page::lit,  Page::effects, Page::alerts, Page::more};

TEST_F(PagesReadWholeTest, EveryPageInEveryForm) {
    // Alerts with its list awake and its permission note, Custom and Follow with their choices shown.
    settings::wakeForMessages.write(desk.defaults(), true);
    settings::wakeForAgents.write(desk.defaults(), true);
    for (const Form& form : forms) {
        for (Page page : pages) {
            const QString name = QString(form.name) + "-" + QString::fromLatin1(rawValue(page).data());
            SCOPED_TRACE(name.toStdString());
            lookAt(form, page, name);
        }
    }
}

// No text of ours is shortened with an ellipsis on any page, in the window's default layouts: the sidebar's
// titles, the screen row's rate, the effects' chips, the hero's title and the Advanced home's mode descriptions
// read whole.
TEST_F(PagesReadWholeTest, NoTextOfOursCutWithAnEllipsis) {
    lookForEllipses = true;
    for (const Form& form : {forms[0], forms[1], forms[2], forms[3], forms[4]}) {
        for (Page page : pages) {
            const QString name = QString(form.name) + "-" + QString::fromLatin1(rawValue(page).data());
            SCOPED_TRACE(name.toStdString());
            lookAt(form, page, name);
        }
    }
}

// Whether the spotlight of `step` frames something the user can see: drawn pixels, brighter than the
// spotlight's own fill, inside its ring.
bool spotlightFramesSomething(QWidget& root, GuidedTourStep step) {
    const QString name = QStringLiteral("tour.%1.control").arg(QString::fromLatin1(stepName(step).data()));
    auto* block = root.findChild<QWidget*>(name);
    if (!block || !block->layout())
        return false;
    // The block alone, wherever the page is scrolled.
    const QImage shot = viewtest::renderOver(*block);
    const QRect inside = block->rect().marginsRemoved(block->layout()->contentsMargins());
    int drawn = 0;
    for (int y = inside.top(); y <= inside.bottom(); y += 2)
        for (int x = inside.left(); x <= inside.right(); x += 2)
            drawn += qGray(shot.pixel(x, y)) > 110 ? 1 : 0;
    return drawn >= 20;
}

// The tour in the window at its real height, scrolled to each step's spotlight as the window scrolls (at once,
// under Reduce Motion): the step's badge shows whole, below the title band and above the window's bottom, and
// so do the bubble's Back and Next, which need no scrolling to reach; the spotlight frames what the step is
// about.
TEST_F(PagesReadWholeTest, HomeOnEveryTourStep) {
    desk.appearance().setFlags({.reduceMotion = true});
    for (const Form& form : {forms[0], forms[3], forms[4], forms[5]}) {
        for (int raw = 0; raw < tourStepCount; ++raw) {
            const GuidedTourStep step = *tourStepFromRaw(raw);
            const QString name = QString(form.name) + "-tour-" + QString::fromLatin1(stepName(step).data());
            SCOPED_TRACE(name.toStdString());
            model().startTour(GuidedTourStep::screens);
            model().setTutorialStep(step);
            lookAt(form, pageForStep(step), name, std::nullopt, windowHeight(form));
            const auto* band = root->findChild<QWidget*>("settings.topBand");
            ASSERT_NE(band, nullptr);
            // A page still settling is scrolled to again a moment later.
            const auto shownWhole = [&](const char* name) {
                const auto* widget = root->findChild<QWidget*>(name);
                const QRect at = widget ? placeIn(*widget, *root) : QRect();
                return widget && at.top() > placeIn(*band, *root).bottom() && at.bottom() < root->height();
            };
            const bool navigates = root->findChild<QWidget*>("tour.navigation") != nullptr;
            const auto badgeShown = [&] { return shownWhole("tour.badge") && (!navigates || shownWhole("tour.navigation")); };
            QElapsedTimer settling;
            settling.start();
            while (!badgeShown() && settling.elapsed() < 10000) // a loaded machine can take its time
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            EXPECT_TRUE(shownWhole("tour.badge")) << "the step's badge lies under the title band or below the window";
            EXPECT_TRUE(!navigates || shownWhole("tour.navigation")) << "Back and Next lie below the window";
            EXPECT_TRUE(spotlightFramesSomething(*root, step)) << "the spotlight frames an empty box";
            keep(name);
        }
        skipTour(model(), desk.defaults());
    }
}

// Over the black (Follow the mouse keeps the window above it) the window's chrome shows only near its top; the
// tour's last step still frames the header bar it is about, wherever the pointer is.
TEST_F(PagesReadWholeTest, TheLastTourStepFramesTheHeaderOverTheBlack) {
    settings::spotlight.write(desk.defaults(), true);
    Controller& hub = program->controller();
    desk.runLoop().advanceBy(1.5); // a black-out waits a second past the last wake
    hub.blackOutNow();
    desk.runLoop().advanceBy(0.5);
    ASSERT_TRUE(hub.isBlackShown());
    for (const Form& form : {forms[0], forms[4]}) {
        const QString name = QString(form.name) + "-black-tour-finish";
        SCOPED_TRACE(name.toStdString());
        model().startTour(GuidedTourStep::screens);
        model().setTutorialStep(GuidedTourStep::finish);
        // The pointer on the bubble's buttons, well below the window's top.
        QCursor::setPos(960, 700);
        lookAt(form, Page::home, name, std::nullopt, windowHeight(form));
        ASSERT_TRUE(model().hero == HeroState::black && desk.settingsWindow().context()->window.level() > 0)
            << "the window stands above the black";
        EXPECT_TRUE(spotlightFramesSomething(*root, GuidedTourStep::finish)) << "the spotlight frames an empty box";
        skipTour(model(), desk.defaults());
    }
    hub.wakeNowFromSettings();
    desk.runLoop().advanceBy(0.5);
}

// The zoom's badge, shown a moment after a zoom step, covers none of the window's controls (the Essentials /
// Advanced switch among them) in either language, in the narrowest and the default layouts.
TEST_F(PagesReadWholeTest, TheZoomBadgeCoversNoControl) {
    desk.appearance().setFlags({.reduceMotion = true});
    for (const Form& form : {forms[0], forms[4], forms[5]}) {
        for (const double zoom : {0.85, 1.5}) {
            const QString name = QStringLiteral("%1-zoom-badge-%2").arg(form.name).arg(int(zoom * 100));
            SCOPED_TRACE(name.toStdString());
            lookAt(form, Page::home, name, std::nullopt, windowHeight(form));
            root->setLayoutFor(form.width, zoom);
            root->resize(int(std::lround(form.width * zoom)), int(std::lround(windowHeight(form) * zoom)));
            QCoreApplication::processEvents();
            ASSERT_TRUE(root->zoomBadge() && root->zoomBadge()->isVisible());
            const QRect badge = placeIn(*root->zoomBadge(), *root);
            EXPECT_TRUE(root->rect().contains(badge)) << "the badge leaves the window";
            for (const QWidget* widget : root->findChildren<QWidget*>()) {
                // The page's scroll area takes focus for its keys; it holds the controls, it is none itself.
                const bool control = !qobject_cast<const QAbstractScrollArea*>(widget) &&
                                     (widget->cursor().shape() == Qt::PointingHandCursor ||
                                      (widget->focusPolicy() & Qt::TabFocus));
                if (control && widget->isVisibleTo(root.get()) && placeIn(*widget, *root).intersects(badge))
                    ADD_FAILURE() << name.toStdString() << ": the badge covers "
                                  << (widget->accessibleName().isEmpty() ? widget->objectName()
                                                                          : widget->accessibleName()).toStdString()
                                  << " (" << typeid(*widget).name() << ")";
            }
            keep(name);
        }
    }
}

// The home page while the program is black in each mode, as a real black-out makes it (the mode's come-back
// guidance needs the keys watched, which only a black-out does): the guidance the page shows is drawn whole
// and, in Spanish, from the table.
TEST_F(PagesReadWholeTest, HomeWhileBlackInEachMode) {
    struct Mode {
        const char* name;
        bool spotlight;
        bool custom;
    };
    Controller& hub = program->controller();
    for (const Mode mode : {Mode{"away", false, false}, Mode{"follow", true, false}, Mode{"custom", false, true}}) {
        settings::spotlight.write(desk.defaults(), mode.spotlight);
        settings::focusMode.write(desk.defaults(), mode.custom);
        desk.runLoop().advanceBy(1.5); // a black-out waits a second past the last wake
        hub.blackOutNow();
        desk.runLoop().advanceBy(0.5);
        ASSERT_TRUE(hub.isBlackShown()) << mode.name;
        const std::string guidance = localized(model().actions().wakeGuidance(), uiLanguageCode());
        if (mode.spotlight) {
            const std::string comeBack = localized("To come back, click Wake now or press Esc three times. ", uiLanguageCode());
            EXPECT_TRUE(squeezed(QString::fromStdString(guidance)).startsWith(squeezed(QString::fromStdString(comeBack))))
                << "the Follow guidance: " << guidance;
        }
        for (const Form& form : {forms[0], forms[3], forms[5]}) {
            const QString name = QString(form.name) + "-black-" + mode.name;
            SCOPED_TRACE(name.toStdString());
            lookAt(form, Page::home, name);
            EXPECT_TRUE(showsText([&](const QString& shown) {
                return squeezed(shown).contains(squeezed(QString::fromStdString(guidance)));
            })) << "the page shows the mode's guidance: " << guidance;
        }
        hub.wakeNowFromSettings();
        desk.runLoop().advanceBy(0.5);
    }
}

// The quick panel at its width, in each mode and with every section it can show: no text of ours cut with an
// ellipsis either (the Work Focus row's among them).
TEST_F(PagesReadWholeTest, QuickPanelInEveryState) {
    lookForEllipses = true;
    StatusPopoverModel panel{[] { return false; }};
    StatusPopoverView::Sources sources{[] { return StatusPopoverUpdateState{}; },
                                       [] { return std::optional<std::string>("Ctrl+Alt+W"); },
                                       [] { return uiLanguageCode(); }};
    StatusPopoverView view(panel, StatusPopoverViewActions{}, sources);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    struct State {
        const char* name;
        StatusPopoverSnapshot snapshot;
    };
    std::vector<State> states;
    for (StatusPopoverMode mode : allStatusPopoverModes) {
        StatusPopoverSnapshot s;
        s.selectedMode = mode;
        states.push_back({"mode", s});
    }
    StatusPopoverSnapshot busy;
    busy.isBlack = true;
    busy.title = "Resting";
    busy.keptAppName = "A player with a rather long name";
    busy.updateVersion = "2.1";
    busy.notice = "Needs Accessibility";
    busy.tomorrowResumeText = "6:00 AM";
    states.push_back({"busy", busy});
    StatusPopoverSnapshot paused;
    paused.isEnabled = false;
    paused.title = "Paused";
    states.push_back({"paused", paused});
    int index = 0;
    for (const State& state : states) {
        const QString name = QStringLiteral("quick-panel-%1-%2").arg(state.name).arg(index++);
        SCOPED_TRACE(name.toStdString());
        panel.update(state.snapshot);
        view.relayout();
        view.resize(int(StatusPopoverController::width), std::max(view.preferredHeight(), 200));
        QCoreApplication::processEvents();
        const QString folder = QString(NOKTO_TEST_BINARY_DIR) + "/gallery/pages";
        QDir().mkpath(folder);
        viewtest::renderOver(view).save(folder + "/" + languageName() + "-" + name + ".png");
        const TreeLook look = viewtest::lookOver(view, isFilm);
        judge(name, look);
        // The footer's "Settings…" with the keys that open the settings beside it, each drawn whole.
        const auto drawn = [&look](const QString& text) {
            return std::any_of(look.texts.begin(), look.texts.end(),
                               [&text](const viewtest::DrawnText& d) { return d.lines.contains(text); });
        };
        EXPECT_TRUE(drawn(QString::fromStdString(localized("Settings…", uiLanguageCode()))));
        EXPECT_TRUE(drawn(QStringLiteral("Ctrl+,")));
    }
}

// The pickers: the window picker at its one width with windows of long titles, and the "Add app" menu of the
// app lists, which offers the running apps and the installed-app catalogue by their entries' names.
TEST_F(PagesReadWholeTest, PickersWithLongNames) {
    desk.workspace().setInstalledApps({{"org.example.Sketchbook", "Sketchbook for drawing and painting by hand", ""}});
    desk.addApp({81, "org.example.Writer", "Writer", "/usr/bin/writer", 1.7e9, ActivationPolicy::regular});
    desk.addApp({82, "org.example.Mail", "A mail client with a rather long name", "/usr/bin/mail", 1.7e9,
                 ActivationPolicy::regular});
    // An app without a desktop entry, as the desktop names it: its id the program, its name the window class.
    desk.addApp({83, "sketchpad-bin", "Sketchpad", "/opt/sketchpad/sketchpad-bin", 1.7e9, ActivationPolicy::regular});
    for (const auto& [pid, title, top] : {std::tuple{81, "Quarterly report, final draft with everyone's comments (2)", 80.0},
                                           std::tuple{82, "Inbox (1,204 unread) — Re: the plans for the weekend", 300.0}}) {
        SimWindowSpec spec;
        spec.pid = pid_t(pid);
        spec.owner = pid == 81 ? "Writer" : "A mail client with a rather long name";
        spec.title = title;
        spec.bounds = toWindowServer(Rect{100, top, 900, 600}, 1080);
        desk.addWindow(spec);
    }
    desk.runLoop().advanceBy(2.0);

    auto& appWindows = dynamic_cast<ProgramAppWindows&>(program->controller().appWindows());
    program->controller().showPicker();
    desk.runLoop().advanceBy(0.3);
    WindowPickerView picker(appWindows.windowPicker());
    picker.setAttribute(Qt::WA_DontShowOnScreen);
    picker.refresh();
    picker.resize(picker.sizeHint());
    picker.show();
    for (int turn = 0; turn < 4; ++turn)
        QCoreApplication::processEvents();
    picker.resize(picker.sizeHint());
    QCoreApplication::processEvents();
    const QString folder = QString(NOKTO_TEST_BINARY_DIR) + "/gallery/pages";
    QDir().mkpath(folder);
    viewtest::renderOver(picker).save(folder + "/" + languageName() + "-window-picker.png");
    judge("window-picker", viewtest::lookOver(picker, isFilm));

    SettingsViewContext* context = desk.settingsWindow().context();
    if (!context) {
        program->controller().appWindows().openSettingsWindow("alerts");
        desk.runLoop().advanceBy(0.3);
        context = desk.settingsWindow().context();
    }
    ASSERT_NE(context, nullptr);
    SettingsPages pages(*context, SettingsPages::Layout{320, 1, true});
    ModePageParts parts(pages);
    QWidget owner;
    QMenu menu(&owner);
    parts.fillAddAppMenu(menu, {}, [](const std::vector<std::string>&) {}, &owner);
    QStringList offered;
    for (const QAction* action : menu.actions())
        offered << action->text();
    EXPECT_TRUE(offered.contains("Sketchbook for drawing and painting by hand")) << offered.join(", ").toStdString();
    EXPECT_TRUE(offered.contains("Sketchpad")) << "by its name, not its id: " << offered.join(", ").toStdString();
    EXPECT_EQ(offered.size(), 6) << "three running apps, one installed, a separator and the file chooser: "
                                 << offered.join(", ").toStdString();
    menu.setAttribute(Qt::WA_DontShowOnScreen);
    menu.adjustSize();
    menu.show();
    QCoreApplication::processEvents();
    viewtest::renderOver(menu).save(folder + "/" + languageName() + "-add-app-menu.png");
    judge("add-app-menu", viewtest::lookOver(menu, isFilm));
}

// The title band stays opaque over a page scrolled under it: between the title and the window buttons the band is
// black, with none of the page's cards or texts showing through.
TEST_F(PagesReadWholeTest, TheTitleBandHidesThePageScrolledUnderIt) {
    lookAt(forms[0], Page::more, "essentials-600-more-scrolled", std::nullopt, windowHeight(forms[0]));
    auto* scroll = root->findChild<QAbstractScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    const auto* band = root->findChild<QWidget*>("settings.topBand");
    ASSERT_TRUE(band && band->isVisibleTo(root.get()));
    // Each scroll step puts other rows under the band; none may show there.
    for (int step = 1; step <= 6; ++step) {
        scroll->verticalScrollBar()->setValue(step * 97);
        QCoreApplication::processEvents();
        const QImage shot = viewtest::renderOver(*root);
        const QRect at = placeIn(*band, *root);
        int shown = 0;
        for (int y = at.top(); y <= at.bottom(); ++y)
            for (const int x : {at.left() + 8, at.left() + at.width() / 4, at.left() + at.width() * 3 / 4 - 40})
                shown += qGray(shot.pixel(x, y)) > 8 ? 1 : 0;
        EXPECT_EQ(shown, 0) << "the page shows through the band at scroll " << step * 97;
    }
}

// HOME pointed at another folder, made for it, for as long as it lives.
class HomeAt {
public:
    explicit HomeAt(const QString& folder) : m_was(qgetenv("HOME")) {
        QDir().mkpath(folder);
        qputenv("HOME", folder.toUtf8());
    }
    ~HomeAt() { qputenv("HOME", m_was); }
    HomeAt(const HomeAt&) = delete;
    HomeAt& operator=(const HomeAt&) = delete;

private:
    QByteArray m_was;
};

// The path a row of the file chooser's sidebar shows on hover, for each row.
QStringList sidebarHovers(const QFileDialog& chooser) {
    QStringList hovers;
    if (const auto* sidebar = chooser.findChild<QAbstractItemView*>(QStringLiteral("sidebar")))
        for (int row = 0; row < sidebar->model()->rowCount(); ++row)
            hovers << sidebar->model()->index(row, 0).data(Qt::ToolTipRole).toString();
    return hovers;
}

// The program's alert as the desktop shows it ("No window to pin", asked with no front window) and the app
// lists' file chooser: each drawn in the window's night look with its texts whole, the alert a dialog without
// minimise and maximise buttons, and either one, while open, a modal window that holds the black-out back. The
// user's home folder has a name longer than the chooser's sidebar is wide: it is cut short there, within the
// sidebar, and shows whole on hover.
TEST_F(PagesReadWholeTest, AlertAndFileChooser) {
    lookAt(forms[0], Page::lit, "essentials-600-lit-behind-dialogs", std::nullopt, windowHeight(forms[0]));
    program->controller().toggleFrontWindowPin();
    desk.runLoop().advanceBy(0.1);
    ASSERT_FALSE(desk.buttonAlerts().asked().empty());
    const ButtonAlert alert = desk.buttonAlerts().asked().back();
    const QString folder = QString(NOKTO_TEST_BINARY_DIR) + "/gallery/pages";
    QDir().mkpath(folder);

    MessageBoxAlerts alerts;
    bool looked = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        looked = true;
        EXPECT_TRUE(alerts.modalWindowShown());
        EXPECT_FALSE(box->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
        box->adjustSize();
        QCoreApplication::processEvents();
        viewtest::renderOver(*box).save(folder + "/" + languageName() + "-alert.png");
        judge("alert", viewtest::lookOver(*box, isFilm));
        box->defaultButton()->click();
    });
    std::optional<std::size_t> answer;
    alerts.ask(alert, [&](std::optional<std::size_t> button) { answer = button; });
    EXPECT_TRUE(looked) << "no alert came up";
    EXPECT_EQ(answer, std::optional<std::size_t>(0));
    EXPECT_FALSE(alerts.modalWindowShown());

    const HomeAt longHome(QDir::homePath() + QStringLiteral("/abcdefghijklmnopqrstuvwxyzabcdefghijklmn"));
    SettingsPages pages(*desk.settingsWindow().context(), SettingsPages::Layout{600, 1, true});
    ModePageParts parts(pages);
    QMenu menu(root.get());
    parts.fillAddAppMenu(menu, {}, [](const std::vector<std::string>&) {}, root.get());
    looked = false;
    QTimer::singleShot(0, [&] {
        auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!chooser)
            return;
        looked = true;
        EXPECT_TRUE(alerts.modalWindowShown()) << "the file chooser holds the black-out back too";
        chooser->resize(720, 460);
        QCoreApplication::processEvents();
        viewtest::renderOver(*chooser).save(folder + "/" + languageName() + "-file-chooser.png");
        judge("file-chooser", viewtest::lookOver(*chooser, isFilm));
        EXPECT_TRUE(sidebarHovers(*chooser).contains(QDir::homePath())) << sidebarHovers(*chooser).join(", ").toStdString();
        chooser->reject();
    });
    menu.actions().back()->trigger();
    EXPECT_TRUE(looked) << "no file chooser came up";
}

// What a person would see cut on one of our drawn panels: each text measured with the desktop's font against
// the box it is drawn in (a box that clips it), and each box within the panel.
std::vector<std::string> cutPanelTexts(const Drawing& drawing, const Rect& bounds) {
    std::vector<std::string> faults;
    for (const DrawItem& item : drawing.items) {
        if (item.kind != DrawItem::Kind::text || item.text.empty())
            continue;
        const double width = panelpainting::textWidth(item.text, item.fontSize, item.weight);
        const double height = QFontMetricsF(panelpainting::fontOf(item.fontSize, item.weight)).height();
        const std::string box = std::to_string(int(item.rect.width)) + " x " + std::to_string(int(item.rect.height));
        if (width > item.rect.width + 0.5)
            faults.push_back("\"" + item.text + "\" is " + std::to_string(int(std::ceil(width))) +
                             " points wide in a box of " + box);
        if (height > item.rect.height + 0.5)
            faults.push_back("\"" + item.text + "\" is " + std::to_string(int(std::ceil(height))) +
                             " points tall in a box of " + box);
        if (item.rect.x < -0.5 || item.rect.y < -0.5 || item.rect.maxX() > bounds.width + 0.5 ||
            item.rect.maxY() > bounds.height + 0.5)
            faults.push_back("\"" + item.text + "\" lies outside the panel");
    }
    return faults;
}

// The Custom picker's controls panel, drawn as the desktop draws it (the sim's panels measure texts with the
// desktop's font), on the default screen and on a small one: every text fits its box, the panel lies within
// the screen's visible frame, and in Spanish no text of the table shows in English. The pictures go to the
// gallery.
TEST_F(PagesReadWholeTest, CustomPickerControls) {
    desk.panels().setTextWidth(
        [](const std::string& text, double size, FontWeight weight) { return panelpainting::textWidth(text, size, weight); });
    desk.addApp({81, "org.example.Writer", "Writer", "/usr/bin/writer", 1.7e9, ActivationPolicy::regular});
    for (const double top : {80.0, 300.0, 500.0}) {
        SimWindowSpec spec;
        spec.pid = 81;
        spec.owner = "Writer";
        spec.title = "Draft " + std::to_string(int(top));
        spec.bounds = toWindowServer(Rect{100 + top, top, 700, 400}, 1080);
        desk.addWindow(spec);
    }
    desk.runLoop().advanceBy(2.0);
    auto& appWindows = dynamic_cast<ProgramAppWindows&>(program->controller().appWindows());
    CustomPickerWindow& picker = appWindows.customPicker();
    program->controller().changeMode(VelmMode::custom);
    desk.runLoop().advanceBy(0.6);
    ASSERT_TRUE(picker.isShown());

    const auto lookAtControls = [&](const QString& name, const Rect& visible) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(picker.controlsPanel());
        const SimPanel* panel = desk.panels().panel(*picker.controlsPanel());
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(panel->drawing);
        const Rect frame = panel->config.frame;
        EXPECT_TRUE(visible.contains(frame)) << "the panel leaves the screen";
        for (const std::string& fault : cutPanelTexts(*panel->drawing, frame))
            ADD_FAILURE() << name.toStdString() << ": " << fault;
        if (isSpanish(uiLanguageCode()))
            for (const DrawItem& item : panel->drawing->items)
                if (item.kind == DrawItem::Kind::text && englishKeys().count(squeezed(QString::fromStdString(item.text))))
                    ADD_FAILURE() << name.toStdString() << ": shown in English: \"" << item.text << "\"";
        const int width = int(std::lround(frame.width)), height = int(std::lround(frame.height));
        QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
        picture.fill(QColor(40, 40, 48));
        {
            QPainter painter(&picture);
            panelpainting::paint(painter, *panel->drawing, height);
        }
        const QString folder = QString(NOKTO_TEST_BINARY_DIR) + "/gallery/pages";
        QDir().mkpath(folder);
        picture.save(folder + "/" + languageName() + "-" + name + ".png");
    };
    lookAtControls("custom-picker-controls", {0, 0, 1920, 1080});
    ASSERT_TRUE(picker.handleKey(1, 0)); // S: this window only
    lookAtControls("custom-picker-controls-window-only", {0, 0, 1920, 1080});
    // A window kept and one vanished: the cards and the list of all windows show their Undo buttons.
    picker.choose(CustomAction::keep, picker.items()[0]);
    picker.choose(CustomAction::vanish, picker.items()[1]);
    picker.toggleList();
    ASSERT_TRUE(picker.listOpen());
    std::vector<PanelId> drawn = picker.veilPanels();
    for (PanelId id : desk.panels().visiblePanels())
        if (desk.panels().panel(id)->config.title == localized("Custom picker list", uiLanguageCode()))
            drawn.push_back(id);
    for (PanelId id : drawn) {
        const SimPanel* panel = desk.panels().panel(id);
        for (const std::string& fault : cutPanelTexts(*panel->drawing, panel->config.frame))
            ADD_FAILURE() << panel->config.title << ": " << fault;
    }
    picker.toggleList();

    // The narrowest screen the picker meets: the rows flow onto more lines, the texts wrap.
    ScreenInfo small;
    small.displayNumber = 1;
    small.frame = {0, 0, 640, 480};
    small.visibleFrame = small.frame;
    picker.show({small}, std::nullopt);
    lookAtControls("custom-picker-controls-640", small.visibleFrame);
    picker.close();
}

} // namespace
} // anonymous namespace
} // namespace nokto
