#pragma once

#include "modes/CompanionWindows.h"
#include "modes/CustomMode.h"
#include "modes/FocusHub.h"
#include "modes/CustomStore.h"
#include "modes/Modes.h"
#include "platform/Platform.h"

#include <memory>

namespace nokto {


// The program's modes as the hub asks them: Custom mode with its store and reveals, Follow the mouse with
// its clicks and drags, Work Focus, and the companion rule with its memory.
class ProgramModes final : public Modes {
public:
    explicit ProgramModes(const Platform& platform);
    ~ProgramModes() override;

    // The hub exists after its providers: it is connected once it does.
    void connectHub(CustomHub& hub, FocusHub& focus);
    // The shared store, made on first use.
    CustomStore& customStore();
    CustomMode& customMode() { return *m_custom; }

    void loadCustomStore() override;
    void installClickMonitor() override;
    void fillCustomScene(CustomScene& scene) override;
    void refreshCustomActions() override;
    void pruneCustomReveals() override;
    bool customRestDark() override;
    std::optional<std::pair<WindowInfo, bool>> customWindowAt(Point point) override;
    std::vector<Rect> customWindowFrames() override;
    void revealCustomWindow(WallTime now, bool recentInput) override;
    void updateCustomRevealDrag(const WindowInfo& window, WallTime now) override;
    bool customEffectClosing(std::uint32_t windowNumber) override;
    void finishCustomEffect(std::uint32_t windowNumber) override;

    void applyWorkFocusState() override;
    void trackActiveWindow() override;
    bool activeWindowTrackDue() override;
    std::optional<std::uint32_t> lastActiveWindow() override;
    std::vector<WindowInfo> workFocusLitWindows(const std::vector<WindowInfo>& windows,
                                                const std::vector<ScreenInfo>& screens) override;
    void fadeBlackPanels(double level) override;
    void rememberWorkWindow(const WindowInfo& window) override;
    void applyWorkFocusLighting() override;

    bool clickHitsLitWindow(Point point) override;
    void trackPointer(Point point, const std::string& who) override;
    void raiseClickedWindow(Point point) override;
    bool noteVideoControlClick(Point point) override;
    void updateDragHoverTarget(WallTime now) override;
    bool windowDragMoveActive() override;
    void followPointer(bool force) override;
    void updateWindowDrag() override;
    void pointerMotionTick(WallTime now) override;
    bool beginWindowDragTracking() override;
    bool startPointerMotion() override;
    bool leftMouseDown() override;
    std::optional<std::pair<std::uint32_t, std::int32_t>> lastVideoControlWindow() override;
    WallTime videoControlGraceUntil() override;
    void restoreModeLighting(const ModeLightingRequest& request) override;
    void raiseSpotlightWindow(int session, const WindowInfo& window, const std::vector<WindowInfo>& hiding,
                              const std::string& suffix) override;
    bool popUpMenuAt(WindowPoint point) override;

    std::vector<WindowInfo> addCompanionWindows(const std::set<std::uint32_t>& anchors,
                                                const std::vector<WindowInfo>& windows) override;
    bool isCompanionWindow(const WindowInfo& window, const WindowInfo& of) override;
    bool isUtilityApp(const std::string& owner) override;
    void pruneWindowCaches(const std::unordered_set<std::uint32_t>& listed) override;
    void keyTyped(std::int32_t pid, const InputEvent& key) override;

    CompanionWindows& companions() { return m_companions; }

private:
    Platform m_platform; // a copy: the references it holds outlive the program
    std::unique_ptr<CustomStore> m_store;
    CustomHub* m_hub = nullptr;
    std::unique_ptr<CustomMode> m_custom;
    FocusHub* m_focus = nullptr;
    CompanionWindows m_companions;
    std::optional<MonitorId> m_clickMonitor; // the left-mouse-down clicks that reach other apps' windows
};

// The store's readers on a desktop: the app id and start time of a window's process from the workspace,
// the title from the window list.
CustomStore::Readers customStoreReaders(const Platform& platform);

} // namespace nokto
