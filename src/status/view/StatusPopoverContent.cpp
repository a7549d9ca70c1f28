/*
 * Lays out and paints the popover panel and answers hit tests, tooltips and accessibility queries
 * from one state value. setState stores the new state, sends the mode card highlights towards it,
 * then relayout measures each visible section and records section and control rectangles.
 * Painting, controlAt, toolTipAt and accessibleElements read those recorded rectangles, so a state
 * change has to pass through relayout before anything is drawn or hit. The measuring code and the
 * painting code repeat the same paddings and font sizes and must be changed together. A timer
 * repaints only while a highlight or the primary button's press is still moving.
 */
#include "status/view/StatusPopoverContent.h"

#include "common/Localization.h"
#include "status/view/PanelSymbols.h"
#include "ui/Localizable.h"
#include "ui/NightFont.h"
#include "ui/NightPalette.h"
#include "ui/NoktoMark.h"
#include "ui/Shapes.h"
#include "ui/ViewEnvironment.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace nokto {

namespace {

using Kind = PanelControl::Kind;
using Section = StatusPopoverContent::Section;

// The usable width between the left and right insets; every section gets a rectangle exactly this
// wide.
constexpr double columnWidth = StatusPopoverContent::width - 2 * StatusPopoverContent::inset;
constexpr double sectionSpacing = 10;
constexpr double topPadding = 14;
constexpr double bottomPadding = 10;
constexpr double headerRowHeight = 36;
constexpr double primaryHeight = 40;
// Leaves 4 points above and below the 28 point symbol tile that paintRows centres in each row.
constexpr double rowHeight = 36;
constexpr double chipHeight = 24;
constexpr double keptCardHeight = 9 + 16 + 7 + 26 + 9;
constexpr double footerButtonsHeight = 24;
// The keys that open the settings from the panel (its key handler takes them), shown beside "Settings…".
constexpr const char* settingsKeys = "Ctrl+,";
// Used for the footer's badge. paintModes writes its own 20 for the shortcut badge on a card, so a
// change here does not reach that one.
constexpr double keyBadgeHeight = 20;
constexpr double settingsBadgeGap = 6;

// Decodes the string as UTF-8, so accented letters and symbols in the state's texts survive the
// conversion.
QString q(const std::string& text) { return QString::fromStdString(text); }
QColor rgb(int r, int g, int b, double opacity = 1) {
    QColor c(r, g, b);
    c.setAlphaF(opacity);
    return c;
}

// Measuring and drawing both build their fonts here. A text drawn with tracking has to be measured
// with the same tracking, or its width will be off by that amount for each letter.
QFont panelFont(double px, QFont::Weight weight, double tracking = 0) {
    QFont f = nightFont(px, weight);
    if (tracking != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return f;
}

// Rounded up to a whole point so that a rectangle of this height never cuts the line; a font
// height of 14.2 gives 15.
double lineHeight(double px, QFont::Weight weight) { return std::ceil(QFontMetricsF(panelFont(px, weight)).height()); }

// The height of a text wrapped into `width`, at most `maxLines` lines (0: no limit).
double wrappedHeight(const QString& text, double px, QFont::Weight weight, double width, int maxLines) {
    const QFontMetricsF metrics(panelFont(px, weight));
    // The rectangle is made practically endless in height so that only the width restricts the
    // wrapping.
    const double full = metrics.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, text).height();
    const double line = metrics.height();
    const double limit = maxLines > 0 ? line * maxLines : full;
    // The result is at least one line, even for empty text, and at most maxLines lines. With a
    // line of 13.5 and a limit of 2, a text needing three lines (40.5) is held to 27, and an empty
    // one still takes 14 after rounding up.
    return std::ceil(std::max(line, std::min(full, limit)));
}

double textWidth(const QString& text, double px, QFont::Weight weight, double tracking = 0) {
    // Rounding up matters because drawLine elides whatever is wider than its rectangle; a width
    // cut down by a fraction would turn the last letters into an ellipsis.
    return std::ceil(QFontMetricsF(panelFont(px, weight, tracking)).horizontalAdvance(text));
}

// A key badge's text with 6 points of room on either side.
double keyBadgeWidth(const QString& keys) { return textWidth(keys, 10.5, QFont::Medium) + 12; }

// Draws one line and shortens it with an ellipsis when it is wider than the rectangle. It leaves
// its font and pen set on the painter, so code that draws shapes afterwards has to set its own
// pen.
void drawLine(QPainter& p, const QRectF& r, const QString& text, const QFont& f, const QColor& colour,
              Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
    p.setFont(f);
    p.setPen(colour);
    const QString shown = QFontMetricsF(f).elidedText(text, Qt::ElideRight, r.width());
    p.drawText(r, int(align | Qt::TextSingleLine), shown);
}

// The text wrapped onto the lines that fit in `r`; when it needs more, the last line that fits ends in "…"
// instead of being cut off below.
void drawWrapped(QPainter& p, const QRectF& r, const QString& text, const QFont& f, const QColor& colour) {
    const QFontMetricsF metrics(f);
    // The extra point forgives small differences between the measured height and the font's line
    // height. A rectangle of 27 with lines of 13.5 gives floor(28 / 13.5) = 2 lines; at least one
    // line is drawn however low the rectangle is.
    const int fitting = std::max(1, int(std::floor((r.height() + 1) / metrics.height())));
    QTextLayout layout(text, f);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    std::vector<std::pair<int, int>> lines; // start and length of each line
    layout.beginLayout();
    // Each line needs its width before its start and length mean anything, and before the next
    // line can be created from where it ended. The loop ends when createLine finds no text left.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(r.width());
        lines.emplace_back(line.textStart(), line.textLength());
    }
    layout.endLayout();
    p.save();
    p.setFont(f);
    p.setPen(colour);
    const int shown = std::min(int(lines.size()), fitting);
    for (int i = 0; i < shown; ++i) {
        // True only for the last line that fits while more lines follow, which is the one that
        // must end in an ellipsis.
        const bool last = i == shown - 1 && shown < int(lines.size());
        // The shortened line takes the whole rest of the text, not just its own wrapped part. Its
        // own part fits the width by construction, so eliding that alone would show no ellipsis
        // and hide that text is missing.
        QString piece = last ? text.mid(lines[std::size_t(i)].first) : text.mid(lines[std::size_t(i)].first, lines[std::size_t(i)].second);
        if (last)
            piece = metrics.elidedText(piece.simplified(), Qt::ElideRight, r.width());
        p.drawText(QRectF(r.left(), r.top() + i * metrics.height(), r.width(), metrics.height()),
                   int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine), piece.trimmed());
    }
    p.restore();
}

void fillRounded(QPainter& p, const QRectF& r, double radius, const QBrush& fill) {
    p.fillPath(Shapes::continuousRect(r, radius), fill);
}

// Title is the English text that callers pass on for translation, symbol the name handed to
// PanelSymbols. Both point to string literals, so copying the struct is cheap and nothing has to
// be freed.
struct ModeLook {
    const char* title;
    const char* symbol;
};
ModeLook modeLook(StatusPopoverMode mode) {
    switch (mode) {
    case StatusPopoverMode::away: return {"Away", "moon.stars"};
    case StatusPopoverMode::work: return {"Work Focus", "rectangle.inset.filled"};
    case StatusPopoverMode::follow: return {"Follow the mouse", "cursorarrow.rays"};
    case StatusPopoverMode::custom: return {"Custom", "slider.horizontal.3"};
    }
    // Reached only when the value matches none of the cases above. The switch has no default,
    // which lets a compiler warn when an enumerator is added without a look.
    return {"Away", "moon.stars"};
}

