#pragma once

// The hub (src/hub/): `Controller` drives the subsystems below it and holds their state structs; the
// neighbours it asks are `Providers`, one narrow interface each, declared in the folder that answers it. Its
// member functions are in src/hub/<subsystem>/, one file per topic; its own files (settings, notices, launch,
// the hubs the subsystems ask back) are here. src/program/Composition.cpp composes it.

#include "platform/Platform.h"
#include "hub/AppState.h"
#include "hub/Providers.h"
#include "activity/KeptChoice.h"
#include "status/AutomationCommand.h"
#include "status/StatusMenuActions.h"
#include "status/StatusMenuState.h"
#include "status/StatusPopoverSnapshot.h"
#include "hub/status/StatusState.h"
#include "blackout/BlackoutState.h"
#include "hub/lighting/KeepState.h"
#include "lighting/LightingState.h"
#include "hub/video/VideoState.h"
#include "modes/CustomScene.h"
#include "hub/modes/FollowState.h"
#include "scene/SceneState.h"

#include <memory>

namespace nokto {

class CoversRenderer;
class CustomCovers;
class Overlay;
struct FocusedElement;
struct AccessibilitySwitchOutcome;

// The application's hub: owns the long-lived objects and the runtime state of the black. Its member
// functions are defined in the folder of the subsystem they belong to (ControllerSceneTransaction.cpp in scene/,
// ControllerLighting.cpp in lighting/, ...); its state is one plain struct per subsystem, declared in that
// subsystem's folder.
class Controller {
public:
    // The providers must all be set (see composeProgram); the controller keeps references to them.
    Controller(const Platform& platform, const Providers& providers);
    ~Controller();
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    const Platform& platform() const { return m_platform; }

    // The neighbours the hub asks.
    BlackOverlay& blackOverlay() const { return *m_providers.overlay; }
    Modes& modes() const { return *m_providers.modes; }
    VideoDetection& videoDetection() const { return *m_providers.video; }
    ActivityMonitor& activity() const { return *m_providers.activity; }
    ScreenEdges& screenEdges() const { return *m_providers.edges; }
    AccessibilityActions& accessibility() const { return *m_providers.accessibility; }
    AppWindows& appWindows() const { return *m_providers.windows; }
    StatusItem& statusItem() const { return *m_providers.statusItem; }
    Updates& updates() const { return *m_providers.updates; }
    GpuEffects& gpuEffects() const { return *m_providers.gpu; }
    ProgramHost& host() const { return *m_providers.host; }
    Appearance& appearance() const { return *m_providers.appearance; }
    // Whether the user asked the desktop for flat surfaces: reduced transparency, increased contrast, reduced
    // motion or differentiate without colour. Read on each call.
    bool prefersPlainSurfaces() const;

    // --- Application core -------------------------------------------------------------------------------

    // Diagnostics on request: the state snapshot file, the flight dump file and one status line in the log.
    void buildStateSnapshot();
    void writeFlightDump();
    void logStatus();

    AppState app;
    // The black's own panels when the program shows the real black (none when a test fakes the overlay);
    // owned by the composition.
    Overlay* overlay = nullptr;
    CustomCovers* customCovers = nullptr;
    CoversRenderer* coversRenderer = nullptr;

    // Launch: turns the inert controller into the running program, once.
    void applicationDidFinishLaunching();
    // Its steps: the workspace's, the displays', our own windows' moves and the tool's notices observed, the
    // delayed start-up work scheduled, and the start line.
    void observeWorkspace();
    void handleWorkspaceEvent(WorkspaceEvent event, const std::optional<RunningApp>& runningApp);
    void observeDisplaysAndTool();
    void scheduleDelayedStartupWork();
    // The end of the launch: the start line, then automation URLs are taken. The line lists the installed
    // browsers, so it waits for the refresh under way (at most a few seconds).
    void finishLaunchAfterBrowsers();
    void finishLaunch();
    void logStartLine();
    // The clean-up at quit; `terminationRequested` also ends the process with status 0.
    void prepareForQuit();
    void terminationRequested();
    // The global and local monitors of mouse-up and drags that keep the holes on dragged windows.
    void installDragMonitors();
    // Another copy (or the desktop) opened the program again while it runs.
    bool applicationShouldHandleReopen();

    // Automation URLs: the first of a batch is handled, or kept until launch is complete.
    void receiveAutomationURLs(const std::vector<std::string>& urls);
    void handleAutomationURL(const std::string& url);

    // Session and display notices.
    void handleScreensAwake(const std::string& notificationName);
    void sweepLeftoverBlack();
    void screenLockedNotice();
    void screenUnlockedNotice();
    void displaysAsleepNotice();
    // Someone set the system clock: moments of input seen later than the new time are taken as now, and a
    // pause that is due by the new time ends.
    void clockChangedNotice();
    void statusRequested(const std::optional<std::string>& text);
    void newsHookReceived(const std::optional<std::string>& text);
    void workFocusToggle();

    // Applying changed settings.
    void takeAppliedSettings();
    void defaultsChanged();
    void applyModeSettings();
    void applyWindowSettings();
    void applyLitAppSettings();
    // Applies a window-settings change that the locked screen or sleeping displays held back.
    void applyOwedWindowSettings();

