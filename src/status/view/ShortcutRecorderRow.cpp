/*
 * Lays out one shortcut's settings row and keeps it in step with the store. Clicks on Off and
 * Reset end a recording and then write to the store; its change callback runs refresh(), which
 * updates the error and the Off button and places the children again. place() does all the
 * geometry, both for measuring and for moving, with arrangementFor() choosing among three layouts
 * by width. There is no QLayout inside, so a new child must be added to place() by hand.
 */
#include "status/view/ShortcutRecorderRow.h"

#include "common/Localization.h"
#include "status/view/ShortcutRecorderButton.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyle>

#include <algorithm>

namespace nokto {

namespace {

// The recorder's size in the row, wider than the button's own minimum of 170.
constexpr int recorderWidth = 180, recorderHeight = 32;
constexpr int verticalInset = 6, lineSpacing = 6, stackSpacing = 8, buttonSpacing = 10, minimumGap = 10;

// The height of a label's text wrapped at `width`, whether or not the label wraps yet.
int wrappedHeight(const QLabel& label, int width) {
    // The very tall rectangle leaves the text room to wrap without a limit on lines, and a width
    // of at least 1 keeps the rectangle valid before the row has a size.
    return label.fontMetrics()
        .boundingRect(QRect(0, 0, std::max(width, 1), 100000), Qt::TextWordWrap, label.text())
        .height();
}

QString text(const std::string& english, const std::string& spanish) {
    return QString::fromStdString(isSpanish(uiLanguageCode()) ? spanish : english);
}

} // namespace

ShortcutRecorderRow::ShortcutRecorderRow(ShortcutAction action, ShortcutPreferences& preferences, QWidget* parent)
    : QWidget(parent), m_action(action), m_preferences(preferences) {
    // Read once, in the language in force now; refresh() doesn't set the title or the button names
    // again.
    const std::string title = shortcutActionTitle(action, uiLanguageCode());
    m_title = new QLabel(QString::fromStdString(title), this);
    m_recorder = new ShortcutRecorderButton(action, preferences, this);
    m_recorder->setFixedSize(recorderWidth, recorderHeight);
    m_off = new QPushButton(text("Off", "Desactivar"), this);
    m_off->setAccessibleName(text("Disable " + title, "Desactivar " + title));
    m_reset = new QPushButton(text("Reset", "Restablecer"), this);
    m_reset->setAccessibleName(text("Reset " + title, "Restablecer " + title));
    m_error = new QLabel(this);
    m_error->setWordWrap(true);
    m_error->setStyleSheet("color: #ff9f0a; font-size: 12pt;");
    // A screen reader follows this label's changes: the recorder's announcements are written here.
    m_live = new QLabel(this);
    m_live->setAccessibleName(QString());
    // An empty rectangle keeps the label from taking space or covering its siblings, and place()
    // never moves it.
    m_live->setGeometry(0, 0, 0, 0);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    m_recorder->setAnnouncer([this](const QString& message) {
        m_live->setText(message);
        m_live->setAccessibleName(message);
        // Sent after the label holds the message, so a reader that asks for the name in response
        // gets the new one.
        QAccessibleEvent changed(m_live, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
    });
    connect(m_off, &QPushButton::clicked, this, [this] {
        // Recording ends before the store changes, so the recorder shows the new state instead of
        // its prompt. Clearing the focus already stops a focused recorder; the explicit stop
        // covers one without focus.
        m_recorder->clearFocus();
        m_recorder->stopRecording();
        m_preferences.setChord(std::nullopt, m_action);
    });
    connect(m_reset, &QPushButton::clicked, this, [this] {
        m_recorder->clearFocus();
        m_recorder->stopRecording();
        // Reset writes the action's default chord, where Off writes none.
        m_preferences.setChord(defaultShortcutChord(m_action), m_action);
    });
    m_observer = m_preferences.onChange([this] { refresh(); });
    refresh();
}

// The callback captures this row, and refresh() uses the child widgets, so it is removed before
// QWidget's destructor deletes them.
ShortcutRecorderRow::~ShortcutRecorderRow() { m_preferences.removeObserver(m_observer); }

int ShortcutRecorderRow::buttonsWidth() const {
    return m_off->sizeHint().width() + buttonSpacing + m_reset->sizeHint().width();
}

// The title on one line, whether or not the label wraps at the moment: the label's own size hint follows its
// wrapping, which the arrangement chosen from this width sets.
QSize ShortcutRecorderRow::titleOnOneLine() const {
    const QFontMetrics metrics = m_title->fontMetrics();
    const QMargins margins = m_title->contentsMargins();
    return {metrics.horizontalAdvance(m_title->text()) + 1 + margins.left() + margins.right(),
            metrics.height() + margins.top() + margins.bottom()};
}

int ShortcutRecorderRow::titleWidth() const { return titleOnOneLine().width(); }

// Picks the roomiest layout that fits. With a spacing of 6, buttons 180 wide in all and a title of
// 120, the controls take 180 + 6 + 180 = 366 and one line needs 120 + 10 + 366 = 496: width 496 is
// wide, 495 puts the title above, and 365 is stacked.
ShortcutRecorderRow::Arrangement ShortcutRecorderRow::arrangementFor(int width) const {
    const int spacing = style()->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton, Qt::Horizontal);
    // A style may answer with a negative number when it has no fixed spacing, so it is raised to
    // 0.
    const int controls = recorderWidth + std::max(spacing, 0) + buttonsWidth();
    if (titleWidth() + minimumGap + controls <= width)
        return Arrangement::wide;
    if (controls <= width)
        return Arrangement::titleAbove;
    return Arrangement::stacked;
}

// One routine measures and moves, so the height promised to the parent's layout can't drift from
// the positions used. With `move` false nothing is touched and only the height is worked out.
int ShortcutRecorderRow::place(int width, bool move) const {
    const int spacing = std::max(
        style()->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton, Qt::Horizontal), 0);
    const auto put = [move](QWidget* widget, int x, int y, int w, int h) {
        if (move)
            widget->setGeometry(x, y, w, h);
    };
    const QSize off = m_off->sizeHint(), reset = m_reset->sizeHint();
    const int buttonsHeight = std::max(off.height(), reset.height());
    // Each button is centred by its own height, so two of different heights still share a middle
    // line.
    const auto putButtons = [&](int x, int centreY) {
        put(m_off, x, centreY - off.height() / 2, off.width(), off.height());
        put(m_reset, x + off.width() + buttonSpacing, centreY - reset.height() / 2, reset.width(), reset.height());
    };
    int y = verticalInset;
    const Arrangement arrangement = arrangementFor(width);
    if (arrangement == Arrangement::wide) {
        const QSize title = titleOnOneLine();
        // The tallest item sets the line. With a title 20 high and buttons of 28 the recorder's 32
        // wins: the centre is 6 + 16 = 22, the title starts at 12, and the row is 6 + 32 + 6 = 44
        // high without an error.
        const int lineHeight = std::max({recorderHeight, buttonsHeight, title.height()});
        const int centre = y + lineHeight / 2;
        put(m_title, 0, centre - title.height() / 2, title.width(), title.height());
        // The controls are placed from the right edge leftwards, so spare width opens between the
        // title and the recorder.
        const int buttonsX = width - buttonsWidth();
        putButtons(buttonsX, centre);
        put(m_recorder, buttonsX - spacing - recorderWidth, centre - recorderHeight / 2, recorderWidth, recorderHeight);
        y += lineHeight;
    } else {
        const int titleHeight = wrappedHeight(*m_title, width);
        put(m_title, 0, y, width, titleHeight);
        y += titleHeight + stackSpacing;
        if (arrangement == Arrangement::titleAbove) {
            const int lineHeight = std::max(recorderHeight, buttonsHeight);
            const int centre = y + lineHeight / 2;
            put(m_recorder, 0, centre - recorderHeight / 2, recorderWidth, recorderHeight);
            putButtons(recorderWidth + spacing, centre);
            y += lineHeight;
        } else {
            put(m_recorder, 0, y, recorderWidth, recorderHeight);
            y += recorderHeight + stackSpacing;
            // putButtons() expects a centre line, hence the added half height.
            putButtons(0, y + buttonsHeight / 2);
            y += buttonsHeight;
        }
    }
    // Tests the text and not the visibility, since a child of a row not yet shown counts as
    // invisible and its error would be missing from the height.
    if (!m_error->text().isEmpty()) {
        y += lineSpacing;
        const int errorHeight = wrappedHeight(*m_error, width);
        put(m_error, 0, y, width, errorHeight);
        y += errorHeight;
    }
    return y + verticalInset;
}