// Minutes double as codes: -1 stands for "until tomorrow", and any value without a case counts as
// open-ended. A new duration added without a case here would show as "∞"; pauseToolTip follows the
// same scheme.
const char* chipLabel(int minutes) {
    switch (minutes) {
    case 15: return "15m";
    case 60: return "1h";
    case -1: return "Tomorrow";
    default: return "∞";
    }
}

bool customMode(const StatusPopoverSnapshot& s) { return s.selectedMode == StatusPopoverMode::custom; }

// The colour t of the way from a to b.
QColor mixed(const QColor& a, const QColor& b, double t) {
    // An animation value that goes past its ends would otherwise give channels outside 0 to 1,
    // which setRgbF does not accept.
    const double u = std::clamp(t, 0.0, 1.0);
    auto lerp = [u](double x, double y) { return x + (y - x) * u; };
    QColor c;
    c.setRgbF(float(lerp(a.redF(), b.redF())), float(lerp(a.greenF(), b.greenF())), float(lerp(a.blueF(), b.blueF())),
              float(lerp(a.alphaF(), b.alphaF())));
    return c;
}

} // namespace

StatusPopoverContent::StatusPopoverContent(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // Move events then arrive without a mouse button held, which hovering depends on.
    setMouseTracking(true);
    // The mark is a child widget that draws itself. It has to exist before relayout runs below,
    // because relayout sets its geometry.
    m_mark = new NoktoMark(24, this);
    m_lightTimer = new QTimer(this);
    // About sixty ticks a second while something moves; the timer stays stopped otherwise.
    m_lightTimer->setInterval(16);
    // The repaint is requested before the check, so the tick that finds everything at rest still
    // paints once more and the final values reach the screen.
    connect(m_lightTimer, &QTimer::timeout, this, [this] {
        update();
        if (!highlightMoving())
            m_lightTimer->stop();
    });
    relayout();
}

// The one clock for starting animations and for reading them; mixing in another time source would
// make values jump.
Seconds StatusPopoverContent::now() const { return animationClock(ViewEnvironment::resolve(this)).uptime(); }

// The cards change look on the snap curve; plain, they change at once.
void StatusPopoverContent::moveCardLights(bool animated) {
    const bool reduce = ViewEnvironment::resolve(this).reduceMotion;
    const Animation animation = animated ? Animation(NightMotion::snap()) : Animation();
    for (StatusPopoverMode mode : allStatusPopoverModes) {
        // The first access creates the entry for a mode. Until then paintModes finds none and
        // falls back to the plain state.
        CardLight& light = m_cardLights[mode];
        const double selected = m_state.snapshot.selectedMode == mode ? 1 : 0;
        const double hovered = m_state.hover.mode == mode ? 1 : 0;
        // jump lands on the target at once. Both lights have to move even when the target is
        // unchanged, since an earlier animation may still be under way.
        if (!animated) {
            light.selected.jump(selected);
            light.hovered.jump(hovered);
            continue;
        }
        light.selected.set(selected, animation, now(), reduce);
        light.hovered.set(hovered, animation, now(), reduce);
    }
    // Nothing to do when every light already sits at its target, so the timer is not woken for a
    // state change that leaves the cards alone.
    if (highlightMoving())
        m_lightTimer->start();
}

// Works outside setState because the press is not part of PanelViewState. It changes only how the
// button is painted, so no new layout is needed.
void StatusPopoverContent::setPrimaryPressed(bool pressed) {
    m_primaryPress.setPressed(pressed, now(), ViewEnvironment::resolve(this).reduceMotion);
    update();
    if (highlightMoving())
        m_lightTimer->start();
}

// Covers the press and both lights of every card. An animation added to this widget has to be
// included here, or the timer stops while it is still running.
bool StatusPopoverContent::highlightMoving() const {
    const Seconds t = now();
    if (m_primaryPress.isAnimating(t))
        return true;
    for (const auto& [mode, light] : m_cardLights)
        if (light.selected.isAnimating(t) || light.hovered.isAnimating(t))
            return true;
    return false;
}

// Returns whether anything changed, so a caller can skip work that depends on the new layout. The
// steps keep a fixed order: store the state, aim the lights at it, rebuild the rectangles, then
// repaint.
bool StatusPopoverContent::setState(const PanelViewState& state) {
    // The very first call always goes through, even when the state equals the default one, because
    // the lights have not been set yet.
    if (m_lightsKnown && state == m_state)
        return false;
    m_state = state;
    // The first state jumps instead of animating, so the panel appears with its selected card
    // already lit rather than lighting up. The plain look never animates the cards.
    moveCardLights(m_lightsKnown && !state.plain);
    m_lightsKnown = true;
    relayout();
    update();
    return true;
}

bool StatusPopoverContent::spanish() const { return isSpanish(m_state.language); }

// False when no control has the focus; the optional is tested before it is read.
bool StatusPopoverContent::focused(const PanelControl& control) const {
    return m_state.focus && *m_state.focus == control;
}

bool StatusPopoverContent::updateShown() const { return !updateVersion().isEmpty(); }

// The snapshot's version wins over the updater's when both are set. An empty result means there is
// no version to show, which is what updateShown tests.
QString StatusPopoverContent::updateVersion() const {
    if (m_state.snapshot.updateVersion)
        return q(*m_state.snapshot.updateVersion);
    if (m_state.update.availableVersion)
        return q(*m_state.update.availableVersion);
    return {};
}

// Empty when relayout left the section out. Callers have to check, except where a control of that
// section is already in hand.
std::optional<QRectF> StatusPopoverContent::sectionRect(Section section) const {
    for (const PlacedSection& s : m_sections)
        if (s.section == section)
            return s.rect;
    return std::nullopt;
}

std::optional<PanelControl> StatusPopoverContent::controlAt(QPointF point) const {
    for (const Placed& c : m_controls)
        if (Shapes::continuousRect(c.rect, c.radius).contains(point))
            return c.control;
    return std::nullopt;
}

// The paint methods dereference this without a check. That holds because paintEvent visits only
// sections recorded by relayout, which places their controls in the same pass; a control painted
// by a section must therefore also be placed for it.
std::optional<QRectF> StatusPopoverContent::controlRect(const PanelControl& control) const {
    for (const Placed& c : m_controls)
        if (c.control == control)
            return c.rect;
    return std::nullopt;
}

// --- Texts -----------------------------------------------------------------------------------------------

QString StatusPopoverContent::primaryTitle() const {
    const StatusPopoverSnapshot& s = m_state.snapshot;
    // The order decides: a black screen asks for waking whatever else is set, and chosen screens
    // matter only while enabled. paintPrimary picks its symbol with the same tests in the same
    // order, so the two have to change together.
    if (s.isBlack)
        return localizable("Wake now");
    if (s.isEnabled && s.hasChosenScreens)
        return localizable("Black out now");
    if (s.isEnabled)
        return localizable("Pick screens…");
    return localizable("Resume");
}

// While busy, the updater's own status text is preferred, and the fallback names the version being
// downloaded. With version "2.1" and no work running, the English line reads "Nokto 2.1 is
// available". sectionHeight wraps this same text, so its length can change the panel's height.
QString StatusPopoverContent::updateStatusLine() const {
    const QString v = updateVersion();
    if (m_state.update.busy) {
        if (m_state.update.statusText)
            return q(*m_state.update.statusText);
        return (spanish() ? QStringLiteral("Descargando Nokto ") : QStringLiteral("Downloading Nokto ")) + v + "…";
    }
    return "Nokto " + v + (spanish() ? QStringLiteral(" está disponible") : QStringLiteral(" is available"));
}

