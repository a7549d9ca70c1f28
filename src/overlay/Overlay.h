#pragma once

#include "common/WakeEffect.h"
#include "overlay/BlackView.h"
#include "overlay/DisplayKeys.h"
#include "overlay/EffectInputPlacing.h"
#include "overlay/Lit.h"
#include "overlay/OverlayCornerSpandrel.h"
#include "overlay/OverlayEffectInput.h"
#include "overlay/OverlayEffectView.h"
#include "overlay/OverlayMaskView.h"
#include "overlay/OverlayTransition.h"
#include "overlay/OverlayTypes.h"
#include "platform/Clock.h"
#include "platform/Input.h"
#include "platform/Panels.h"
#include "platform/RunLoop.h"
#include "platform/Screens.h"
#include "common/WindowInfo.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nokto {

// What the overlay works through: our own panels, the main run loop and clock, the displays and the pointer.
struct OverlayServices {
    Panels& panels;
    RunLoop& runLoop;
    Clock& clock;
    Screens& screens;
    Input& input;
    std::int32_t ownPid = 0;
};

// The black that covers the screens: band panels per display with holes for the lit windows, backings
// below lit windows, the panels of the going-dark and wake effects and of window transitions, input
// windows that keep clicks working while an effect draws, and the pointer hidden over the black.
// Everything runs on the main thread.
class Overlay {
public:
    explicit Overlay(const OverlayServices& services);
    ~Overlay();
    Overlay(const Overlay&) = delete;
    Overlay& operator=(const Overlay&) = delete;

    // Display keys: the display number, or a stable stand-in for a screen that reports none.
    std::uint32_t displayKey(const ScreenInfo& screen);

    // --- State ---------------------------------------------------------------------------------------
    std::map<std::uint32_t, std::vector<PanelId>> bands;
    std::map<std::uint32_t, std::vector<Rect>> bandRects;
    std::set<PanelId> spentCanvases;
    std::map<PanelId, OverlayMaskPress> maskPresses;
    std::set<PanelId> maskPressCallbacks;
    bool isShown = false;
    bool cursorHidden = false;
    std::vector<Rect> coveredFrames;
    std::vector<PanelId> backings;
    OverlayBackingOrderStats backingOrderStats;
    std::map<PanelId, OverlayBackingAssignment> backingAssignments;
    std::map<PanelId, OverlayBackingCanvasKey> backingCanvasKeys;
    std::vector<Lit> backingScene;
    OverlayBackingOpacity backingOpacity;
    bool updatingBackings = false;
    bool needsBackingUpdate = false;
    bool screenBlackSettled = false;
    int effectToken = 0;
    std::optional<int> darkFX;
    std::shared_ptr<OverlayEffectInput> screenInput = std::make_shared<OverlayEffectInput>();
    std::optional<int> screenInputToken;
    std::optional<Point> activeClickPoint;
    std::function<void()> onDoubleClick = [] {};
    std::function<void()> onTripleClick = [] {};
    std::function<void()> onClick = [] {};
    std::function<void(Point)> onClickAt;
    std::function<bool(Point)> canClickAt;
    std::function<bool()> deferClickUntilMouseUp = [] { return false; };
    std::function<void()> onVisibilityChanged;
    std::function<void()> onDarkEffectSettled;
    std::map<std::uint32_t, OverlayLoweredLevel> loweredLevels;
    std::map<std::uint32_t, std::vector<Rect>> suppressedEdgeHoles;
    double opacity = 1.0;
    std::vector<PanelId> covers;
    bool hidingFX = false;
    std::vector<std::shared_ptr<OverlayTransition>> transitions;
    std::vector<std::shared_ptr<OverlayEffectInput>> transitionInputs;
    OverlayTransitionScene transitionScene;
    std::vector<PanelId> fx;
    // The wake's effect panel of each display, made and placed at its level while the black rests, showing
    // nothing until a wake drawn on effect panels takes it; the wake then only starts drawing.
    std::map<std::uint32_t, PanelId> preparedWakePanels;
    std::map<std::uint32_t, std::vector<Rect>> darkClips;
    std::map<std::uint32_t, std::vector<OverlayCornerSpandrel>> darkSpandrels;
    bool seeThrough = false;

