/*
 * Offers the modes in two forms: a compact segmented bar, and a list of cards with a film tile
 * that explains them. Both work out the current mode from the stored defaults plus the model's
 * Work Focus flag when they are built, and a click goes to the model's actions. A hover takes
 * another path: the card writes model.hoverMode, then runs a closure shared by the cards that
 * swaps the film and caption in place, and then asks for the film to play. Handlers and cards keep
 * references to the model and the context, so both must outlive these widgets.
 */
#include "settings/home/ModeViews.h"

#include "common/SettingsTable.h"
#include "films/PreviewPlayback.h"
#include "films/view/ModeFilmView.h"
#include "settings/ModeChoice.h"
#include "settings/SettingsModel.h"
#include "settings/SettingsViewContext.h"
#include "ui/KitText.h"
#include "ui/NightFont.h"
#include "ui/NightPalette.h"
#include "ui/SectionLabel.h"
#include "ui/SelectableButton.h"
#include "ui/SettingsButton.h"
#include "ui/Symbols.h"
#include "ui/ToolbarLink.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace nokto {

namespace {

using home::Metrics;

// cardFacts derives its mode from the same two inputs, so the bar and the cards mark the same mode
// for the same state.
ShownMode modeOfFacts(const SettingsViewContext& context) {
    return shownMode(ModeFacts::read(context.defaults, context.model.workFocusOn));
}

// Work Focus is a toggle, not a stored mode to select: its case breaks out to the return below the
// switch, and clicking it while it is on turns it off. The other three select their mode again
// when clicked twice.
std::function<void()> selection(SettingsModel& model, ShownMode mode) {
    switch (mode) {
    case ShownMode::away: return [&model] { model.actions().selectMode(VelmMode::away); };
    case ShownMode::custom: return [&model] { model.actions().selectMode(VelmMode::custom); };
    case ShownMode::follow: return [&model] { model.actions().selectMode(VelmMode::follow); };
    case ShownMode::work: break;
    }
    return [&model] { model.actions().toggleWorkFocus(); };
}

// One segment of the picker: its title on a pale capsule when selected.
class PickerSegment final : public SelectableButton {
public:
    PickerSegment(const QString& title, bool selected, SelectionMemory* memory, std::string key,
                  std::function<void()> action, QWidget* parent)
        : SelectableButton(selected, memory, std::move(key), std::move(action), parent), m_title(title) {
        setAccessibleName(title);
        setCursor(Qt::PointingHandCursor);
        setUsesPressStyle(true);
    }

protected:
    QSizeF idealSize() const override {
        // Measured in DemiBold, the weight of a selected title, so the ideal width stays the same
        // when the selection moves. The 20 points leave 10 on each side: a title 50 points wide
        // asks for 70 by 30. modePicker repeats this sum to choose between one row and two, so the
        // two must change together.
        return {QFontMetricsF(nightFont(12.5, QFont::DemiBold)).horizontalAdvance(m_title) + 20, 30};
    }
    // The segments share the bar's width equally; in a narrow window a title gives way at its end.
    QSize minimumSizeHint() const override { return {int(std::ceil(30 * scale())), sizeHint().height()}; }
    void paintFace(QPainter& p, const QSizeF& size) override {
        // One amount drives the whole change of look. The capsule's opacity and the title's colour
        // follow it gradually, while the font weight cannot blend and flips at 0.5: at 0.25 the
        // capsule is faint and the title still Medium.
        const double s = selectedAmount();
        if (s > 0) {
            p.setPen(Qt::NoPen);
            p.setBrush(NightPalette::withOpacity(NightPalette::paper(), s));
            p.drawRoundedRect(QRectF(QPointF(0, 0), size), size.height() / 2, size.height() / 2);
        }
        const QFont font = nightFont(12.5, s >= 0.5 ? QFont::DemiBold : QFont::Medium);
        p.setFont(font);
        p.setPen(mixColour(NightPalette::textSecondary(), NightPalette::ink(), s));
        // Elided with the font being drawn, since the two weights differ in width. The floor of 0
        // covers a segment narrower than 4 points.
        const QString shown = QFontMetricsF(font).elidedText(m_title, Qt::ElideRight, std::max(size.width() - 4, 0.0));
        p.drawText(QRectF(QPointF(0, 0), size), Qt::AlignCenter, shown);
    }

private:
    QString m_title;
};

// The card's symbol, drawn small in its tile.
void paintModeSymbol(QPainter& p, ShownMode mode, const QRectF& box, const QColor& colour) {
    p.setPen(QPen(colour, 1.3));
    p.setBrush(Qt::NoBrush);
    const QPointF c = box.center();
    switch (mode) {
    case ShownMode::away: Symbols::draw(p, "moon.stars.fill", box, 13.5, colour); return;
    case ShownMode::custom:
        // The solid square and the dashed one overlap: the first spans -6 to 2 across and -5 to 3
        // down from the centre, the second -2 to 6 both ways.
        p.drawRect(QRectF(c.x() - 6, c.y() - 5, 8, 8));
        p.setPen(QPen(colour, 1.1, Qt::DashLine));
        p.drawRect(QRectF(c.x() - 2, c.y() - 2, 8, 8));
        return;
    case ShownMode::work:
        p.drawEllipse(c, 6, 6);
        p.drawEllipse(c, 2, 2);
        return;
    case ShownMode::follow: {
        QPainterPath arrow;
        arrow.moveTo(c + QPointF(-4, -6));
        arrow.lineTo(c + QPointF(-4, 5));
        arrow.lineTo(c + QPointF(-1, 2));
        arrow.lineTo(c + QPointF(3, 2));
        arrow.closeSubpath();
        p.drawPath(arrow);
        p.drawLine(c + QPointF(3, -4), c + QPointF(6, -6));
        return;
    }
    }
}

// One card's state as it was at build time. cardFacts fills it by position, so the member order
// matters. film also identifies the card: hovering compares it with model.hoverMode, and the
// object names are made from it. options is the page the card's chevron opens.
struct CardFacts {
    ShownMode mode;
    ModeFilmKind film;
    QString title;
    QString line;
    bool warning = false;
    bool selected = false;
    Page options;
};

// One mode card: the symbol tile, the title and its line; hovering it shows its film in the explainer.
class ModeCardButton final : public SettingsButton {
public:
    ModeCardButton(SettingsViewContext& context, CardFacts facts, std::function<void()> action,
                   std::function<void()> hoverMoved, QWidget* parent)
        : SettingsButton(std::move(action), parent), m_context(context), m_facts(std::move(facts)),
          m_hoverMoved(std::move(hoverMoved)) {
        // The parameter has been moved from by now, so the body has to read m_facts.
        setAccessibleName(m_facts.title + ": " + m_facts.line);
        setObjectName(QStringLiteral("home.mode.%1").arg(QString::fromUtf8(rawValue(m_facts.film).data())));
        setCursor(Qt::PointingHandCursor);
        setUsesPressStyle(true);
        // The line wraps, so the card narrows with the page and grows taller instead.
        setMinimumWidth(int(150 * scale()));
        QSizePolicy policy = sizePolicy();
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool accessibleSelected() const override { return m_facts.selected; }
    bool hasHeightForWidth() const override { return true; }
    // Layouts ask in pixels while the face is measured in points, so the width is divided by the
    // scale and the height multiplied back. At scale 1.5, 390 pixels are 260 points, and a face 48
    // points high needs 72 pixels.
    int heightForWidth(int width) const override { return int(std::ceil(faceHeight(width / scale()) * scale())); }

protected:
    QSizeF idealSize() const override { return {260, faceHeight(260)}; }
    void paintFace(QPainter& p, const QSizeF& size) override {
        const bool plain = m_context.model.plain;
        // Read from the model at each paint, so a plain update() is enough to change the hovered
        // look. An empty hoverMode equals no film and leaves the card unhovered.
        const bool hovered = m_context.model.hoverMode == m_facts.film;
        const QRectF frame(0.5, 0.5, size.width() - 1, size.height() - 1);
        QColor fill = Qt::transparent, border = Qt::transparent;
        // In the plain look the fill and border depend on selection alone; a hover does not show
        // in them. Otherwise selection comes before hover, so a selected card looks the same under
        // the pointer.
        if (plain) {
            fill = m_facts.selected ? NightPalette::white(0.16) : QColor(Qt::black);
            border = m_facts.selected ? QColor(Qt::white) : QColor(Qt::transparent);
        } else {
            fill = m_facts.selected ? NightPalette::white(0.085) : hovered ? NightPalette::white(0.045) : fill;
            border = m_facts.selected ? NightPalette::white(0.15) : hovered ? NightPalette::stroke() : border;
        }
        p.setPen(QPen(border, m_facts.selected && plain ? 1.5 : 1));
        p.setBrush(fill);
        p.drawRoundedRect(frame, 11, 11);
        const QRectF tile(10, (size.height() - 28) / 2, 28, 28);
        p.setPen(m_facts.selected ? Qt::NoPen : QPen(plain ? NightPalette::white(0.6) : NightPalette::fill(), 0.75));
        p.setBrush(m_facts.selected ? NightPalette::paper() : plain ? QColor(Qt::black) : NightPalette::white(0.06));
        p.drawRoundedRect(tile, 8, 8);
        paintModeSymbol(p, m_facts.mode, tile, m_facts.selected ? NightPalette::ink() : NightPalette::textSecondary());
        const double x = textLeft;
        // The width here is in points, as in heightForWidth, so the text wraps as it was measured.
        // Title and line are centred as one block: with a 16-point line in a 48-point card, top is
        // (48 - 35) / 2 = 6.5.
        const double lineHeight = lineTextHeight(size.width());
        const double top = (size.height() - (titleHeight + 1 + lineHeight)) / 2;
        const QRectF titleBox(x, top, size.width() - x - 8, titleHeight);
        p.setFont(nightFont(13.5, QFont::DemiBold));
        p.setPen(NightPalette::text());
        p.drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter, m_facts.title);
        const QRectF lineBox(x, titleBox.bottom() + 1, size.width() - x - 8, lineHeight);
        p.setFont(lineFont());
        p.setPen(m_facts.warning ? NightPalette::amber()
                 : m_facts.selected ? NightPalette::textSecondary()
                                    : NightPalette::textTertiary());
        p.drawText(lineBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, m_facts.line);
    }
    void hoverChanged(bool inside, QPointF at) override {
        SettingsButton::hoverChanged(inside, at);
        // The explainer follows the pointer in place: the page is not built again for a hover, so the card
        // under the pointer stays the one that hears it leave.
        SettingsModel& model = m_context.model;
        // Leaving clears hoverMode only while it still names this card's film, so a leave that
        // arrives after the next card's enter does not wipe that card's hover. hoverMode changes
        // before m_hoverMoved runs, because the closure reads it. playFilm is called on entering
        // even if the film was already the hovered one.
        if (inside) {
            if (model.hoverMode != m_facts.film) {
                model.hoverMode = m_facts.film;
                m_hoverMoved();
            }
            playFilm();
        } else if (model.hoverMode == m_facts.film) {
            model.hoverMode.reset();
            m_hoverMoved();
        }
    }

private:
    // The tile's left edge at 10, its width of 28 and a gap of 11 put the text at 49 points.
    // paintFace draws the tile with its own 10 and 28, so they have to match.
    static constexpr double textLeft = 10 + 28 + 11;
    static constexpr double titleHeight = 18;