// The button's width is measured from this title, so switching between the idle and the busy
// wording also changes the room left for the text beside it.
QString StatusPopoverContent::updateButtonTitle() const {
    if (m_state.update.busy)
        return spanish() ? QStringLiteral("Actualizando…") : QStringLiteral("Updating…");
    return spanish() ? QStringLiteral("Actualizar y reiniciar") : QStringLiteral("Update & Relaunch");
}

QString StatusPopoverContent::restedToolTip() const {
    const StatusPopoverSnapshot& s = m_state.snapshot;
    const QString today = (spanish() ? QStringLiteral("Descanso hoy: ") : QStringLiteral("Rested today: ")) + q(s.restedText);
    // Without a total, the text ends after today's figure, so no dangling separator appears.
    if (s.totalRestedText.empty())
        return today;
    return today + (spanish() ? QStringLiteral(" · Total: ") : QStringLiteral(" · All time: ")) + q(s.totalRestedText);
}

QString StatusPopoverContent::pauseToolTip(int minutes) const {
    const std::string& lang = m_state.language;
    switch (minutes) {
    case 15: return q(localized("Pause for 15 minutes", lang));
    case 60: return q(localized("Pause for 1 hour", lang));
    case -1: {
        // The sentence is put together in English first and then handed to localized as a whole.
        // With a resume text of "08:00" it becomes "Pause until tomorrow, resumes at 08:00", and
        // without one the part from the comma on is left out.
        std::string text = "Pause until tomorrow";
        if (!m_state.snapshot.tomorrowResumeText.empty())
            text += ", resumes at " + m_state.snapshot.tomorrowResumeText;
        return q(localized(text, lang));
    }
    default: return q(localized("Pause until I resume", lang));
    }
}

QString StatusPopoverContent::restedAccessibilityLabel() const {
    const StatusPopoverSnapshot& s = m_state.snapshot;
    if (s.totalRestedText.empty())
        return q(localized("Rested today, " + s.restedText, m_state.language));
    return spanish() ? "Descansado hoy, " + q(s.restedText) + ". Total, " + q(s.totalRestedText)
                     : "Rested today, " + q(s.restedText) + ". All time, " + q(s.totalRestedText);
}

// Lists the header first, then the controls in the order relayout placed them, which runs down the
// panel. The keys identify elements regardless of language; the names are translated. Elements
// that can be operated carry their control, while plain texts and the heading carry none.
std::vector<PanelAccessibleElement> StatusPopoverContent::accessibleElements() const {
    using Role = PanelAccessibleElement::Role;
    const std::string& lang = m_state.language;
    const StatusPopoverSnapshot& s = m_state.snapshot;
    auto tr = [&lang](const std::string& text) { return q(localized(text, lang)); };
    std::vector<PanelAccessibleElement> elements;
    if (const auto header = sectionRect(Section::header)) {
        // The header is split in two: a strip of 120 points at the right belongs to the rested
        // figures, the remainder to name and status. The strip is a fixed width, whereas
        // paintHeader measures its column from the text.
        elements.push_back({"status.header", Role::text,
                            "Nokto. " + localizable(q(s.title)) + ". " + tr(s.detail), {}, false, false,
                            QRectF(header->left(), header->top(), header->width() - 120, header->height()), {}});
        elements.push_back({"status.rested", Role::text, restedAccessibilityLabel(), {}, false, false,
                            QRectF(header->right() - 120, header->top(), 120, headerRowHeight), {}});
    }
    for (const Placed& placed : m_controls) {
        const PanelControl& c = placed.control;
        // The defaults suit most controls: a button, neither checked nor selected, at its placed
        // rectangle. The cases below fill in the key and name and override the role where needed.
        PanelAccessibleElement e{{}, Role::button, {}, {}, false, false, placed.rect, c};
        switch (c.kind) {
        case Kind::primary: e.key = "status.primary"; e.name = primaryTitle(); break;
        case Kind::updateInstall: e.key = "status.update.install"; e.name = updateButtonTitle(); break;
        case Kind::keptOnce: e.key = "status.kept.once"; e.name = tr("Black out this time"); break;
        case Kind::keptAlways:
            e.key = "status.kept.always";
            e.name = q(localized("Always for ", lang) + s.keptAppName.value_or(""));
            break;
        case Kind::mode: {
            // The heading goes in just before the first card, so it is read ahead of the choices
            // it introduces. Mode cards are placed only with the modes section, which is why its
            // rectangle can be used unchecked here.
            if (c.mode == allStatusPopoverModes[0]) {
                const auto modes = sectionRect(Section::modes);
                elements.push_back({"status.modes", Role::heading, localizable("MODE"), {}, false, false,
                                    QRectF(modes->left(), modes->top(), modes->width(), lineHeight(9.5, QFont::DemiBold)),
                                    {}});
            }
            const ModeLook look = modeLook(c.mode);
            const std::string_view raw = rawValue(c.mode);
            // A string_view need not end in a zero byte, so the length is passed along with the
            // pointer.
            e.key = "status.mode." + QString::fromUtf8(raw.data(), qsizetype(raw.size()));
            e.name = tr(look.title) + ". " + tr(std::string(subtitle(c.mode, s.followOnClick)));
            e.selected = s.selectedMode == c.mode;
            e.value = tr(e.selected ? "Selected" : "Not selected");
            break;
        }
        case Kind::windows:
            e.key = "status.windows";
            e.name = tr(customMode(s) ? "Customize…" : "Choose windows to keep lit…");
            break;
        case Kind::stayAwake:
        case Kind::agentMode: {
            // Both switches share this branch; this flag selects which of the two supplies the
            // key, name and state.
            const bool stay = c.kind == Kind::stayAwake;
            e.key = stay ? "status.stayAwake" : "status.agentMode";
            e.role = Role::toggle;
            e.name = tr(stay ? "Stay awake" : "Agent mode");
            e.checked = stay ? s.stayAwake : s.agentMode;
            e.value = tr(e.checked ? "On" : "Off");
            break;
        }
        case Kind::pause:
            e.key = "status.pause." + QString::number(c.minutes);
            e.name = pauseToolTip(c.minutes);
            break;
        case Kind::notice:
            e.key = "status.notice";
            // Joins the message and the action that clicking performs, since the painted notice
            // shows at most a short word or a chevron for it.
            e.name = tr(s.notice.value_or("")) + ". " +
                     tr(s.noticeAction == StatusPopoverAction::of(StatusPopoverAction::Kind::allowAccessibility)
                            ? "Allow Accessibility"
                            : "Open Settings");
            break;
        case Kind::settings: e.key = "status.settings"; e.name = localizable("Settings…"); break;
        case Kind::quit: e.key = "status.quit"; e.name = tr("Quit Nokto"); break;
        }
        elements.push_back(std::move(e));
    }
    return elements;
}

// An empty result means that the notice ends in a chevron instead of a word. sectionHeight and
// paintNotice both derive the trailing width from it, 8 points for the chevron.
QString StatusPopoverContent::noticeTrailing() const {
    return m_state.snapshot.noticeAction == StatusPopoverAction::of(StatusPopoverAction::Kind::allowAccessibility)
               ? localizable("Allow…")
               : QString();
}

QString StatusPopoverContent::toolTipAt(QPointF point) const {
    const std::string& lang = m_state.language;
    // The rested strip is tested by rectangle because the header has no controls for controlAt to
    // find. The 120 must stay equal to the strip used in accessibleElements.
    if (const auto header = sectionRect(Section::header);
        header && QRectF(header->right() - 120, header->top(), 120, headerRowHeight).contains(point))
        return restedToolTip();
    const std::optional<PanelControl> control = controlAt(point);
    if (!control)
        return {};
    if (control->kind == Kind::pause)
        return pauseToolTip(control->minutes);
    if (control->kind == Kind::windows)
        return q(localized(customMode(m_state.snapshot) ? "Choose which apps and windows stay lit or vanish."
                                                        : "Choose windows to keep lit.",
                           lang));
    if (control->kind == Kind::agentMode)
        return q(localized("Keep background agent activity blacked out until finished.", lang));
    return {};
}

