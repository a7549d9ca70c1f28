/*
 * Checks the status panel from the snapshot it is given to what it draws, sends and tells a screen
 * reader. A test changes the snapshot, the updater state or the plain preference, tells the model,
 * and then reads the view's sections, focus, pixels or accessible elements. Requests come back
 * through the view's callbacks and are kept in two lists, typed actions in one and plain words in
 * the other. Most positions are in the content's coordinates and must be mapped to the view, since
 * the content scrolls inside it. A change in the snapshot can also change the panel's height, so
 * the fixture resizes the view after each one.
 */
#include "views/ViewTestSupport.h"

#include "backends/sim/SimRunLoop.h"
#include "status/StatusPopoverModel.h"
#include "status/view/StatusPopoverView.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QKeyEvent>

namespace nokto {
namespace {
namespace status_popover_view_test {

using namespace viewtest;
using Kind = PanelControl::Kind;
using Section = StatusPopoverContent::Section;
using A = StatusPopoverAction::Kind;

// The panel's view over a model of its own, its requests recorded.
class StatusPopoverViewTest : public ::testing::Test, public ApplicationFirst {
protected:
    // The callbacks given to the model and the view read these fields, so the fields they use
    // stand before the object that may ask for them. The view comes last and is destroyed first,
    // while its model still exists.
    bool plainPreference = false;
    // The preference is read through a callback. A test that flips plainPreference has to update
    // the model before the view looks different.
    StatusPopoverModel model{[this] { return plainPreference; }};
    std::vector<StatusPopoverAction> sent;
    std::vector<std::string> calls;
    StatusPopoverUpdateState update;
    std::string language = "en";
    std::unique_ptr<StatusPopoverView> view;

    void SetUp() override { make(); }

    void make() {
        StatusPopoverViewActions actions;
        // Requests that carry a StatusPopoverAction go to sent. The others go to calls as a word
        // each, and the kept-app choice becomes "always" or "once". Tests compare both lists to
        // see that one gesture made one request.
        actions.action = [this](const StatusPopoverAction& a) { sent.push_back(a); };
        actions.close = [this] { calls.push_back("close"); };
        actions.blackOutKept = [this](bool always) { calls.push_back(always ? "always" : "once"); };
        actions.toggleStayAwake = [this] { calls.push_back("stayAwake"); };
        actions.toggleAgentMode = [this] { calls.push_back("agentMode"); };
        actions.installUpdate = [this] { calls.push_back("install"); };
        // The sources are asked again whenever the view needs them. Changing update or language
        // therefore shows only after the model has announced a change, which the tests do with
        // updaterChanged().
        StatusPopoverView::Sources sources{[this] { return update; }, [] { return std::optional<std::string>("Ctrl+Alt+W"); },
                                           [this] { return language; }};
        view = std::make_unique<StatusPopoverView>(model, actions, sources);
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->show();
        // The content is laid out before its height is asked for; the view then gets the panel's
        // width of 340 and that height.
        view->relayout();
        view->resize(340, view->preferredHeight());
    }

    void show(const StatusPopoverSnapshot& snapshot) {
        // The new snapshot can add or remove sections, so the preferred height is read only after
        // the update.
        model.update(snapshot);
        view->resize(340, view->preferredHeight());
    }
    // A key pressed on the view; whether it was taken.
    bool key(int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // The event goes straight to the view and needs no window focus. isAccepted() then tells
        // whether the view used the key.
        QKeyEvent e(QEvent::KeyPress, code, modifiers);
        QCoreApplication::sendEvent(view.get(), &e);
        return e.isAccepted();
    }
    // Magenta lies behind the view, a colour the panel's dark look does not resemble, so an
    // unpainted spot would stand out in a pixel check.
    QImage render() { return renderOver(*view, QColor(255, 0, 255)); }
    // The section has to be on show, as its rectangle is taken without a check. The offsets count
    // from its top left corner, and negative ones reach into the space above or beside it.
    QPoint at(Section section, double dx, double dy) {
        const QRectF r = *view->content().sectionRect(section);
        return view->content().mapTo(view.get(), QPointF(r.left() + dx, r.top() + dy).toPoint());
    }

