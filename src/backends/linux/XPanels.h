#pragma once

#include "backends/linux/EwmhWindowList.h"
#include "backends/linux/KeyboardHold.h"
#include "backends/linux/OwnWindowLevels.h"
#include "backends/linux/PanelClicks.h"
#include "backends/linux/RootChildren.h"
#include "backends/linux/ShownPanelWindows.h"
#include "backends/linux/XConnection.h"
#include "platform/Panels.h"
#include "platform/RunLoop.h"

#include <QImage>

#include <map>
#include <memory>

namespace nokto {

// The program's panels as override-redirect X windows. The painted part is the window's XShape bounding
// region (clicks follow the same input region); drawings are painted with QPainter and put on the window.
// While a compositing manager runs (it owns `_NET_WM_CM_S<n>`, watched through XFixes), panels are made with
// a 32-bit ARGB visual and drawings keep their per-pixel alpha; without one a window has no alpha channel,
// so what a drawing leaves mostly clear is cut out of the region and the rest is painted opaque. A panel
// keeps the kind it was made with.
//
// No window manager stacks override-redirect windows, and one that raises a client on a click may put its
// frame above ours, so this keeps the order itself: a panel ordered front stands above every foreign window
// whose layer is at most its level and below those of a higher layer, our panels in level order among
// themselves. Restacks on the root window are watched and the order restored at once. A panel ordered
// relative to another window stays where it was put until it is ordered again.
//
// Our own top-level windows made elsewhere (Qt windows) are managed by the window manager, which ignores
// restacks of its frames by others. Such a window carries its level in the panel level property, so the
// window list and the order above treat it as a window of that layer: panels of a lower level stay below it.
// The window manager is asked to keep it above ordinary windows (the EWMH "above" state, asked again each
// time the window is shown), so raising another app's window does not cover it (OwnWindowLevels).
//
// XPanels.cpp makes, orders and fades the panels and keeps their stacking; XPanelsDrawing.cpp gives them their
// looks (shape, background, drawing).
class OwnWindowMoves;

class XPanels final : public Panels {
public:
    XPanels(XConnection& connection, RunLoop& runLoop, const Clock& clock, EwmhWindowList& windowList);
    ~XPanels() override;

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
    double alpha(PanelId id) const override;
    void animateAlpha(PanelId id, double alpha, double seconds, std::function<void()> completion) override;

    void orderFront(PanelId id) override;
    void orderOut(PanelId id) override;
    void orderRelative(PanelId id, PanelOrder order, std::uint32_t windowNumber) override;
    bool isVisible(PanelId id) const override;
    void makeKey(PanelId id) override;

    void setMouseHandler(PanelId id, std::function<void(const MouseEvent&)> handler) override;

    void placeOwnWindow(std::uint32_t windowNumber, int level) override;
    void forgetOwnWindow(std::uint32_t windowNumber) override;
    void setOwnWindowMovedHandler(std::function<void(std::uint32_t)> handler) override;

    std::vector<PanelId> visiblePanels() const override;
    double textWidth(const std::string& text, double fontSize, FontWeight weight) const override;

    // Whether a compositing manager runs as last told, so panels made now get an alpha channel.
    bool compositing() const override { return m_compositing; }

    // Puts our panels back in their order when foreign windows moved above or below them; true when it had
    // to restack. Runs by itself after restacks; callable directly.
    bool restoreOrder();

    // Keeps `shown` told which of our windows are mapped, for the unblank watchdog.
    void reportShownWindowsTo(ShownPanelWindows* shown);
    // Panels that the watchdog unmapped while the main thread was stuck are no longer counted as visible, so
    // ordering them front maps them again.
    void forgetPanelsUnmappedElsewhere();

private:
    enum class Placement { levelOrder, relative };
    std::unique_ptr<OwnWindowMoves> m_ownWindowMoves;

    struct Fade {
        double from = 1;
        double to = 1;
        Seconds start = 0;
        Seconds duration = 0;
        std::unique_ptr<Timer> timer;
        std::function<void()> completion;
    };

    struct Panel {
        xcb_window_t window = 0;
        bool argb = false; // made with the ARGB visual: its pixels carry alpha
        PanelConfig config;
        std::optional<PanelShape> shape;
        std::optional<Drawing> drawing;
        QImage picture;
        std::vector<xcb_rectangle_t> drawnRects; // the drawing's opaque pixels
        std::optional<std::uint32_t> paintedColour; // a one-colour drawing shown as the window's background
        double alpha = 1;
        bool visible = false;
        Placement placement = Placement::levelOrder;
        std::optional<Fade> fade;
        std::function<void(const MouseEvent&)> mouseHandler;
    };

    void findArgbVisual();
    void watchCompositor();
    bool compositorFollowed() const;
    Panel* find(PanelId id);
    const Panel* find(PanelId id) const;
    PanelId panelOf(xcb_window_t window) const;
    void applyGeometry(Panel& panel);
    // Which of a panel's shapes to send again. The input shape alone changes no clipping, where the
    // bounding one makes the server work out again every window below the panel.
    enum class ShapeKinds { boundingAndInput, inputOnly };
    void applyShape(Panel& panel, ShapeKinds kinds = ShapeKinds::boundingAndInput);
    void applyAlpha(Panel& panel, double alpha);
    void render(Panel& panel);
    void paintWithBackground(Panel& panel, std::uint32_t colour, int width, int height);
    void restoreBackground(Panel& panel);
    void putPicture(const Panel& panel);
    void finishFade(Panel& panel);
    void stepFade(PanelId id);
    void insertInLevelOrder(PanelId id);
    // A foreign window came or moved among the root's children: our panels' order is checked after the
    // current events, at once where the window may cover one of them, a moment later where it stands below.
    void scheduleRestore(xcb_window_t changed);
    bool changesOnlyBelowOurPanels(const std::vector<xcb_window_t>& changed) const;
    void restoreSoon();
    void restoreNow();
    void handleEvent(const xcb_generic_event_t& event);
    void deliverMouse(xcb_window_t window, MouseEvent event);
    void mapPanel(Panel& panel);

    XConnection& m_connection;
    RunLoop& m_runLoop;
    const Clock& m_clock;
    EwmhWindowList& m_windowList;
    std::map<PanelId, Panel> m_panels;
    OwnWindowLevels m_ownWindows{m_connection, m_windowList};
    std::vector<PanelId> m_levelOrder; // visible panels in level order, bottom to top
    PanelId m_nextId = 1;
    SubscriptionId m_listener = 0;
    bool m_restorePending = false;
    std::vector<xcb_window_t> m_changedWindows; // foreign windows changed since the check was scheduled
    std::unique_ptr<Timer> m_restoreSoon;
    // Automatic restores within the current second: another program that keeps raising itself over ours
    // must not make the two of us restack without end.
    Seconds m_restoreWindowStart = 0;
    int m_restoresInWindow = 0;
    PanelClicks m_clicks;
    xcb_visualid_t m_argbVisual = 0;
    xcb_colormap_t m_argbColormap = 0;
    bool m_compositing = false;
    std::optional<std::uint8_t> m_xfixesEventBase;
    RootChildren m_rootChildren{m_connection};
    KeyboardHold m_keyboard{m_connection, m_runLoop};
    std::shared_ptr<bool> m_alive;
    ShownPanelWindows* m_shown = nullptr;
};

} // namespace nokto
