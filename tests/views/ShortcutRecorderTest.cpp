/*
 * Checks how a settings row records a new chord for a shortcut. Key presses reach the focused
 * recorder button as Qt events, while chords that are live hot keys come through the simulated
 * input and the store's hook. Both paths meet in the same store, which the rows show and the tests
 * read back. SetUp installs the store's callbacks before any recording, and the key tests begin
 * recording with startPin. The last test leaves the keys aside and checks the row's geometry at
 * several widths.
 */
#include "ViewTestSupport.h"

#include "backends/sim/SimDefaults.h"
#include "backends/sim/SimInput.h"
#include "backends/sim/SimRunLoop.h"
#include "status/view/ShortcutRecorderButton.h"
#include "status/view/ShortcutRecorderRow.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace nokto {
namespace {
namespace shortcut_recorder_test {

// The same three modifiers as the store keeps them and, on the next line, as Qt reports them. A
// press with hyperHeld is stored with hyper, and Qt's Meta reads as Super in the button's text.
constexpr std::uint32_t hyper = ChordModifier::control | ChordModifier::option | ChordModifier::command;
constexpr Qt::KeyboardModifiers hyperHeld = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

// X key codes of a few physical keys (scan code plus 8).
constexpr quint32 xEscape = 9, xTab = 23, xBackspace = 22, xK = 45, xA = 38;

class ShortcutRecorderTest : public ::testing::Test, public viewtest::ApplicationFirst {
protected:
    // Declaration order matters: input and defaults take the clock, and the store takes both.
    // Destruction runs backwards, so the window and its rows go while the store they were given
    // still stands.
    SimRunLoop clock;
    SimInput input{clock};
    SimDefaults defaults{clock};
    std::vector<std::string> ran;
    ShortcutPreferences store{defaults, input, ShortcutPreferences::hotKeyRegistrar(input)};
    QWidget window;
    // The window owns both rows and the button as their Qt parent, so nothing deletes them by
    // hand.
    ShortcutRecorderRow* pinRow = new ShortcutRecorderRow(ShortcutAction::pin, store, &window);
    ShortcutRecorderRow* focusRow = new ShortcutRecorderRow(ShortcutAction::workFocus, store, &window);
    QPushButton* other = new QPushButton("Other", &window);

    void SetUp() override {
        // Two actions leave a trace in ran; the third does nothing, since no test presses its
        // chord.
        store.install([this] { ran.push_back("pin"); }, [this] { ran.push_back("workFocus"); }, [] {});
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(pinRow);
        layout->addWidget(focusRow);
        layout->addWidget(other);
        // key() sends to the focused widget, and focus needs an active window, so the window is
        // shown, activated and its events delivered before a test begins.
        window.show();
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        QCoreApplication::processEvents();
    }

    ShortcutRecorderButton& pin() { return pinRow->recorder(); }
    // A key press on the focused widget, as the X server sends it.
    bool key(quint32 xKeyCode, int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // Without a focused widget the press goes to the window. The X code travels as the event's
        // native scan code beside the Qt key, so both name the same press.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
        QKeyEvent press(QEvent::KeyPress, qtKey, modifiers, xKeyCode, 0, 0);
        QCoreApplication::sendEvent(target, &press);
        return press.isAccepted();
    }
    void startPin() {
        pin().click();
        ASSERT_TRUE(pin().isRecording());
        ASSERT_TRUE(pin().hasFocus());
    }
};

TEST_F(ShortcutRecorderTest, RecordingTakesAChordAndEscapeCancels) {
    EXPECT_EQ(pin().text(), "Ctrl+Alt+Super+P");
    EXPECT_EQ(pin().accessibleName(), "Pin front window: Ctrl+Alt+Super+P");
    startPin();
    EXPECT_EQ(pin().text(), "Press shortcut…");
    EXPECT_EQ(pinRow->liveLabel().text(), "Press your new shortcut. Escape cancels.");
    // A menu shortcut of the window would take the chord first: the override is accepted while recording.
    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_K, hyperHeld, xK, 0, 0);
    // A new QKeyEvent starts out accepted. Ignoring it first means that acceptance below can only
    // come from its delivery.
    override.ignore();
    QCoreApplication::sendEvent(&pin(), &override);
    EXPECT_TRUE(override.isAccepted());
    key(xK, Qt::Key_K, hyperHeld);
    EXPECT_FALSE(pin().isRecording());
    // The store keeps its own key code, not the X one: K arrives as 45 and is kept as 40.
    EXPECT_EQ(store.chord(ShortcutAction::pin), (ShortcutChord{40, hyper}));
    EXPECT_EQ(pin().text(), "Ctrl+Alt+Super+K");