    // The effects renderer's seam: makes the view of one effect, and tells whether a GPU renderer exists.
    // Without a factory every effect plays as instant.
    OverlayEffectViewFactory makeEffectView;
    std::function<bool()> gpuRendererAvailable = [] { return false; };
    // Makes a prepared wake panel's window (by number) ready for the renderer's frames ahead of the wake
    // (what drawing into it needs, made while the black rests), and lets go of that when no GPU frame will
    // use it.
    std::function<void(std::uint32_t)> prepareEffectWindow = [](std::uint32_t) {};
    std::function<void(std::uint32_t)> forgetEffectWindow = [](std::uint32_t) {};
    // The GPU renderer has become ready: a resting black's wake panels are made ready for its frames.
    void effectRendererReady() { prepareWakePanels(); }

    // --- Panels and clicks ------------------------------------------------------------------------------
    // Ends every window transition at once: cancelled ones never complete, finished ones complete on the
    // next turn of the run loop.
    void cancelTransitions();
    void finishTransitions();
    // Resolves the pending single click of every black view but `except`.
    void settlePendingClicks(const BlackView* except = nullptr);
    // Whether the panel is one of the overlay's own.
    bool owns(PanelId panel) const;
    BlackView* blackView(PanelId panel) const;
    OverlayMaskView* maskView(PanelId panel) const;
    OverlayEffectView* effectView(PanelId panel) const;

    // --- Showing and hiding -----------------------------------------------------------------------------
    void show(const std::vector<ScreenInfo>& screens, const std::vector<Lit>& lit, WakeEffect effect, Seconds duration,
              double opacity);
    void hide(WakeEffect effect, std::function<void()> completion, Seconds duration);
    void setSeeThrough(bool on);
    void updateCursor();
    void setBandsAlpha(double alpha);
    // Fades every band and backing to the opacity (the Work Focus shade); a later fade supersedes this one.
    void fadeBlackPanels(bool animated, double opacity);

    // --- Layout ---------------------------------------------------------------------------------------
    void update(const std::vector<ScreenInfo>& screens, const std::vector<Lit>& lit,
                const std::optional<WindowStackSnapshot>& stack,
                const std::optional<std::map<std::uint32_t, OverlayLoweredLevel>>& levels = std::nullopt);
    bool addBand(std::uint32_t display, const std::vector<Rect>& rects, const std::vector<OverlayCornerSpandrel>& spandrels,
                 int level, const Rect& frame);
    void updateBand(std::optional<PanelId> panel, std::uint32_t display, const std::vector<Rect>& rects, int level,
                    const Rect& frame);
    void retireBand(PanelId panel);
    void applyBandMask(PanelId panel, const std::vector<Rect>& rects, const std::vector<OverlayCornerSpandrel>& spandrels,
                       const Rect& frame);
    void commitMask(PanelId panel);
    void flushMaskPresses();
    std::vector<Rect> visibleBandRects(std::uint32_t display) const;
    bool isBandWindow(PanelId panel) const;
    PanelId makeBandPanel();

    // --- Backings -------------------------------------------------------------------------------------
    void updateBackings(const std::optional<WindowStackSnapshot>& stack);

    // --- Effect panels --------------------------------------------------------------------------------
    struct EffectPanel {
        std::shared_ptr<OverlayEffectView> view;
        PanelId panel = 0;
    };
    std::optional<EffectPanel> showDarkEffect(WakeEffect effect, EffectPhase phase,
                                              const std::optional<std::vector<Rect>>& keepRects,
                                              const std::vector<OverlayCornerSpandrel>& spandrels,
                                              std::function<void()> completion, const Rect& screenFrame, Seconds duration,
                                              const Rect& gpuKeepRect, Seconds startTime);
    void clearFX(bool keepInput);
    void applyDissolve(PanelId panel);

    // --- Window transitions ---------------------------------------------------------------------------
    std::function<void()> runWindowTransition(WakeEffect effect, const std::optional<std::vector<Rect>>& pieces,
                                              const std::optional<WindowInfo>& owner, bool darkening,
                                              std::function<void()> completion, const Rect& frame, Seconds duration);
    void updateTransitionGeometry(const std::vector<Lit>& lit);

