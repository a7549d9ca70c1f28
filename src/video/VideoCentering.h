#pragma once

#include "common/WindowInfo.h"
#include "platform/Accessibility.h"
#include "platform/Geometry.h"
#include "video/VideoHub.h"
#include "video/WindowMover.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace nokto {

// Centres the kept video window on the main screen once the black is shown and puts it back at its saved
// place when the user returns, when another window is kept or centring is turned off, and at quit. The
// restoration record is retired when its window is gone or now belongs to another process, so a window
// number that X11 handed to a stranger is never moved.
class VideoCentering {
public:
    explicit VideoCentering(WindowMover::Services services) : m_mover(services), m_ax(services.accessibility) {}

    // The hub whose kept window, black-out session and scene this works on.
    void connect(VideoHub& hub);

    void centerKeptWindow();
    void moveCenteredBack();
    // The centring settings changed while on: the window is put back at once and centred anew.
    void centerAgain();
    void restoreCenterOnQuit();
    bool moverBusy() const { return m_mover.busy(); }

    // The restoration record, for tests and the state report.
    struct Record {
        AXElement element;
        std::uint32_t window = 0;
        WindowRect original; // the saved frame
    };
    const std::optional<Record>& centered() const { return m_centered; }

private:
    bool hubAlive() const;
    void centerInScene();
    bool mayCenter();
    void centerKeptVideo(AXElement element, WindowPoint to);
    void startMove(AXElement element, WindowPoint from, WindowPoint to, std::function<void(bool)> done);
    void logCenterResult(bool success, AXElement element);
    void finishCenterReturn(bool success, std::uint64_t token, const Record& record, std::int32_t pid);
    void retireStaleCenterRecord();
    void markCentered(std::uint32_t keptWindow);
    void raiseWhenCovered(const WindowInfo& kept, const WindowRect& target, AXElement element);
    std::optional<AXElement> windowForBounds(std::int32_t pid, const WindowRect& bounds);
    std::optional<WindowPoint> position(AXElement element);
    std::uint64_t newToken() { return ++m_lastToken; }

    WindowMover m_mover;
    Accessibility& m_ax;
    VideoHub* m_hub = nullptr;
    std::weak_ptr<bool> m_hubAlive;

    std::optional<Record> m_centered;
    std::optional<std::int32_t> m_centeredPID;
    std::optional<std::uint64_t> m_returningCenter; // the move back under way; a new token cancels older ones
    std::uint64_t m_lastToken = 0;
    int m_centerSession = -1; // the black-out in which the kept window was centred or found unmovable
    std::optional<std::uint32_t> m_centerKeptWindowID;
};

} // namespace nokto
