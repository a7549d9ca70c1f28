// The kept-window pill: its layout from the widths of its texts, its panel and drawing, and reusing the panel
// while only the pointer moves.
#include "lighting/KeptWindowPill.h"

#include "common/DrawItems.h"

#include <algorithm>
#include <cmath>

namespace nokto {

namespace {

// Measures the texts, fits them into a pill over the lit hole and shows it as a panel whose mouse
// handler finds the button under a click. A repeated show with the same window, name, look and
// sizes only moves the panel and swaps the button actions; a difference in one of these tears the
// panel down and builds a new one. The panel, the buttons and the current values are filled
// together by show and emptied together by hide, so code that finds a panel can rely on the
// buttons.
constexpr double labelFont = 12;
constexpr double buttonFont = 11.5;

} // namespace

KeptWindowPill::KeptWindowPill(Services services) : m_services(std::move(services)) {}

// The panel service is held by reference and used here, so it must outlive the pill.
KeptWindowPill::~KeptWindowPill() {
    if (m_panel)
        m_services.panels.destroy(*m_panel);
}

bool KeptWindowPill::isVisible() const { return m_panel && m_services.panels.isVisible(*m_panel); }

std::optional<KeptWindowPill::Layout> KeptWindowPill::layoutFor(double appW, double thisW, double alwaysW,
                                                                const Rect& hole, const Rect& visible) {
    // The pill stays 8 pt from both sides of the visible frame, but its limit never drops below
    // 220 pt, even on a narrower one.
    const double maxW = std::floor(std::max(visible.width - 16, 220.0));
    // 22 is the close button and 36 the spacing: 14 before the name, 6 after it, 6 between the
    // buttons, 4 before the close button and 6 at the end. Texts of 60, 140 and 150 give 408.
    const double natural = std::ceil(appW + thisW + alwaysW + 22 + 36);
    const double width = std::min(maxW, std::max(natural, std::min(maxW, 280.0)));

    // When space is short "this time" keeps at least 60 pt, then the name and "always" share the rest.
    const double inner = std::max(width - 58, 0.0);
    // "This time" is served first but leaves 80 pt to the other two. With a visible width of 300
    // the pill is 284 and inner 226, so a button of 140 stays whole (its limit is 146) and rest is
    // 86.
    const double thisW2 = std::min(thisW, std::max(std::min(inner, 60.0), inner - std::min(inner, 80.0)));
    const double rest = std::max(inner - thisW2, 0.0);
    double appW2 = appW;
    double alwaysW2 = alwaysW;
    if (appW + alwaysW > rest) {
        // The name gets 36 % of the rest, but at least 56 pt where the rest has that much, and
        // never more than it needs. With a rest of 86, a name of 60 is cut to 56 and "always" gets
        // the remaining 30.
        appW2 = std::min({appW, rest, std::max(std::min(rest, 56.0), std::floor(rest * 0.36))});
        alwaysW2 = std::min(alwaysW, std::max(rest - appW2, 0.0));
    }

    const auto b = intersection(hole, visible);
    if (!b || b->width < 120 || b->height < 60)
        return std::nullopt;
    // Centred on the visible part of the hole, then pushed inside the margins. The left margin
    // wins when the pill is too wide for both.
    const double x = std::round(std::min(std::max(visible.minX() + 8, visible.maxX() - width - 8),
                                         std::max(visible.minX() + 8, b->midX() - width / 2)));
    // The origin is at the bottom, so this hangs the pill 10 pt below the hole's top edge: a top
    // at 900 gives y = 854.
    const double y = std::round(std::min(std::max(visible.minY() + 8, visible.maxY() - height - 8),
                                         std::max(visible.minY() + 8, b->maxY() - height - 10)));
    return Layout{{x, y, width, height}, appW2, thisW2, alwaysW2, 22};
}

void KeptWindowPill::show(std::uint32_t window, const std::string& appName, const Rect& hole, const Rect& visible,
                          std::function<void()> onThisTime, std::function<void()> onAlways,
                          std::function<void()> onClose) {
    Panels& panels = m_services.panels;
    const std::string thisTime = m_services.localized("Black out this time");
    const std::string always = m_services.localized("Always for ") + appName;
    // The additions are room around the text: 12 pt for the name, 20 pt for a centred button
    // title.
    const double appW = std::ceil(panels.textWidth(appName, labelFont, FontWeight::semibold)) + 12;
    const double thisW = std::ceil(panels.textWidth(thisTime, buttonFont, FontWeight::semibold)) + 20;
    const double alwaysW = std::ceil(panels.textWidth(always, buttonFont, FontWeight::semibold)) + 20;
    const auto layout = layoutFor(appW, thisW, alwaysW, hole, visible);
    if (!layout) {
        hide();
        return;
    }
    const bool plain = m_services.prefersPlainSurfaces && m_services.prefersPlainSurfaces();

    // Only the pointer moved: keep the panel, take the new actions and follow the hole.
    if (isVisible() && m_currentWindowID == window && m_currentAppName == appName && m_currentPlainLook == plain &&
        m_currentLayout && m_currentLayout->frame.size() == layout->frame.size() &&
        m_currentLayout->appWidth == layout->appWidth && m_currentLayout->thisTimeWidth == layout->thisTimeWidth &&
        m_currentLayout->alwaysWidth == layout->alwaysWidth) {
        // The actions are replaced even when nothing moved, since the new closures may carry other
        // values than the old ones.
        m_thisTime->onClick = std::move(onThisTime);
        m_always->onClick = std::move(onAlways);
        m_close->onClick = std::move(onClose);
        if (panels.frame(*m_panel).origin() != layout->frame.origin())
            panels.setFrame(*m_panel, layout->frame);
        m_currentHole = hole;
        m_currentLayout = layout;
        return;
    }

    // Must come before the new state is stored, because it clears the buttons and the current
    // values as well as the old panel.
    hide();
    const double w = layout->frame.width;
    m_thisTime.emplace();
    m_thisTime->title = thisTime;
    // Panel-local. With widths 60, 140 and 150 this button spans 80 to 220, "always" 226 to 376
    // and the close button 380 to 402 of 408.
    m_thisTime->frame = {14 + layout->appWidth + 6, 5, layout->thisTimeWidth, 26};
    m_thisTime->onClick = std::move(onThisTime);
    m_always.emplace();
    m_always->title = always;
    m_always->frame = {14 + layout->appWidth + 6 + layout->thisTimeWidth + 6, 5, layout->alwaysWidth, 26};
    m_always->onClick = std::move(onAlways);
    m_close.emplace();
    m_close->title = "\u00d7";
    m_close->frame = {w - 22 - 6, 5, 22, 26};
    m_close->onClick = std::move(onClose);
    // The name and the three buttons must be in place before drawingFor runs, as it reads them
    // from the members.
    m_currentAppName = appName;
    m_currentPlainLook = plain;
    m_currentLayout = layout;

    PanelConfig config;
    config.title = "kept window pill";
    config.frame = layout->frame;
    config.level = level;
    config.background = Color::clear();
    m_panel = panels.create(config);
    panels.setDrawing(*m_panel, drawingFor(*layout, plain));
    panels.setMouseHandler(*m_panel, [this](const MouseEvent& event) { clicked(event); });
    panels.orderFront(*m_panel);
    m_currentWindowID = window;
    m_currentHole = hole;
    // A new pill counts as just hovered. The reuse path above leaves the time alone.
    lastHoveredAt = m_services.clock.now();
}

Drawing KeptWindowPill::drawingFor(const Layout& layout, bool plain) const {
    const double w = layout.frame.width;
    Drawing d;
    // The plain look trades the slightly translucent fill for solid black and gets a stronger
    // outline.
    d.items.push_back(fillItem({0, 0, w, height}, plain ? Color::black() : rgb255(10, 11, 14, 0.94), height / 2));
    d.items.push_back(strokeItem({0, 0, w, height}, whiteWithAlpha(plain ? 0.9 : 0.14), plain ? 1.5 : 1, height / 2));
    const Rect label{14, 9, layout.appWidth, 18};
    d.items.push_back(textItem(label, truncatedTail(m_services.panels, m_currentAppName, label.width, labelFont),
                           whiteWithAlpha(0.92), labelFont, FontWeight::semibold, TextAlignment::leading));
    d.items.push_back(fillItem(m_thisTime->frame, rgb255(244, 245, 247), 13));
    d.items.push_back(textItem(m_thisTime->frame, m_thisTime->title, rgb255(10, 11, 14), buttonFont, FontWeight::semibold, TextAlignment::center));
    d.items.push_back(fillItem(m_always->frame, whiteWithAlpha(plain ? 0.14 : 0.08), 13));
    d.items.push_back(strokeItem(m_always->frame, whiteWithAlpha(plain ? 0.7 : 0.12), 0.75, 13));
    d.items.push_back(textItem(m_always->frame, m_always->title, whiteWithAlpha(0.86), buttonFont, FontWeight::semibold, TextAlignment::center));
    d.items.push_back(textItem(m_close->frame, m_close->title, whiteWithAlpha(0.65), buttonFont, FontWeight::semibold, TextAlignment::center));
    return d;
}

void KeptWindowPill::clicked(const MouseEvent& event) {
    // A click counts on release of button 0, wherever the press began.
    if (event.kind != MouseEventKind::up || event.button != 0 || !m_panel || !m_currentLayout)
        return;
    // From screen to panel coordinates: with the panel at (496, 854), a release at (600, 870)
    // becomes (104, 16), inside the first button above.
    const Point local{event.location.x - m_currentLayout->frame.x, event.location.y - m_currentLayout->frame.y};
    // The action may hide the pill: run a copy, not the button's own closure.
    for (KeptWindowPillButton* button : {thisTimeButton(), alwaysButton(), closeButton()})
        if (button && button->frame.contains(local)) {
            std::function<void()> action = button->onClick;
            if (action)
                action();
            // Nothing may be touched after the action: it may have hidden the pill, which leaves
            // the button pointers of this loop dangling.
            return;
        }
}

// Does no harm when nothing is shown, so show can call it before each rebuild.
void KeptWindowPill::hide() {
    // Both backends call a copy of the mouse handler, so a button's own click may take the panel down.
    if (m_panel) {
        m_services.panels.orderOut(*m_panel);
        m_services.panels.destroy(*m_panel);
    }
    m_panel.reset();
    m_thisTime.reset();
    m_always.reset();
    m_close.reset();
    m_currentWindowID.reset();
    m_currentHole = {};
    m_currentLayout.reset();
    m_currentAppName.clear();
    m_currentPlainLook = false;
}

} // namespace nokto