    // --- Effect input windows -------------------------------------------------------------------------
    void syncScreenInput();
    void settleScreenInput(int token);
    void placeEffectInput(const std::vector<Rect>& rects, const std::shared_ptr<OverlayEffectInput>& input);

private:
    struct PanelContent {
        std::unique_ptr<BlackView> black;
        std::unique_ptr<OverlayMaskView> mask;
        std::shared_ptr<OverlayEffectView> effect;
        bool hasContentView = true;
    };

    PanelId makeOverlayPanel(const std::string& title);
    PanelId makeBackingPanel(const OverlayBackingCanvasKey& key);
    PanelId makeEffectPanel(const Rect& frame);
    void prepareWakePanels();
    std::optional<PanelId> takePreparedWakePanel(const Rect& frame);
    void dropPreparedWakePanels();
    PanelId makeInputWindow();
    void retireEffectWindows(const std::vector<PanelId>& windows, bool afterClick,
                             const std::shared_ptr<OverlayEffectInput>& input);
    void emptyInput(const std::shared_ptr<OverlayEffectInput>& input);
    // Ends every transition's input at once; their pending clicks never fire.
    void retireTransitionInputs();
    EffectInputHost inputHost();
    void destroyLater(PanelId panel);
    void opacityFadeFinished(const std::shared_ptr<int>& remaining, int token);
    void animateAlphaGroup(const std::vector<PanelId>& panels, double alpha, Seconds duration,
                           std::function<void()> completion);
    std::optional<ScreenInfo> screenForFrame(const Rect& frame, std::optional<double>& scale) const;
    Point wakePointFor(const Rect& frame) const;
    // Screen rects and corner pieces moved into the coordinates of a panel over `frame`.
    static std::vector<Rect> localRects(const std::vector<Rect>& rects, const Rect& frame);
    static std::vector<OverlayCornerSpandrel> localSpandrels(const std::vector<OverlayCornerSpandrel>& spandrels,
                                                             const Rect& frame);
    // What an effect panel over `frame` shares whatever it draws; the caller adds the area and the rest.
    OverlayEffectRequest effectRequest(PanelId panel, WakeEffect effect, EffectPhase phase,
                                       const std::optional<std::vector<Rect>>& keepRects, const Rect& frame,
                                       Seconds duration) const;
    // The view for the request's panel; null, with the panel gone, when no view could be made.
    std::shared_ptr<OverlayEffectView> openEffectView(const OverlayEffectRequest& request);
    std::shared_ptr<OverlayEffectView> showTransitionEffect(WakeEffect effect, EffectPhase phase,
                                                            const std::optional<std::vector<Rect>>& keepRects,
                                                            std::function<void()> completion, const Rect& frame,
                                                            Seconds duration, PanelId& panelOut);
    void armEffectEnd(PanelId panel, const std::shared_ptr<OverlayEffectView>& view, WakeEffect effect, EffectPhase phase,
                      const Rect& frame, Seconds duration, Seconds startTime, std::function<void()> completion);
    bool darkRunning() const { return darkFX && *darkFX == effectToken; }
    void layoutDisplay(const ScreenInfo& screen, const std::vector<Lit>& lit,
                       const std::map<std::uint32_t, OverlayLoweredLevel>& levels);
    void wireBlackView(BlackView& view);

    // The effect that can play: one that no renderer can draw plays as instant.
    WakeEffect drawableEffect(WakeEffect requested, bool gpu) const;

