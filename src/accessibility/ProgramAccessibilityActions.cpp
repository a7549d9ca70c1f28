/*
 * Reads and acts on windows that belong to other processes. Tree reads and raising run on the
 * caller's thread, the tree read within a time budget; the text field work goes to `m_queue`, and
 * its answer comes back through the run loop. Queued tasks hold references to the platform's
 * objects and not to this object, so the platform must outlive the queue. Posted answers see
 * `m_alive` through a weak pointer, which keeps them from calling back once the object is being
 * destroyed.
 */
#include "accessibility/ProgramAccessibilityActions.h"

#include "accessibility/TextFieldSearch.h"
#include "edges/SystemUITree.h"
#include "video/ElementReads.h"

#include <cmath>

namespace nokto {

namespace {

constexpr Seconds elementTimeout = 0.25;
// Counted from before the window list is read: an app that takes 0.15 s to list its windows leaves
// 0.1 s for the trees.
constexpr Seconds hudCheckBudget = 0.25;
constexpr Seconds hudApplicationTimeout = 0.15;
constexpr Seconds hudWindowTimeout = 0.12;
// A window with this many children or more is no heads-up window; its children are not read.
constexpr std::size_t hudWindowChildLimit = 5;

std::vector<AXElement> applicationWindows(Accessibility& ax, pid_t pid) {
    const AXRead read = ax.readAttributes(ax.applicationElement(pid), {"AXWindows"}, hudApplicationTimeout);
    if (read.status != AXStatus::ok || read.values.size() != 1)
        return {};
    const auto* windows = std::get_if<std::vector<AXElement>>(&read.values[0]);
    return windows ? *windows : std::vector<AXElement>();
}

// Each value may differ by less than 4: an x of 100 matches 103.9 but not 104.
bool framesMatch(WindowPoint position, Size size, const WindowRect& bounds) {
    return std::fabs(position.x - bounds.x) < 4 && std::fabs(position.y - bounds.y) < 4 &&
           std::fabs(size.width - bounds.width) < 4 && std::fabs(size.height - bounds.height) < 4;
}

// The tree of one window element whose frame is `bounds`: its children read as bounded node trees under
// the walk's deadline. None when the element is another window or any read fails.
std::optional<HUDNode> hudTreeOfWindow(Accessibility& ax, const Clock& clock, AXElement window,
                                       const WindowRect& bounds, Seconds deadline) {
    const AXRead read = ax.readAttributes(
        window, {"AXRole", "AXSubrole", "AXPosition", "AXSize", "AXChildren"}, hudWindowTimeout);
    // The indices below follow the order of the requested names, so all five values must be there.
    if (read.status != AXStatus::ok || read.values.size() != 5)
        return std::nullopt;
    const auto* position = std::get_if<WindowPoint>(&read.values[2]);
    const auto* size = std::get_if<Size>(&read.values[3]);
    if (!position || !size || !framesMatch(*position, *size, bounds))
        return std::nullopt;
    // A missing child list counts as no children: the window still gives a tree of the root alone.
    const auto* children = std::get_if<std::vector<AXElement>>(&read.values[4]);
    if (children && children->size() >= hudWindowChildLimit)
        return std::nullopt;
    HUDNode root;
    if (const std::string* role = axText(read.values[0]))
        root.role = *role;
    if (const std::string* subrole = axText(read.values[1]))
        root.subrole = *subrole;
    root.size = *size;
    int reads = 0;
    for (AXElement child : children ? *children : std::vector<AXElement>()) {
        auto node = readHUDNode(ax, clock, child, 1, reads, deadline);
        // One failed child drops the whole tree, so the caller does not take a partial tree for
        // the full one.
        if (!node)
            return std::nullopt;
        root.children.push_back(std::move(*node));
    }
    return root;
}

} // namespace

ProgramAccessibilityActions::ProgramAccessibilityActions(const Platform& platform)
    : m_ax(platform.accessibility), m_clock(platform.clock), m_windowList(platform.windowList),
      m_workspace(platform.workspace), m_runLoop(platform.runLoop),
      m_queue(platform.runLoop.makeQueue("umbrafold.ax")) {}

// The flag goes down first, so an answer that the run loop takes up after this is not delivered.
ProgramAccessibilityActions::~ProgramAccessibilityActions() {
    *m_alive = false;
    m_queue.reset(); // waits for the work under way
}

std::optional<HUDNode> ProgramAccessibilityActions::hudWindowTree(std::int32_t pid, const WindowRect& bounds) {
    const Seconds deadline = m_clock.uptime() + hudCheckBudget;
    for (AXElement window : applicationWindows(m_ax, pid)) {
        if (m_clock.uptime() >= deadline)
            return std::nullopt;
        if (auto tree = hudTreeOfWindow(m_ax, m_clock, window, bounds, deadline))
            return tree;
    }
    return std::nullopt;
}

bool ProgramAccessibilityActions::raiseWindow(const WindowInfo& window, RaiseKind kind) {
    // The result tells of the restack alone, where 0 means success; the app is activated even if
    // the restack failed.
    const bool raised = m_windowList.restackAbove(window.id) == 0;
    if (kind == RaiseKind::withApp)
        m_workspace.activate(window.pid);
    return raised;
}

void ProgramAccessibilityActions::focusTextFieldAt(std::int32_t pid, const WindowRect& bounds, WindowPoint point,
                                                   std::function<void(std::optional<AXElement>)> done) {
    std::weak_ptr<bool> alive = m_alive;
    Accessibility& ax = m_ax;
    RunLoop& loop = m_runLoop;
    m_queue->async([alive, &ax, &loop, pid, bounds, point, done = std::move(done)] {
        std::optional<AXElement> field = findTextFieldAt(ax, pid, bounds, point);
        if (field) {
            // The results of both actions are not looked at: `done` gets the field found, whether
            // or not it took the focus.
            ax.performAction(*field, "AXFocus", elementTimeout);
            ax.performAction(*field, "AXPress", elementTimeout);
        }
        loop.post([alive, done, field] {
            // An empty `done` is allowed. When no field was found, `done` still runs and gets
            // none.
            if (auto a = alive.lock(); a && *a && done)
                done(field);
        });
    });
}

void ProgramAccessibilityActions::refocusTextField(AXElement field) {
    Accessibility& ax = m_ax;
    // Queued so that the caller does not wait for the other app, which may take up to the timeout
    // of 0.25 s.
    m_queue->async([&ax, field] { ax.performAction(field, "AXFocus", elementTimeout); });
}

} // namespace nokto