// --- Layout ----------------------------------------------------------------------------------------------

// The room a mode card's shortcut badge takes at its right, with its gap: only Work Focus has one.
double StatusPopoverContent::modeKeysWidth(StatusPopoverMode mode) const {
    // The 4 added below is the gap to the text. A shortcut text 40 wide gives a badge of 52 and a
    // result of 56; paintModes takes the 4 off again to get the badge's own width.
    if (mode != StatusPopoverMode::work || !m_state.workFocusShortcut)
        return 0;
    return keyBadgeWidth(q(*m_state.workFocusShortcut)) + 4;
}

// Tall enough for the description's every line beside the badge, so it never ends in an ellipsis.
double StatusPopoverContent::modeCardHeight(StatusPopoverMode mode) const {
    // Taken off in turn: 8 of padding on both sides, the 28 tile, 10 between tile and text, 4
    // before the right edge, and the badge. paintModes arrives at the same width from its
    // rectangles; if the two differ, the description wraps differently from what was measured.
    const double textWidthAvailable = columnWidth - 16 - 28 - 10 - 4 - modeKeysWidth(mode);
    const QString description = q(subtitle(mode, m_state.snapshot.followOnClick));
    // Title line, a gap of 1.5, then the full description; the return adds 6 above and 6 below. A
    // title of 16 and one line of 14 give 31.5 + 12 = 43.5, raised to the minimum of 44, while a
    // second line gives 57.5.
    const double text = lineHeight(12.5, QFont::DemiBold) + 1.5 +
                        wrappedHeight(localizable(description), 10.5, QFont::Normal, textWidthAvailable, 0);
    return std::max(44.0, text + 12);
}

// Every height repeats the offsets its paint method uses, and relayout stacks the sections on
// these numbers. A padding changed in only one of the two places makes content overlap or leaves a
// hole.
double StatusPopoverContent::sectionHeight(Section section) const {
    const StatusPopoverSnapshot& s = m_state.snapshot;
    switch (section) {
    case Section::header:
        return headerRowHeight + 6 +
               wrappedHeight(q(localized(s.detail, m_state.language)), 11, QFont::Normal, columnWidth - 4, 2);
    case Section::primary: return primaryHeight;
    case Section::update: {
        const double buttonWidth = textWidth(updateButtonTitle(), 11, QFont::DemiBold) + 20;
        // Padding 10 on each side, symbol 13, gap 8, then 8 and 4 before the button. paintUpdate
        // gets the same width by subtracting positions.
        const double textArea = columnWidth - 20 - 13 - 8 - 8 - 4 - buttonWidth;
        double text = wrappedHeight(updateStatusLine(), 11.5, QFont::DemiBold, textArea, 2);
        // An error from an earlier try is left out while a new one is running, in step with
        // paintUpdate.
        if (!m_state.update.busy && m_state.update.lastError)
            text += 2 + wrappedHeight(q(*m_state.update.lastError), 10.5, QFont::Normal, textArea, 2);
        // 26 is the button's height, so a short text cannot squeeze it; 10 points go above and 10
        // below. Two status lines of 15 give 30 + 20 = 50.
        return std::max(26.0, text) + 20;
    }
    case Section::keptCard: return keptCardHeight;
    case Section::modes: {
        // The heading line, then 6 points down to the first card; placeControls starts its cards
        // at the same offset.
        double h = lineHeight(9.5, QFont::DemiBold) + 2 + 4;
        for (StatusPopoverMode mode : allStatusPopoverModes)
            h += modeCardHeight(mode) + 3;
        // The loop adds a gap after each card, so the one after the last is taken back: two cards
        // of 44 add 94, less 3 leaves 91.
        return h - 3;
    }
    case Section::rule: return 3;
    // Three rows with two gaps between them, 116 in all; it has to follow the list of rows in
    // placeControls.
    case Section::rows: return 3 * rowHeight + 2 * 4;
    case Section::pause:
        // The strip has 4 points above and below its chips. The line under it takes room only when
        // there is a resume time to show.
        return chipHeight + 8 + (s.tomorrowResumeText.empty() ? 0 : 4 + lineHeight(9.5, QFont::Normal));
    case Section::notice: {
        const QString trailing = noticeTrailing();
        const double trailingWidth = trailing.isEmpty() ? 8 : textWidth(trailing, 11, QFont::Normal);
        // Here 18 is the padding of 9 on both sides, 12 the symbol, and each 7 a gap beside the
        // text.
        const double textArea = columnWidth - 18 - 12 - 7 - 7 - trailingWidth;
        // No line limit, so a long notice makes the panel taller instead of being shortened.
        return wrappedHeight(localizable(q(s.notice.value_or(""))), 11, QFont::Normal, textArea, 0) + 18;
    }
    // A rule, 8, the buttons, 8, a second rule, 8, then the line of key hints: 54 points plus that
    // line. paintFooter walks down through the same steps.
    case Section::footer: return 3 + 8 + footerButtonsHeight + 8 + 3 + 8 + lineHeight(9.5, QFont::Medium);
    }
    return 0;
}

// Rebuilds everything from m_state: first which sections appear and in what order, then their
// rectangles and controls from the top down. It has to run after any change to a text, since
// heights and button widths are measured from the translated strings.
void StatusPopoverContent::relayout() {
    const PanelSections shown = PanelSections::of(m_state.snapshot, m_state.update.availableVersion.has_value());
    m_sectionOrder = {Section::header, Section::primary};
    if (shown.update)
        m_sectionOrder.push_back(Section::update);
    if (shown.keptCard)
        m_sectionOrder.push_back(Section::keptCard);
    m_sectionOrder.insert(m_sectionOrder.end(), {Section::modes, Section::rule, Section::rows});
    if (shown.pause)
        m_sectionOrder.push_back(Section::pause);
    if (shown.notice)
        m_sectionOrder.push_back(Section::notice);
    m_sectionOrder.push_back(Section::footer);

    // Both lists are rebuilt from nothing; otherwise controls of a section that has gone would
    // still be hit and listed.
    m_sections.clear();
    m_controls.clear();
    double y = topPadding;
    for (Section section : m_sectionOrder) {
        const QRectF rect(inset, y, columnWidth, sectionHeight(section));
        m_sections.push_back({section, rect});
        // Controls are placed at once with their section, so m_controls follows the sections from
        // top to bottom.
        placeControls(section, rect);
        y = rect.bottom() + sectionSpacing;
    }
    // The spacing added after the last section is exchanged for the bottom padding. Both are 10
    // now and cancel out, but each can be changed by itself.
    m_height = y - sectionSpacing + bottomPadding;
    // Here width is the class's own constant, which hides QWidget::width(). The height is rounded
    // up so the last fraction of a point is not cut off.
    setFixedSize(int(width), int(std::ceil(m_height)));
    if (const auto header = sectionRect(Section::header))
        m_mark->setGeometry(QRect(int(header->left() + 2), int(header->top() + (headerRowHeight - 24) / 2), 24, 24));
}