    // The steps of hiding the black, in the order `hide` takes them.
    void clearLayoutForHide();
    bool darkStillRunning(bool screenBlackWasSettled) const;
    void markHidden();
    std::vector<PanelId> visibleBlackPanels() const;
    // The completion wrapped so that it runs at most once, whichever path calls it.
    static std::function<void()> runOnce(std::function<void()> completion);
    void closeCovers();
    void orderOutAndDissolve(const std::vector<PanelId>& panels);
    void fadeOutBlack(const std::vector<PanelId>& visible, Seconds duration, int token, std::function<void()> hideNow);
    std::vector<EffectPanel> showWakeEffects(WakeEffect effect, const std::vector<Lit>& scene, Seconds duration,
                                             int token, const std::function<void()>& finish);
    std::vector<OverlayCornerSpandrel> visibleBandSpandrels(const std::vector<PanelId>& list) const;
    std::optional<Rect> displayFrame(std::uint32_t display, const std::vector<ScreenInfo>& screens);
    std::function<void()> wakeEffectEnd(const std::shared_ptr<std::optional<PanelId>>& known,
                                        const std::shared_ptr<int>& remaining, int token,
                                        const std::function<void()>& finish);
    void startEffectPanels(const std::vector<EffectPanel>& made);

    // What the steps of one window transition share. Callbacks capture the parts they need one by one,
    // so that only the run loop and running animations keep the transition alive.
    struct TransitionRun {
        std::shared_ptr<OverlayTransition> transition;
        std::shared_ptr<std::vector<PanelId>> panels;
        std::shared_ptr<bool> finished;
        std::shared_ptr<OverlayEffectInput> input;
        std::function<void()> finish;
        bool darkening = false;
    };
    enum class PanelRemoval { now, afterAMoment };
    // The steps of a window transition, in the order `runWindowTransition` takes them.
    void cancelTransitionsOf(const WindowInfo& owner);
    TransitionRun newTransition(const std::optional<WindowInfo>& owner, bool darkening, std::function<void()> completion,
                                const Rect& frame);
    std::function<void()> transitionCleanup(const TransitionRun& run);
    void endTransitionInput(const std::shared_ptr<OverlayEffectInput>& input, bool finished);
    void stopTransitionPanels(const std::vector<PanelId>& panels, const std::shared_ptr<OverlayTransition>& self);
    void removeTransitionPanels(const std::vector<PanelId>& panels, PanelRemoval when);
    void finishTransitionSoon(const TransitionRun& run);
    void fadeTransitionPieces(const TransitionRun& run, const std::vector<Rect>& pieces, Seconds duration);
    void drawTransitionEffect(const TransitionRun& run, WakeEffect effect, const std::vector<Rect>& pieces,
                              const std::optional<WindowInfo>& owner, const Rect& frame, Seconds duration);
    // Fits a drawn transition to a changed scene; false when it cannot follow and must end.
    std::function<bool(const std::vector<Lit>&)> followTransitionScene(const TransitionRun& run,
                                                                       const std::shared_ptr<OverlayEffectView>& view,
                                                                       std::uint32_t ownerID,
                                                                       const std::vector<Rect>& outside,
                                                                       const Rect& frame);
    static std::vector<Rect> darkeningArea(const std::vector<Lit>& lit, std::uint32_t ownerID,
                                           const std::vector<Rect>& outside);
    std::vector<Rect> lighteningArea(const std::vector<Lit>& lit, const std::vector<Rect>& outside,
                                     const Rect& frame) const;

    Panels& m_panels;
    RunLoop& m_runLoop;
    Clock& m_clock;
    Screens& m_screens;
    Input& m_input;
    std::int32_t m_ownPid;
    std::map<PanelId, PanelContent> m_content;
    DisplayKeys m_displayKeys;
    // Delayed work and panel handlers hold this weakly: they act only while the overlay lives.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// Backing geometry, exposed for tests.
std::vector<Rect> clippedRects(const std::vector<Rect>& rects, const Rect& rect);
// `screenHeight` is the height of the first screen's frame, against which window bounds are converted.
std::vector<Lit> backedParts(const std::vector<Lit>& scene, const std::vector<Rect>& coveredFrames, double screenHeight);
std::vector<OverlayBackingCanvas> backingCanvases(const std::vector<Lit>& scene, const std::vector<Rect>& coveredFrames,
                                                  double screenHeight);
bool stackShowsBacking(const std::optional<WindowStackSnapshot>& stack, const WindowInfo& owner, std::uint32_t panelNumber,
                       std::int32_t ownPid);
// Window transition geometry.
std::vector<Rect> transitionPieces(const std::optional<std::vector<Rect>>& pieces, const std::vector<Rect>& coveredFrames,
                                   const Rect& frame);

} // namespace nokto
