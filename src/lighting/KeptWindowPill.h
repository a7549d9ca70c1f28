#pragma once

#include "lighting/KeptWindowPillButton.h"
#include "platform/Clock.h"
#include "platform/Drawing.h"
#include "platform/Geometry.h"
#include "platform/Panels.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace nokto {

// The small pill shown over a window that stays lit without the user having asked for it, with the app's
// name and three buttons: black it out this time, always for this app, close. One panel at level 102,
// built when shown and ordered out when hidden.
class KeptWindowPill {
public:
    struct Layout {
        Rect frame; // screen coordinates; always 36 high
        double appWidth = 0;
        double thisTimeWidth = 0;
        double alwaysWidth = 0;
        double closeWidth = 22;
        friend bool operator==(const Layout&, const Layout&) = default;
    };

    struct Services {
        Panels& panels;
        Clock& clock;
        // Whether the desktop asks for plain surfaces (less transparency, more contrast, less motion).
        std::function<bool()> prefersPlainSurfaces;
        std::function<std::string(const std::string&)> localized; // the text in the UI language
    };

    static constexpr int level = 102;
    static constexpr double height = 36;

    explicit KeptWindowPill(Services services);
    ~KeptWindowPill();
    KeptWindowPill(const KeptWindowPill&) = delete;
    KeptWindowPill& operator=(const KeptWindowPill&) = delete;

    // Shows or updates the pill for `window` over `hole` on a screen whose visible frame is `visible` (both in
    // screen coordinates); hides it when the visible part of the hole is too small to carry it.
    void show(std::uint32_t window, const std::string& appName, const Rect& hole, const Rect& visible,
              std::function<void()> onThisTime, std::function<void()> onAlways, std::function<void()> onClose);
    void hide();

    // The layout for the natural widths of the name and the two buttons over a hole; none when the visible
    // part of the hole is under 120 x 60 pt or outside the visible frame.
    static std::optional<Layout> layoutFor(double appW, double thisW, double alwaysW, const Rect& hole,
                                           const Rect& visible);

    bool isVisible() const;
    std::optional<PanelId> panel() const { return m_panel; }
    std::optional<std::uint32_t> currentWindowID() const { return m_currentWindowID; }
    const Rect& currentHole() const { return m_currentHole; }
    const std::optional<Layout>& currentLayout() const { return m_currentLayout; }
    const std::string& currentAppName() const { return m_currentAppName; }
    bool currentPlainLook() const { return m_currentPlainLook; }
    WallTime lastHoveredAt = distantPast; // pointer last over the pill's window or near the pill; kept by hide

    KeptWindowPillButton* thisTimeButton() { return m_thisTime ? &*m_thisTime : nullptr; }
    KeptWindowPillButton* alwaysButton() { return m_always ? &*m_always : nullptr; }
    KeptWindowPillButton* closeButton() { return m_close ? &*m_close : nullptr; }

private:
    Drawing drawingFor(const Layout& layout, bool plain) const;
    void clicked(const MouseEvent& event);

    Services m_services;
    std::optional<PanelId> m_panel;
    std::optional<KeptWindowPillButton> m_thisTime;
    std::optional<KeptWindowPillButton> m_always;
    std::optional<KeptWindowPillButton> m_close;
    std::optional<std::uint32_t> m_currentWindowID;
    Rect m_currentHole;
    std::optional<Layout> m_currentLayout;
    std::string m_currentAppName;
    bool m_currentPlainLook = false;
};

} // namespace nokto