    static StatusPopoverSnapshot paused() {
        StatusPopoverSnapshot s;
        s.isEnabled = false;
        s.title = "Paused";
        return s;
    }
    // This snapshot fills the optional parts at once: black with a kept app, an update and a
    // notice with an action. It gives ten sections and 18 focus stops, against six and ten for
    // paused().
    static StatusPopoverSnapshot busy() {
        StatusPopoverSnapshot s;
        s.isBlack = true;
        s.keptAppName = "Player";
        s.updateVersion = "2.1";
        s.notice = "Needs Accessibility";
        s.noticeAction = StatusPopoverAction::of(A::allowAccessibility);
        s.tomorrowResumeText = "6:00 AM";
        return s;
    }
};

TEST_F(StatusPopoverViewTest, PausedShowsSixSectionsAndTenFocusStopsThatWrap) {
    show(paused());
    EXPECT_EQ(view->content().sections(),
              (std::vector{Section::header, Section::primary, Section::modes, Section::rule, Section::rows,
                           Section::footer}));
    const std::vector<PanelControl> order = view->focusOrder();
    EXPECT_EQ(order.size(), 10u);
    EXPECT_EQ(view->focus(), PanelControl::of(Kind::primary));
    // From the first stop, Up wraps to the last, and Down from there wraps back to the first.
    EXPECT_TRUE(key(Qt::Key_Up));
    EXPECT_EQ(view->focus(), PanelControl::of(Kind::quit));
    EXPECT_TRUE(key(Qt::Key_Down));
    EXPECT_EQ(view->focus(), PanelControl::of(Kind::primary));
    // Ten stops are nine steps apart from end to end, so nine presses of Down go from the primary
    // button to Quit without wrapping.
    for (int i = 0; i < 9; ++i)
        key(Qt::Key_Down);
    EXPECT_EQ(view->focus(), PanelControl::of(Kind::quit));
    EXPECT_TRUE(key(Qt::Key_Return));
    EXPECT_EQ(sent, std::vector{StatusPopoverAction::of(A::quit)});
}

TEST_F(StatusPopoverViewTest, BlackWithAKeptAppAnUpdateAndANoticeShowsEverySectionInOrder) {
    show(busy());
    EXPECT_EQ(view->content().sections().size(), 10u);
    // This is the whole keyboard order from top to bottom. A control added to the panel needs its
    // place here, and the screen reader test counts the same 18 controls.
    const std::vector<PanelControl> expected = {
        PanelControl::of(Kind::primary),  PanelControl::of(Kind::updateInstall),
        PanelControl::of(Kind::keptOnce), PanelControl::of(Kind::keptAlways),
        PanelControl::modeCard(StatusPopoverMode::away), PanelControl::modeCard(StatusPopoverMode::work),
        PanelControl::modeCard(StatusPopoverMode::follow), PanelControl::modeCard(StatusPopoverMode::custom),
        PanelControl::of(Kind::windows),  PanelControl::of(Kind::stayAwake),
        PanelControl::of(Kind::agentMode), PanelControl::pauseChip(15),
        PanelControl::pauseChip(60),      PanelControl::pauseChip(-1),
        PanelControl::pauseChip(0),       PanelControl::of(Kind::notice),
        PanelControl::of(Kind::settings), PanelControl::of(Kind::quit)};
    EXPECT_EQ(view->focusOrder(), expected);
    // Every stop is drawn somewhere in the column, one below the other in keyboard order.
    double lastTop = -1;
    for (const PanelControl& c : expected) {
        const auto r = view->content().controlRect(c);
        ASSERT_TRUE(r);
        // A stop may begin up to 30 points higher than the one before it, enough for neighbours on
        // one line but not for a jump back to an earlier section.
        EXPECT_GE(r->top(), lastTop - 30); // chips and footer buttons share a line
        lastTop = r->top();
    }
    // Leaving the black while a kept-window button has focus: the next Down starts over at the top.
    view->setFocusedControl(PanelControl::of(Kind::keptAlways));
    // Only the black is lifted; the kept app's name stays in the snapshot. The two kept-app
    // buttons leave the order all the same, and with them the stop that had the focus.
    StatusPopoverSnapshot woke = busy();
    woke.isBlack = false;
    show(woke);
    key(Qt::Key_Down);
    EXPECT_EQ(view->focus(), PanelControl::of(Kind::primary));
}

TEST_F(StatusPopoverViewTest, ReturnPerformsTheFocusedControlEscapeClosesAndCtrlCommaOpensSettings) {
    show(busy());
    struct Case {
        PanelControl control;
        std::optional<StatusPopoverAction> action;
        std::optional<std::string> call;
    };
    // Each case fills either action or call and leaves the other empty, matching the list the
    // request must land in. The notice sends whatever action its snapshot carried, here the one
    // set in busy().
    const Case cases[] = {
        {PanelControl::of(Kind::primary), StatusPopoverAction::of(A::wake), std::nullopt},
        {PanelControl::of(Kind::updateInstall), std::nullopt, "install"},
        {PanelControl::of(Kind::keptOnce), std::nullopt, "once"},
        {PanelControl::of(Kind::keptAlways), std::nullopt, "always"},
        {PanelControl::modeCard(StatusPopoverMode::custom), StatusPopoverAction::selectMode(StatusPopoverMode::custom),
         std::nullopt},
        {PanelControl::of(Kind::windows), StatusPopoverAction::of(A::chooseWindows), std::nullopt},
        {PanelControl::of(Kind::agentMode), std::nullopt, "agentMode"},
        {PanelControl::pauseChip(0), StatusPopoverAction::pause(0), std::nullopt},
        {PanelControl::of(Kind::notice), StatusPopoverAction::of(A::allowAccessibility), std::nullopt},
        {PanelControl::of(Kind::settings), StatusPopoverAction::of(A::settings), std::nullopt},
    };
    for (const Case& c : cases) {
        // Both lists are emptied for each case, so their sizes added together count the requests
        // of this single press. One means that nothing was sent twice or to both lists.
        sent.clear();
        calls.clear();
        view->setFocusedControl(c.control);
        EXPECT_TRUE(key(Qt::Key_Return));
        EXPECT_EQ(sent.empty() ? std::nullopt : std::optional(sent.front()), c.action);
        EXPECT_EQ(calls.empty() ? std::nullopt : std::optional(calls.front()), c.call);
        EXPECT_EQ(sent.size() + calls.size(), 1u);
    }
    sent.clear();
    calls.clear();
    // A mode card has the focus, so the settings request shows that Ctrl+Comma works wherever the
    // focus is and does not press the focused control.
    view->setFocusedControl(PanelControl::modeCard(StatusPopoverMode::work));
    EXPECT_TRUE(key(Qt::Key_Comma, Qt::ControlModifier));
    EXPECT_EQ(sent, std::vector{StatusPopoverAction::of(A::settings)});
    EXPECT_TRUE(key(Qt::Key_Escape));
    EXPECT_EQ(calls, std::vector<std::string>{"close"});
}

TEST_F(StatusPopoverViewTest, ThePrimaryFaceAndActionFollowTheSnapshotOfTheMoment) {
    struct Case {
        bool black, enabled, screens;
        const char* title;
        A action;
    };
    // The order of precedence shows in the cases: black wins even though the first one is also
    // disabled, and an enabled panel without chosen screens leads to the settings instead of
    // blacking out.
    const Case cases[] = {
        {true, false, true, "Wake now", A::wake},
        {false, true, true, "Black out now", A::blackOut},
        {false, true, false, "Pick screens…", A::settings},
        {false, false, true, "Resume", A::resume},
    };
    for (const Case& c : cases) {
        StatusPopoverSnapshot s;
        s.isBlack = c.black;
        s.isEnabled = c.enabled;
        s.hasChosenScreens = c.screens;
        show(s);
        EXPECT_EQ(view->content().primaryTitle(), QString::fromUtf8(c.title));
        sent.clear();
        // The rectangle is read again for each snapshot, since the layout may have moved. The
        // click goes to the middle of the drawn button, so the drawn place and the action are
        // checked together.
        const QRectF primary = *view->content().controlRect(PanelControl::of(Kind::primary));
        click(view->content(), primary.center());
        EXPECT_EQ(sent, std::vector{StatusPopoverAction::of(c.action)});
    }
}

TEST_F(StatusPopoverViewTest, TheUpdateRowSpeaksEnglishAndSpanishAndWaitsWhileBusy) {
    // The snapshot stays the same throughout this test. The update row depends here on the updater
    // state from the view's sources: no available version, no row.
    StatusPopoverSnapshot s;
    show(s);
    EXPECT_FALSE(view->content().sectionRect(Section::update));
    update.availableVersion = "2.1";
    model.updaterChanged();
    ASSERT_TRUE(view->content().sectionRect(Section::update));
    EXPECT_EQ(view->content().updateStatusLine(), "Nokto 2.1 is available");
    EXPECT_EQ(view->content().updateButtonTitle(), "Update & Relaunch");
    const double plainHeight = view->content().sectionRect(Section::update)->height();
    // The error adds to the row's height and leaves when the update becomes busy, although
    // lastError is still set. That is why the busy row is compared with withError.
    update.lastError = "The download failed.";
    model.updaterChanged();
    const double withError = view->content().sectionRect(Section::update)->height();
    EXPECT_GT(withError, plainHeight);
    update.busy = true;
    model.updaterChanged();
    EXPECT_EQ(view->content().updateStatusLine(), "Downloading Nokto 2.1…");
    EXPECT_EQ(view->content().updateButtonTitle(), "Updating…");
    EXPECT_LT(view->content().sectionRect(Section::update)->height(), withError); // no error line while busy
    view->setFocusedControl(PanelControl::of(Kind::updateInstall));
    // While an update is busy the button takes the key but requests nothing: the press is accepted
    // and calls stays empty.
    EXPECT_TRUE(key(Qt::Key_Return));
    EXPECT_TRUE(calls.empty());
    // A status text from the updater replaces the view's own downloading line. It has to be reset
    // further down before the view's line can be seen again.
    update.statusText = "Checking for updates…";
    model.updaterChanged();
    EXPECT_EQ(view->content().updateStatusLine(), "Checking for updates…");
    // The odd capitals and the region are part of the check: "ES_es" still has to be taken as
    // Spanish.
    language = "ES_es";
    update.statusText.reset();
    model.updaterChanged();
    EXPECT_EQ(view->content().updateStatusLine(), "Descargando Nokto 2.1…");
    EXPECT_EQ(view->content().updateButtonTitle(), "Actualizando…");
    update.busy = false;
    model.updaterChanged();
    EXPECT_EQ(view->content().updateStatusLine(), "Nokto 2.1 está disponible");
    EXPECT_EQ(view->content().updateButtonTitle(), "Actualizar y reiniciar");
}

TEST_F(StatusPopoverViewTest, ThePlainLookIsBlackWithAWhiteBorderAndPlainCards) {
    StatusPopoverSnapshot s;
    s.selectedMode = StatusPopoverMode::follow;
    show(s);
    QImage shot = render();
    const int midY = shot.height() / 2;
    // Not plain: a dark gradient and a faint border.
    const QColor backdrop = shot.pixelColor(at(Section::rule, 4, -4));
    EXPECT_LT(backdrop.red(), 30);
    EXPECT_LT(shot.pixelColor(0, midY).red(), 200);

    plainPreference = true;
    // The snapshot is the same as before; the update makes the model ask for the preference again.
    // The image has to be drawn anew afterwards, as shot still holds the earlier look.
    model.update(s);
    ASSERT_TRUE(view->plain());
    shot = render();
    EXPECT_TRUE(near(shot.pixelColor(at(Section::rule, 4, -4)), 0, 0, 0, 1)) << "backdrop";
    EXPECT_TRUE(near(shot.pixelColor(0, midY), 255, 255, 255, 40)) << "border";
    // The selected card is white at 0.14 over black; an unselected one black.
    const QRectF follow = *view->content().controlRect(PanelControl::modeCard(StatusPopoverMode::follow));
    const QRectF away = *view->content().controlRect(PanelControl::modeCard(StatusPopoverMode::away));
    // The probe looks 60 points right of a card's centre and 3.5 below its top edge, at the same
    // place on both cards, so their difference comes from the selection.
    const auto probe = [&](const QRectF& card) {
        return shot.pixelColor(view->content().mapTo(view.get(), QPointF(card.center().x() + 60, card.top() + 3.5).toPoint()));
    };
    // White at 0.14 over black gives 255 × 0.14, about 36, in each channel. The last argument
    // allows a small difference.
    EXPECT_TRUE(near(probe(follow), over(0.14, 255), over(0.14, 255), over(0.14, 255), 4));
    EXPECT_TRUE(near(probe(away), 0, 0, 0, 1));
    // The primary button keeps its paper face.
    const QRectF primary = *view->content().controlRect(PanelControl::of(Kind::primary));
    // This point is 4 points inside the button's left edge at half its height, on the button's
    // face. The face stays light although the rest of the panel turned black.
    EXPECT_TRUE(near(shot.pixelColor(view->content().mapTo(view.get(), QPointF(primary.left() + 4, primary.center().y()).toPoint())),
                     244, 245, 247, 4));
}

TEST_F(StatusPopoverViewTest, TheFocusRingShowsOnlyOnTheFocusedControl) {
    StatusPopoverSnapshot s;
    show(s);
    const QRectF work = *view->content().controlRect(PanelControl::modeCard(StatusPopoverMode::work));
    // The brightest pixel of the rows the ring crosses above the card, 2 points out and 1.5 wide.
    const auto ringRed = [&] {
        const QImage shot = render();
        int most = 0;
        // The rows run from 2 points above the card to its top edge, rounded outward. With a top
        // of 100.5 they are 98, 99 and 100. Taking the brightest keeps the check steady when the
        // ring falls between pixel rows.
        for (int y = int(std::floor(work.top() - 2)); y < int(std::ceil(work.top())); ++y)
            most = std::max(most, shot.pixelColor(view->content().mapTo(view.get(), QPoint(int(work.center().x()), y))).red());
        return most;
    };
    // The focus is still on the primary button, so the pixels above the work card are dark. The
    // same measurement after the focus moves tells the ring from other light pixels.
    EXPECT_LT(ringRed(), 100);
    view->setFocusedControl(PanelControl::modeCard(StatusPopoverMode::work));
    EXPECT_GT(ringRed(), 200);
}

TEST_F(StatusPopoverViewTest, TheMeasuredHeightReachesTheModelAndTheViewScrollsInASmallRoom) {
    StatusPopoverSnapshot s;
    show(s);
    const double content = view->content().contentHeight();
    // Fractions of a point are rounded up, in the model and in the view alike, so a height of
    // 500.2 becomes 501 and the last row is not cut.
    EXPECT_EQ(model.contentHeight(), std::ceil(content));
    EXPECT_EQ(view->preferredHeight(), int(std::ceil(content)));
    // The available height caps the preferred one. The content keeps its full height and has to
    // scroll inside the 300 points.
    model.setAvailableHeight(300);
    view->resize(340, view->preferredHeight());
    EXPECT_EQ(view->height(), 300);
    // Quit is the last stop, below the 300 points before scrolling. Giving it the focus must bring
    // its centre into the visible part.
    view->setFocusedControl(PanelControl::of(Kind::quit));
    const QRectF quit = *view->content().controlRect(PanelControl::of(Kind::quit));
    const QPoint shown = view->content().mapTo(view.get(), quit.center().toPoint());
    EXPECT_GE(shown.y(), 0);
    EXPECT_LT(shown.y(), 300);
}

TEST_F(StatusPopoverViewTest, OpenedOnAShortScreenThePanelShowsItsHeaderAboveTheFocusedPrimary) {
    show(busy());
    model.setAvailableHeight(300);
    // The window is small until the desktop gives it its height; the focus goes to the primary meanwhile.
    view->resize(340, 40);
    // Renewing the token puts the focus on the primary button while the view is only 40 points
    // tall. That moment must not leave the panel scrolled once it has its proper height.
    model.renewFocusToken();
    view->resize(340, view->preferredHeight());
    ASSERT_EQ(view->focus(), PanelControl::of(Kind::primary));
    // The content's top edge maps to 0 when nothing is scrolled, so the header is visible above
    // the primary button. A negative value below means that the panel has moved down.
    EXPECT_EQ(view->content().mapTo(view.get(), QPoint(0, 0)).y(), 0);
    // Further down, the focus still scrolls the panel as far as it needs.
    view->setFocusedControl(PanelControl::of(Kind::quit));
    EXPECT_LT(view->content().mapTo(view.get(), QPoint(0, 0)).y(), 0);
    // Returning to the primary button scrolls all the way to the top, further than the button
    // alone needs, so that the header is seen again.
    view->setFocusedControl(PanelControl::of(Kind::primary));
    EXPECT_EQ(view->content().mapTo(view.get(), QPoint(0, 0)).y(), 0);
}

TEST_F(StatusPopoverViewTest, HoverFollowsThePointerAndTheFocusTokenPutsFocusBackOnPrimary) {
    show(busy());
    view->pointerOver(PanelControl::modeCard(StatusPopoverMode::work));
    view->pointerOver(PanelControl::modeCard(StatusPopoverMode::custom));
    EXPECT_EQ(view->hover().mode, StatusPopoverMode::custom);
    // Hover holds one target at a time. Moving from a card to a chip sets the pause and clears the
    // mode, so no card stays highlighted behind the pointer.
    view->pointerOver(PanelControl::pauseChip(60));
    EXPECT_EQ(view->hover().pause, 60);
    EXPECT_FALSE(view->hover().mode);
    view->pointerOver(PanelControl::of(Kind::stayAwake));
    EXPECT_EQ(view->hover().row, "stayAwake");
    // The focus is moved off the primary button first; otherwise the renewed token would have
    // nothing to change and the check would prove nothing.
    view->setFocusedControl(PanelControl::of(Kind::notice));
    model.renewFocusToken();
    EXPECT_EQ(view->focus(), PanelControl::of(Kind::primary));
}

} // namespace
} // anonymous namespace
} // namespace nokto

