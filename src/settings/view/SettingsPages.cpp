// The settings window's header bar (Back or the brand, the Essentials / Advanced toggle, the
// tour button), the page headers, and the small layout helpers the pages share.
#include "settings/view/SettingsPages.h"

#include "settings/DisplayRefreshProfiles.h"
#include "common/Localization.h"
#include "common/SettingsTable.h"
#include "settings/home/TourSpot.h"
#include "settings/SettingsModel.h"
#include "settings/SettingsWindow.h"
#include "settings/view/PageTitleText.h"
#include "settings/view/TourLinkStrip.h"
#include "ui/KitText.h"
#include "ui/Localizable.h"
#include "ui/NightCard.h"
#include "ui/NightFont.h"
#include "ui/NightPalette.h"
#include "ui/NoktoMark.h"
#include "ui/SettingsButton.h"
#include "ui/Shapes.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace nokto {

namespace {

// The Essentials / Advanced switch: two capsule segments on a dark track, the chosen one under a pale thumb.
class ModeToggle final : public KitView {
public:
    // The chosen side is fixed at construction and a click doesn't move the thumb. The callback
    // writes the stored setting, the root view hears of the change and builds a new header with a
    // new toggle.
    ModeToggle(bool advanced, bool plain, std::function<void(bool advanced)> choose, QWidget* parent)
        : KitView(parent), m_advanced(advanced), m_plain(plain), m_choose(std::move(choose)) {
        setAccessibleName("settings.modeToggle");
        setCursor(Qt::PointingHandCursor);
    }
    AccessibleKind accessibleKind() const override { return AccessibleKind::group; }

protected:
    // The same insets as segmentRect: 3 points at each end and 2 between the segments. With
    // segments of 80 and 76 the width is 164, and the second one runs from 85 to 161, leaving 3 at
    // the right. Change both together.
    QSizeF idealSize() const override { return {3 + segmentWidth(0) + 2 + segmentWidth(1) + 3, 28}; }

    void paint(QPainter& p, const QSizeF& size) override {
        // Half a point in from the edges, so that a 1-point outline centred on this path stays
        // inside the view.
        const QRectF track(0.5, 0.5, size.width() - 1, size.height() - 1);
        p.setPen(QPen(m_plain ? QColor(Qt::white) : NightPalette::stroke(), m_plain ? 1.5 : 1));
        p.setBrush(m_plain ? QColor(Qt::black) : QColor(14, 15, 19));
        p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
        for (int i = 0; i < 2; ++i) {
            const QRectF segment = segmentRect(i);
            // Segment 1 is Advanced. With m_advanced false, i = 0 gives false == false, so
            // Essentials is the chosen one.
            const bool selected = (i == 1) == m_advanced;
            if (selected) {
                p.setPen(QPen(m_plain ? QColor(Qt::white) : NightPalette::white(0.14), 0.75));
                p.setBrush(NightPalette::white(m_plain ? 0.24 : 0.13));
                p.drawRoundedRect(segment, segment.height() / 2, segment.height() / 2);
            }
            p.setFont(nightFont(11.5, selected ? QFont::DemiBold : QFont::Medium));
            p.setPen(selected ? NightPalette::text() : NightPalette::textTertiary());
            p.drawText(segment, Qt::AlignCenter, title(i));
        }
    }

    // A press on the segment already chosen calls back too. For Essentials that has an effect:
    // chooseEssentials also leads back to the home page.
    void mousePressEvent(QMouseEvent* event) override {
        const QPointF at = logicalPoint(event->position());
        // The border lies in the middle of the 2-point gap, so every press picks a side, even on
        // the track's rim. With a first segment 80 wide, the second starts at 85 and presses from
        // 84 on mean Advanced.
        const bool advanced = at.x() >= segmentRect(1).left() - 1;
        // The hook may be empty, and calling an empty std::function throws, hence the test.
        if (const auto record = environment().recordActivity)
            record();
        // The root view puts its rebuild off with a zero timer, so this view isn't replaced in the
        // middle of its own mouse handler.
        m_choose(advanced);
    }

private:
    static QString title(int i) { return localizable(i == 0 ? "Essentials" : "Advanced"); }
    // Measured in the heavier weight of the chosen segment, whichever one is chosen, so both modes
    // give the same widths and the track doesn't change size between them. The 20 leaves 10 points
    // on each side of the text.
    double segmentWidth(int i) const {
        return QFontMetricsF(nightFont(11.5, QFont::DemiBold)).horizontalAdvance(title(i)) + 20;
    }
    QRectF segmentRect(int i) const {
        const double x = i == 0 ? 3 : 3 + segmentWidth(0) + 2;
        return {x, 3, segmentWidth(i), 22};
    }