void StatusPopoverContent::placeControls(Section section, const QRectF& r) {
    switch (section) {
    case Section::primary: m_controls.push_back({PanelControl::of(Kind::primary), r, 10}); break;
    case Section::update: {
        // Must match the button width that sectionHeight subtracts from the text area.
        const double w = textWidth(updateButtonTitle(), 11, QFont::DemiBold) + 20;
        m_controls.push_back({PanelControl::of(Kind::updateInstall),
                              QRectF(r.right() - 10 - w, r.center().y() - 13, w, 26), 7});
        break;
    }
    case Section::keptCard: {
        // "Black out this time" takes the room its title needs; "Always for" and the app's name, which may be
        // cut, take the rest.
        const double room = r.width() - 18 - 6;
        const double title = textWidth(q(localized("Black out this time", m_state.language)), 11, QFont::DemiBold) + 20;
        // The first button gets at least half and leaves at least 90 for the second. With 276 to
        // share, the bounds are 138 and 186: a title of 160 gets 160 and the other button 116.
        // std::clamp needs the lower bound not to exceed the upper one, so the room must be at
        // least 180.
        const double once = std::clamp(title, room / 2, room - 90);
        const double top = r.bottom() - 9 - 26;
        m_controls.push_back({PanelControl::of(Kind::keptOnce), QRectF(r.left() + 9, top, once, 26), 7});
        m_controls.push_back(
            {PanelControl::of(Kind::keptAlways), QRectF(r.left() + 9 + once + 6, top, room - once, 26), 7});
        break;
    }
    case Section::modes: {
        double y = r.top() + lineHeight(9.5, QFont::DemiBold) + 2 + 4;
        for (StatusPopoverMode mode : allStatusPopoverModes) {
            const double h = modeCardHeight(mode);
            m_controls.push_back({PanelControl::modeCard(mode), QRectF(r.left(), y, r.width(), h), 10});
            y += h + 3;
        }
        break;
    }
    case Section::rows: {
        double y = r.top();
        // This order is the one shown on the panel; paintRows finds each row through controlRect,
        // so it follows whatever is placed here.
        for (Kind row : {Kind::windows, Kind::stayAwake, Kind::agentMode}) {
            m_controls.push_back({PanelControl::of(row), QRectF(r.left(), y, r.width(), rowHeight), 10});
            y += rowHeight + 4;
        }
        break;
    }
    case Section::pause: {
        // The chips are packed against the right edge, so the list is walked from its end and x
        // moves left by each chip's width and a gap of 3. Starting 4 in from the edge, a chip 46
        // wide spans 50 to 4 points from the right, and the next one ends at 53.
        double x = r.right() - 4;
        const double y = r.top() + 4;
        for (auto it = std::rbegin(panelPauseMinutes); it != std::rend(panelPauseMinutes); ++it) {
            // Measured in the heavier weight used under the pointer, so the label still fits when
            // hovered and the chip never has to be resized.
            const double w = textWidth(localizable(chipLabel(*it)), 11, QFont::DemiBold) + 16;
            x -= w;
            m_controls.push_back({PanelControl::pauseChip(*it), QRectF(x, y, w, chipHeight), 6});
            x -= 3;
        }
        // The chips went in from right to left; reversing them restores the reading order for
        // whoever walks m_controls. The 4 must equal the number of values in panelPauseMinutes, or
        // controls of another section would be moved or chips left out.
        std::reverse(m_controls.end() - 4, m_controls.end());
        break;
    }
    case Section::notice: m_controls.push_back({PanelControl::of(Kind::notice), r, 10}); break;
    case Section::footer: {
        const double y = r.top() + 3 + 8;
        // Covers the label and the key badge as one control, with 4 points at either end;
        // paintFooter places both pieces by the same sums.
        const double settingsWidth = 4 + textWidth(localizable("Settings…"), 12, QFont::Medium) + settingsBadgeGap +
                                     keyBadgeWidth(QString::fromLatin1(settingsKeys)) + 4;
        m_controls.push_back({PanelControl::of(Kind::settings), QRectF(r.left(), y, settingsWidth, footerButtonsHeight), 6});
        const double quitWidth = 8 + textWidth(localizable("Quit"), 12, QFont::Medium);
        m_controls.push_back(
            {PanelControl::of(Kind::quit), QRectF(r.right() - quitWidth, y, quitWidth, footerButtonsHeight), 6});
        break;
    }
    // The header and the rule have nothing to click.
    default: break;
    }
}

// --- Painting --------------------------------------------------------------------------------------------

void StatusPopoverContent::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    for (const PlacedSection& s : m_sections) {
        switch (s.section) {
        case Section::header: paintHeader(p, s.rect); break;
        case Section::primary: paintPrimary(p, s.rect); break;
        case Section::update: paintUpdate(p, s.rect); break;
        case Section::keptCard: paintKeptCard(p, s.rect); break;
        case Section::modes: paintModes(p, s.rect); break;
        case Section::rule: paintRule(p, s.rect); break;
        case Section::rows: paintRows(p); break;
        case Section::pause: paintPause(p, s.rect); break;
        case Section::notice: paintNotice(p, s.rect); break;
        case Section::footer: paintFooter(p, s.rect); break;
        }
    }
}

// Each paint method calls this after drawing the control, so the control's own fill cannot cover
// the ring. The ring's rectangle reaches 2 points beyond the control on every side.
void StatusPopoverContent::paintFocusRing(QPainter& p, const PanelControl& control) const {
    if (!focused(control))
        return;
    for (const Placed& c : m_controls)
        if (c.control == control)
            Shapes::strokeInside(p, c.rect.adjusted(-2, -2, 2, 2), c.radius, 1.5, Qt::white);
}

// The rectangle must come from keyBadgeWidth, because the text is centred and would be shortened
// in anything narrower than itself.
void StatusPopoverContent::paintKeyBadge(QPainter& p, const QRectF& r, const QString& text) const {
    const bool plain = m_state.plain;
    fillRounded(p, r, 5, plain ? QColor(Qt::black) : NightPalette::white(0.06));
    Shapes::strokeInside(p, r, 5, 0.75, NightPalette::white(plain ? 0.55 : 0.1));
    drawLine(p, r, text, panelFont(10.5, QFont::Medium), NightPalette::textSecondary(), Qt::AlignCenter);
}

