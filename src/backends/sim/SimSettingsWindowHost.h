#pragma once

#include "backends/sim/SimScreens.h"
#include "backends/sim/SimWindowServer.h"
#include "platform/SettingsWindowHost.h"

#include <functional>
#include <optional>

namespace nokto {

// The settings window of the simulated desktop: a window of ours in the sim's stacking, owned by "Nokto" with
// our pid and titled "Nokto", shown in pale grey while visible. Tests read its state, press keys in it and ask
// it to close as the window manager would.
class SimSettingsWindowHost final : public SettingsWindowHost {
public:
    static constexpr Color windowColor = {0.85, 0.87, 0.9, 1};

    SimSettingsWindowHost(SimWindowServer& windows, const SimScreens& screens, std::function<pid_t()> ownPid);

    bool exists() const override { return m_number != 0; }
    void create(SettingsViewContext& context, const Rect& frame) override;
    Rect frame() const override { return m_frame; }
    void setFrame(const Rect& frame, bool animate) override;
    void orderFront() override;
    void orderOut() override;
    void destroy() override;
    bool isVisible() const override { return m_visible; }
    bool isKey() const override { return m_visible; }
    std::uint32_t windowNumber() const override { return m_number; }
    void setLayout(double contentWidth, double zoom) override;
    void setKeyHandler(std::function<bool(const SettingsKeyPress&)> handler) override { m_keys = std::move(handler); }
    void setCloseRequestHandler(std::function<void()> handler) override { m_closeRequest = std::move(handler); }
    void setScreenChangeHandler(std::function<void()> handler) override { m_screenChange = std::move(handler); }
    void setAttentionHandler(std::function<void()> handler) override { m_attention = std::move(handler); }

    // --- For tests -------------------------------------------------------------------------------------
    // A key typed in the window: true when the window took it.
    bool pressKey(const SettingsKeyPress& key) { return m_keys && m_keys(key); }
    void requestClose() {
        if (m_closeRequest)
            m_closeRequest();
    }
    // The pointer comes over the window.
    void pointerEnters() {
        if (m_attention)
            m_attention();
    }
    // The user drags the window to `frame`; the window tells when that puts it on another screen.
    void moveByUser(const Rect& frame);
    SettingsViewContext* context() const { return m_context; }
    double contentWidth() const { return m_contentWidth; }
    double zoom() const { return m_zoom; }
    int createCount() const { return m_creates; }
    int frontCount() const { return m_fronts; }
    bool lastFrameAnimated() const { return m_animated; }

private:
    void place();
    std::optional<std::uint32_t> screenUnder(const Rect& frame) const;

    SimWindowServer& m_windows;
    const SimScreens& m_screens;
    std::function<pid_t()> m_ownPid;
    SettingsViewContext* m_context = nullptr;
    std::uint32_t m_number = 0;
    Rect m_frame;
    bool m_visible = false;
    bool m_animated = false;
    double m_contentWidth = 0;
    double m_zoom = 1;
    int m_creates = 0;
    int m_fronts = 0;
    std::function<bool(const SettingsKeyPress&)> m_keys;
    std::function<void()> m_closeRequest;
    std::function<void()> m_screenChange;
    std::function<void()> m_attention;
};

} // namespace nokto