namespace nokto {
namespace {
namespace status_popover_view_test {

// What a screen reader reads of the panel: one element per drawn text and control, in reading order.
TEST_F(StatusPopoverViewTest, ScreenReadersReadEachDrawnControlWithItsNameRoleAndState) {
    StatusPopoverSnapshot s = busy();
    s.selectedMode = StatusPopoverMode::follow;
    s.stayAwake = true;
    s.agentMode = false;
    show(s);
    // The interface is asked of the content, not of the view around it, as the content is what
    // draws the controls and offers them as its children.
    QAccessibleInterface* panel = QAccessible::queryAccessibleInterface(&view->content());
    ASSERT_NE(panel, nullptr);
    // The header, the rested figure, the MODE heading and the 18 controls.
    ASSERT_EQ(panel->childCount(), 21);
    struct Expected {
        int index;
        QAccessible::Role role;
        QString name;
        QString value;
    };
    // The indexes follow the reading order, with the three texts counted among the controls: 0 and
    // 1 come before the primary button at 2, and MODE at 6 moves the away card to 7. The pause
    // chips take 14 to 17, so item 15 is the 60-minute one.
    const Expected table[] = {
        {2, QAccessible::Button, "Wake now", ""},
        {3, QAccessible::Button, "Update & Relaunch", ""},
        {4, QAccessible::Button, "Black out this time", ""},
        {5, QAccessible::Button, "Always for Player", ""},
        {6, QAccessible::Heading, "MODE", ""},
        {9, QAccessible::Button, "Follow the mouse. Click a window to light it.", "Selected"},
        {10, QAccessible::Button, "Custom. Pick per app or window what stays lit and what vanishes.", "Not selected"},
        {11, QAccessible::Button, "Choose windows to keep lit…", ""},
        {12, QAccessible::CheckBox, "Stay awake", "On"},
        {13, QAccessible::CheckBox, "Agent mode", "Off"},
        {16, QAccessible::Button, "Pause until tomorrow, resumes at 6:00 AM", ""},
        {18, QAccessible::Button, "Needs Accessibility. Allow Accessibility", ""},
        {19, QAccessible::Button, "Settings…", ""},
        {20, QAccessible::Button, "Quit Nokto", ""},
    };
    for (const Expected& e : table) {
        SCOPED_TRACE(e.name.toStdString());
        QAccessibleInterface* child = panel->child(e.index);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->role(), e.role);
        EXPECT_EQ(child->text(QAccessible::Name), e.name);
        EXPECT_EQ(child->text(QAccessible::Value), e.value);
        // Looking the child up again must give the index it was fetched with, so a reader can go
        // from the panel to a control and back.
        EXPECT_EQ(panel->indexOfChild(child), e.index);
        EXPECT_FALSE(child->rect().isEmpty());
    }
    // Selection and check marks are told through the state flags as well as through the value text
    // checked above, and the two must agree.
    EXPECT_TRUE(panel->child(9)->state().selected);
    EXPECT_TRUE(panel->child(12)->state().checked);
    EXPECT_FALSE(panel->child(13)->state().checked);
    EXPECT_TRUE(panel->child(0)->text(QAccessible::Name).startsWith("Nokto. "));

