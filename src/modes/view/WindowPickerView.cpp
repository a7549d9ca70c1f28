// The window picker's content view: built once, its rows, map and footer read again from the picker on every
// change.
#include "modes/view/WindowPickerView.h"

#include "common/Localization.h"
#include "modes/WindowPickerWindow.h"
#include "modes/view/WindowPickerMap.h"
#include "modes/view/WindowPickerRow.h"
#include "ui/Localizable.h"
#include "ui/NightCard.h"
#include "ui/NightFont.h"
#include "ui/NightPalette.h"
#include "ui/PillButton.h"
#include "ui/Sky.h"
#include "ui/ViewEnvironment.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace nokto {

namespace {

// The language is read at the moment of the call, so text set through here follows a language
// change only when it is set again, as refresh() does for the subtitle.
QString text(const std::string& english) { return QString::fromStdString(localized(english, uiLanguageCode())); }

QLabel* label(const QString& s, double size, QFont::Weight weight, const QColor& colour, QWidget* parent) {
    auto* l = new QLabel(s, parent);
    l->setFont(nightFont(size, weight));
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, colour);
    l->setPalette(palette);
    return l;
}

// A black rounded area with a faint border (white and firmer when plain) that its children are drawn in.
class ListFrame final : public QWidget {
public:
    ListFrame(bool plain, QWidget* parent) : QWidget(parent), m_plain(plain) {}
    void setPlain(bool plain) { m_plain = plain; update(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // A pen is centred on its path, so the half-point inset keeps the 1-wide stroke wholly
        // inside the widget.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
        p.fillPath(path, Qt::black);
        if (m_plain)
            p.strokePath(path, QPen(Qt::white, 1.5));
        else
            p.strokePath(path, QPen(QBrush(NightPalette::cardSheen(rect())), 1));
    }

private:
    bool m_plain;
};

// The capsule the search field sits in, with its magnifying glass.
class SearchCapsule final : public QWidget {
public:
    SearchCapsule(bool plain, QWidget* parent) : QWidget(parent), m_plain(plain) {}
    void setPlain(bool plain) { m_plain = plain; update(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The inset is half of the 1.5 pen used in the plain look. At the fixed height of 36 the
        // shape is 34.5 high, and a radius of half that, 17.25, makes the ends full half circles.
        const QRectF r = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        path.addRoundedRect(r, r.height() / 2, r.height() / 2);
        p.fillPath(path, Qt::black);
        p.strokePath(path, m_plain ? QPen(Qt::white, 1.5) : QPen(NightPalette::stroke(), 1));
        // The magnifying glass, 12 points.
        p.setPen(QPen(NightPalette::textTertiary(), 1.4));
        // The circle is centred at x 19 and the handle ends at x 25, inside the 34 points that
        // makeSearch() keeps free on the left.
        const QPointF centre(14 + 5, height() / 2.0 - 1);
        p.drawEllipse(centre, 4.2, 4.2);
        p.drawLine(centre + QPointF(3, 3), centre + QPointF(6, 6));
    }

private:
    bool m_plain;
};

} // namespace

// The make functions create the labels, the field and the rows layout that refresh() uses without
// null checks, so refresh() has to stay the last call. The plain look is read while building: it
// decides whether there is a sky and which border the frames start with.
WindowPickerView::WindowPickerView(WindowPickerWindow& picker, QWidget* parent) : QWidget(parent), m_picker(picker) {
    const bool plain = m_picker.plain();
    ViewEnvironment::modify(this, [plain](EnvironmentOverrides& o) { o.plain = plain; });
    setFixedWidth(width);
    setAutoFillBackground(false);
    if (!plain) {
        Sky::Options sky;
        sky.count = 180;
        sky.fps = 60;
        sky.moving = false;
        sky.minimal = false;
        sky.live = false;
        sky.immersed = false;
        m_sky = new Sky(sky, {}, this);
        // The sky is in no layout. It stays behind the content, and resizeEvent() gives it the
        // size of the view.
        m_sky->lower();
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 38, 24, 20);
    column->setSpacing(0);
    column->addWidget(makeHeader());
    column->addSpacing(16);
    m_map = new WindowPickerMap(m_picker);
    // 560 less the column margins (48) and the card's padding (24) leaves 488 for the map.
    m_map->setFixedWidth(width - 2 * 24 - 2 * 12); // the card holds its content at its own size
    auto* card = new NightCard(12, m_map, this);
    card->setFixedHeight(180 + 2 * 12); // the card sizes itself to nothing; the map is 180 tall
    column->addWidget(card);
    column->addSpacing(14);
    column->addWidget(makeSearch());
    column->addSpacing(10);
    column->addWidget(makeList());
    column->addSpacing(14);
    column->addWidget(makeFooter());
    refresh();
}

// The context and subtitle labels start empty and are filled by refresh(), while the title is set
// once here.
QWidget* WindowPickerView::makeHeader() {
    auto* header = new QWidget(this);
    auto* stack = new QVBoxLayout(header);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(4);
    m_context = label({}, 11, QFont::DemiBold, NightPalette::accent(), header);
    // The letter spacing and capitals are set on a copy of the font, so they take effect only once
    // the copy is handed back with setFont(). The context string itself keeps its own case.
    QFont caps = m_context->font();
    caps.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    caps.setCapitalization(QFont::AllUppercase);
    m_context->setFont(caps);
    stack->addWidget(m_context);
    QLabel* title = label(localizable("Pick your windows"), 24, QFont::DemiBold, NightPalette::text(), header);
    QFont titleFont = title->font();
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.4);
    title->setFont(titleFont);
    stack->addWidget(title);
    m_subtitle = label({}, 13, QFont::Normal, NightPalette::textSecondary(), header);
    m_subtitle->setWordWrap(true);
    stack->addWidget(m_subtitle);
    return header;
}

