#pragma once

#include "platform/Panels.h"

#include <cstdint>
#include <optional>

namespace nokto {

// The bright frame drawn around another app's window on the real screen while the pointer rests on that
// window's row or tile in the window picker: one panel of ours at level 103, made on first use and then only
// ordered in and out. It takes no clicks and paints only its ring.
class WindowOutline {
public:
    static constexpr int level = 103;
    static constexpr double grow = 4;
    static constexpr double lineWidth = 3;
    static constexpr double cornerRadius = 12;

    explicit WindowOutline(Panels& panels) : m_panels(panels) {}
    ~WindowOutline();
    WindowOutline(const WindowOutline&) = delete;
    WindowOutline& operator=(const WindowOutline&) = delete;

    // Frames the window `owner` at `frame` (screen coordinates); no frame hides the outline.
    void show(const std::optional<Rect>& frame, std::uint32_t owner);
    void hide();

    std::optional<std::uint32_t> currentOwner() const { return m_currentOwner; }
    std::optional<PanelId> panel() const { return m_panel; }

private:
    Panels& m_panels;
    std::optional<PanelId> m_panel;
    std::optional<std::uint32_t> m_currentOwner;
};

} // namespace nokto