    bool m_advanced;
    // Swaps the palette's soft strokes for a thicker white outline on black, and makes the thumb
    // brighter.
    bool m_plain;
    std::function<void(bool)> m_choose;
};

// The round tour button with a compass drawing; highlighted on the tour's last step.
class CompassTourButton final : public SettingsButton {
public:
    CompassTourButton(bool highlighted, std::function<void()> action, QWidget* parent)
        : SettingsButton(std::move(action), parent), m_highlighted(highlighted) {
        // Lower case first, then a prefix test, so that a code with a region such as "ES-mx"
        // counts as Spanish too.
        const bool spanish = QString::fromStdString(uiLanguageCode()).toLower().startsWith("es");
        const QString title = spanish ? QStringLiteral("Hacer un recorrido") : QStringLiteral("Take a tour");
        // The face is a drawing without words, so the tooltip and the accessible name carry its
        // meaning.
        setToolTip(title);
        setAccessibleName(title);
        setObjectName("tour.replay");
    }

protected:
    QSizeF idealSize() const override { return {28, 28}; }
    // Drawn in fixed coordinates for the 28 by 28 ideal size, centred on (14, 14); the size passed
    // in is not used.
    void paintFace(QPainter& p, const QSizeF&) override {
        const QRectF disc(0.5, 0.5, 27, 27);
        p.setPen(QPen(m_highlighted ? QColor(Qt::white) : NightPalette::stroke(), m_highlighted ? 1.5 : 1));
        p.setBrush(m_highlighted ? NightPalette::accentPale() : NightPalette::white(0.06));
        p.drawEllipse(disc);
        const QColor ink = m_highlighted ? QColor(Qt::black) : NightPalette::textSecondary();
        p.setPen(QPen(ink, 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(14, 14), 6, 6);
        // A thin diamond from upper right to lower left. Its corners mirror each other through the
        // centre: (16.5, 11.5) with (11.5, 16.5), and (13, 13) with (15, 15).
        QPainterPath needle;
        needle.moveTo(16.5, 11.5);
        needle.lineTo(13, 13);
        needle.lineTo(11.5, 16.5);
        needle.lineTo(15, 15);
        needle.closeSubpath();
        p.fillPath(needle, ink);
    }

private:
    bool m_highlighted;
};

// The mark and the name "Nokto" on the home page's header row. Where the row has no room for both beside the
// Essentials / Advanced switch (the narrowest window in Spanish, or inside the tour's frame) the name gives way
// and the mark stays.
class BrandLockup final : public QWidget {
public:
    // The two children sit in no layout: resizeEvent places them from their size hints. The
    // spacing arrives in pixels, already scaled by the caller.
    BrandLockup(int spacing, QWidget* parent) : QWidget(parent), m_spacing(spacing) {
        m_mark = new NoktoMark(17, this);
        m_name = new KitText("Nokto", 13.5, QFont::DemiBold, NightPalette::text(), this);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        const QSize mark = m_mark->sizeHint(), name = m_name->sizeHint();
        return {mark.width() + m_spacing + name.width(), std::max(mark.height(), name.height())};
    }
    // The width of the mark alone. Together with the Preferred policy this lets the header row
    // squeeze the widget below its full width; without it the layout would hold room for the name
    // as well.
    QSize minimumSizeHint() const override { return {m_mark->sizeHint().width(), sizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent*) override {
        const int height = sizeHint().height();
        const QSize mark = m_mark->sizeHint(), name = m_name->sizeHint();
        m_mark->setGeometry(0, (height - mark.height()) / 2, mark.width(), mark.height());
        m_name->setGeometry(mark.width() + m_spacing, (height - name.height()) / 2, name.width(), name.height());
        // The name shows whole or not at all. With a mark of 17, a spacing of 8 and a name of 42,
        // the limit is 67: at 66 the name goes. The limit comes from the size hints and not from
        // what is visible, so the name returns once the row is wide enough.
        m_name->setVisible(width() >= sizeHint().width());
    }

private:
    int m_spacing;
    NoktoMark* m_mark;
    KitText* m_name;
};

} // namespace

// Keeps a reference to the context, which must outlive this object. The layout can be replaced
// later with setLayout, but widgets already built keep the sizes they were built with.
SettingsPages::SettingsPages(SettingsViewContext& context, Layout layout) : m_context(context), m_layout(layout) {}

// Points to whole pixels, halves rounded away from zero: 6 points at a zoom of 1.25 are 7.5, so 8.
// Margins and spacings given to Qt's layouts need this, because those count in pixels.
int SettingsPages::px(double points) const { return int(std::lround(points * m_layout.zoom)); }

bool SettingsPages::spanish() const { return QString::fromStdString(uiLanguageCode()).toLower().startsWith("es"); }

// Both closures go to the store on each call and hold no value of their own. They keep the
// setting's address, so pass one that outlives the control, never a temporary.
Binding<bool> SettingsPages::binding(const BoolSetting& setting) {
    Defaults& defaults = m_context.defaults;
    const BoolSetting* s = &setting;
    return {[&defaults, s] { return s->read(defaults); }, [&defaults, s](bool on) { s->write(defaults, on); }};
}

// Installs the layout on the widget, which must not have one yet. The margins are zeroed here, so
// a caller that wants its own has to set them afterwards.
QVBoxLayout* SettingsPages::column(QWidget* widget, double spacing) const {
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(px(spacing));
    return layout;
}

QWidget* SettingsPages::padded(QWidget* content, double left, double top, double right, double bottom,
                               QWidget* parent) const {
    auto* box = new QWidget(parent);
    auto* layout = column(box, 0);
    layout->setContentsMargins(px(left), px(top), px(right), px(bottom));
    // The box becomes the owner, whatever parent the content was built with. Callers rely on this
    // when they build the content on the outer widget first.
    content->setParent(box);
    layout->addWidget(content);
    return box;
}

QWidget* SettingsPages::card(double padding, QWidget* content, QWidget* parent) const {
    return new NightCard(padding, content, parent);
}

QWidget* SettingsPages::text(const QString& line, double size, bool wrap, const QColor& colour, QWidget* parent) const {
    auto* label = new KitText(line, size, QFont::Normal, colour, parent);
    if (wrap) {
        label->setFit(KitText::Fit::wrap);
        // The layouts above do not all pass a width down: the text keeps the height it needs in a card of the
        // page column (less the column's and a row's margins).
        const double width = pageColumnWidth() - 2 * (sidebarShown() ? 26 : 28) - 32;
        // The 26 and 28 must match the page margins set in SettingsRootView::buildShell. Without a
        // sidebar, a content width of 600 gives 600 - 56 - 32 = 512 points, which is 640 pixels at
        // a zoom of 1.25. Text placed in a narrower spot can need more height than this reserves.
        label->setMinimumHeight(label->heightForWidth(px(width)));
    }
    return label;
}

bool SettingsPages::sidebarShown() const {
    // Both conditions count: Advanced in a window of 679 points has no sidebar, and headerBar then
    // puts the tour links on the home page instead.
    return settings::settingsAdvanced.read(m_context.defaults) && m_layout.contentWidth >= 680;
}

double SettingsPages::pageColumnWidth() const {
    if (!sidebarShown())
        return m_layout.contentWidth;
    // The widths must match those buildShell gives the sidebar; the extra 1 is the divider. At 680
    // points, the least width with a sidebar, the full one leaves 469 for the page and the compact
    // one 619.
    const double sidebar = settings::sidebarCompact.read(m_context.defaults) ? 60 : 210;
    return std::max(m_layout.contentWidth - sidebar - 1, 360.0);
}

bool SettingsPages::blackStage() const {
    // The plain look rules the black stage out, and with it the edge fades and the header that
    // hides from the pointer.
    return m_context.model.hero == HeroState::black && !m_context.model.plain;
}

bool SettingsPages::tourHighlight() const {
    // The step alone is not enough: it may still read finish when no tour is running.
    return m_context.model.tutorialActive && m_context.model.tutorialStep == GuidedTourStep::finish;
}

// Asks for the screens afresh on each call. With none connected the result is empty, and the root
// view's highest rate then comes out as 0.
std::vector<DisplayRefreshProfile> SettingsPages::currentScreens() const {
    DisplayRefreshProfiles profiles;
    std::vector<DisplayRefreshProfile> result;
    for (const ScreenInfo& screen : m_context.screens.screens())
        result.push_back(profiles.screenMaxFramesPerSecond(screen));
    return result;
}

// --- Navigation ----------------------------------------------------------------------------------------------

void SettingsPages::openPage(Page page) { m_context.model.setPage(page); }

void SettingsPages::chooseEssentials() {
    // The setting and the page may both change here. The root view merges the notices that arrive
    // before its zero timer fires into one rebuild.
    settings::settingsAdvanced.write(m_context.defaults, false);
    if (m_context.model.page() != Page::home)
        m_context.model.setPage(Page::home);
}

// Stays on the current page, unlike the way back to Essentials.
void SettingsPages::chooseAdvanced() { settings::settingsAdvanced.write(m_context.defaults, true); }

QWidget* SettingsPages::tourSpotlight(GuidedTourStep step, TourSpotStyle style, QWidget* control, QWidget* parent) {
    const home::Metrics metrics{m_layout.zoom, pageColumnWidth() - 60};
    return tourSpot(m_context, metrics, step, style, control, parent);
}

// The pages other parts of the window build: their header and title, until they land.
QWidget* SettingsPages::stubPage(Page page, QWidget* parent) {
    auto* body = new QWidget(parent);
    auto* layout = column(body, 0);
    // The home page gets the brand in place of a Back button. The empty subtitle makes pageHeader
    // leave that line out.
    layout->addWidget(pageOpening(page != Page::home, pageTitleText(page), {}, body));
    layout->addStretch(1);
    return body;
}

// --- Headers -------------------------------------------------------------------------------------------------

QWidget* SettingsPages::sectionHeader(bool showBack, QWidget* parent) {
    auto* section = new QWidget(parent);
    // SettingsRootView::showChrome finds the header by this name to fade it at the black stage.
    // With another name it would find nothing and the header would stay in sight.
    section->setObjectName("settings.sectionHeader");
    auto* layout = column(section, 8);
    layout->setContentsMargins(0, 0, 0, px(6));
    layout->addWidget(headerBar(showBack, section));
    return section;
}

// Two arrangements. Beside a sidebar there is one row: Back if asked for, then the toggle at the
// right. Without one, Back or the brand stands at the left, and a header without Back may get a
// second row for the way into the tour.
QWidget* SettingsPages::headerBar(bool showBack, QWidget* parent) {
    auto* bar = new QWidget(parent);
    auto* rows = column(bar, 8);
    auto* first = new QHBoxLayout;
    rows->addLayout(first);
    const bool advanced = settings::settingsAdvanced.read(m_context.defaults);
    // The same limit as the compact flag in SettingsRootView::applyEnvironment. A sidebar needs
    // 680 points, so the narrow forms below occur only without one.
    const bool narrow = m_layout.contentWidth < 520;
    if (sidebarShown()) {
        first->setSpacing(px(12));
        if (showBack)
            first->addWidget(backButton(bar));
        first->addStretch(1);
        first->addWidget(modeToggle(bar));
        // With the sidebar, the tour button joins this row just for the tour's last step, and just
        // where there is no Back.
        if (!showBack && tourHighlight())
            first->addWidget(tourButton(true, bar));
        return bar;
    }
    // Has to be set before the room for the Back button is worked out, which reads it.
    first->setSpacing(px(narrow ? (showBack ? 8 : 10) : 12));
    // Built before the Back button, whose room depends on the toggle's width.
    QWidget* toggle = modeToggle(bar);
    if (showBack) {
        const int margins = 2 * px(28);
        // What the row has left for Back, in pixels. At 480 points, zoom 1 and a toggle 170 wide:
        // 480 - 56 - 8 - 170 = 246. The 28 on each side is the page margin used without a sidebar.
        QWidget* back = backButton(bar, px(pageColumnWidth()) - margins - first->spacing() - toggle->sizeHint().width());
        first->addWidget(back);
        // Qt's tab order follows the order of creation, which would reach the toggle first
        // although it stands to the right.
        QWidget::setTabOrder(back, toggle);
    } else {
        first->addWidget(brandLockup(bar));
    }
    first->addStretch(1);
    first->addWidget(toggle);
    // From 520 points up, Essentials has room for the tour button on the first row, with or
    // without Back.
    if (!narrow && !advanced)
        first->addWidget(tourButton(tourHighlight(), bar));
    if (showBack)
        return bar;
    if (advanced) {
        // Without the sidebar, Advanced keeps its way back into the tour on the home page's own row.
        rows->addWidget(narrow ? tourLinks(bar) : padded(tourLinks(bar), 0, 2, 0, 0, bar));
    } else if (narrow) {
        // A narrow Essentials header has no room for the button beside the toggle, so it goes to a
        // row of its own, pushed to the right by the stretch.
        auto* second = new QHBoxLayout;
        second->setSpacing(px(10));
        second->addStretch(1);
        second->addWidget(tourButton(tourHighlight(), bar));
        rows->addLayout(second);
    }
    return bar;
}

QWidget* SettingsPages::tourLinks(QWidget* parent) {
    return new TourLinkStrip(m_context.model, tourHighlight(), parent);
}

// Without a `room` argument the limit is the largest int, so no part of the label gives way.
QWidget* SettingsPages::backButton(QWidget* parent, int room) {
    SettingsModel& model = m_context.model;
    auto* button = new SettingsButton([&model] { model.back(); }, parent);
    auto* label = new QWidget(button);
    auto* line = new QHBoxLayout(label);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(px(5));
    // Read once from the model's current page, so the button must be built while the model stands
    // on the page it belongs to.
    const QString title = pageTitleText(model.page());
    auto* chevron = new KitText(QStringLiteral("‹"), 15, QFont::DemiBold, NightPalette::textSecondary(), label);
    line->addWidget(chevron);
    auto* nokto = new KitText("Nokto", 13, QFont::Normal, NightPalette::textSecondary(), label);
    line->addWidget(nokto);
    auto* separator = new KitText(QStringLiteral("›"), 13, QFont::Normal, NightPalette::textTertiary(), label);
    line->addWidget(separator);
    // In a narrow window the toggle beside it keeps its size: the page's title gives way first (the page
    // header below repeats it).
    auto* titleText = new KitText(title, 13, QFont::Normal, NightPalette::text(), label);
    titleText->setFit(KitText::Fit::elideRight);
    titleText->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // As wide as the text is high, so that a squeezed title keeps a bit of itself. This floor, not
    // the full title, counts in the least width compared with `room` below.
    titleText->setMinimumWidth(titleText->sizeHint().height());
    line->addWidget(titleText, 1);
    // Must come before the measurement below, which is to include the label.
    button->setLabel(label);
    // In the narrowest window, where the Spanish toggle takes most of the row, "Nokto ›" gives way too.
    if (static_cast<QWidget*>(button)->minimumSizeHint().width() > room)
        for (QWidget* crumb : {nokto, separator})
            crumb->hide();
    button->setAccessibleName(QString::fromStdString(localized("Back", uiLanguageCode())));
    button->setObjectName("settings.back");
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QWidget* SettingsPages::brandLockup(QWidget* parent) {
    return new BrandLockup(px(8), parent);
}

QWidget* SettingsPages::modeToggle(QWidget* parent) {
    const bool advanced = settings::settingsAdvanced.read(m_context.defaults);
    // The callback holds this object, not just the model as the Back and tour buttons do, so the
    // toggle must not be used after it is gone.
    return new ModeToggle(advanced, m_context.model.plain,
                          [this](bool toAdvanced) { toAdvanced ? chooseAdvanced() : chooseEssentials(); }, parent);
}

QWidget* SettingsPages::tourButton(bool highlighted, QWidget* parent) {
    SettingsModel& model = m_context.model;
    return new CompassTourButton(highlighted, [&model] { model.startTour(GuidedTourStep::screens); }, parent);
}

QWidget* SettingsPages::pageOpening(bool showBack, const QString& title, const QString& subtitle, QWidget* parent) {
    auto* opening = new QWidget(parent);
    auto* layout = column(opening, 0);
    layout->addWidget(sectionHeader(showBack, opening));
    // The header section has 6 points below it and this adds 14 above the title, so 20 points
    // separate the bar from the title.
    layout->addWidget(padded(pageHeader(title, subtitle, opening), 2, 14, 0, 0, opening));
    return opening;
}

QWidget* SettingsPages::pageHeader(const QString& title, const QString& subtitle, QWidget* parent) {
    auto* header = new QWidget(parent);
    auto* layout = column(header, 4);
    auto* titleText = new KitText(title, 28, QFont::DemiBold, NightPalette::text(), header);
    titleText->setLetterSpacing(-0.5);
    titleText->setHeading(true);
    titleText->setFit(KitText::Fit::wrap);
    layout->addWidget(titleText);
    // An empty subtitle adds no widget, so the column's 4-point spacing doesn't appear under the
    // title either.
    if (!subtitle.isEmpty())
        layout->addWidget(text(subtitle, 14, true, NightPalette::textSecondary(), header));
    return header;
}

} // namespace nokto
