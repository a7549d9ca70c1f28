// The agent review pill: its text, its place over the window, its panel and drawing, and its timer.
#include "news/AgentReviewPill.h"

#include "common/DrawItems.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace nokto {

namespace {

constexpr double closeFont = 11.5;

const Color green = rgb255(78, 214, 145, 1);

// Halves away from zero, as the pill's origin is rounded.
double roundedPoint(double v) { return std::round(v); }

} // namespace

// The code is lowercased first and only its start is compared, so "es", "ES" and "es-MX" all give
// the Spanish text. Every code that does not begin with "es" gives the English one.
std::string agentReviewPillText(const std::string& name, const std::string& language) {
    std::string lower = language;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower.rfind("es", 0) == 0)
        return name + " termin\u00f3 \u00b7 Revisa el trabajo";
    return name + " finished \u00b7 Review work";
}

std::optional<Rect> agentReviewPillFrame(double textWidth, const Rect& windowFrame, const Rect& screenVisible) {
    const auto visible = intersection(windowFrame, screenVisible);
    if (!visible || visible->width < 140 || visible->height < 60)
        return std::nullopt;
    const double h = AgentReviewPill::height;
    // The text needs 62 more points for the dot, the button and the gaps. A text of 150.3 gives
    // 213, and one of 100 gives the minimum of 200. A long text is capped at the screen width less
    // 16, and the cap itself never falls below 200.
    const double width = std::min(std::floor(std::max(screenVisible.width - 16, 200.0)),
                                  std::max(std::ceil(textWidth + 62), 200.0));
    const Point low{screenVisible.minX() + 8, screenVisible.minY() + 8};
    // The upper bound is never below the lower one, so on a screen too small for the pill the left
    // and bottom margins win. With a width of 210 starting at x 0, the right bound would be 2 and
    // is raised to 8.
    const Point high{std::max(screenVisible.maxX() - width - 8, low.x), std::max(screenVisible.maxY() - h - 8, low.y)};
    // y grows upwards and the origin is the pill's lower edge: a part whose top is at 900 gives
    // 900 - 34 - 12 = 854.
    const Point wanted{visible->midX() - width / 2, visible->maxY() - h - 12};
    return Rect{roundedPoint(std::min(std::max(wanted.x, low.x), high.x)),
                roundedPoint(std::min(std::max(wanted.y, low.y), high.y)), width, h};
}

AgentReviewPill::AgentReviewPill(Services services) : m_services(std::move(services)) {}

AgentReviewPill::~AgentReviewPill() {
    // A timer may still be waiting in the run loop. It holds the counter only weakly, so it finds
    // it gone and does not touch this object.
    ++*m_generation;
    if (m_panel)
        m_services.panels.destroy(*m_panel);
}

bool AgentReviewPill::isVisible() const { return m_panel && m_services.panels.isVisible(*m_panel); }

void AgentReviewPill::show(std::uint32_t window, const std::string& name, const Rect& windowFrame,
                           const Rect& screenVisible, Seconds seconds) {
    Panels& panels = m_services.panels;
    const std::string label = agentReviewPillText(name, m_services.language ? m_services.language() : "en");
    const double textWidth = panels.textWidth(label, fontSize, FontWeight::semibold);
    const auto frame = agentReviewPillFrame(textWidth, windowFrame, screenVisible);
    // Without room for the new pill, the one already showing is removed too.
    if (!frame) {
        hide();
        return;
    }
    // Must come before the fields are set, because hide() clears the text, the button and the
    // window id.
    hide();
    m_plain = m_services.prefersPlainSurfaces && m_services.prefersPlainSurfaces();
    m_text = label;
    m_frame = *frame;
    m_closeLabel = m_services.localized ? m_services.localized("Close") : "Close";
    m_close.emplace();
    m_close->title = "\u00d7";
    // At the minimum width of 200 the button spans x 172 to 194, and the label, from 28 to 170,
    // ends 2 points before it.
    m_close->frame = {frame->width - 28, 4, 22, 26};
    m_close->onClick = [this] { hide(); };

    PanelConfig config;
    config.title = "agent review pill";
    config.frame = *frame;
    config.level = level;
    config.background = Color::clear();
    m_panel = panels.create(config);
    panels.setDrawing(*m_panel, drawing(frame->width));
    panels.setMouseHandler(*m_panel, [this](const MouseEvent& event) { clicked(event); });
    panels.orderFront(*m_panel);
    m_currentWindowID = window;

    // The number is taken after hide() has raised it. If this pill is closed or replaced before
    // its time, the counter has moved on, so the old timer leaves the newer pill alone.
    const std::uint64_t generation = *m_generation;
    std::weak_ptr<std::uint64_t> current = m_generation;
    m_services.runLoop.postAfter(seconds, [this, current, generation] {
        if (auto g = current.lock(); g && *g == generation)
            hide();
    });
}

// Coordinates are relative to the panel. The close button is read without a check, so show() must
// create it first.
Drawing AgentReviewPill::drawing(double width) const {
    const double h = height;
    Drawing d;
    d.items.push_back(fillItem({0, 0, width, h}, m_plain ? Color::black() : rgb255(10, 14, 16, 0.94), h / 2));
    d.items.push_back(strokeItem({0, 0, width, h}, m_plain ? whiteWithAlpha(0.9) : rgb255(78, 214, 145, 0.36),
                                 m_plain ? 1.5 : 1, h / 2));
    d.items.push_back(fillItem({14, (h - 8) / 2, 8, 8}, green, 4));
    // The label is 58 narrower than the pill, which was sized with 62, so an uncapped text has at
    // least 4 points to spare; a capped one is cut at its tail.
    const Rect label{28, 8, std::max(60.0, width - 58), 18};
    d.items.push_back(textItem(label, truncatedTail(m_services.panels, m_text, label.width, fontSize), whiteWithAlpha(0.94),
                           fontSize, FontWeight::semibold, TextAlignment::leading));
    d.items.push_back(textItem(m_close->frame, m_close->title, whiteWithAlpha(0.65), closeFont, FontWeight::semibold, TextAlignment::center));
    return d;
}

void AgentReviewPill::clicked(const MouseEvent& event) {
    // Acts on the release of button 0 only, and ignores events that arrive when no pill is up.
    if (event.kind != MouseEventKind::up || event.button != 0 || !m_panel || !m_close)
        return;
    const Point local{event.location.x - m_frame.x, event.location.y - m_frame.y};
    if (m_close->frame.contains(local)) {
        std::function<void()> action = m_close->onClick; // the click hides the pill and its button
        action();
    }
}

// May be called with nothing showing; the counter still rises, which cancels the pending timer.
// The plain flag and the close label keep their last values.
void AgentReviewPill::hide() {
    ++*m_generation;
    if (m_panel) {
        m_services.panels.orderOut(*m_panel);
        m_services.panels.destroy(*m_panel);
    }
    m_panel.reset();
    m_close.reset();
    m_currentWindowID.reset();
    m_text.clear();
}

} // namespace nokto
