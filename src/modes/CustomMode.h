#pragma once

#include "modes/CustomHub.h"
#include "modes/CustomScene.h"
#include "modes/CustomStore.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nokto {

// Custom mode on screen: the windows of the current scene it works on with their actions, and the brief
// reveals of vanished windows (pointed at, clicked, typed into or dragged over), which go dark again 1.5 s
// after the last touch.
class CustomMode {
public:
    // `store` gives the shared store, made on first use; `clickTrigger` tells whether vanished windows reveal
    // on a click rather than when pointed at.
    CustomMode(CustomHub& hub, std::function<CustomStore&()> store, std::function<bool()> clickTrigger);
    ~CustomMode();

    static constexpr double goDarkAfter = 1.5;

    void refreshActions();
    void maintainReveals(double now, bool recentInput);
    void revealVanishedWindow(const WindowInfo& window, double at);
    std::vector<Rect> revealPieces(const WindowInfo& window);
    void clearReveals();
    // The end of a window's going-dark effect, applied by the hub: the reveal and its closing go.
    void finishGoingDark(std::uint32_t window);

    const std::vector<WindowInfo>& windows() const { return m_windows; }
    const std::map<std::uint32_t, CustomAction>& actions() const { return m_actions; }
    bool isClosing(std::uint32_t window) const { return m_closing.count(window) > 0; }
    bool isRevealed(std::uint32_t window) const { return m_revealed.count(window) > 0; }
    void fillScene(CustomScene& scene) const;
    std::optional<std::pair<WindowInfo, bool>> windowAt(Point point) const;

private:
    struct Reveal {
        WindowInfo window;
        double at = 0;
        bool dragging = false;
        std::vector<Rect> pieces;
        std::vector<Rect> screens;
        std::uint64_t token = 0;
    };

    bool marked(std::uint32_t window, CustomAction action) const;
    void dropReveal(std::uint32_t window);
    static void runAndErase(std::map<std::uint32_t, std::function<void()>>& table, std::uint32_t window);
    void revalidate(const std::vector<Rect>& frames);
    void revealUnderPointer(double now, bool recentInput, const std::vector<Rect>& frames);
    void startGoingDark(std::uint32_t window, double now);
    void finishRevealGoingDark(std::uint32_t window, std::uint64_t token, std::uint64_t nonce, int session);

    CustomHub& m_hub;
    std::function<CustomStore&()> m_store;
    std::function<bool()> m_clickTrigger;
    std::vector<WindowInfo> m_windows;
    std::map<std::uint32_t, CustomAction> m_actions;
    std::map<std::uint32_t, Reveal> m_revealed;
    std::map<std::uint32_t, std::function<void()>> m_revealEffects;
    std::map<std::uint32_t, std::function<void()>> m_closing;
    std::uint64_t m_lastToken = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace nokto