    startPin();
    key(xEscape, Qt::Key_Escape);
    EXPECT_FALSE(pin().isRecording());
    EXPECT_TRUE(pin().hasFocus()); // Escape keeps the focus
    EXPECT_EQ(store.chord(ShortcutAction::pin), (ShortcutChord{40, hyper}));
}

TEST_F(ShortcutRecorderTest, ARefusedChordKeepsRecordingAndShowsTheError) {
    startPin();
    key(xA, Qt::Key_A, Qt::ShiftModifier); // Shift only
    EXPECT_TRUE(pin().isRecording());
    // The refusal is told twice, in the error label and in the live label that held the recording
    // prompt.
    EXPECT_EQ(pinRow->errorLabel().text(), "Include Ctrl, Alt or Super.");
    EXPECT_EQ(pinRow->liveLabel().text(), "Include Ctrl, Alt or Super.");
    // Work Focus holds this chord as a live global hot key: it comes through the store's hook and Work Focus
    // does not start.
    input.pressKey(3, modifierControl | modifierOption | modifierCommand);
    EXPECT_TRUE(ran.empty());
    EXPECT_TRUE(pin().isRecording());
    EXPECT_EQ(pinRow->errorLabel().text(), "That shortcut is already assigned to another Nokto action.");
    // Pressing the chord the action has: recording ends without a change, and the error goes.
    key(33, Qt::Key_P, hyperHeld);
    EXPECT_FALSE(pin().isRecording());
    EXPECT_TRUE(pinRow->errorLabel().text().isEmpty());
    // Neither the refused chords nor the repeated one wrote a setting: the key is still absent
    // rather than holding the default chord.
    EXPECT_TRUE(defaults.value("nokto.customShortcuts.v1").isMissing());
}

TEST_F(ShortcutRecorderTest, TabMovesOnAndDeleteTurnsTheShortcutOff) {
    startPin();
    key(xTab, Qt::Key_Tab);
    EXPECT_FALSE(pin().isRecording());
    EXPECT_FALSE(pin().hasFocus()); // the focus moved to the next control

    startPin();
    EXPECT_TRUE(pinRow->offButton().isEnabled());
    // Backspace leaves the action with no chord at all, so the store returns an empty value and
    // the off button has nothing more to do.
    key(xBackspace, Qt::Key_Backspace);
    EXPECT_FALSE(pin().isRecording());
    EXPECT_EQ(pin().text(), "Off");
    EXPECT_FALSE(pinRow->offButton().isEnabled());
    EXPECT_FALSE(store.chord(ShortcutAction::pin));

    // Reset has to restore both the default chord and its live hot key, which is why the
    // registration is checked apart from the chord.
    pinRow->resetButton().click();
    EXPECT_EQ(store.chord(ShortcutAction::pin), defaultShortcutChord(ShortcutAction::pin));
    EXPECT_TRUE(store.isRegistered(ShortcutAction::pin));
}

TEST_F(ShortcutRecorderTest, ASecondRecorderTakesOverAndAClickElsewhereStops) {
    startPin();
    // One recorder listens at a time: starting the second ends the first without a key press.
    focusRow->recorder().click();
    EXPECT_FALSE(pin().isRecording());
    EXPECT_TRUE(focusRow->recorder().isRecording());
    // The first recorder's late end leaves the hook with the second.
    pin().stopRecording();
    // Key 35 with these modifiers is the pin chord. The second recorder refuses it and the pin
    // action does not run, so the hook is still in the second's hands.
    input.pressKey(35, modifierControl | modifierOption | modifierCommand);
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(focusRow->errorLabel().text(), "That shortcut is already assigned to another Nokto action.");

    viewtest::click(*other, QPointF(5, 5));
    EXPECT_FALSE(focusRow->recorder().isRecording());
    EXPECT_FALSE(focusRow->recorder().hasFocus());
    // With no recorder listening, the Work Focus chord runs its action again. The single entry in
    // ran also shows that the chords caught while recording were not run late.
    input.pressKey(3, modifierControl | modifierOption | modifierCommand);
    EXPECT_EQ(ran, (std::vector<std::string>{"workFocus"}));
    EXPECT_EQ(focusRow->recorder().width(), 180);
    EXPECT_GE(focusRow->recorder().sizeHint().width(), 170);
}

// A narrow settings window puts the title above the recorder and, narrower still, the buttons below it;
// the recorder keeps its 180 by 32 throughout.
TEST_F(ShortcutRecorderTest, NarrowWidthsStackTheTitleThenTheButtons) {
    using Arrangement = ShortcutRecorderRow::Arrangement;
    // This row has no parent, so no layout interferes with the widths it is given.
    ShortcutRecorderRow row(ShortcutAction::quickPanel, store);
    row.show();
    // The preferred width is the least that still fits one line: at this width the row is wide,
    // and one point less puts the title above.
    const int wide = row.sizeHint().width();
    struct Case {
        int width;
        Arrangement arrangement;
    };
    const int heightWide = row.heightForWidth(wide);
    for (const Case& c : {Case{wide + 40, Arrangement::wide}, Case{wide, Arrangement::wide},
                          Case{wide - 1, Arrangement::titleAbove}, Case{180, Arrangement::stacked}}) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(row.arrangementFor(c.width), c.arrangement);
        // The row gets the height it asks for at this width, so the rectangles read next belong to
        // this case.
        row.resize(c.width, row.heightForWidth(c.width));
        const QRect title = row.titleLabel().geometry(), recorder = row.recorder().geometry();
        const QRect off = row.offButton().geometry(), reset = row.resetButton().geometry();
        EXPECT_EQ(recorder.size(), QSize(180, 32));
        // QRect::right() is the last column inside the rectangle, so in a row 180 wide it may
        // reach 179.
        EXPECT_LE(reset.right(), c.width - 1) << "nothing is cut at the right edge";
        switch (c.arrangement) {
        case Arrangement::wide:
            EXPECT_LT(title.top(), recorder.bottom());
            EXPECT_GT(recorder.left(), title.right());
            EXPECT_EQ(row.heightForWidth(c.width), heightWide);
            break;
        case Arrangement::titleAbove:
            EXPECT_LE(title.bottom(), recorder.top());
            EXPECT_GT(off.left(), recorder.right());
            EXPECT_GT(row.heightForWidth(c.width), heightWide);
            break;
        case Arrangement::stacked:
            EXPECT_GE(off.top(), recorder.bottom());
            // The stacked form has to be taller than the title-above form, measured here at the
            // widest width that uses it.
            EXPECT_GT(row.heightForWidth(c.width), row.heightForWidth(wide - 1));
            break;
        }
    }
}

} // namespace
} // anonymous namespace
} // namespace nokto