// Edits flow one way from here: the field reports each change to the picker, and refresh() brings
// the picker's string back if the two differ.
QWidget* WindowPickerView::makeSearch() {
    auto* capsule = new SearchCapsule(m_picker.plain(), this);
    capsule->setFixedHeight(36);
    auto* row = new QHBoxLayout(capsule);
    row->setContentsMargins(14 + 12 + 8, 0, 14, 0);
    row->setSpacing(8);
    m_search = new QLineEdit(capsule);
    m_search->setFrame(false);
    m_search->setFont(nightFont(13));
    m_search->setPlaceholderText(localizable("Search windows"));
    // The saved search is put in before textChanged is connected, so building the field does not
    // call setSearch().
    m_search->setText(QString::fromStdString(m_picker.search));
    m_search->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: %1; }")
                                .arg(NightPalette::text().name()));
    row->addWidget(m_search, 1);
    m_clearSearch = new QToolButton(capsule);
    m_clearSearch->setText(QString::fromUtf8("\u2715"));
    m_clearSearch->setAutoRaise(true);
    m_clearSearch->setAccessibleName(QStringLiteral("Clear search"));
    m_clearSearch->setStyleSheet(QStringLiteral("QToolButton { border: none; color: %1; }")
                                     .arg(NightPalette::textTertiary().name()));
    row->addWidget(m_clearSearch);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& s) { m_picker.setSearch(s.toStdString()); });
    connect(m_search, &QLineEdit::returnPressed, this, [this] { m_picker.done(); });
    // Clearing the field emits textChanged, so the picker learns of the empty search by the same
    // path as typing.
    connect(m_clearSearch, &QToolButton::clicked, this, [this] { m_search->clear(); });
    return capsule;
}

QWidget* WindowPickerView::makeList() {
    auto* frame = new ListFrame(m_picker.plain(), this);
    frame->setFixedHeight(250);
    auto* inside = new QVBoxLayout(frame);
    // One point on each side keeps the scrolled rows off the frame's border.
    inside->setContentsMargins(1, 1, 1, 1);
    auto* scroll = new QScrollArea(frame);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The holder takes the width of the viewport, so rows fill the list and no sideways scrolling
    // is needed.
    scroll->setWidgetResizable(true);
    // The selectors reach the scroll area, its viewport and the holder. An opaque background on
    // one of them would cover the black that ListFrame paints.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    m_rowsHolder = new QWidget;
    m_rowsHolder->setAttribute(Qt::WA_TranslucentBackground);
    m_rowsLayout = new QVBoxLayout(m_rowsHolder);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    scroll->setWidget(m_rowsHolder);
    inside->addWidget(scroll);
    return frame;
}

// Both count labels start empty; refreshFooter() sets their text and decides whether the saved
// line and the Clear button show.
QWidget* WindowPickerView::makeFooter() {
    auto* footer = new QWidget(this);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto* counts = new QVBoxLayout;
    counts->setSpacing(4);
    m_summary = label({}, 12.5, QFont::Normal, NightPalette::textSecondary(), footer);
    m_saved = label({}, 11.5, QFont::Normal, NightPalette::textSecondary(), footer);
    m_saved->setToolTip(QStringLiteral("Saved choices can include windows pinned now and windows that are closed."));
    counts->addWidget(m_summary);
    counts->addWidget(m_saved);
    row->addLayout(counts);
    row->addStretch(1);
    m_clear = new PillButton(QStringLiteral("Clear"), false, true, [this] { m_picker.unpinAll(); }, footer);
    m_clear->setAccessibleName(QStringLiteral("Clear pinned and remembered windows"));
    m_clear->setToolTip(QStringLiteral("Unpin all windows and forget saved choices, including closed windows."));
    row->addWidget(m_clear, 0, Qt::AlignBottom);
    auto* done = new PillButton(QStringLiteral("Done"), true, true, [this] { m_picker.done(); }, footer);
    row->addWidget(done, 0, Qt::AlignBottom);
    return footer;
}