    // Pause end and housekeeping.
    bool endPauseIfDue();

    // The known browsers: refreshed off the main thread (at launch and every 300 s), and the set the start
    // line lists.
    void scheduleBrowserRefresh();
    void browsersRefreshed();
    std::vector<std::string> installedBrowsers();

    // Applying changed window settings inside a scene transaction: re-lays the lit scene, chooses the kept
    // window anew and has the video mover centre or restore the kept video window.
    void centerMediaWindow(bool screensChanged, bool litChanged, bool keepLastUsed, bool videoChanged,
                           bool centerVideo);
    // Forgets the found video of the kept window and the extra videos, when the video cut no longer needs them.
    void forgetFoundVideo();
    // The lit-app settings changed while black: the kept and always-lit windows are read again.
    void refreshKeptWindow();

    // --- Black overlay ----------------------------------------------------------------------------------

    // --- Scene engine -----------------------------------------------------------------------------------

    SceneState scene;

    // Window-scene transactions: one window-list read per outermost transaction, reused by nested ones.
    bool sceneTransaction(bool includeOwnWindows, bool maintain, bool recovering, const std::function<void()>& body);
    bool withWindowScene(const std::function<void()>& body);
    bool withWindowSceneUnmaintained(const std::function<void()>& body);
    bool withWindowSceneFlagged(bool includeOwnWindows, const std::function<void(bool)>& body, bool flag);
    bool withWindowSceneForDragTracking();
    // Transactions opened later by delayed work; they do nothing once the controller is gone.
    std::function<void()> runSceneTransactionForNewWindow(std::shared_ptr<bool> handled, std::function<void()> body);
    std::shared_ptr<const Windows::Snapshot> acquireWindowScene(bool includeOwnWindows);
    void endSceneTransaction();
    void sceneFailed(const std::string& reason);
    void cancelEntryRetry();
    void resetSceneSuspension();
    bool pointOnSystemCanvas(Point point);
    Windows::Context windowsContext() const;
    void sceneLog(const std::string& text);
    // The black is shown but must not change now: the screen is locked, the displays sleep or it is
    // see-through.
    bool sceneHeld() const;

    // Scene queries; empty outside a transaction.
    std::vector<WindowInfo> sceneWindows() const;
    std::vector<WindowInfo> sceneVisibleWindows() const;
    bool isVisibleSceneWindow(const WindowInfo& window) const;
    // Kept for the held scene until it or the windows set aside from it change; valid until the next call.
    const std::vector<WindowInfo>& foreignVisibleWindows() const;
    std::vector<WindowInfo> sceneSelectableWindows() const;
    std::vector<WindowInfo> sceneOwnOccluders() const;
    std::optional<WindowInfo> sceneWindow(std::uint32_t id) const;
    std::vector<Rect> toScreenRects(const std::vector<WindowRect>& rects) const;
    bool isIgnoredWindow(std::uint32_t id) const;
    void filterSceneOverlays(const Windows::Snapshot& snapshot);
    std::vector<WindowInfo> findScreenOverlays(const std::vector<WindowInfo>& occluders,
                                               const std::vector<std::uint32_t>& order,
                                               const std::unordered_set<std::uint32_t>& ownIDs, std::int32_t ownPid,
                                               const std::vector<Rect>& screens, Seconds now);

    // Main tick.
    void scheduleTick(bool fast);
    void periodicTick();
    // Brings a waiting tick asleep back for its next step: something may have brought work sooner. Unsettled,
    // the mode settings and the whole seconds' housekeeping are due again too: a setting, a mode, a screen,
    // the clock or the trust changed.
    void wakeWaitingTick();
    void unsettleWaitingTick();
    // The steps of one pass of the main tick, in the order it takes them.
    void chooseTickSpeedAndCount();
    void mediaStep(WallTime now, double quiet);
    void tickWhileBlackNotShown(WallTime now, double quiet);
    void startAutomaticBlackOutWhenDue();
    void housekeepingEverySecond();
    // Without Accessibility trust the key monitors and the Escape tap are removed; any input then wakes.
    void removeKeyWatchWithoutTrust();
    // Re-reads who plays media, then takes or releases the keep-screen-on lock.
    void updateMediaNow(double quiet);
    // Whether the kept media can be taken to be watched while the black is shown.
    bool keptMediaWatched() const;
    // Whether the media pass over the black would find and decide what the last one did until a notice comes.
    bool mediaPassSettles() const;