    // Shared by measuring and painting; a different font in either would make the wrapped line
    // miss its box.
    QFont lineFont() const { return m_facts.warning ? nightFont(11, QFont::Medium) : nightFont(11.5, QFont::Normal); }

    // The line's height wrapped at the card's width, one line at least.
    double lineTextHeight(double width) const {
        // The same side margins as in paintFace: a 260-point card leaves 260 - 49 - 8 = 203 for
        // the line. The height of 1e6 lets the text wrap freely, and the floor of 1 keeps the box
        // valid on a very narrow card.
        const QRectF box(0, 0, std::max(1.0, width - textLeft - 8), 1e6);
        return std::max(16.0, QFontMetricsF(lineFont()).boundingRect(box, Qt::TextWordWrap, m_facts.line).height());
    }

    // Title, a 1-point gap, the line and 13 points of padding. One 16-point line gives exactly the
    // 48-point minimum; a line wrapped to 32 points gives 64.
    double faceHeight(double width) const { return std::max(48.0, std::ceil(titleHeight + 1 + lineTextHeight(width) + 13)); }

    void playFilm() {
        // Without a playback object, or when the preview motion is not full, hovering still swaps
        // the explainer's film and caption but starts nothing.
        PreviewPlayback* playback = m_context.playback;
        if (!playback || !playback->readPreviewMotion().full())
            return;
        playback->playPreview(filmPlayKey(m_facts.film), PreviewStart::manual, filmLength(m_facts.film));
    }

