#pragma once

#include "backends/sim/SimScreens.h"
#include "backends/sim/SimWindowServer.h"
#include "platform/WindowPickerPanel.h"

#include <functional>

namespace nokto {

// The window picker panel of the simulated desktop: a window of ours in the sim's stacking, owned by "Nokto"
// with our pid, 560 by 620 points and centred on the first screen, shown in dark grey while visible. Tests read
// the picker it shows and close it as the window manager would.
class SimWindowPickerPanel final : public WindowPickerPanel {
public:
    static constexpr Color panelColor = {0.1, 0.1, 0.12, 1};
    static constexpr double width = 560;
    static constexpr double height = 620;

    SimWindowPickerPanel(SimWindowServer& windows, const SimScreens& screens, std::function<pid_t()> ownPid);

    bool exists() const override { return m_number != 0; }
    void create(WindowPickerWindow& picker) override;
    void orderFront() override;
    void close() override;
    bool isVisible() const override { return m_visible; }
    Rect frame() const override { return m_frame; }
    std::uint32_t windowNumber() const override { return m_number; }
    void contentChanged() override { ++m_contentChanges; }
    void setWillClose(std::function<void()> handler) override { m_willClose = std::move(handler); }

    // --- For tests -------------------------------------------------------------------------------------
    WindowPickerWindow* picker() const { return m_picker; }
    int createCount() const { return m_creates; }
    int contentChanges() const { return m_contentChanges; }

private:
    SimWindowServer& m_windows;
    const SimScreens& m_screens;
    std::function<pid_t()> m_ownPid;
    WindowPickerWindow* m_picker = nullptr;
    std::uint32_t m_number = 0;
    Rect m_frame;
    bool m_visible = false;
    int m_creates = 0;
    int m_contentChanges = 0;
    std::function<void()> m_willClose;
};

} // namespace nokto