    // Maintenance pass, and its steps in the order it takes them.
    void maintainScene(bool force, bool recovering);
    void noteMovingWindows(const std::vector<WindowInfo>& occluders, Seconds now);
    void restampGeometry(const std::shared_ptr<const Windows::Snapshot>& held);
    void takePreviousBounds(const std::vector<WindowInfo>& occluders);
    bool sameSceneAsLastStamp(const std::shared_ptr<const Windows::Snapshot>& held) const;
    void maintainModeLighting(bool force, const std::vector<WindowInfo>& occluders);
    void followWorkFocusSpots(const std::vector<WindowInfo>& occluders);
    void maintainLitWindows(WallTime now);
    void reportGeometryTiming(Seconds now);
    bool isTokenCurrent(const WindowGeometryRevision::Token& token);
    bool windowTouchesScreens(const WindowInfo& window, const std::vector<ScreenInfo>& screens) const;
    void pruneWindowIDCaches(const std::unordered_set<std::uint32_t>& live);
    // Notes the windows a fresh read of the list holds; a window that left it, or whose number now belongs to
    // another process, is forgotten by every per-window table (its number seen again is a new window).
    void noteListedWindows(const Value& list);
    void forgetWindow(std::uint32_t id);
    // A process that ended is forgotten by every per-process table.
    void forgetProcess(std::int32_t pid);
    // Marks the process as being brought forward by us until `until`; marks already run out are dropped.
    void noteActivatingProcess(std::int32_t pid, WallTime until);
    void resetGeometryStats();
    void zeroGeometryCounters();
    std::vector<ScreenInfo> sceneCoveredScreens() const;
    // The frames of the covered screens (screen coordinates).
    std::vector<Rect> sceneCoveredFrames() const;

    // Per-window going-dark effects.
    bool isSceneEffectClosing(const SceneEffectKey& key) const;
    void completeSceneEffect(SceneEffectKind kind, std::uint32_t id, std::uint64_t nonce, int session);
    void finishSceneEffects();
    void startSceneEffect(const WindowInfo& window, LitBy endingReason);

    // Geometry pulses.
    GeometryMotionDriver& geometryMotion();
    // The black is shown, opaque and neither locked nor asleep: window moves are followed.
    bool blackSettled() const;
    void touchGeometry(bool force);
    void appWindowMoved(std::uint32_t windowNumber);

    // Re-layout after system events and kept-window moves.
    void relayoutBlack(bool reshowCustom);
    void sceneAfterKeptWindowMove(const KeptWindowMove& move);
    void keptWindowMovedBack(const KeptWindowMove& move);
    void recheckVideoWindow(bool success, const std::function<void(bool)>& completion);
    bool isPointerOnVideoControls(std::int32_t pid, const std::optional<WindowInfo>& window);

    // --- Blackout lifecycle and exits -------------------------------------------------------------------

    BlackoutState blackout;

    // Scene entry with a bounded retry, and the gate of the automatic black-out.
    void enterScene(const SceneEntryIntent& intent);
    void retrySceneEntry(const EntryRetryContext& carried, int generation, int attempt, Seconds requestedAt);
    void runSceneEntry(double& elapsed, Seconds requestedAt, const SceneEntryIntent& intent);
    BlackoutDelay automaticBlackOutGate();
    VelmMode currentMode() const;
    EntryRetryContext captureEntry(const SceneEntryIntent& intent) const;
    bool entryConditionsHold(const EntryRetryContext& carried) const;

    // Black out and leave the black.
    void blackOut(bool manual, const std::optional<std::string>& demoID = std::nullopt);
    // Whether a modal window of ours (an alert, a file chooser) is open and so holds `what` back; the log
    // says so once while it stays open.
    bool modalWindowHoldsBlackOut(const std::string& what);
    void performBlackOutNow();
    void dismiss(const std::string& reason, SavedWorkFocus saved = SavedWorkFocus::clear,
                 WakeStyle style = WakeStyle::animated, std::function<void()> completion = {});
    // Our panels were taken down outside the hub (by the unblank watchdog while the main thread was stuck):
    // the black that is still thought shown ends at once, as a wake with `reason`.
    // `secondsAgo`: how long before this call the black actually went.
    void blackTakenDownElsewhere(const std::string& reason, Seconds secondsAgo = 0);
    bool isBlackShown() const;
    WakeEffect effectiveWakeEffect() const;
    Seconds effectSeconds(WakeEffect effect, EffectLeg leg) const;
    void clearSavedWorkFocus();

    // Mode entries.
    void startCustom(bool away);
    void startWorkFocus(bool restoring);
    void toggleWorkFocus();
    void changeMode(VelmMode mode);

    // Demos and trials.
    void startTutorialDemo();
    void finishTutorialDemo();
    void finishTourDemo(const std::string& demoID);
    void wakeNowFromSettings();
    void tryEffect(WakeEffect effect);
    void settleTrialEffect();
    // An entry chain ended (success, give-up or cancel): its context and what waited on it go.
    void entryChainEnded();

    // Idle measure and input scope.
    KeyboardActivity keyboardActivity();
    double secondsSinceInput();
    void updateInputScope();
    void notePointerOnCoveredScreen();
    bool keysMonitored();

    // Keyboard watch and Escape three times.
    void reconcileKeyWatch();
    // Both key monitors and the keyboard-level Esc tap are in place.
    bool keyWatchWhole() const;
    void handleTapKey(const InputEvent& event);
    void recordTapKey(std::uint16_t keyCode, bool isScreenshotChord);
    void handleGlobalKey(const InputEvent& event);
    void recordGlobalKey(const InputEvent& event);
    void lightTypedWindow(const InputEvent& event, bool onCanvas);
    void handleLocalKey(const InputEvent& event);
    void recordLocalKey(const InputEvent& event);
    void recordMonitoredKey(const InputEvent& event, bool onCanvas);
    bool isVideoControlKey(std::uint16_t keyCode, bool hasModifiers);
    void countEscape(std::uint16_t keyCode, const std::string& source, bool isRepeat);
    void openSettingsAfterEscExit();

