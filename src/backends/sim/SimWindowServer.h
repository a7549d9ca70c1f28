#pragma once

#include "backends/sim/SimRunLoop.h"
#include "backends/sim/SimScreens.h"
#include "platform/Panels.h"
#include "platform/WindowList.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sys/types.h>

namespace nokto {

// Another application's window as the test places it.
struct SimWindowSpec {
    pid_t pid = 0;
    std::string owner;
    std::string title;
    WindowRect bounds;               // window-server coordinates (top-left origin, y down)
    int layer = WindowLayers::normal;
    double alpha = 1;
    Color color = {0.2, 0.4, 0.8, 1};
    bool onScreen = true;
    bool passesClicks = false; // a see-through overlay: hit tests pass through it
};

// One of our panels as the simulated window server holds it.
struct SimPanel {
    PanelConfig config;
    std::uint32_t number = 0;
    std::optional<PanelShape> shape;
    std::optional<Drawing> drawing;
    double alpha = 1;
    bool visible = false;
    std::size_t calls = 0; // platform calls made on this panel
    std::function<void(const MouseEvent&)> mouseHandler;
};

// What lies front-most at a point, for clicks.
struct SimHit {
    enum class Kind { desktop, panel, window };
    Kind kind = Kind::desktop;
    PanelId panel = 0;
    std::uint32_t windowNumber = 0;
};

// The window server of the simulated desktop: other apps' windows and our panels in one stacking, the window
// list read from it, and a picture of what a user would see.
//
// Stacking: every window and panel has a level (a window's layer and a panel's level are one scale); an entry
// of a higher level is always in front of every entry of a lower one. Within a level the entry ordered last is
// in front. A new window comes in front of its layer; `orderFront` puts a panel in front of its level.
// `orderRelative` puts a panel directly above or below the target when both share a level; when they do not,
// the panel keeps its level and goes as near the target as that allows (the bottom of its level for a target
// below it, the top for a target above it). A target of 0 means the front of the panel's level (above) or its
// back (below). A target that is gone or not shown changes nothing, as the real window server refuses it.
//
// Window list: records front to back with the keys of `WindowKeys`; our visible panels are listed too, owned
// by "Nokto" with our own pid, their level as layer and their frame flipped into window-server coordinates.
//
// Picture: one pixel per point, the union of the screens, row 0 at the top; outside every screen is clear.
// The desktop is `desktopColor`; windows are rectangles of their colour at their alpha; a panel paints its
// background (or its drawing) inside its shape at its alpha. Drawing items are rasterised except text; strokes
// lie inside their rectangle. Corner pieces are exact: a pixel is painted when its centre lies in the corner
// square and outside the quarter disc.
//
// Clicks: the front-most visible panel whose shape holds the point and that does not ignore the mouse takes
// the click (whatever its alpha); else the front-most on-screen window whose bounds hold it and that does not
// pass clicks.
//
// The picture and what a probe reads at a point are drawn in SimWindowServerPicture.cpp, from what
// SimPanelPaint.h says a panel paints.
class SimWindowServer final : public WindowList, public Panels {
public:
    static constexpr Color desktopColor = {0.5, 0.5, 0.5, 1};
    static constexpr const char* ownOwnerName = "Nokto";

    SimWindowServer(SimRunLoop& runLoop, const SimScreens& screens, std::function<pid_t()> ownPid);
    ~SimWindowServer() override;
    SimWindowServer(const SimWindowServer&) = delete;
    SimWindowServer& operator=(const SimWindowServer&) = delete;

    // WindowList. Each call of `onScreenWindows` counts as one read of the list.
    Value onScreenWindows() override;
    Value windowRecord(std::uint32_t windowNumber) override;
    // Raised by every change of a window, a raw record, the stacking or a panel; none while a panel's alpha
    // animates (its record changes with time) or the list fails.
    std::optional<std::uint64_t> changeCount() override;
    std::optional<std::uint64_t> stackingChangeCount() override;
    void observeChanges(std::function<void(WindowListChange)> observer) override {
        m_changesObserver = std::move(observer);
    }
    // Hit test from the front, or from behind `below`: panels that take the mouse and windows that do not
    // pass clicks, by their shape or bounds. 0 when nothing takes the point.
    std::optional<std::uint32_t> windowNumberAt(WindowPoint point, std::uint32_t below) override;
    // One rectangle of another app's window: its scripted picture (else its colour), one pixel per point,
    // transparent outside the window. None for anything else, while the list fails, and while the window's
    // captures are made to fail.
    std::optional<WindowImage> windowImage(std::uint32_t windowNumber, const WindowRect& area) override;
    bool captureAllowed() override { return m_captureAllowed; }
    int restackAbove(std::uint32_t windowNumber) override;
    int restackBelow(std::uint32_t windowNumber) override;