    // Pressing through the screen reader does what a click does.
    panel->child(13)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(calls, std::vector<std::string>{"agentMode"});
    panel->child(15)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // The list must hold something before back() is called on it, as back() on an empty vector is
    // undefined.
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), StatusPopoverAction::pause(60));

    // Once the black lifts the kept-window buttons are gone and their elements no longer valid.
    QAccessibleInterface* once = panel->child(4);
    s.isBlack = false;
    s.keptAppName.reset();
    show(s);
    EXPECT_FALSE(once->isValid());
    // The two kept-app buttons leave 21 − 2 = 19 elements; the update row and the notice are still
    // there.
    EXPECT_EQ(panel->childCount(), 19);
}

} // namespace
} // anonymous namespace
} // namespace nokto

namespace nokto {
namespace {
namespace status_popover_view_test {

TEST_F(StatusPopoverViewTest, ModeCardHighlightsAndThePressedPrimaryButtonMoveOnTheirCurves) {
    SimRunLoop clock;
    // The curves run on this virtual clock, so the test can stop in the middle of a movement.
    setEnvironment(*view, [&clock](EnvironmentOverrides& o) { o.clock = &clock; });
    view->pointerOver(PanelControl::modeCard(StatusPopoverMode::work));
    EXPECT_TRUE(view->content().highlightMoving());
    clock.advanceBy(0.1);
    EXPECT_TRUE(view->content().highlightMoving());
    // The second step brings the time to 0.2 s, just past the curve's 0.18 s; at 0.1 s the
    // highlight was still on its way.
    clock.advanceBy(0.1);
    EXPECT_FALSE(view->content().highlightMoving()) << "the snap curve lasts 0.18 s";

    // Holding the primary button down shrinks its face a little on the same curve.
    StatusPopoverContent& content = view->content();
    const QPointF primary = view->content().controlRect(PanelControl::of(Kind::primary))->center();
    // The press is held without a release, and 0.3 s is longer than the curve, so the scale read
    // below is the resting one of a held button. After the release the same wait brings it back to
    // full size.
    viewtest::press(content, primary);
    EXPECT_TRUE(content.highlightMoving());
    clock.advanceBy(0.3);
    EXPECT_NEAR(content.primaryScale(), 0.97, 1e-3);
    viewtest::release(content, primary);
    clock.advanceBy(0.3);
    EXPECT_NEAR(content.primaryScale(), 1.0, 1e-3);

    plainPreference = true;
    // The new preference takes hold with this snapshot, and plain() is asserted before the
    // highlight is tried.
    show(StatusPopoverSnapshot{});
    ASSERT_TRUE(view->plain());
    view->pointerOver(PanelControl::modeCard(StatusPopoverMode::custom));
    EXPECT_FALSE(view->content().highlightMoving()) << "plain, the cards change at once";
}

// The panel is refreshed every second while open: a refresh that changes nothing shown draws nothing.
TEST_F(StatusPopoverViewTest, ARefreshThatChangesNothingShownDrawsNothing) {
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            // A true comparison adds one. Returning false lets the event go on to its widget, so
            // counting does not stop the painting.
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } counter;
    // The fixture keeps the view off the screen, while this test counts real paint events. Hiding
    // and showing it again lets the changed attribute take effect.
    view->setAttribute(Qt::WA_DontShowOnScreen, false);
    view->hide();
    view->show();
    show(paused());
    // The first paints after showing are worked off before the filter is installed, so the count
    // starts from a view at rest.
    QCoreApplication::processEvents();
    qApp->installEventFilter(&counter);
    for (int second = 0; second < 3; ++second) {
        show(paused());
        view->relayout(); // as the panel's refresh lays out its window's content
        // Widget updates are posted, not drawn at once. The events are processed in each round so
        // that a paint caused by the refresh is counted.
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(counter.paints, 0);
    // A changed title must be counted after all. Without this second half, a filter that saw no
    // paints would pass the check for zero as well.
    StatusPopoverSnapshot resumed = paused();
    resumed.title = "Ready";
    show(resumed);
    QCoreApplication::processEvents();
    EXPECT_GT(counter.paints, 0) << "a new title is drawn";
    qApp->removeEventFilter(&counter);
}

} // namespace
} // anonymous namespace
} // namespace nokto