    // Clicks on the black and on Custom covers; window drags over the black.
    void blackClicked(Point point);
    void blackDoubleClicked();
    void blackTripleClicked();
    bool customCoverCanClick(Point point);
    void customCoverClicked(Point point);
    void customCoverDoubleClicked();
    void refreshCustomCovers(bool alwaysRelay, bool force);
    void trackWindowDrag(const InputEvent& event);
    std::optional<std::string> windowDescription(std::uint32_t expectedWindow, Point point);

    // Input while black, on every step of the main tick.
    bool handleInputWhileBlack(WallTime now, double idle);
    WakeJudgement inputCountsAsWake(Seconds now);
    // Whether keys are being captured for a screenshot tool's window just opening; such input never wakes.
    bool capturingKeys(Seconds now);
    // Input while black judged as it arrives, between two steps of the tick (ControllerInstantWake.cpp).
    void followWakeWatch();
    void queueWakeCheck();
    void checkWakeNow();
    void refreshAwayVideoPointerGrace(Seconds now);
    // The lifecycle's share of the main tick: the automatic black-out and the input pass.

private:
    // The steps of the input pass, in the order it takes them. `tick` is the main tick's step count as the
    // pass began. The first returns true when input woke the displays or the session and took the black down.
    bool touchWokeAsleepOrLockedBlack(Seconds now, bool seeThrough);
    void noteAwakeAndUnlocked(bool lockedNow);
    void relayoutSeeThroughBlack(long tick);
    bool inputPassInWindowScene(WallTime now, double idle, long tick);
    void pollNewsOnItsStep(long tick);
    // The still black (ControllerStillBlack.cpp): a step where nothing can have changed since the last full
    // one returns at once, on the quarter and whole seconds too while the black lights nothing.
    bool blackStillSinceLastPass(WallTime now, long tick);
    bool nothingChangedSinceStillMark(WallTime now);
    bool blackCanRestStill();
    bool blackLightsNothing() const;
    bool movesUnderBlackLightNothing();
    bool alwaysLitAppRunning() const;
    bool onlyIgnoredChangesSinceStillMark();
    void markStillBlack(WallTime now, std::optional<std::uint64_t> changesBefore,
                        std::optional<std::uint64_t> stackingBefore);
    bool windowsCameOrWentSinceStillMark() const;
    // The tick asleep over a still black (ControllerTickSleep.cpp): no step runs until one has work due or
    // something the still steps watch for changes.
    void observeWindowListForTheTick();
    void sleepTickWhileStill();
    bool tickMaySleep(WallTime now);
    int stepsToNextDueStep(WallTime now) const;
    bool housekeepingSettlesWhileBlack() const;
    void armTickSleep(TickSleep& sleep, int steps, Seconds stepSeconds, void (Controller::*resume)());
    void bringTickSleepForward(TickSleep& sleep, Seconds stepSeconds, void (Controller::*resume)(),
                               int onMultipleOf = 1, Seconds notWithin = 0);
    void wakeSleepingTick();
    void resumeTickFromSleep();
    // The tick asleep while nothing is black (ControllerWaitingTick.cpp): no step runs until one has work due,
    // the idle delay is about to run out, or something that can bring work sooner wakes it.
    void observeMediaSourcesForTheTick();
    void observeTrustForTheTick();
    bool wholeSecondSettles() const;
    bool stayAwakeHasTimeLimit() const;
    void sleepWaitingTick();
    bool waitingTickMaySleep();
    int waitingStepsToNextDueStep();
    void resumeWaitingTick();
    void showCursorOffTheBlack(Point pointer);
    void runQuickSceneScans(long tick);
    void followScreenshotTool();
    void logScreenshotToolWindows();
    void noteCaptureWindowOpening(Seconds now);
    // Stepping away and back in Custom and Work Focus; the Work Focus timer ending takes the black down.
    struct AwayCheck {
        double since = 0;
        double idleDelay = 0;
        bool enabled = false;
        bool back = false;
    };
    void followSteppedAwayAndBack(const WakeJudgement& judged, double since, bool systemUI);
    void followCustomAway(const AwayCheck& check);
    void followWorkFocusAway(const AwayCheck& check);
    bool endWorkFocusOnTimer(WallTime now);
    // The pointer: shown over what stays usable, hidden over the black once it rests.
    void placeCursorOverBlack(Point pointer, bool systemUI);
    double pointerIdleSeconds() const;
    bool pointerOverUsableArea(Point pointer, bool systemUI);
    bool pointerOverCustomWindows(Point pointer);
    // The schedules that run on some steps only, and the lit-window time limit.
    void runMediaAndFocusSchedules(long tick, bool limitReached, bool focus);
    void followFreshInput(WallTime now, double idle, const WakeJudgement& judged, double since, bool focus);
    bool inputIsFresh(Seconds now, const WakeJudgement& judged, double since, bool followLive) const;
    void runVideoAndNewsSchedules(long tick);
    bool litWindowTimeLimitReached(std::int64_t minutes);
    void darkenAtLitWindowTimeLimit(std::int64_t minutes, bool focus);
    void endAllSpots();

public:

    // Focus-mode exits and secure keyboard input.
    bool focusExitsLive();
    bool dictationHUDOnScreen();
    SecureInputOwner secureInputOwner();
    std::optional<std::string> secureTypingNotice();

    // --- Lighting policy --------------------------------------------------------------------------------

    LightingState lighting;

    // Lit parts: the holes of the lit windows, videos, panels, news screens and edge regions.
    std::vector<LitPart> litParts();
    std::vector<LitPart> companionAnchors(const std::vector<LitPart>& parts);
    std::set<std::uint32_t> filterNotCustomClosing(const std::set<std::uint32_t>& numbers);
    std::vector<WindowInfo> foreignWindows(const std::vector<WindowInfo>& windows) const;

private:
    // The steps of the lit parts: Custom mode's, or else the scene's, in the order they are added; both
    // end with a browser's resting bars. `LitShape` shapes the holes of one scene (ControllerLighting.cpp).
    struct LitShape;
    std::vector<LitPart> withRestingBars(std::vector<LitPart> parts);
    std::vector<LitPart> customModeLitParts(const CustomScene& custom);
    std::vector<LitPart> customPartsCutByVideo(double H);
    void addCustomWindowPart(std::vector<LitPart>& out, const LitPart& part, bool first, const std::string& layout,
                             double H);
    std::optional<std::vector<Rect>> customVideoMasks(const LitPart& part);
    void addCustomCompanions(std::vector<LitPart>& out, const CustomScene& custom, double H);
    void addCustomPanels(std::vector<LitPart>& out, double H);
    std::vector<LitPart> sceneLitParts();
    void addKeptWindowParts(std::vector<LitPart>& parts, const LitShape& shape);
    // Always-lit windows (as pinned), news windows and spots.
    std::vector<std::pair<LitBy, WindowInfo>> listedLitWindows() const;
    void addListedWindowParts(std::vector<LitPart>& parts, const LitShape& shape);
    bool litAsKeptOrActive(LitBy by, const WindowInfo& w, bool media) const;
    // True when the pinned media window's stream parts were added in place of the whole window.
    bool addPinnedMediaParts(std::vector<LitPart>& parts, const WindowInfo& w, bool trusted, const LitShape& shape);
    void addCompanionParts(std::vector<LitPart>& parts, const LitShape& shape);
    void addPanelParts(std::vector<LitPart>& parts, const LitShape& shape, const std::vector<ScreenInfo>& covered,
                       bool exitsLive);
    void addOwnWindowParts(std::vector<LitPart>& parts, const LitShape& shape);
    void addNewsScreenParts(std::vector<LitPart>& parts, const std::vector<Rect>& frames);
    void addEdgeRegionParts(std::vector<LitPart>& parts);

public:

    // Laying the lit scene out on the black.
    void applyLitScene();

    // Hit tests and cover rectangles over the current layout.
    std::vector<LitPart> currentLit();
    std::optional<WindowInfo> litWindowAt(Point point);
    std::vector<Rect> transitionCovers(std::optional<LitBy> except, std::uint32_t window);
    void relayOnCoversChange();

    // Media lighting rules.
    std::vector<WindowRect> streamLitParts(const WindowInfo& window, const std::optional<WindowRect>& video);
    std::vector<WindowInfo> mediaVideoWindows();
    std::vector<WindowInfo> allMediaWindows();
    std::vector<WindowInfo> floatingPlayerWindows();
    // Whether the process is a known browser, by its app's identifier.
    bool isBrowserApp(std::int32_t pid);
    // The queue every element-tree read runs on, made when first asked for.
    TaskQueue& accessibilityQueue();
    // Asks the app once for its element tree (browsers build it only when asked), on that queue.
    void prepareAppAccessibility(std::int32_t pid);

    // The lit set and Follow spots.
    bool isLit(std::uint32_t window, std::optional<LitBy> except = std::nullopt);
    bool isLitFamily(std::uint32_t window, WallTime now);
    bool lightWindow(const WindowInfo& window, WallTime at, const std::string& who,
                     const std::optional<std::vector<WindowInfo>>& raiseOver, LightingAnimation animation);
    void raiseSpot(const WindowInfo& window, const std::vector<WindowInfo>& stack);
    bool typedRecently(double seconds);