int ShortcutRecorderRow::heightForWidth(int width) const { return place(width, false); }

QSize ShortcutRecorderRow::sizeHint() const {
    const int spacing = std::max(
        style()->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton, Qt::Horizontal), 0);
    // The same sum arrangementFor() compares with, so at the preferred width everything just fits
    // on one line.
    const int wide = titleWidth() + minimumGap + recorderWidth + spacing + buttonsWidth();
    return {wide, heightForWidth(wide)};
}

QSize ShortcutRecorderRow::minimumSizeHint() const {
    // The recorder and the buttons together need more than either alone, so this width always
    // gives the stacked layout.
    const int narrowest = std::max(recorderWidth, buttonsWidth());
    return {narrowest, heightForWidth(narrowest)};
}

void ShortcutRecorderRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Wrapping is set here because place() is const and leaves it alone; in the wide layout the
    // title must stay on one line to match titleOnOneLine().
    m_title->setWordWrap(arrangementFor(width()) != Arrangement::wide);
    place(width(), true);
}

void ShortcutRecorderRow::refresh() {
    // Without a chord there is nothing to turn off.
    m_off->setEnabled(m_preferences.chord(m_action).has_value());
    const std::optional<std::string> error = m_preferences.error(m_action);
    m_error->setText(error ? QString::fromStdString(*error) : QString());
    m_error->setVisible(error.has_value());
    updateGeometry();
    // An error that appears or goes changes the positions even if the row keeps its size, and then
    // no resize event would come to place the children.
    place(width(), true);
}

} // namespace nokto