// Safe to call repeatedly: it takes everything from the picker and keeps nothing from the previous
// pass except the widgets built once. The rows are the exception, as they are replaced each time.
void WindowPickerView::refresh() {
    const auto& context = m_picker.model.context;
    m_context->setVisible(context.has_value());
    m_context->setText(context ? QString::fromStdString(*context) : QString());
    m_subtitle->setText(text("Your video always stays lit. Click any windows that should stay lit with it."));
    // The field is written only when it differs from the picker. While the user types, the picker
    // already holds the same string, so the cursor stays where it is; an unconditional setText()
    // would move it to the end. When it does differ, setText() emits textChanged and setSearch()
    // is called with the picker's own string.
    if (m_search->text().toStdString() != m_picker.search)
        m_search->setText(QString::fromStdString(m_picker.search));
    m_clearSearch->setVisible(!m_picker.search.empty());
    rebuildRows();
    m_map->refresh();
    refreshFooter();
}

// The closing stretch has no widget and is skipped. When no window is listed, the one widget
// returned is the label with the empty-list message.
QList<QWidget*> WindowPickerView::rows() const {
    QList<QWidget*> out;
    for (int i = 0; i < m_rowsLayout->count(); ++i)
        if (QWidget* w = m_rowsLayout->itemAt(i)->widget())
            out.push_back(w);
    return out;
}

// Empties the layout completely, including the stretch or message of the last pass, and then fills
// it from the filtered items.
void WindowPickerView::rebuildRows() {
    while (QLayoutItem* item = m_rowsLayout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // deleteLater() waits for the event loop, and until then the old row is still a child
            // of the holder. Hiding it at once keeps it from showing among the new rows.
            w->hide();
            w->deleteLater(); // a row's own switch may be what changed the pins
        }
        // takeAt() hands the layout item to the caller, and deleting the item does not delete its
        // widget, so each needs its own release.
        delete item;
    }
    const std::vector<PickerItem> items = m_picker.filteredItems();
    if (items.empty()) {
        // The first argument tells whether the picker offers windows at all, so the message can
        // tell an empty picker from a search that matches nothing.
        QLabel* empty = label(QString::fromStdString(emptyListText(!m_picker.model.items.empty(), m_picker.search,
                                                                   uiLanguageCode())),
                              12.5, QFont::Normal, NightPalette::textSecondary(), m_rowsHolder);
        empty->setContentsMargins(16, 16, 16, 16);
        empty->setWordWrap(true);
        m_rowsLayout->addWidget(empty);
    }
    // The items run from back to front, and the reverse walk puts the front window on top: back,
    // middle, front becomes front, middle, back.
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        m_rowsLayout->addWidget(new WindowPickerRow(m_picker, *it, m_rowsHolder));
    // Takes up the spare height so that a few rows stay together at the top of the 250-point list
    // instead of spreading over it.
    m_rowsLayout->addStretch(1);
}

void WindowPickerView::refreshFooter() {
    const PickerPinSummary summary = m_picker.pinSummary();
    const std::string language = uiLanguageCode();
    m_summary->setText(QString::fromStdString(pinSummaryText(summary.pinned, summary.saved, language)));
    // No value means there is nothing to say about saved choices, and the line is then hidden as
    // well as emptied.
    const std::optional<std::string> saved = savedChoicesText(summary.saved, language);
    m_saved->setVisible(saved.has_value());
    m_saved->setText(saved ? QString::fromStdString(*saved) : QString());
    // Either count is enough: with 0 pinned and 3 saved the button still shows, since it also
    // forgets saved choices.
    m_clear->setVisible(summary.pinned > 0 || summary.saved > 0);
}

// Automatic background filling is off, so this black is the view's whole background; the child
// widgets are painted over it.
void WindowPickerView::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), Qt::black); }

void WindowPickerView::resizeEvent(QResizeEvent*) {
    // In the plain look no sky was created and the pointer is null.
    if (m_sky)
        m_sky->setGeometry(rect());
}

// Return, Enter and Escape all finish the picker in the same way; there is no separate cancel
// here. Other keys go to the base class, so the parent can still handle them.
void WindowPickerView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
        m_picker.done();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace nokto