void StatusPopoverContent::paintHeader(QPainter& p, const QRectF& r) const {
    const StatusPopoverSnapshot& s = m_state.snapshot;
    // Inset by 2 on both sides, which makes its left edge the same as the mark's.
    const QRectF row(r.left() + 2, r.top(), r.width() - 4, headerRowHeight);
    // The rested column at the right.
    const QString today = localizable("Today"), dot = localizable("·"), total = localizable("total");
    const QString rested = localizable("Rested");
    // With a total, the caption has four pieces and so three gaps of 3.5 between them; without one
    // it is the single word.
    double captionWidth = textWidth(rested, 9.5, QFont::Medium);
    if (!s.totalRestedText.empty())
        captionWidth = textWidth(today, 9.5, QFont::Medium) + textWidth(dot, 9.5, QFont::Medium) +
                       textWidth(q(s.totalRestedText), 9.5, QFont::DemiBold) + textWidth(total, 9.5, QFont::Medium) +
                       3 * 3.5;
    // The column is as wide as the wider of the figure and the caption, and the name beside it
    // gets what is left.
    const double columnW = std::max(captionWidth, textWidth(q(s.restedText), 14, QFont::DemiBold));
    const double figureH = lineHeight(14, QFont::DemiBold), captionH = lineHeight(9.5, QFont::Medium);
    const double columnTop = row.center().y() - (figureH + 2 + captionH) / 2;
    drawLine(p, QRectF(row.right() - columnW, columnTop, columnW, figureH), q(s.restedText),
             panelFont(14, QFont::DemiBold), NightPalette::text(), Qt::AlignRight | Qt::AlignVCenter);
    double x = row.right();
    const double captionY = columnTop + figureH + 2;
    // Draws a piece to the left of the previous one and moves x on, so the calls below run in
    // reverse of the reading order. The extra point of width is slack against drawLine shortening
    // the text.
    auto caption = [&](const QString& text, QFont::Weight weight, const QColor& colour) {
        const double w = textWidth(text, 9.5, weight);
        x -= w;
        drawLine(p, QRectF(x, captionY, w + 1, captionH), text, panelFont(9.5, weight), colour);
        x -= 3.5;
    };
    if (s.totalRestedText.empty()) {
        caption(rested, QFont::Medium, NightPalette::textTertiary());
    } else {
        caption(total, QFont::Medium, NightPalette::textTertiary());
        caption(q(s.totalRestedText), QFont::DemiBold, NightPalette::textSecondary());
        caption(dot, QFont::Medium, NightPalette::withOpacity(NightPalette::textTertiary(), 0.65));
        caption(today, QFont::Medium, NightPalette::textTertiary());
    }
    // Name and status beside the mark.
    const double textLeft = row.left() + 24 + 10;
    const double textRight = row.right() - columnW - 4;
    const double nameH = lineHeight(16, QFont::DemiBold), statusH = lineHeight(11.5, QFont::Medium);
    const double nameTop = row.center().y() - (nameH + 2 + statusH) / 2;
    drawLine(p, QRectF(textLeft, nameTop, textRight - textLeft, nameH), localizable("Nokto"),
             panelFont(16, QFont::DemiBold, -0.3), NightPalette::text());
    const double statusY = nameTop + nameH + 2;
    // The pen left behind by drawLine would otherwise outline the dot.
    p.setPen(Qt::NoPen);
    p.setBrush(s.isEnabled ? NightPalette::accent() : NightPalette::amber());
    p.drawEllipse(QPointF(textLeft + 3, statusY + statusH / 2), 3, 3);
    drawLine(p, QRectF(textLeft + 11, statusY, textRight - textLeft - 11, statusH), localizable(q(s.title)),
             panelFont(11.5, QFont::Medium), NightPalette::textSecondary());
    // The detail line under the row.
    const QRectF detail(r.left() + 2, row.bottom() + 6, r.width() - 4, r.bottom() - row.bottom() - 6);
    drawWrapped(p, detail, q(localized(s.detail, m_state.language)), panelFont(11, QFont::Normal),
                NightPalette::textTertiary());
}

void StatusPopoverContent::paintPrimary(QPainter& p, const QRectF& r) const {
    const StatusPopoverSnapshot& s = m_state.snapshot;
    // The press effect changes the painter's coordinates, so it is kept between save and restore
    // and cannot reach the sections painted next.
    p.save();
    p.translate(r.topLeft());
    // apply is given only a size, so the origin is moved to the button's corner for it and moved
    // back afterwards. The drawing below can then use ordinary panel coordinates. The recorded
    // control rectangle stays unchanged, so the clickable area does not move with the effect.
    m_primaryPress.apply(p, r.size(), now());
    p.translate(-r.topLeft());
    fillRounded(p, r, 10, NightPalette::paper());
    const QColor ink = rgb(10, 11, 14);
    const char* symbol = s.isBlack ? "sun.max.fill"
                         : s.isEnabled ? (s.hasChosenScreens ? "moon.fill" : "display.2")
                                       : "play.fill";
    PanelSymbols::draw(p, symbol, QRectF(r.left() + 14, r.top(), 16, r.height()), 12.5, ink, 1.4);
    // The same 38 on both sides keeps the title in the middle of the button although the two
    // symbols differ in width.
    drawLine(p, r.adjusted(38, 0, -38, 0), primaryTitle(), panelFont(13.5, QFont::DemiBold), ink, Qt::AlignCenter);
    PanelSymbols::draw(p, "return", QRectF(r.right() - 14 - 14, r.top(), 14, r.height()), 11.5,
                       rgb(0, 0, 0, 0.55), 1.4);
    // Drawn before restore, so the ring moves together with the pressed button.
    paintFocusRing(p, PanelControl::of(Kind::primary));
    p.restore();
}

void StatusPopoverContent::paintUpdate(QPainter& p, const QRectF& r) const {
    fillRounded(p, r, 10, m_state.plain ? QColor(Qt::black) : NightPalette::ink());
    Shapes::strokeInside(p, r, 10, 1, NightPalette::withOpacity(NightPalette::accent(), 0.45));
    const QRectF button = *controlRect(PanelControl::of(Kind::updateInstall));
    PanelSymbols::draw(p, "arrow.down.circle.fill", QRectF(r.left() + 10, r.top(), 13, r.height()), 13,
                       NightPalette::accentPale());
    const double textLeft = r.left() + 10 + 13 + 8;
    const double textW = button.left() - 4 - 8 - textLeft;
    const double statusH = wrappedHeight(updateStatusLine(), 11.5, QFont::DemiBold, textW, 2);
    const bool error = !m_state.update.busy && m_state.update.lastError;
    const double errorH = error ? wrappedHeight(q(*m_state.update.lastError), 10.5, QFont::Normal, textW, 2) : 0;
    // Centres the status and the error as one block, in the section and so beside the button.
    const double top = r.center().y() - (statusH + (error ? 2 + errorH : 0)) / 2;
    drawWrapped(p, QRectF(textLeft, top, textW, statusH), updateStatusLine(), panelFont(11.5, QFont::DemiBold),
                NightPalette::text());
    if (error)
        drawWrapped(p, QRectF(textLeft, top + statusH + 2, textW, errorH), q(*m_state.update.lastError),
                    panelFont(10.5, QFont::Normal), NightPalette::textSecondary());
    fillRounded(p, button, 7, NightPalette::paper());
    drawLine(p, button, updateButtonTitle(), panelFont(11, QFont::DemiBold), Qt::black, Qt::AlignCenter);
    paintFocusRing(p, PanelControl::of(Kind::updateInstall));
}

void StatusPopoverContent::paintKeptCard(QPainter& p, const QRectF& r) const {
    const bool plain = m_state.plain;
    const std::string& lang = m_state.language;
    const std::string app = m_state.snapshot.keptAppName.value_or("");
    fillRounded(p, r, 10, plain ? QColor(Qt::black) : NightPalette::ink());
    Shapes::strokeInside(p, r, 10, 1, plain ? QColor(Qt::white) : NightPalette::fill());
    const QRectF line(r.left() + 9, r.top() + 9, r.width() - 18, 16);
    PanelSymbols::draw(p, "sparkles.tv", QRectF(line.left(), line.top(), 12, line.height()), 11,
                       NightPalette::accentPale());
    // Moves the text past the 12 point symbol and a gap of 6. A long app name is shortened at the
    // end.
    drawLine(p, line.adjusted(18, 0, 0, 0), q(localized("Staying lit: ", lang) + app), panelFont(11.5, QFont::DemiBold),
             NightPalette::text());
    const QColor border = plain ? QColor(Qt::white) : NightPalette::fill();
    const QRectF once = *controlRect(PanelControl::of(Kind::keptOnce));
    fillRounded(p, once, 7, NightPalette::white(0.1));
    Shapes::strokeInside(p, once, 7, 1, border);
    drawLine(p, once.adjusted(10, 0, -10, 0), q(localized("Black out this time", lang)), panelFont(11, QFont::DemiBold),
             NightPalette::text(), Qt::AlignCenter);
    const QRectF always = *controlRect(PanelControl::of(Kind::keptAlways));
    fillRounded(p, always, 7, NightPalette::ink());
    Shapes::strokeInside(p, always, 7, 1, border);
    drawLine(p, always.adjusted(10, 0, -10, 0), q(localized("Always for ", lang) + app), panelFont(11, QFont::Medium),
             NightPalette::textSecondary(), Qt::AlignCenter);
    paintFocusRing(p, PanelControl::of(Kind::keptOnce));
    paintFocusRing(p, PanelControl::of(Kind::keptAlways));
}

