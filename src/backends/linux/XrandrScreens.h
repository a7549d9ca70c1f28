#pragma once

#include "backends/linux/XConnection.h"
#include "platform/RunLoop.h"
#include "platform/Screens.h"
#include "platform/Subscribers.h"

namespace nokto {

// What a display's EDID block tells: a stable identity and the model name, when present.
struct EdidIdentity {
    std::optional<std::string> uuid;
    std::optional<std::string> name;
};

// The displays from XRandR, the primary output first. Frames are in screen coordinates (origin at the
// bottom-left corner of the first display, y up); a display's uuid comes from its EDID when it has one.
// Their power comes from DPMS: followed by its notices where the server sends them (DPMS 1.2), otherwise read
// at start and whenever the logic asks; without DPMS the displays count as awake and nothing is read.
class XrandrScreens final : public Screens {
public:
    XrandrScreens(XConnection& connection, RunLoop& runLoop);
    ~XrandrScreens() override;

    std::vector<ScreenInfo> screens() const override { return m_screens; }
    // From DPMS: asleep when the power level is Standby, Suspend or Off. Without the extension the displays
    // count as awake.
    std::optional<bool> displaysAsleep() const override { return m_asleep; }
    void checkDisplaysPower() override;
    bool displaysPowerNeedsReading() const override { return m_hasDpms && !m_powerEvents; }
    // Told on the main thread when the power state read by `checkDisplaysPower` changed: true for asleep.
    void setPowerNotice(std::function<void(bool asleep)> notice) { m_powerNotice = std::move(notice); }
    SubscriptionId onScreensChanged(std::function<void()> handler) override {
        return m_handlers.subscribe(std::move(handler));
    }
    void unsubscribe(SubscriptionId id) override { m_handlers.unsubscribe(id); }

    // Reads the displays again and tells the subscribers when anything changed.
    void refresh();

    // The identity in an EDID block: the same block always gives the same uuid, whatever the connector.
    static EdidIdentity identityFromEdid(const std::uint8_t* bytes, std::size_t size);
    // Whether a server of this DPMS version tells power changes by a notice.
    static bool powerNoticesOffered(int serverMajor, int serverMinor);
    // The displays' power a DPMS notice tells (true for asleep); nothing for any other event.
    static std::optional<bool> powerInNotice(const xcb_generic_event_t& event, std::uint8_t dpmsOpcode);

private:
    std::vector<ScreenInfo> read();
    std::optional<bool> readPowerAsleep() const;
    void followPowerNotices(std::uint8_t dpmsOpcode);
    void notePower(bool asleep);
    void scheduleRefresh();

    XConnection& m_connection;
    RunLoop& m_runLoop;
    std::vector<ScreenInfo> m_screens;
    Subscribers<> m_handlers;
    SubscriptionId m_listener = 0;
    bool m_refreshPending = false;
    bool m_hasDpms = false;
    bool m_powerEvents = false;
    SubscriptionId m_powerListener = 0;
    bool m_asleep = false;
    std::function<void(bool)> m_powerNotice;
    std::shared_ptr<bool> m_alive;
};

} // namespace nokto