    // Panels
    PanelId create(const PanelConfig& config) override;
    void destroy(PanelId id) override;
    std::uint32_t windowNumber(PanelId id) const override;
    void setFrame(PanelId id, const Rect& frame) override;
    Rect frame(PanelId id) const override;
    void setLevel(PanelId id, int level) override;
    int level(PanelId id) const override;
    void setTitle(PanelId id, const std::string& title) override;
    void setShape(PanelId id, std::optional<PanelShape> shape) override;
    void setBackground(PanelId id, Color color) override;
    void setDrawing(PanelId id, std::optional<Drawing> drawing) override;
    void setIgnoresMouse(PanelId id, bool ignores) override;
    void setAlpha(PanelId id, double alpha) override;
    // The alpha read during an animation is the value reached so far (linear in virtual time).
    double alpha(PanelId id) const override;
    void animateAlpha(PanelId id, double alpha, double seconds, std::function<void()> completion) override;
    void orderFront(PanelId id) override;
    void orderOut(PanelId id) override;
    void orderRelative(PanelId id, PanelOrder order, std::uint32_t windowNumber) override;
    bool isVisible(PanelId id) const override;
    void makeKey(PanelId id) override;
    void setMouseHandler(PanelId id, std::function<void(const MouseEvent&)> handler) override;
    std::vector<PanelId> visiblePanels() const override;
    // The interface's estimate, unless a test hands in a font's own measure (a view test, the desktop's).
    double textWidth(const std::string& text, double fontSize, FontWeight weight) const override {
        return m_textWidth ? m_textWidth(text, fontSize, weight) : Panels::textWidth(text, fontSize, weight);
    }
    void setTextWidth(std::function<double(const std::string&, double, FontWeight)> measure) {
        m_textWidth = std::move(measure);
    }
    // Our own window is a window of the sim (added with `addWindow`) whose layer becomes the level; the
    // stacking keeps it there. Forgetting it gives it back the layer it had.
    void placeOwnWindow(std::uint32_t windowNumber, int level) override;
    void forgetOwnWindow(std::uint32_t windowNumber) override;
    bool isOwnWindow(std::uint32_t windowNumber) const { return m_ownWindowLayers.count(windowNumber) > 0; }
    // Moving a window of our own process tells the handler, on the run loop, as the desktop does.
    void setOwnWindowMovedHandler(std::function<void(std::uint32_t)> handler) override {
        m_ownWindowMoved = std::move(handler);
    }

    // Other apps' windows. Numbers are shared with our panels and never reused by `addWindow`.
    std::uint32_t addWindow(const SimWindowSpec& spec);
    // A window given a number that an earlier, closed window had, as the X server hands numbers out again.
    void addWindowNumbered(std::uint32_t number, const SimWindowSpec& spec);
    const SimWindowSpec* window(std::uint32_t number) const;
    void moveWindow(std::uint32_t number, const WindowRect& bounds);
    void setWindowAlpha(std::uint32_t number, double alpha);
    void setWindowColor(std::uint32_t number, Color color);
    void setWindowTitle(std::uint32_t number, const std::string& title);
    void setWindowOnScreen(std::uint32_t number, bool onScreen);
    void setWindowPassesClicks(std::uint32_t number, bool passes);
    // Moves the window to the front of the new layer.
    void setWindowLayer(std::uint32_t number, int layer);
    void raiseWindow(std::uint32_t number);
    void lowerWindow(std::uint32_t number);
    // Removes a window or a raw record.
    void closeWindow(std::uint32_t number);
    void closeWindowsOf(pid_t pid);
    // Overrides one field of a window's record (for malformed records); the override outlives later moves.
    void setWindowField(std::uint32_t number, const std::string& key, const Value& value);
    void eraseWindowField(std::uint32_t number, const std::string& key);
    // An arbitrary record listed in front of the given layer; it is never drawn and never clicked.
    std::uint32_t addRawRecord(const Value& record, int layer = WindowLayers::normal);

    void setWindowListFails(bool fails) {
        m_listFails = fails;
        noteChanged();
    }

    // Captures. A scripted picture covers the window's bounds, one pixel per point (window-local), and
    // stays when the window moves; a picture of another size is stretched over it.
    void setWindowPicture(std::uint32_t number, WindowImage picture);
    void setCaptureAllowed(bool allowed) { m_captureAllowed = allowed; }
    void setCaptureFails(std::uint32_t number, bool fails);
    // Called at the start of every capture with the window's number, so a test can act while a scan is
    // in flight.
    void setCaptureObserver(std::function<void(std::uint32_t)> observer) { m_captureObserver = std::move(observer); }
    std::size_t captureCount() const { return m_captures; }

