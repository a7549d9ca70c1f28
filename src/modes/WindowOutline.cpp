// The window picker's hover outline: a ring panel above the black and the picker, grown 4 points around the
// window it frames.
#include "modes/WindowOutline.h"

#include "common/DrawItems.h"

namespace nokto {

namespace {

constexpr Color outlineColor = rgb255(158, 197, 255, 0.95);

// The ring's four sides and the squares of its rounded corners, so the inside shows the window and lets
// clicks through.
PanelShape ringShape(const Rect& bounds, double width, double radius) {
    PanelShape shape;
    shape.rects = {{0, 0, bounds.width, width},
                   {0, bounds.height - width, bounds.width, width},
                   {0, width, width, bounds.height - 2 * width},
                   {bounds.width - width, width, width, bounds.height - 2 * width},
                   {0, 0, radius, radius},
                   {bounds.width - radius, 0, radius, radius},
                   {0, bounds.height - radius, radius, radius},
                   {bounds.width - radius, bounds.height - radius, radius, radius}};
    return shape;
}

} // namespace

WindowOutline::~WindowOutline() {
    if (m_panel)
        m_panels.destroy(*m_panel);
}

void WindowOutline::show(const std::optional<Rect>& frame, std::uint32_t owner) {
    if (!frame) {
        hide();
        return;
    }
    m_currentOwner = owner;
    const Rect grown = frame->insetBy(-grow, -grow);
    if (!m_panel) {
        PanelConfig config;
        config.title = "Window outline";
        config.frame = grown;
        config.level = level;
        config.background = Color::clear();
        config.ignoresMouse = true;
        m_panel = m_panels.create(config);
    }
    if (m_panels.level(*m_panel) != level)
        m_panels.setLevel(*m_panel, level);
    m_panels.setFrame(*m_panel, grown);
    const Rect local{0, 0, grown.width, grown.height};
    m_panels.setShape(*m_panel, ringShape(local, lineWidth, cornerRadius));
    Drawing drawing;
    drawing.items.push_back(strokeItem(local.insetBy(lineWidth / 2, lineWidth / 2), outlineColor, lineWidth, cornerRadius));
    m_panels.setDrawing(*m_panel, std::move(drawing));
    m_panels.orderFront(*m_panel);
}

void WindowOutline::hide() {
    m_currentOwner.reset();
    if (m_panel)
        m_panels.orderOut(*m_panel);
}

} // namespace nokto
