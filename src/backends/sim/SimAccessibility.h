#pragma once

#include "backends/sim/SimRunLoop.h"
#include "platform/Accessibility.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nokto {

// Accessibility trees of simulated apps, loaded from JSON fixtures. A fixture is an object with "windows",
// an array of element nodes, each an object with the keys of the walk's node record and a few more:
//   "id"              a name the test looks the element up by
//   "role", "subrole", "roleDescription", "title", "identifier", "domIdentifier", "document"
//                     texts (a number or a Boolean here reads as a value of the wrong type)
//   "classes"         array of class names
//   "frame"           [[x, y], [width, height]] in window-server coordinates; "position" or "size" alone
//                     give only that attribute
//   "children"        array of nodes; {"ref": id} names a node given elsewhere (one element, two parents)
//   "delay"           seconds every read of the element takes
//   "timesOut"        true: the element never answers, every read ends as "cannot complete"
//   "valueCount"      the batch answer has this many values whatever was asked (a faulty app)
//   "editable"        the element's "AXEditable" (a Boolean; anything else reads as the wrong type)
//   "valueSettable"   true: its "AXValue" can be written (it takes typed text)
// An app fixture's own "enhancedUserInterface" (a Boolean) gives its application element that attribute.
// Position writes move the element and, for a window, everything inside it; the observer, when set, moves what the element shows (a sim window).
// Reads take virtual time: the clock moves by the delay (or the whole time-out) as the caller blocks.
class SimAccessibility final : public Accessibility {
public:
    explicit SimAccessibility(SimRunLoop& runLoop) : m_runLoop(runLoop) {}

    // Replaces the tree of the app `pid` with the fixture's.
    void loadApp(pid_t pid, const nlohmann::json& fixture);
    void loadAppFile(pid_t pid, const std::string& path);

    // The element a fixture named with "id"; none when there is no such element.
    AXElement element(const std::string& fixtureId) const;
    void setFrame(AXElement element, std::optional<WindowRect> frame);
    void setTitle(AXElement element, const std::string& title);
    void setDelay(AXElement element, Seconds delay);
    // The element leaves its tree; its handle stays valid and its reads fail.
    void remove(AXElement element);
    // A hung app: every read of its elements ends as "cannot complete".
    void setHung(pid_t pid, bool hung);
    void setTrusted(bool trusted) { m_trusted = trusted; }
    // The desktop switching its accessibility on or off.
    void setEnabled(bool enabled) {
        if (std::exchange(m_enabled, enabled) != enabled && m_enabledObserver)
            m_enabledObserver();
    }
    // Whether a request to switch accessibility on is granted (it is, a step later, as the desktop's service
    // answers over the bus); refused, the switch stays off and the answer says why.
    void setSwitchable(bool switchable) { m_switchable = switchable; }
    // A granted switch that reads on only this long after the answer, as a bus that was just started may.
    void setSwitchDelay(Seconds delay) { m_switchDelay = delay; }
    int switchRequests() const { return m_switchRequests; }
    // Where the keyboard focus of the app `pid` is: its application element's "AXFocusedUIElement"; no
    // element: the app answers with nothing.
    void setFocusedElement(pid_t pid, AXElement element);
    // The element's "AXEditable"; none: the element has no such attribute.
    void setEditable(AXElement element, std::optional<bool> editable);
    // Whether the element's "AXValue" can be written.
    void setValueSettable(AXElement element, bool settable);

    // What was read and done, for tests.
    int readCount() const { return m_reads; }
    const std::vector<std::pair<AXElement, std::string>>& performedActions() const { return m_actions; }

    bool isTrusted() override { return m_trusted; }
    bool isEnabled() const override { return m_enabled; }
    bool observeEnabled(std::function<void()> observer) override {
        m_enabledObserver = std::move(observer);
        return true;
    }
    void switchOn(std::function<void(AccessibilitySwitchOutcome)> done) override;
    AXElement applicationElement(pid_t pid) override;
    AXRead readAttributes(AXElement element, const std::vector<std::string>& names, Seconds timeout) override;
    AXHit elementAtPoint(AXElement application, WindowPoint point, Seconds timeout) override;
    AXStatus performAction(AXElement element, const std::string& action, Seconds timeout) override;
    AXStatus writeAttribute(AXElement element, const std::string& name, const AXValue& value,
                            Seconds timeout) override;
    std::optional<bool> isAttributeSettable(AXElement element, const std::string& name, Seconds timeout) override;

    // Told after every accepted position write.
    void setPositionObserver(std::function<void(AXElement, WindowPoint)> observer) {
        m_positionObserver = std::move(observer);
    }
    // Position writes to the element fail from now on (a window that refuses to move).
    void refusePositionWrites(AXElement element) { m_refused.push_back(element); }
    // Every write, in order, for tests.
    const std::vector<std::pair<AXElement, std::string>>& writes() const { return m_writes; }

private:
    struct Node {
        pid_t pid = 0;
        std::string fixtureId;
        std::map<std::string, AXValue> attributes;
        std::vector<std::uint64_t> children;
        std::uint64_t parent = 0;
        std::uint64_t window = 0;
        Seconds delay = 0;
        bool timesOut = false;
        bool gone = false;
        bool isApplication = false;
        bool valueSettable = false;
        std::optional<std::size_t> valueCount;
    };

    Node* node(AXElement element);
    std::uint64_t addNode(pid_t pid, const nlohmann::json& fixture, std::uint64_t parent, std::uint64_t window,
                          std::vector<std::pair<std::uint64_t, std::string>>& refs);
    AXValue valueOf(std::uint64_t id, const std::string& name);
    std::optional<AXStatus> blockFor(const Node& n, Seconds timeout);
    Node* reachable(AXElement element, Seconds timeout, AXStatus& why);
    void moveContents(std::uint64_t id, WindowPoint to);

    SimRunLoop& m_runLoop;
    std::vector<Node> m_nodes; // element id - 1
    std::map<pid_t, std::uint64_t> m_apps;
    std::map<pid_t, bool> m_hung;
    std::vector<std::pair<AXElement, std::string>> m_actions;
    std::vector<std::pair<AXElement, std::string>> m_writes;
    std::vector<AXElement> m_refused;
    std::function<void(AXElement, WindowPoint)> m_positionObserver;
    bool m_trusted = true;
    bool m_enabled = true;
    std::function<void()> m_enabledObserver;
    bool m_switchable = true;
    Seconds m_switchDelay = 0;
    int m_switchRequests = 0;
    int m_reads = 0;
};

} // namespace nokto