void StatusPopoverContent::paintModes(QPainter& p, const QRectF& r) const {
    const bool plain = m_state.plain;
    const double headerH = lineHeight(9.5, QFont::DemiBold);
    drawLine(p, QRectF(r.left() + 4, r.top(), r.width() - 4, headerH), localizable("MODE"),
             panelFont(9.5, QFont::DemiBold, 1.1), NightPalette::textTertiary());
    for (StatusPopoverMode mode : allStatusPopoverModes) {
        const PanelControl control = PanelControl::modeCard(mode);
        const QRectF card = *controlRect(control);
        const auto light = m_cardLights.find(mode);
        const Seconds t = now();
        // How far the card is on the way to being selected, from 0 to 1. Colours blend by it, so
        // while the selection changes, the old and the new card are both partly lit. Without an
        // entry in m_cardLights the target value is used directly.
        const double lit = light == m_cardLights.end() ? (m_state.snapshot.selectedMode == mode ? 1 : 0)
                                                       : light->second.selected.value(t);
        const double hover = light == m_cardLights.end() ? (m_state.hover.mode == mode ? 1 : 0)
                                                         : light->second.hovered.value(t);
        // Stroke width and symbol weight switch over at the halfway point instead of blending.
        const bool selected = lit >= 0.5;
        const QColor base = plain ? QColor(Qt::black) : QColor(0, 0, 0, 0);
        const QColor hoverFill = plain ? QColor(Qt::black) : NightPalette::white(0.05);
        // Hover is mixed in first and selection on top, so a fully selected card looks the same
        // with or without the pointer over it. The border below is built the same way.
        const QColor fill = mixed(mixed(base, hoverFill, hover), NightPalette::white(plain ? 0.14 : 0.09), lit);
        const QColor hoverBorder = plain ? QColor(0, 0, 0, 0) : NightPalette::stroke();
        const QColor border = mixed(mixed(QColor(0, 0, 0, 0), hoverBorder, hover),
                                    plain ? QColor(Qt::white) : NightPalette::white(0.16), lit);
        fillRounded(p, card, 10, fill);
        if (border.alpha() > 0)
            Shapes::strokeInside(p, card, 10, selected && plain ? 1.5 : 1, border);
        const QRectF tile(card.left() + 8, card.center().y() - 14, 28, 28);
        fillRounded(p, tile, 8, mixed(plain ? QColor(Qt::black) : NightPalette::white(0.06), NightPalette::paper(), lit));
        // The edge fades out as the tile fills. Its end colour is the same one with alpha 0, so
        // only the opacity changes and no darker tint appears on the way.
        if (lit < 1) {
            const QColor edge = plain ? NightPalette::white(0.6) : NightPalette::fill();
            Shapes::strokeInside(p, tile, 8, 0.75, mixed(edge, QColor(edge.red(), edge.green(), edge.blue(), 0), lit));
        }
        const ModeLook look = modeLook(mode);
        PanelSymbols::draw(p, look.symbol, tile, 13.5, mixed(NightPalette::textSecondary(), rgb(10, 11, 14), lit),
                           selected ? 1.4 : 1);
        // Starts at the inner right edge; a badge moves it left, and the text then ends 4 points
        // before it.
        double right = card.right() - 8;
        if (const double keysWidth = modeKeysWidth(mode); keysWidth > 0) {
            const double w = keysWidth - 4;
            paintKeyBadge(p, QRectF(right - w, card.center().y() - 10, w, 20), q(*m_state.workFocusShortcut));
            right -= keysWidth;
        }
        const double textLeft = tile.right() + 10;
        const QString description = localizable(q(subtitle(mode, m_state.snapshot.followOnClick)));
        const double titleH = lineHeight(12.5, QFont::DemiBold);
        // No line limit, as in modeCardHeight, and the same width, so the card is just tall enough
        // for what is drawn here.
        const double descH = wrappedHeight(description, 10.5, QFont::Normal, right - 4 - textLeft, 0);
        const double top = card.center().y() - (titleH + 1.5 + descH) / 2;
        drawLine(p, QRectF(textLeft, top, right - 4 - textLeft, titleH), localizable(look.title),
                 panelFont(12.5, QFont::DemiBold), NightPalette::text());
        drawWrapped(p, QRectF(textLeft, top + titleH + 1.5, right - 4 - textLeft, descH), description,
                    panelFont(10.5, QFont::Normal), mixed(NightPalette::textTertiary(), NightPalette::textSecondary(), lit));
        paintFocusRing(p, control);
    }
}

void StatusPopoverContent::paintRule(QPainter& p, const QRectF& r) const {
    p.fillRect(QRectF(r.left(), r.top() + 1, r.width(), 1), m_state.plain ? NightPalette::white(0.4) : NightPalette::fillFaint());
}

void StatusPopoverContent::paintRows(QPainter& p) const {
    const bool plain = m_state.plain;
    const StatusPopoverSnapshot& s = m_state.snapshot;
    struct RowLook {
        Kind kind;
        const char* id;
        QString title;
        const char* symbol;
        QColor colour;
        double weight;
        // Empty for a row that opens something and ends in a chevron; set for a row with a switch,
        // where the value is its position.
        std::optional<bool> on;
    };
    const bool custom = customMode(s);
    const RowLook rows[] = {
        {Kind::windows, "windows", localizable(custom ? "Customize…" : "Choose windows…"),
         custom ? "slider.horizontal.3" : "macwindow.on.rectangle", NightPalette::textSecondary(), 1, std::nullopt},
        {Kind::stayAwake, "stayAwake", localizable("Stay awake"), s.stayAwake ? "bolt.fill" : "bolt.slash",
         s.stayAwake ? NightPalette::accentPale() : NightPalette::textTertiary(), 1.4, s.stayAwake},
        {Kind::agentMode, "agentMode", localizable("Agent mode"), s.agentMode ? "sparkles" : "cpu",
         s.agentMode ? NightPalette::accentPale() : NightPalette::textTertiary(), 1.4, s.agentMode},
    };
    for (const RowLook& row : rows) {
        const PanelControl control = PanelControl::of(row.kind);
        const QRectF r = *controlRect(control);
        // The plain look has no hover fill here.
        if (!plain && m_state.hover.row == std::string(row.id))
            fillRounded(p, r, 10, NightPalette::white(0.05));
        const QRectF tile(r.left() + 8, r.center().y() - 14, 28, 28);
        fillRounded(p, tile, 8, plain ? QColor(Qt::black) : NightPalette::white(0.06));
        Shapes::strokeInside(p, tile, 8, 0.75, plain ? NightPalette::white(0.6) : NightPalette::fill());
        PanelSymbols::draw(p, row.symbol, tile, 12.5, row.colour, row.weight);
        // Tests whether the row has a switch at all, not whether it is on: a switch that is off
        // still needs its 38 points.
        const double trailing = row.on ? 38 : 10;
        drawLine(p, QRectF(tile.right() + 10, r.top(), r.right() - 8 - trailing - 4 - tile.right() - 10, r.height()),
                 row.title, panelFont(12.5, QFont::Medium), NightPalette::text());
        if (!row.on) {
            PanelSymbols::draw(p, "chevron.right", QRectF(r.right() - 8 - 10, r.top(), 10, r.height()), 9.5,
                               NightPalette::textTertiary(), 1.4);
        } else {
            const bool on = *row.on;
            // The track is 22 high and the knob 17 across, which leaves 2.5 points around it.
            const QRectF track(r.right() - 8 - 38, r.center().y() - 11, 38, 22);
            p.fillPath(Shapes::capsule(track), plain ? QColor(Qt::black) : (on ? rgb(18, 21, 28) : rgb(11, 12, 15)));
            const double w = plain ? 1.5 : 1;
            const QColor edge = plain ? QColor(Qt::white)
                                      : (on ? NightPalette::withOpacity(NightPalette::accent(), 0.4) : NightPalette::white(0.12));
            // A pen is centred on its path, so the path is moved in by half the pen's width and
            // the stroke ends exactly at the track's edge.
            p.strokePath(Shapes::capsule(track.adjusted(w / 2, w / 2, -w / 2, -w / 2)), QPen(edge, w));
            // The knob's centre lies 2.5 + 8.5 = 11 points in from the left end when off and from
            // the right end when on.
            const QPointF knob(on ? track.right() - 2.5 - 8.5 : track.left() + 2.5 + 8.5, track.center().y());
            if (on && !plain) {
                // The glow reaches 12.5 points and starts to fade at 0.6 of that, 7.5, still under
                // the knob of 8.5. Drawn first, it shows only as a ring fading outwards.
                QRadialGradient glow(knob, 8.5 + 4);
                glow.setColorAt(0.6, NightPalette::withOpacity(NightPalette::accentPale(), 0.55));
                glow.setColorAt(1, Qt::transparent);
                p.setPen(Qt::NoPen);
                p.setBrush(glow);
                p.drawEllipse(knob, 12.5, 12.5);
            }
            p.setPen(Qt::NoPen);
            p.setBrush(on ? NightPalette::paper() : rgb(52, 56, 64));
            p.drawEllipse(knob, 8.5, 8.5);
            // The dot shows the on position by shape as well as by colour.
            if (on) {
                p.setBrush(rgb(11, 12, 15));
                p.drawEllipse(knob, 2, 2);
            }
        }
        paintFocusRing(p, control);
    }
}

