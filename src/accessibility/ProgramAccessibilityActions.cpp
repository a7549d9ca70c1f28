#include "accessibility/ProgramAccessibilityActions.h"

#include "accessibility/TextFieldSearch.h"
#include "video/ElementReads.h"

namespace nokto {

namespace {

constexpr Seconds elementTimeout = 0.25;
// The heads-up test looks at 16 descendants; a few more are read so it can tell there are more.
constexpr int hudNodesRead = 24;

HUDNode readNode(Accessibility& ax, AXElement e, int& budget) {
    HUDNode node;
    --budget;
    const AXRead read =
        ax.readAttributes(e, {"AXRole", "AXSubrole", "AXIdentifier", "AXSize", "AXChildren"}, elementTimeout);
    if (read.status != AXStatus::ok || read.values.size() != 5)
        return node;
    if (const std::string* role = axText(read.values[0]))
        node.role = *role;
    if (const std::string* subrole = axText(read.values[1]))
        node.subrole = *subrole;
    if (const std::string* identifier = axText(read.values[2]))
        node.identifier = *identifier;
    if (const auto* size = std::get_if<Size>(&read.values[3]))
        node.size = *size;
    if (const auto* children = std::get_if<std::vector<AXElement>>(&read.values[4]))
        for (AXElement c : *children) {
            if (budget <= 0)
                break;
            node.children.push_back(readNode(ax, c, budget));
        }
    return node;
}

} // namespace

ProgramAccessibilityActions::ProgramAccessibilityActions(const Platform& platform)
    : m_ax(platform.accessibility), m_windowList(platform.windowList), m_workspace(platform.workspace),
      m_runLoop(platform.runLoop), m_queue(platform.runLoop.makeQueue("umbrafold.ax")) {}

ProgramAccessibilityActions::~ProgramAccessibilityActions() {
    *m_alive = false;
    m_queue.reset(); // waits for the work under way
}

std::optional<HUDNode> ProgramAccessibilityActions::hudWindowTree(std::int32_t pid, const WindowRect& bounds) {
    const auto window = axWindowForFrame(m_ax, pid, bounds);
    if (!window)
        return std::nullopt;
    int budget = hudNodesRead;
    return readNode(m_ax, *window, budget);
}

bool ProgramAccessibilityActions::raiseWindow(const WindowInfo& window, RaiseKind kind) {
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
            ax.performAction(*field, "AXFocus", elementTimeout);
            ax.performAction(*field, "AXPress", elementTimeout);
        }
        loop.post([alive, done, field] {
            if (auto a = alive.lock(); a && *a && done)
                done(field);
        });
    });
}

void ProgramAccessibilityActions::refocusTextField(AXElement field) {
    Accessibility& ax = m_ax;
    m_queue->async([&ax, field] { ax.performAction(field, "AXFocus", elementTimeout); });
}

} // namespace nokto
