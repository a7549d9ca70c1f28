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
class XrandrScreens final : public Screens {
public:
    XrandrScreens(XConnection& connection, RunLoop& runLoop);
    ~XrandrScreens() override;

    std::vector<ScreenInfo> screens() const override { return m_screens; }
    std::optional<bool> displaysAsleep() const override { return std::nullopt; }
    SubscriptionId onScreensChanged(std::function<void()> handler) override {
        return m_handlers.subscribe(std::move(handler));
    }
    void unsubscribe(SubscriptionId id) override { m_handlers.unsubscribe(id); }

    // Reads the displays again and tells the subscribers when anything changed.
    void refresh();

    // The identity in an EDID block: the same block always gives the same uuid, whatever the connector.
    static EdidIdentity identityFromEdid(const std::uint8_t* bytes, std::size_t size);

private:
    std::vector<ScreenInfo> read();
    void scheduleRefresh();

    XConnection& m_connection;
    RunLoop& m_runLoop;
    std::vector<ScreenInfo> m_screens;
    Subscribers<> m_handlers;
    SubscriptionId m_listener = 0;
    bool m_refreshPending = false;
    std::shared_ptr<bool> m_alive;
};

} // namespace nokto