void StatusPopoverContent::paintPause(QPainter& p, const QRectF& r) const {
    const bool plain = m_state.plain;
    // Only the strip behind the chips; r also holds the resume line when there is one, so the
    // background must not use its full height.
    const QRectF strip(r.left(), r.top(), r.width(), chipHeight + 8);
    fillRounded(p, strip, 10, plain ? QColor(Qt::black) : NightPalette::ink());
    Shapes::strokeInside(p, strip, 10, plain ? 1.5 : 1, plain ? QColor(Qt::white) : NightPalette::fill());
    drawLine(p, QRectF(strip.left() + 4 + 6, strip.top(), 80, strip.height()), localizable("Pause"),
             panelFont(11.5, QFont::Medium), NightPalette::textSecondary());
    for (int minutes : panelPauseMinutes) {
        const PanelControl control = PanelControl::pauseChip(minutes);
        const QRectF chip = *controlRect(control);
        // Under the pointer the fill gets lighter and the label heavier, while the rectangle stays
        // as it was placed.
        const bool hovered = m_state.hover.pause == minutes;
        fillRounded(p, chip, 6, NightPalette::white(plain ? (hovered ? 0.25 : 0.08) : (hovered ? 0.12 : 0.04)));
        drawLine(p, chip, localizable(chipLabel(minutes)), panelFont(11, hovered ? QFont::DemiBold : QFont::Medium),
                 hovered ? NightPalette::text() : NightPalette::textSecondary(), Qt::AlignCenter);
        paintFocusRing(p, control);
    }
    const std::string& resume = m_state.snapshot.tomorrowResumeText;
    if (!resume.empty())
        drawLine(p, QRectF(r.left() + 6, strip.bottom() + 4, r.width() - 6, lineHeight(9.5, QFont::Normal)),
                 q(localized("Until tomorrow resumes at " + resume, m_state.language)), panelFont(9.5, QFont::Normal),
                 NightPalette::textTertiary());
}

void StatusPopoverContent::paintNotice(QPainter& p, const QRectF& r) const {
    fillRounded(p, r, 10, Qt::black);
    Shapes::strokeInside(p, r, 10, 1, NightPalette::withOpacity(NightPalette::amber(), 0.45));
    const QColor amber = NightPalette::amber();
    const double lineH = lineHeight(11, QFont::Normal);
    // The symbol is as high as one text line, which keeps it beside the first line when the notice
    // wraps; the trailing word or chevron does the same.
    PanelSymbols::draw(p, "exclamationmark.circle", QRectF(r.left() + 9, r.top() + 9, 12, lineH), 11, amber);
    const QString trailing = noticeTrailing();
    const double trailingWidth = trailing.isEmpty() ? 8 : textWidth(trailing, 11, QFont::Normal);
    const double textLeft = r.left() + 9 + 12 + 7;
    const double textRight = r.right() - 9 - trailingWidth - 7;
    drawWrapped(p, QRectF(textLeft, r.top() + 9, textRight - textLeft, r.height() - 18),
                localizable(q(m_state.snapshot.notice.value_or(""))), panelFont(11, QFont::Normal), amber);
    const QRectF trail(r.right() - 9 - trailingWidth, r.top() + 9, trailingWidth, lineH);
    if (trailing.isEmpty())
        PanelSymbols::draw(p, "chevron.right", trail, 11, amber);
    else
        drawLine(p, trail.adjusted(0, 0, 2, 0), trailing, panelFont(11, QFont::Normal), amber);
    paintFocusRing(p, PanelControl::of(Kind::notice));
}

void StatusPopoverContent::paintFooter(QPainter& p, const QRectF& r) const {
    paintRule(p, QRectF(r.left(), r.top(), r.width(), 3));
    // The positions here come from the placed settings control, so the label and badge stay inside
    // the area that reacts to a click.
    const QRectF settings = *controlRect(PanelControl::of(Kind::settings));
    const double labelW = textWidth(localizable("Settings…"), 12, QFont::Medium);
    drawLine(p, QRectF(settings.left() + 4, settings.top(), labelW + 2, settings.height()), localizable("Settings…"),
             panelFont(12, QFont::Medium), NightPalette::text());
    const QString keys = QString::fromLatin1(settingsKeys);
    paintKeyBadge(p,
                  QRectF(settings.left() + 4 + labelW + settingsBadgeGap, settings.center().y() - keyBadgeHeight / 2,
                         keyBadgeWidth(keys), keyBadgeHeight),
                  keys);
    const QRectF quit = *controlRect(PanelControl::of(Kind::quit));
    drawLine(p, quit, localizable("Quit"), panelFont(12, QFont::Medium), NightPalette::textSecondary(), Qt::AlignCenter);
    paintFocusRing(p, PanelControl::of(Kind::settings));
    paintFocusRing(p, PanelControl::of(Kind::quit));
    // The second rule starts 8 points below the buttons, and the hint text 11 below that: 3 for
    // the rule and 8 of space.
    const double ruleY = settings.bottom() + 8;
    paintRule(p, QRectF(r.left(), ruleY, r.width(), 3));
    // Centred over the panel's whole width rather than the column, so the hints may run into the
    // insets before they are shortened.
    drawLine(p, QRectF(0, ruleY + 3 + 8, width, r.bottom() - ruleY - 11),
             q(localized("↑↓ Navigate · ↵ Select · Esc Close", m_state.language)), panelFont(9.5, QFont::Medium),
             NightPalette::withOpacity(NightPalette::textTertiary(), 0.85), Qt::AlignCenter);
}

} // namespace nokto