    SettingsViewContext& m_context;
    CardFacts m_facts;
    std::function<void()> m_hoverMoved;
};

// The Options chevron at a card's trailing edge.
class OptionsChevron final : public SettingsButton {
public:
    OptionsChevron(bool selected, std::function<void()> action, QWidget* parent)
        : SettingsButton(std::move(action), parent), m_selected(selected) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    QSizeF idealSize() const override { return {26, 28}; }
    void paintFace(QPainter& p, const QSizeF& size) override {
        Symbols::draw(p, "chevron.right", QRectF(QPointF(0, 0), size), 11,
                      m_selected ? NightPalette::text() : NightPalette::textTertiary(), 1.4);
    }

private:
    // Fixed at build and used for the colour only; the chevron opens the options of an unselected
    // mode just as well.
    bool m_selected;
};

// The order of the pushes is the order of the cards, which differs from the picker's. Each card
// compares its own mode with the one shown, so at most one is selected.
std::vector<CardFacts> cardFacts(const SettingsViewContext& context) {
    const ModeFacts facts = ModeFacts::read(context.defaults, context.model.workFocusOn);
    const ShownMode shown = shownMode(facts);
    const bool trusted = context.model.trusted;
    std::vector<CardFacts> cards;
    cards.push_back({ShownMode::away, ModeFilmKind::core, home::tr("Away"),
                     home::tr("Your chosen screens rest when you step away."), false, shown == ShownMode::away, Page::lit});
    // Custom and Work Focus read only the window list and the keys, which need no accessibility here.
    cards.push_back({ShownMode::custom, customFilm(facts), home::tr("Custom"),
                     home::tr(facts.customOnClick ? "Keep or Vanish. Click a vanished window to reveal it."
                                                  : "Keep or Vanish. Point at a vanished window to reveal it."),
                     false, shown == ShownMode::custom, Page::custom});
    const char* workLine = context.model.workFocusOn ? "On now · click to stop"
                                                     : "Only the windows you work in stay lit · click to start";
    cards.push_back({ShownMode::work, ModeFilmKind::work, home::tr("Work Focus"), home::tr(workLine), false,
                     shown == ShownMode::work, Page::work});
    // When the model is not trusted, this card stays clickable but replaces its line with the
    // warning, which also turns it amber and changes its font.
    cards.push_back({ShownMode::follow, followFilm(facts), home::tr("Follow the mouse"),
                     home::tr(trusted ? (facts.followOnHover ? "Point at a window to light it." : "Click a window to light it.")
                                      : "Needs Accessibility · acts like Away"),
                     !trusted, shown == ShownMode::follow, Page::follow});
    return cards;
}

QWidget* modeCards(SettingsViewContext& context, const Metrics& m, std::function<void()> hoverMoved, QWidget* parent) {
    SettingsModel& model = context.model;
    auto* cards = new QWidget(parent);
    auto* layout = home::vstack(cards, m, 4);
    // The facts last only as long as this loop, so the card takes a copy and the handlers capture
    // the action and the options page by value.
    for (const CardFacts& facts : cardFacts(context)) {
        auto* row = new QWidget(cards);
        auto* rowLayout = home::hstack(row, m, 6);
        const ShownMode mode = facts.mode;
        auto select = selection(model, mode);
        rowLayout->addWidget(new ModeCardButton(context, facts,
                                                [&model, select, hoverMoved] {
                                                    // The hover is cleared first because the explainer
                                                    // prefers hoverMode to the selected mode's film;
                                                    // left set, it would keep the tile on the hovered
                                                    // film. hoverMoved comes next, as it reads that
                                                    // value, and the mode is changed last.
                                                    model.hoverMode.reset();
                                                    hoverMoved();
                                                    select();
                                                },
                                                hoverMoved, row),
                             1);
        const Page options = facts.options;
        auto* chevron = new OptionsChevron(facts.selected, [&model, options] { model.setPage(options); }, row);
        chevron->setToolTip(home::tr("Options"));
        // The tooltip is the same on every row, so the accessible name adds the mode's title to
        // tell the chevrons apart.
        chevron->setAccessibleName(facts.title + " " + home::tr("options"));
        chevron->setObjectName(QStringLiteral("settings.options.%1").arg(QString::fromUtf8(rawValue(facts.film).data())));
        rowLayout->addWidget(chevron);
        layout->addWidget(row);
    }
    return cards;
}

QString filmCaption(ModeFilmKind kind) {
    return kind == ModeFilmKind::core ? home::tr("Away · Smooth fade when idle") : home::tr(std::string(filmTitle(kind)));
}

// The explainer's film tile and what a hover changes in it.
struct FilmTileParts {
    // Plain pointers to widgets owned by their Qt parents. film stays null without a playback
    // object, and in the narrow layout tile is pointed at the box around the tile, so users have
    // to test each pointer.
    QWidget* tile = nullptr;
    ModeFilmView* film = nullptr;
    KitText* caption = nullptr;
};

FilmTileParts filmTile(SettingsViewContext& context, const Metrics& m, ModeFilmKind kind, double width, QWidget* parent) {
    FilmTileParts parts;
    const SettingsModel& model = context.model;
    const bool blackStage = model.hero == HeroState::black && !model.plain;
    home::FrameLook look;
    look.radius = 14;
    look.fill = model.plain || blackStage ? QColor(Qt::black) : NightPalette::ink();
    look.stroke = model.plain ? QColor(Qt::white) : blackStage ? NightPalette::fill() : NightPalette::stroke();
    look.strokeWidth = model.plain ? 1.5 : 1;
    auto* tile = new home::FrameBox(look, m, parent);
    tile->setObjectName("home.filmTile");
    auto* layout = home::vstack(tile, m, 8);
    layout->setContentsMargins(m.px(10), m.px(10), m.px(10), m.px(10));
    if (context.playback) {
        parts.film = new ModeFilmView(*context.playback, kind, tile);
        parts.film->setWindowShown(model.shown);
        layout->addWidget(parts.film);
    }
    auto* captionText = home::text(filmCaption(kind), 11.5, QFont::Medium, NightPalette::textTertiary(), tile);
    parts.caption = captionText;
    captionText->setFit(KitText::Fit::elideRight);
    captionText->setObjectName("home.filmCaption");
    auto* captionBox = new QWidget(tile);
    auto* captionLayout = home::vstack(captionBox, m, 0);
    captionLayout->setContentsMargins(m.px(4), 0, m.px(4), 0);
    captionText->setParent(captionBox);
    captionLayout->addWidget(captionText);
    layout->addWidget(captionBox);
    // A width of 0 means no fixed width: the narrow layout passes it to let the tile fill the
    // column.
    if (width > 0)
        tile->setFixedWidth(m.px(width));
    parts.tile = tile;
    return parts;
}

} // namespace

