// The kept-window pill: its layout from the widths of its texts, its panel and drawing, and reusing the panel
// while only the pointer moves.
#include "lighting/KeptWindowPill.h"

#include <algorithm>
#include <cmath>

namespace nokto {

namespace {

constexpr double labelFont = 12;
constexpr double buttonFont = 11.5;

Color rgb(int r, int g, int b, double alpha = 1) { return {r / 255.0, g / 255.0, b / 255.0, alpha}; }
Color white(double alpha) { return {1, 1, 1, alpha}; }

DrawItem fill(const Rect& rect, Color color, double radius) {
    DrawItem item;
    item.kind = DrawItem::Kind::fillRect;
    item.rect = rect;
    item.color = color;
    item.cornerRadius = radius;
    return item;
}

DrawItem stroke(const Rect& rect, Color color, double radius, double width) {
    DrawItem item = fill(rect, color, radius);
    item.kind = DrawItem::Kind::strokeRect;
    item.lineWidth = width;
    return item;
}

DrawItem text(const Rect& rect, const std::string& s, Color color, double size, TextAlignment alignment) {
    DrawItem item;
    item.kind = DrawItem::Kind::text;
    item.rect = rect;
    item.text = s;
    item.color = color;
    item.fontSize = size;
    item.weight = FontWeight::semibold;
    item.alignment = alignment;
    return item;
}

// Drops whole UTF-8 characters from the end, with an ellipsis, until the text fits.
std::string truncatedTail(const Panels& panels, const std::string& s, double width, double size) {
    if (panels.textWidth(s, size, FontWeight::semibold) <= width)
        return s;
    std::string cut = s;
    while (!cut.empty()) {
        do
            cut.pop_back();
        while (!cut.empty() && (static_cast<unsigned char>(cut.back()) & 0xC0) == 0x80);
        if (!cut.empty() && (static_cast<unsigned char>(cut.back()) & 0x80))
            cut.pop_back(); // a lead byte left alone
        const std::string candidate = cut + "\u2026";
        if (panels.textWidth(candidate, size, FontWeight::semibold) <= width)
            return candidate;
    }
    return "\u2026";
}

} // namespace

KeptWindowPill::KeptWindowPill(Services services) : m_services(std::move(services)) {}

KeptWindowPill::~KeptWindowPill() {
    if (m_panel)
        m_services.panels.destroy(*m_panel);
}

bool KeptWindowPill::isVisible() const { return m_panel && m_services.panels.isVisible(*m_panel); }

std::optional<KeptWindowPill::Layout> KeptWindowPill::layoutFor(double appW, double thisW, double alwaysW,
                                                                const Rect& hole, const Rect& visible) {
    const double maxW = std::floor(std::max(visible.width - 16, 220.0));
    const double natural = std::ceil(appW + thisW + alwaysW + 22 + 36);
    const double width = std::min(maxW, std::max(natural, std::min(maxW, 280.0)));

    // When space is short "this time" keeps at least 60 pt, then the name and "always" share the rest.
    const double inner = std::max(width - 58, 0.0);
    const double thisW2 = std::min(thisW, std::max(std::min(inner, 60.0), inner - std::min(inner, 80.0)));
    const double rest = std::max(inner - thisW2, 0.0);
    double appW2 = appW;
    double alwaysW2 = alwaysW;
    if (appW + alwaysW > rest) {
        appW2 = std::min({appW, rest, std::max(std::min(rest, 56.0), std::floor(rest * 0.36))});
        alwaysW2 = std::min(alwaysW, std::max(rest - appW2, 0.0));
    }

    const auto b = intersection(hole, visible);
    if (!b || b->width < 120 || b->height < 60)
        return std::nullopt;
    const double x = std::round(std::min(std::max(visible.minX() + 8, visible.maxX() - width - 8),
                                         std::max(visible.minX() + 8, b->midX() - width / 2)));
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
        m_thisTime->onClick = std::move(onThisTime);
        m_always->onClick = std::move(onAlways);
        m_close->onClick = std::move(onClose);
        if (panels.frame(*m_panel).origin() != layout->frame.origin())
            panels.setFrame(*m_panel, layout->frame);
        m_currentHole = hole;
        m_currentLayout = layout;
        return;
    }

    hide();
    const double w = layout->frame.width;
    m_thisTime.emplace();
    m_thisTime->title = thisTime;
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
    lastHoveredAt = m_services.clock.now();
}

Drawing KeptWindowPill::drawingFor(const Layout& layout, bool plain) const {
    const double w = layout.frame.width;
    Drawing d;
    d.items.push_back(fill({0, 0, w, height}, plain ? Color::black() : rgb(10, 11, 14, 0.94), height / 2));
    d.items.push_back(stroke({0, 0, w, height}, white(plain ? 0.9 : 0.14), height / 2, plain ? 1.5 : 1));
    const Rect label{14, 9, layout.appWidth, 18};
    d.items.push_back(text(label, truncatedTail(m_services.panels, m_currentAppName, label.width, labelFont),
                           white(0.92), labelFont, TextAlignment::leading));
    d.items.push_back(fill(m_thisTime->frame, rgb(244, 245, 247), 13));
    d.items.push_back(text(m_thisTime->frame, m_thisTime->title, rgb(10, 11, 14), buttonFont, TextAlignment::center));
    d.items.push_back(fill(m_always->frame, white(plain ? 0.14 : 0.08), 13));
    d.items.push_back(stroke(m_always->frame, white(plain ? 0.7 : 0.12), 13, 0.75));
    d.items.push_back(text(m_always->frame, m_always->title, white(0.86), buttonFont, TextAlignment::center));
    d.items.push_back(text(m_close->frame, m_close->title, white(0.65), buttonFont, TextAlignment::center));
    return d;
}

void KeptWindowPill::clicked(const MouseEvent& event) {
    if (event.kind != MouseEventKind::up || event.button != 0 || !m_panel || !m_currentLayout)
        return;
    const Point local{event.location.x - m_currentLayout->frame.x, event.location.y - m_currentLayout->frame.y};
    // The action may hide the pill: run a copy, not the button's own closure.
    for (KeptWindowPillButton* button : {thisTimeButton(), alwaysButton(), closeButton()})
        if (button && button->frame.contains(local)) {
            std::function<void()> action = button->onClick;
            if (action)
                action();
            return;
        }
}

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
