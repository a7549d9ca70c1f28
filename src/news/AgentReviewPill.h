#pragma once

#include "lighting/KeptWindowPillButton.h"
#include "platform/Geometry.h"
#include "platform/Panels.h"
#include "platform/RunLoop.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace nokto {

// "<name> finished · Review work", or its Spanish form when the UI language is Spanish.
std::string agentReviewPillText(const std::string& name, const std::string& language);

// Where the pill goes over a window (screen coordinates, bottom-left origin): centred over the part of the
// window within the screen's visible frame, 12 pt below that part's top, kept 8 pt inside the visible frame;
// none when that part is under 140 x 60 pt.
std::optional<Rect> agentReviewPillFrame(double textWidth, const Rect& windowFrame, const Rect& screenVisible);

// The small pill that tells why an AI agent's window came out of the black: a green dot, the app name with
// " finished · Review work" and a Close button. One at a time; it hides itself after the given seconds.
class AgentReviewPill {
public:
    struct Services {
        Panels& panels;
        RunLoop& runLoop;
        std::function<bool()> prefersPlainSurfaces;
        std::function<std::string()> language;                     // the UI language code
        std::function<std::string(const std::string&)> localized; // a text in the UI language
    };

    static constexpr int level = 102;
    static constexpr double height = 34;
    static constexpr double fontSize = 12;

    explicit AgentReviewPill(Services services);
    ~AgentReviewPill();
    AgentReviewPill(const AgentReviewPill&) = delete;
    AgentReviewPill& operator=(const AgentReviewPill&) = delete;

    void show(std::uint32_t window, const std::string& name, const Rect& windowFrame, const Rect& screenVisible,
              Seconds seconds);
    void hide();

    bool isVisible() const;
    std::optional<PanelId> panel() const { return m_panel; }
    std::optional<std::uint32_t> currentWindowID() const { return m_currentWindowID; }
    const std::string& currentText() const { return m_text; }
    bool currentPlainLook() const { return m_plain; }
    KeptWindowPillButton* closeButton() { return m_close ? &*m_close : nullptr; }
    // The Close button's tool tip and accessibility label.
    const std::string& closeLabel() const { return m_closeLabel; }

private:
    Drawing drawing(double width) const;
    void clicked(const MouseEvent& event);

    Services m_services;
    std::optional<PanelId> m_panel;
    std::optional<KeptWindowPillButton> m_close;
    std::optional<std::uint32_t> m_currentWindowID;
    std::string m_text;
    std::string m_closeLabel;
    bool m_plain = false;
    Rect m_frame;
    // Each show bumps it, so the timer of a replaced pill does nothing.
    std::shared_ptr<std::uint64_t> m_generation = std::make_shared<std::uint64_t>(0);
};

} // namespace nokto