QWidget* modePicker(SettingsViewContext& context, const Metrics& m, SelectionMemory* selections, QWidget* parent) {
    SettingsModel& model = context.model;
    const ShownMode shown = modeOfFacts(context);
    const bool blackStage = model.hero == HeroState::black && !model.plain;
    const std::pair<const char*, ShownMode> segments[] = {{"Away", ShownMode::away},
                                                          {"Work Focus", ShownMode::work},
                                                          {"Follow", ShownMode::follow},
                                                          {"Custom", ShownMode::custom}};
    // Where the four titles do not fit one row whole (a narrow window, longer words), the bar takes two rows
    // of two rather than cut them short.
    int oneRow = m.px(4 + 4) + m.px(4) * 3;
    // Each title adds its width plus 20 points to the margins and the three gaps. At zoom 1,
    // titles of 40, 70, 45 and 50 give 20 + 285 = 305 pixels, which fits a 600-point column in one
    // row but not one of 300.
    for (const auto& segment : segments)
        oneRow += int(std::ceil(
            m.zoom * (QFontMetricsF(nightFont(12.5, QFont::DemiBold)).horizontalAdvance(home::tr(segment.first)) + 20)));
    const bool twoRows = oneRow > m.px(m.columnWidth);
    home::FrameLook look;
    // FrameBox ignores the radius for a capsule, so 19 counts in the two-row form alone. It equals
    // a segment's 15-point corner at its 30-point height plus the 4-point margin, which keeps the
    // curves parallel.
    look.capsule = !twoRows;
    look.radius = 19;
    look.fill = model.plain || blackStage ? QColor(Qt::black) : NightPalette::ink();
    look.stroke = model.plain ? QColor(Qt::white) : blackStage ? NightPalette::fill() : NightPalette::stroke();
    look.strokeWidth = model.plain ? 1.5 : 1;
    auto* bar = new home::FrameBox(look, m, parent);
    bar->setObjectName("home.modePicker");
    auto* layout = new QGridLayout(bar);
    layout->setSpacing(m.px(4));
    layout->setContentsMargins(m.px(4), m.px(4), m.px(4), m.px(4));
    int index = 0;
    for (const auto& [title, mode] : segments) {
        // Built from the English title, so the key under which the selection is remembered does
        // not change with the interface language.
        const std::string key = std::string("home.picker.") + title;
        auto* segment = new PickerSegment(home::tr(title), shown == mode, selections, key, selection(model, mode), bar);
        segment->setObjectName(QStringLiteral("home.picker.%1").arg(title));
        // With two rows the third title, index 2, lands in row 1, column 0; with one row the index
        // is the column.
        layout->addWidget(segment, twoRows ? index / 2 : 0, twoRows ? index % 2 : index);
        ++index;
    }
    for (int column = 0; column < layout->columnCount(); ++column)
        layout->setColumnStretch(column, 1);
    return bar;
}