    // New windows and the per-scene lighting pass.
    void resetSceneState();
    void sceneLightingPass(WallTime now);
    void admitNewWindow(std::int32_t pid, bool& handled, const NewAppFacts& facts);
    bool isKeepRefused(const WindowInfo& window);

private:
    // The steps of the per-scene lighting pass, in the order it takes them.
    void startSeenWindows(const std::vector<WindowInfo>& selectable, const std::set<std::uint32_t>& sent);
    void rememberSceneWindows(const std::vector<WindowInfo>& selectable);
    // What tells, once per pass, whether a window that appeared was opened by the user.
    struct NewWindowCues {
        const std::vector<ScreenInfo>& covered;
        double H = 0;
        std::int32_t own = 0;
        std::optional<RunningApp> front;
        bool edgeActivity = false;
        bool typing = false;
        bool recentInput = false;
        bool agentMode = false;
        std::set<std::uint32_t> openSpots;
        std::vector<WindowInfo> companions;
    };
    void lightNewWindows(WallTime now, const std::vector<WindowInfo>& selectable, const std::vector<ScreenInfo>& covered);
    NewWindowCues newWindowCues(WallTime now, const std::vector<ScreenInfo>& covered);
    bool isUnseenUserWindow(const WindowInfo& w, const NewWindowCues& cues, WallTime now);
    bool openedByUser(const WindowInfo& w, const NewWindowCues& cues);
    void lightNewWindow(WallTime now, const WindowInfo& w, const std::set<std::uint32_t>& openSpots);
    void extendSpotGraces(WallTime now);
    void followLeftoverSpots(WallTime now, const std::vector<WindowInfo>& selectable,
                             const std::vector<ScreenInfo>& covered);
    // True when the spot changed: its window went or moved.
    bool followLeftoverSpot(WallTime now, std::uint32_t id, const SpotEntry& entry,
                            const std::vector<WindowInfo>& selectable, const std::vector<ScreenInfo>& covered);
    void dropLeftoverSpot(std::uint32_t id);

public:

    // Heads-up windows of other apps, told apart through accessibility.
    std::set<std::uint32_t> checkHUDWindows();
    // Runs on the check's queue, so it takes what it reads rather than the controller.
    static bool isSystemHUDWindow(const Accessibility& trust, AccessibilityActions& reader, std::int32_t pid,
                                  const WindowRect& bounds);
    void hudCheckDone(const WindowInfo& window, bool isHUD);

    // A drag resting on a dark window lights (Follow) or reveals (Custom) it; a mouse-up ends the dwell.
    void followDragTarget(DragScope scope, WallTime now, Point point, double pauseSeconds);
    void clearDragHoverTargets();

    // Custom mode: covers over vanished windows, and its lit parts.
    std::vector<Rect> customCoverRects();
    std::vector<LitPart> customLitParts();
    // The running Custom scene: running, away and rest-dark from the black-out's state, the marks from the modes.
    CustomScene customScene();

    // The per-black-out lit windows as a whole: the always-lit list read again, what the lit-window time
    // limit asks of them and its darkening, and every one of them dropped at a wake.
    void refreshAlwaysLitWindows();
    bool keptOrAlwaysLit() const;
    std::vector<std::string> alwaysLitOwners() const;
    void darkenKeptAndAlwaysLit();
    void clearLitWindows();

    // Spot hold and expiry.
    void holdSpots(WallTime at);
    bool expireSpots(WallTime now);
    // Whether a spot's window is not going dark; the click raise picks only such spots.
    bool isNotClosing(std::uint32_t window) const;

    // Kept window, pins, pill
    KeepState keep;

    // The pin store and the pill, made once with the controller; the per-black-out keep state cleared.
    void makePinsAndPill();
    void resetKeepSceneState();
    // Following the kept window from scene to scene, and forgetting a video that belonged to another window.
    void checkKeptWindow();
    void dropStaleVideo(const std::optional<WindowInfo>& previous);
    // The kept window's video search: when it is due, what it carries, one at a time.
    void findKeptVideo();
    void keptVideoOutcome(const KeptVideoRequest& request, const std::optional<KeptVideoOutcome>& outcome);
    // What of the kept window a search result lights (src/video/ControllerKeptVideoLighting.cpp), and the
    // results of the scan beside it (src/video/ControllerExtraVideoResults.cpp).
    bool cropPolicyCurrent(int generation);
    void lightKeptVideo(const KeptVideoRequest& request, const KeptVideoOutcome& result);
    void revealLitVideo(const WindowRect& videoFrame, const WindowInfo& window);
    void applyExtraVideoResults(const ExtraVideoRequest& request, const ExtraVideoOutcome& result);
    // Always lit now, and the windows the pill may stand for.
    std::vector<WindowInfo> refreshAlwaysLitNow();
    std::vector<std::pair<WindowInfo, Rect>> keptPillCandidates();
    // Windows lit beside the video: the list kept current, their videos carried and scanned.
    void litBesidesVideo();
    void scanExtraVideos();
    void extraVideoOutcome(const ExtraVideoRequest& request, const ExtraVideoOutcome& outcome);
    // Pins: their changes followed while black, and the lit windows read again after a change of Space.
    void pinsChanged();
    void keptWindowsChanged();
    void reportNoWindowToPin();
    void unpinAll();
    // The kept-window pill and its actions.
    void placeKeptWindowPill(WallTime now);
    bool pillStillWanted(const std::vector<std::pair<WindowInfo, Rect>>& candidates,
                         const std::vector<ScreenInfo>& screens);
    void pillBlackOut(const WindowInfo& window, BlackOutScope scope);
    std::optional<std::pair<WindowInfo, std::string>> keptAppName();
    void blackOutKeptFromMenu(std::optional<std::uint32_t> windowNumber, BlackOutScope scope);
    // Keep last used.
    void keepLastUsed();
    std::optional<WindowInfo> lastUsedCandidate();
    void lastUsedWindow(Point point);
    // The share of the main tick: the pill off the black, pins checked every 10 s, last used every second.
    void keepTick();

