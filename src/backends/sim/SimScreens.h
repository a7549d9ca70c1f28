#pragma once

#include "platform/CoalescedNotice.h"
#include "platform/RunLoop.h"
#include "platform/Screens.h"

namespace nokto {

// The displays of the simulated desktop, set up by the test. Display numbers are handed out from 1 and never
// reused. Every change is announced with one notice per burst of changes, posted to the run loop, as the real
// system sends one notice after a reconfiguration.
class SimScreens final : public Screens {
public:
    explicit SimScreens(RunLoop& runLoop) : m_changes(runLoop) {}
    SimScreens(const SimScreens&) = delete;
    SimScreens& operator=(const SimScreens&) = delete;

    std::vector<ScreenInfo> screens() const override { return m_screens; }
    std::optional<bool> displaysAsleep() const override { return m_asleep; }
    SubscriptionId onScreensChanged(std::function<void()> handler) override {
        return m_changes.subscribe(std::move(handler));
    }
    void unsubscribe(SubscriptionId id) override { m_changes.unsubscribe(id); }

    // Connects a display with `frame` in screen coordinates (the first display defines the origin), a visible
    // frame equal to the frame, scale 1 and 60 Hz.
    std::uint32_t addScreen(const Rect& frame, std::string name = "Display",
                            std::optional<std::string> uuid = std::nullopt);
    // Connects a display described in full. An empty visible frame becomes the frame, no refresh rates become
    // the current one, and a display number of 0 is replaced by a fresh one.
    std::uint32_t addScreenInfo(ScreenInfo info);
    // Changes a connected display's parameters, found by its display number; false when there is none.
    bool updateScreen(const ScreenInfo& info);
    void removeScreen(std::uint32_t displayNumber);
    // Replaces the whole list; entries with display number 0 get fresh numbers.
    void setScreens(std::vector<ScreenInfo> screens);
    // Unknown (none), awake or asleep. Sleep is no change of the screen list and posts no notice here.
    void setDisplaysAsleep(std::optional<bool> asleep) { m_asleep = asleep; }
    // A system that tells no change of the displays' power: the logic reads it, and the reads are counted.
    void setPowerNeedsReading(bool needs) { m_powerNeedsReading = needs; }
    bool displaysPowerNeedsReading() const override { return m_powerNeedsReading; }
    void checkDisplaysPower() override { m_powerReads += m_powerNeedsReading ? 1 : 0; }
    std::size_t powerReads() const { return m_powerReads; }

    std::optional<ScreenInfo> screen(std::uint32_t displayNumber) const;
    // The smallest rectangle holding every display's frame; empty without displays.
    Rect desktopBounds() const;
    double firstScreenHeight() const { return nokto::firstScreenHeight(m_screens); }

private:
    ScreenInfo completed(ScreenInfo info);

    std::vector<ScreenInfo> m_screens;
    std::optional<bool> m_asleep = false;
    std::uint32_t m_nextDisplay = 1;
    bool m_powerNeedsReading = false;
    std::size_t m_powerReads = 0;
    CoalescedNotice m_changes;
};

} // namespace nokto