QWidget* modesExplainer(SettingsViewContext& context, const Metrics& m, double contentWidth, QWidget* parent) {
    SettingsModel& model = context.model;
    const Defaults& d = context.defaults;
    const bool films = settings::settingsFilms.read(d);
    const ModeFacts facts = ModeFacts::read(d, model.workFocusOn);
    const ModeFilmKind shownFilm = model.hoverMode.value_or(shownModeFilm(facts));
    const ExplainerLayout layout =
        explainerLayout(contentWidth, films, settings::settingsAdvanced.read(d), settings::sidebarCompact.read(d));

    auto* section = new QWidget(parent);
    section->setObjectName(layout.wide ? "home.explainer.wide" : "home.explainer.narrow");
    auto* column = home::vstack(section, m, 0);
    column->addWidget(new SectionLabel(home::tr("Mode"), std::nullopt, 14, section));
    // A hover swaps the tile's film and caption in place and, in the narrow layout with the film hidden,
    // shows the tile while the pointer rests on a card.
    auto parts = std::make_shared<FilmTileParts>();
    const bool narrowFilm = !layout.wide && films;
    // The cards are built before the tile, so the closure shares parts and finds its pointers once
    // filmTile has filled them. The captured shownFilm is the current mode's own film, unlike the
    // outer variable, which may be a hovered one; that is what the tile returns to when the
    // pointer leaves.
    auto hoverMoved = [&model, section, parts, shownFilm = shownModeFilm(facts), narrowFilm] {
        const ModeFilmKind kind = model.hoverMode.value_or(shownFilm);
        if (parts->film)
            parts->film->setKind(kind);
        if (parts->caption)
            parts->caption->setText(filmCaption(kind));
        if (narrowFilm && parts->tile)
            parts->tile->setVisible(model.homeFilmOpen || model.hoverMode.has_value());
        // The cards' hovered look.
        for (QWidget* child : section->findChildren<QWidget*>())
            if (dynamic_cast<ModeCardButton*>(child))
                child->update();
    };
    if (layout.wide) {
        auto* row = new QWidget(section);
        auto* rowLayout = home::hstack(row, m, 16);
        // The cards take the spare width while the tile keeps its fixed one. Top alignment stops
        // the shorter side from being stretched to the taller one's height.
        rowLayout->addWidget(modeCards(context, m, hoverMoved, row), 1, Qt::AlignTop);
        *parts = filmTile(context, m, shownFilm, layout.filmWidth, row);
        rowLayout->addWidget(parts->tile, 0, Qt::AlignTop);
        column->addWidget(row);
    } else {
        column->addWidget(modeCards(context, m, hoverMoved, section));
        if (films) {
            auto* tileBox = new QWidget(section);
            auto* tileLayout = home::vstack(tileBox, m, 0);
            tileLayout->setContentsMargins(0, m.px(10), 0, 0);
            *parts = filmTile(context, m, shownFilm, 0, tileBox);
            tileLayout->addWidget(parts->tile);
            // Retargeted after the inner tile is in the layout, so that hoverMoved shows or hides
            // the box and the 10-point gap above the tile goes with it.
            parts->tile = tileBox;
            // The same condition as in hoverMoved; if they differed, the tile would jump at the
            // first hover.
            tileBox->setVisible(model.homeFilmOpen || model.hoverMode.has_value());
            column->addWidget(tileBox);
        }
        // With films off, the narrow layout has neither tile nor link; parts stays empty and a
        // hover only repaints the cards.
        if (films) {
            column->addSpacing(m.px(8));
            auto* link = new ToolbarLink(home::tr(model.homeFilmOpen ? "Hide how it works" : "See how it works"),
                                         [&model] {
                                             // Flipped before changed() is called, so whatever
                                             // reacts to it reads the new value. The link's label
                                             // was chosen at build and does not change here.
                                             model.homeFilmOpen = !model.homeFilmOpen;
                                             model.changed();
                                         },
                                         section);
            link->setObjectName("home.filmToggle");
            column->addWidget(link, 0, Qt::AlignLeft);
        }
    }
    auto* sentenceBox = new QWidget(section);
    auto* sentenceLayout = home::vstack(sentenceBox, m, 0);
    sentenceLayout->setContentsMargins(m.px(4), m.px(8), 0, 0);
    // Explains the mode in force, from the facts read at the top; hoverMoved leaves it alone, so
    // it can differ from the film shown during a hover.
    auto* sentence = home::wrapped(home::tr(modeExplanation(facts)), 11.5, QFont::Normal, NightPalette::textTertiary(),
                                   m.columnWidth - 10, m, sentenceBox);
    sentence->setObjectName("home.modeSentence");
    sentenceLayout->addWidget(sentence);
    column->addWidget(sentenceBox);
    return section;
}

} // namespace nokto
