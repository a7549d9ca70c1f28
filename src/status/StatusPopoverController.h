#pragma once

#include "platform/Platform.h"
#include "status/QuickPanel.h"
#include "status/StatusPopoverModel.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace nokto {

// What the panel's update row shows of the updater.
struct StatusPopoverUpdateState {
    std::optional<std::string> availableVersion;
    std::optional<std::string> statusText;
    std::optional<std::string> lastError;
    bool busy = false;

    friend bool operator==(const StatusPopoverUpdateState&, const StatusPopoverUpdateState&) = default;
};

// What the hub lends the quick panel: the snapshot builder, the action handler, the kept-window buttons
// (always or this time, for the window the card names) and the two switches that act without closing.
struct StatusPopoverHub {
    std::function<StatusPopoverSnapshot()> state;
    std::function<void(const StatusPopoverAction&)> perform;
    std::function<void(bool always, std::optional<std::uint32_t> window)> blackOutKept;
    std::function<void()> toggleStayAwake;
    std::function<void()> toggleAgentMode;
    // The updater as the update row shows it, and its install request.
    std::function<StatusPopoverUpdateState()> updateState;
    std::function<void()> installUpdate;
    // The Work Focus shortcut as its key badge reads, none while no chord is chosen.
    std::function<std::optional<std::string>()> workFocusShortcut;
};

// What the panel's view sends: every request but the two switches closes the panel first.
struct StatusPopoverViewActions {
    std::function<void(const StatusPopoverAction&)> action;
    std::function<void()> close;
    std::function<void(bool always)> blackOutKept;
    std::function<void()> toggleStayAwake;
    std::function<void()> toggleAgentMode;
    // Closes the panel, then asks the updater to refresh its manifest and install.
    std::function<void()> installUpdate;
};

// The quick panel: feeds its model from the hub, opens its window under the status item or on its own near
// the top right of a screen, sizes the window to the content within the room the screen offers, keeps it
// above the black, closes it on clicks elsewhere and refreshes it once a second while it is open.
class StatusPopoverController final : public QuickPanel {
public:
    // `readPlain` answers whether the desktop asks for flat surfaces.
    StatusPopoverController(const Platform& platform, std::function<bool()> readPlain);
    ~StatusPopoverController() override;
    StatusPopoverController(const StatusPopoverController&) = delete;
    StatusPopoverController& operator=(const StatusPopoverController&) = delete;

    // The hub's side, set once by the composition; until then the panel shows the default snapshot.
    void connect(StatusPopoverHub hub);
    const StatusPopoverHub& hub() const { return m_hub; }

    bool isShown() const override;
    void close() override;
    void showAnchored(const Rect& item) override;
    void showStandalone() override;
    void refresh() override;
    Seconds lastClosedAt() const override { return m_lastClosedAt; }

    StatusPopoverModel& model() { return m_model; }
    StatusPopoverUpdateState updateState() const;
    std::optional<std::string> workFocusShortcut() const;
    // The updater's state changed: the view redraws its update row.
    void updaterChanged() { m_model.updaterChanged(); }
    // The requests of a view made over the model; each holds the controller weakly.
    StatusPopoverViewActions viewActions();

    // Sizes the window to min(room, content), keeping its top-right corner.
    void fitSize(bool layoutFirst);
    // The room below the status item (anchored) or on the panel's screen (standalone); absent: the form open.
    void updateAvailableHeight(std::optional<bool> anchored = std::nullopt);
    // The displays changed while the panel is open: its room is measured again.
    void displayChanged();
    // The height of the window for the current room and content.
    int windowHeight() const;

    static constexpr double width = 340;
    static constexpr double unmeasuredHeight = 580;
    static constexpr double bottomMargin = 24;
    static constexpr double leastStandaloneRoom = 240;
    static constexpr double standaloneInset = 12;
    static constexpr int level = 110;
    static constexpr Seconds refreshPeriod = 1.0;
    static constexpr Seconds refreshTolerance = 0.2;

private:
    enum class Form { closed, anchored, standalone };

    StatusPopoverSnapshot freshSnapshot() const;
    void open(Form form, const Rect& frame);
    Rect anchoredFrame(const Rect& item, double height) const;
    std::optional<ScreenInfo> screenOf(const Rect& rect) const;
    ScreenInfo standaloneScreen() const;
    // Keeps the window at the panel's level above the black while it is shown, and hands it back after.
    void raiseAboveBlack(Form form);
    void releaseLevel();
    void startWatching();
    void outsideClick(const InputEvent& event);
    void didClose();
    std::function<void()> weakly(std::function<void(StatusPopoverController&)> step);

    Platform m_platform;
    StatusPopoverHub m_hub;
    StatusPopoverModel m_model;
    Form m_form = Form::closed;
    std::optional<Rect> m_item;
    std::unique_ptr<Timer> m_timer;
    std::vector<MonitorId> m_clickMonitors;
    SubscriptionId m_screensSubscription = 0;
    Seconds m_lastClosedAt = -10;
    int m_placedLevel = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace nokto