    // Without a compositor (a bare X server) opacity is not shown: every window and panel is drawn opaque,
    // whatever its alpha, and alpha animations end at once. Alpha values still read back as set. Drawings
    // lose their per-pixel alpha too: mostly clear pixels are not drawn, the others opaque over black.
    void setCompositing(bool running) { m_compositing = running; }
    bool compositing() const override { return m_compositing; }
    std::size_t windowListReads() const { return m_listReads; }
    std::size_t windowRecordReads() const { return m_recordReads; }

    // Every shown entry (windows, panels, raw records), front to back, by window number.
    std::vector<std::uint32_t> stackingOrder() const;
    // Our panel's id for a window number, 0 when it is none of ours.
    PanelId panelForNumber(std::uint32_t number) const;
    const SimPanel* panel(PanelId id) const;
    // The panel that takes key presses: made key while it can become key, until it is ordered out or destroyed
    // or another app takes the focus (`resignKey`).
    std::optional<PanelId> keyPanel() const { return m_keyPanel; }
    void resignKey() { m_keyPanel.reset(); }

    // Platform calls made on panels (creation and destruction included), in total and per panel.
    std::size_t panelCallCount() const { return m_panelCalls; }
    std::size_t panelCallCount(PanelId id) const;
    void resetPanelCallCounts();

    SimHit hitTest(Point screenPoint) const;
    // Hands a mouse event to a panel's handler, when it still exists and has one.
    void deliverMouse(PanelId id, const MouseEvent& event);

    Image render() const;
    Color colorAt(Point screenPoint) const;
    bool isBlackAt(Point screenPoint) const;

private:
    enum class EntryKind { window, panel, raw };
    // The list may have changed: counts it and tells the observer.
    void noteChanged(WindowListChange change = WindowListChange::stacking);
    struct ForeignWindow {
        SimWindowSpec spec;
        std::map<std::string, Value> overrides;
        std::set<std::string> erased;
    };
    struct Fade {
        double from = 1;
        double to = 1;
        Seconds start = 0;
        Seconds duration = 0;
        std::uint64_t token = 0;
        std::function<void()> completion;
    };
    struct RawRecord {
        Value record;
        int layer = 0;
    };

    EntryKind kindOf(std::uint32_t number) const;
    int levelOf(std::uint32_t number) const;
    void unstack(std::uint32_t number);
    void stackAtFront(std::uint32_t number);
    void stackAtBack(std::uint32_t number);
    void stackAt(std::size_t index, std::uint32_t number);
    SimPanel* panelFor(PanelId id);
    SimPanel* counted(PanelId id);
    void endFade(PanelId id, bool reachTarget);
    Value recordOf(std::uint32_t number) const;
    // The colour an entry paints at a screen point, with its alpha applied; none where it paints nothing.
    std::optional<Color> paintAt(std::uint32_t number, Point screenPoint) const;
    bool onAnyScreen(Point screenPoint) const;
    // The alpha a window is drawn with.
    double shownAlpha(double alpha) const { return m_compositing ? std::clamp(std::isfinite(alpha) ? alpha : 0.0, 0.0, 1.0) : 1.0; }
    Rect screenRectOf(std::uint32_t number) const;

    SimRunLoop& m_runLoop;
    const SimScreens& m_screens;
    std::function<pid_t()> m_ownPid;
    std::map<std::uint32_t, ForeignWindow> m_windows;
    std::map<std::uint32_t, RawRecord> m_raw;
    std::map<PanelId, SimPanel> m_panels;
    std::map<std::uint32_t, PanelId> m_panelByNumber;
    std::function<void(std::uint32_t)> m_ownWindowMoved;
    std::map<std::uint32_t, int> m_ownWindowLayers; // our own windows placed at a level, with their former layer
    std::map<PanelId, Fade> m_fades;
    std::uint64_t m_changes = 0;
    std::uint64_t m_stackingChanges = 0;
    std::function<void(WindowListChange)> m_changesObserver;
    // Shown entries, back to front, levels never decreasing.
    std::vector<std::uint32_t> m_stack;
    std::uint32_t m_nextNumber = 1000;
    PanelId m_nextPanel = 1;
    std::uint64_t m_nextFadeToken = 1;
    std::optional<PanelId> m_keyPanel;
    bool m_listFails = false;
    bool m_compositing = true;
    std::size_t m_listReads = 0;
    std::map<std::uint32_t, WindowImage> m_pictures;
    std::set<std::uint32_t> m_failingCaptures;
    bool m_captureAllowed = true;
    std::function<void(std::uint32_t)> m_captureObserver;
    std::size_t m_captures = 0;
    std::size_t m_recordReads = 0;
    std::size_t m_panelCalls = 0;
    std::function<double(const std::string&, double, FontWeight)> m_textWidth;
    std::shared_ptr<bool> m_alive;
};

} // namespace nokto