    // --- Modes and pickers ------------------------------------------------------------------------------

    FollowState follow;

    // Follow the mouse: the spots kept in step with the window list, and the clicked window lit, raised and
    // its text field focused (src/modes/ControllerFollow*.cpp).
    void followPointer(bool active);
    void followClick(Point point, const std::string& who);
    void checkClickReachesSpot(std::uint32_t id, const std::string& owner);
    void raiseClickedWindow(Point point);
    void logSpotRaise(const WindowInfo& window, const std::vector<WindowInfo>& wasUnder, const std::string& how);
    // Clicks that reach other apps' windows while the black is shown (the global left-mouse-down monitor).
    void handleGlobalClick(Point point);
    bool noteVideoControlClick(Point point);
    void noteClickedWindow(Point point);
    // Window drags and pointer motion over the black, on the geometry pulses.
    void pointerMotionTick(WallTime now);
    void updateWindowDrag();
    bool highRateWindowDrag();
    void updateDragHoverTarget(WallTime now);
    // Work Focus lighting, the active window and a window the user takes into use.
    void applyWorkFocusLighting();
    void trackActiveWindow();
    bool activeWindowTrackDue();
    std::vector<WindowInfo> workFocusLitWindows(const std::vector<WindowInfo>& windows,
                                                const std::vector<ScreenInfo>& screens);
    void lightWindowInUse(const WindowInfo& window, WallTime at, const std::string& who, double hold);
    bool isVideoHoleUnderPointer(const WindowInfo& window, std::int32_t pid);
    void workFocusAwayChanged(bool away);
    // Re-enters an interrupted Work Focus (one saved at the last quit too) or Custom mode when it can.
    void resumePendingMode();
    // A key-down while black in a focus mode lights the window typed into.
    void lightTypingWindow(std::int32_t pid, const InputEvent& key, WallTime now);
    // A spot that is not kept by anything else goes dark with the going-dark transition; false when nothing of
    // its window shows and it ended at once.
    bool sendSpotDark(std::uint32_t id, const WindowInfo& window);
    void playSpotGoingDark(std::uint32_t id, const WindowInfo& window, const Rect& frame, const std::vector<Rect>& pieces);

    // --- Video detection --------------------------------------------------------------------------------

    // --- Activity monitoring ----------------------------------------------------------------------------

    // Who plays media now, read afresh, without the processes whose media the user sent dark; callers store
    // it in `lighting.mediaNow`.
    MediaNow readMediaNow();

    // The media window kept lit (ControllerMediaKeep.cpp): the best choice now (it stores a fresh media
    // reading), the refusal pass, the refresh after a keep setting changed and following the media while
    // black.
    KeptChoice mediaKeptWindow();
    void chooseCallWindow();
    void refreshKept();
    void updateMediaKeep();
    void pruneDarkMedia();
    bool isPIPAgent(std::int32_t pid) const;

private:
    std::vector<WindowInfo> mediaCandidates();
    // Ends the spots of windows dismissed from the pill while the pointer is still on them; true when any ended.
    bool followPillCursorMarks();
    std::optional<KeptChoice> lastUsedBusyChoice(const std::vector<WindowInfo>& candidates);
    std::string mediaReason(std::int32_t pid, const char* fallback) const;
    void switchKept(const WindowInfo& next, const std::string& reason, const std::optional<WindowInfo>& previous);
    void releaseSilentDarkMedia();
    void revealWindow(const WindowInfo& window, const Rect& frame);
    // The steps of lighting the kept window's video.
    std::optional<std::string> keptDarkReason(const WindowInfo& window, const KeptVideoOutcome& result);
    void moveKeptToVideoWindow(const WindowInfo& from, const WindowInfo& to, const VideoFinder::Found& video,
                               bool videoLeftAlone);
    void lightKeptChat(const WindowInfo& window, const std::optional<WindowRect>& chat);
    void darkenKeptVideoWindow(const WindowInfo& window, const std::string& reason, const KeptVideoRequest& request,
                               bool changed, bool pending);
    void lightFoundKeptVideo(const WindowInfo& window, const KeptVideoOutcome& result, bool changed, bool pending);
    bool applyExtraSwitch(const ExtraVideoOutcome& result, const WindowInfo& window,
                          const std::map<std::uint32_t, WindowGeometryRevision::Token>& tokens, WallTime now);
    bool applyExtraWindowResult(const ExtraVideoOutcome& result, const WindowInfo& window);

public:
    // Dictation (ControllerDictation.cpp): the start grace after the microphone is taken, the dictation
    // window, the window microphone use keeps lit and its lighting.
    void startDictationGrace(Seconds now);
    bool dictationLitSeconds();
    std::optional<WindowInfo> micKeepsCallsLit();
    void updateDictationLighting();

    // The kept video's page left and the kept video kept uncovered (ControllerVideoUncover.cpp).
    void exitVideoNavigation(std::uint32_t window, bool startPage, bool appSilent, WallTime at, bool keptStopped);
    void sendPanelsBehindVideo();

