#pragma once

#include "platform/Power.h"

#include <QObject>

#include <functional>
#include <map>
#include <memory>

namespace nokto {

// Display power on Linux. Locks of others are watched, never owned: a monitoring connection on the session
// bus records the successful `Inhibit` and `UnInhibit` calls to whoever owns org.freedesktop.ScreenSaver,
// each caller's locks end when it leaves the bus, and logind's "idle" inhibitors are read when logind tells of
// a change (every 2 s where its notices cannot be heard). A ScreenSaver lock taken before the monitor started
// is not seen. Each media player of the session bus that says it is
// playing (`MprisPlayers`) counts as a lock of its process, named "media player playing". Every change of
// these records is told on the main thread (`observeLockChanges`). Our own lock asks the ScreenSaver owner
// where one runs, logind where it answers, and the X server's screen saver.
class DisplayIdleLocks final : public Power {
public:
    // `suspendScreenSaver` suspends (true) or resumes (false) the X server's screen saver; may be empty.
    explicit DisplayIdleLocks(std::function<void(bool suspend)> suspendScreenSaver = {});
    ~DisplayIdleLocks() override;
    DisplayIdleLocks(const DisplayIdleLocks&) = delete;
    DisplayIdleLocks& operator=(const DisplayIdleLocks&) = delete;

    std::vector<DisplayIdleLock> displayIdleLocks() override;
    bool observeLockChanges(std::function<void()> changed) override;
    std::optional<std::uint32_t> hold(const std::string& name) override;
    void release(std::uint32_t id) override;

    // Whether the monitoring connection is up (tests wait for it before they inhibit).
    bool isMonitoring() const;

private:
    struct Monitor;
    struct Held {
        std::optional<std::uint32_t> screenSaverCookie;
        int logindFd = -1;
        bool screenSaverSuspended = false;
    };
    std::unique_ptr<QObject> m_noticeContext = std::make_unique<QObject>();
    std::unique_ptr<Monitor> m_monitor;
    std::function<void(bool)> m_suspendScreenSaver;
    std::map<std::uint32_t, Held> m_held;
    std::uint32_t m_nextId = 1;
};

} // namespace nokto