    // The browser navigation watch (src/video/ControllerBrowserNavigation.cpp).
    VideoState videoState;
    void readBrowserNavTitles();
    void browserTitlesRead(int session, const std::map<std::uint32_t, std::int32_t>& pids,
                           const std::map<std::uint32_t, std::string>& titles);
    std::vector<WindowInfo> browserWindowsToWatch();
    bool browserWindowVisibleEnough(const WindowInfo& window, const std::vector<WindowInfo>& visible);
    // The frontmost browser's text focus (src/video/ControllerBrowserFocus.cpp): read on the accessibility
    // queue at most every 0.5 s per app; an invalidation drops a read in flight and makes the next pass read
    // at once.
    void refreshBrowserFocus(WallTime now);
    void browserFocusRead(int revision, std::int32_t pid, const FocusedElement& focus);
    void invalidateBrowserFocus();

private:
    bool navigatedWindowCounts(const WindowInfo& window, bool isKept);
    bool releaseKeptOnNavigation(const WindowInfo& window, bool startPage, bool appSilent);
    std::vector<WindowInfo> windowsOverKept(const std::vector<WindowInfo>& order, const WindowRect& target,
                                            bool skipActive);
    void sendOwnWindowsBehindVideo(const WindowRect& target);

public:

    // --- Screen edges -----------------------------------------------------------------------------------

    // --- Effects ----------------------------------------------------------------------------------------

    // --- Status menu, popover and triggers --------------------------------------------------------------

    StatusState status;

    // Menu commands and pausing.
    void pauseFor(int minutesTag);
    void toggleEnabled();
    void setPausedUntil(const std::optional<WallTime>& end);
    void clearSceneFailure();
    void blackOutNow();
    void toggleStayAwake();
    void toggleAgentMode();
    void chooseAway();
    void toggleFocus();
    void toggleSpotlight();
    void showSettings();
    // "Allow…": turns the desktop's accessibility on, and says what happened.
    void askAccessibilityPermission();
    void accessibilitySwitched(const AccessibilitySwitchOutcome& outcome);
    // A switch set but still reading off is given until `deadline` (uptime) to read on before it counts as failed.
    void awaitAccessibilitySwitch(const AccessibilitySwitchOutcome& outcome, Seconds deadline);
    void reportAccessibilitySwitch(const AccessibilitySwitchOutcome& outcome);
    void showOnboarding();
    void checkForUpdatesFromMenu();
    void installUpdateFromMenu();
    void toggleFrontWindowPin();
    // The menu's commands that hand over to other subsystems.
    void showCustomPicker();
    // Choosing Custom on screen, from the menu, the quick panel or the Custom page: Custom is chosen first
    // when another mode is, started when it does not run yet, then its picker shown.
    void openCustomPicker();
    void startCustomAndPresentPicker();
    // The window picker: from the menus without a caption, from a settings page with one.
    void showPicker();
    void openWindowPicker(const std::optional<std::string>& context);
    void blackOutKeptOnceFromMenu(std::optional<std::uint32_t> windowNumber);
    void blackOutKeptAlwaysFromMenu(std::optional<std::uint32_t> windowNumber);

    // The status menu, built afresh on each opening, and the one-line status text it opens with.
    Menu menuNeedsUpdate();
    StatusMenuState statusMenuState();
    StatusMenuActions statusMenuActions();
    std::string statusText();
    // Whether the front window of the last front app is pinned.
    bool frontWindowPinned();

    // The quick panel's bridge (ControllerQuickPanel.cpp): the snapshot it shows, the actions it sends, the
    // wake it asks for, and its kept-window buttons, which act on the window its card named.
    StatusPopoverSnapshot statusSnapshot();
    void performStatusAction(const StatusPopoverAction& action);
    void wakeFromQuickPanel();
    void blackOutKeptFromPanel(bool always, std::optional<std::uint32_t> windowNumber);
    // Without accessibility trust, a mode that needs it is on.
    bool quickPanelNeedsAccessibility() const;

    // Carries out one accepted automation command.
    void performAutomation(AutomationCommand command);

    // The tool's agent hook: an AI coding agent waits for the person.
    void agentHookReceived(const std::optional<std::string>& text);
    // Another app came to the front; the follow-up it shares with a launch while black, which gives the
    // app's new window four timed chances to be lit.
    void frontAppChanged(std::int32_t pid);
    void appActivated(std::int32_t pid);
    // Screens connected, removed or changed; whether every display sleeps (unforced: only while taken to).
    void screensChanged();
    bool allDisplaysAsleep(bool force);

private:
    Platform m_platform;
    Providers m_providers;
    // Delayed work holds this weakly: it runs only while the controller lives.
    std::shared_ptr<bool> m_alive;

public:
    // Liveness token for delayed work: `std::weak_ptr<bool> alive = lifetime();` and check `alive.lock()`.
    std::weak_ptr<bool> lifetime() const { return m_alive; }
    // The same token as a check to call: true while the controller lives.
    class AliveCheck {
    public:
        explicit AliveCheck(std::weak_ptr<bool> alive) : m_alive(std::move(alive)) {}
        bool operator()() const {
            const auto alive = m_alive.lock();
            return alive && *alive;
        }

    private:
        std::weak_ptr<bool> m_alive;
    };
    AliveCheck aliveCheck() const { return AliveCheck(m_alive); }
};

} // namespace nokto
