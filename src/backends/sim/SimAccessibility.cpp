/*
 * Simulates an accessibility service in memory: JSON fixtures become a flat list of nodes, and
 * requests are answered from it. An element's id is its index in that list plus one, with 0 for
 * none; nodes here are marked gone rather than erased, so an id keeps meaning the same node.
 * Loading an app appends its tree depth first, then resolves references between nodes. A request
 * checks trust, finds the node, and waits out its simulated delay on the run loop before it
 * answers. Setters change nodes directly, without that wait.
 */
#include "backends/sim/SimAccessibility.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>

namespace nokto {

namespace {

// Every number becomes a double, and an array is kept only when all its items are strings: ["a",
// "b"] gives a list, [] an empty list, ["a", 1] no value. Null and objects also give no value.
AXValue jsonValue(const nlohmann::json& j) {
    if (j.is_string())
        return j.get<std::string>();
    if (j.is_boolean())
        return j.get<bool>();
    if (j.is_number())
        return j.get<double>();
    if (j.is_array()) {
        std::vector<std::string> texts;
        for (const auto& item : j) {
            if (!item.is_string())
                return std::monostate{};
            texts.push_back(item.get<std::string>());
        }
        return texts;
    }
    return std::monostate{};
}

// [[x, y], [width, height]], or none when the fixture gives something else.
std::optional<std::pair<WindowPoint, Size>> jsonFrame(const nlohmann::json& j) {
    // The outer shape is tested before the inner one, because indexing a const json array past its
    // end is not checked by the library.
    if (!j.is_array() || j.size() != 2 || !j[0].is_array() || !j[1].is_array() || j[0].size() != 2 ||
        j[1].size() != 2)
        return std::nullopt;
    return std::pair{WindowPoint{j[0][0].get<double>(), j[0][1].get<double>()},
                     Size{j[1][0].get<double>(), j[1][1].get<double>()}};
}

} // namespace

void SimAccessibility::loadApp(pid_t pid, const nlohmann::json& fixture) {
    // Loading a pid again retires its whole former tree, application node included. The new tree
    // gets fresh ids, so elements held from before refer to gone nodes and do not turn into new
    // ones.
    if (auto old = m_apps.find(pid); old != m_apps.end()) {
        for (Node& n : m_nodes) {
            if (n.pid == pid)
                n.gone = true;
        }
    }
    Node app;
    app.pid = pid;
    app.isApplication = true;
    app.attributes["AXRole"] = std::string("AXApplication");
    m_nodes.push_back(app);
    const std::uint64_t appID = m_nodes.size();
    m_apps[pid] = appID;
    // References wait here until the whole tree exists, since a child may name an element that
    // comes later in the fixture.
    std::vector<std::pair<std::uint64_t, std::string>> refs;
    std::vector<AXElement> windows;
    if (fixture.contains("windows")) {
        for (const auto& w : fixture["windows"]) {
            // Window 0 tells addNode that this node is itself a window; everything below it then
            // inherits its id.
            const std::uint64_t id = addNode(pid, w, appID, 0, refs);
            windows.push_back(AXElement{id});
        }
    }
    m_nodes[appID - 1].children.clear();
    for (AXElement w : windows)
        m_nodes[appID - 1].children.push_back(w.id);
    m_nodes[appID - 1].attributes["AXWindows"] = windows;
    m_nodes[appID - 1].attributes["AXChildren"] = windows;
    if (fixture.contains("enhancedUserInterface"))
        m_nodes[appID - 1].attributes["AXEnhancedUserInterface"] = jsonValue(fixture["enhancedUserInterface"]);
    if (!windows.empty())
        m_nodes[appID - 1].attributes["AXFocusedWindow"] = windows.front();
    // Shared nodes: a {"ref": id} child is the element named elsewhere in the fixture.
    for (auto& [parent, ref] : refs) {
        // The former tree is already marked gone, so an id used in both fixtures finds the new
        // node. A reference that matches nothing is dropped. Resolved ones land behind the inline
        // children: [ref a, b] becomes [b, a], which also decides who wins in elementAtPoint.
        const AXElement target = element(ref);
        if (target)
            m_nodes[parent - 1].children.push_back(target.id);
    }
    // AXChildren can be filled only now that references are resolved. A node without children gets
    // an empty list, not a missing attribute.
    for (Node& n : m_nodes) {
        if (n.pid != pid || n.gone || n.isApplication)
            continue;
        std::vector<AXElement> children;
        for (std::uint64_t c : n.children)
            children.push_back(AXElement{c});
        n.attributes["AXChildren"] = children;
    }
}

// Parsing finishes before loadApp starts, so a missing or malformed file throws and leaves the
// present tree as it was.
void SimAccessibility::loadAppFile(pid_t pid, const std::string& path) {
    std::ifstream in(path);
    loadApp(pid, nlohmann::json::parse(in));
}

// Appends the node and then, recursively, its inline children, and returns its id; linking it to
// its parent is left to the caller. With the application at id 1, a window gets 2, its first child
// 3, that child's own child 4 and the window's second child 5.
std::uint64_t SimAccessibility::addNode(pid_t pid, const nlohmann::json& j, std::uint64_t parent,
                                        std::uint64_t window, std::vector<std::pair<std::uint64_t, std::string>>& refs) {
    Node n;
    n.pid = pid;
    n.parent = parent;
    n.fixtureId = j.value("id", std::string());
    n.delay = j.value("delay", 0.0);
    n.timesOut = j.value("timesOut", false);
    if (j.contains("valueCount"))
        n.valueCount = j["valueCount"].get<std::size_t>();
    static const std::map<std::string, std::string> texts = {
        {"role", "AXRole"},   {"subrole", "AXSubrole"},       {"roleDescription", "AXRoleDescription"},
        {"title", "AXTitle"}, {"identifier", "AXIdentifier"}, {"domIdentifier", "AXDOMIdentifier"},
        {"document", "AXDocument"}, {"classes", "AXDOMClassList"}};
    for (const auto& [key, name] : texts) {
        if (j.contains(key))
            n.attributes[name] = jsonValue(j[key]);
    }
    if (auto frame = jsonFrame(j.value("frame", nlohmann::json()))) {
        n.attributes["AXPosition"] = frame->first;
        n.attributes["AXSize"] = frame->second;
    }
    // Separate position and size come after the frame and override it. Giving just one of them
    // makes an element with half a frame, which elementAtPoint passes over.
    if (j.contains("position") && j["position"].is_array() && j["position"].size() == 2)
        n.attributes["AXPosition"] = WindowPoint{j["position"][0].get<double>(), j["position"][1].get<double>()};
    if (j.contains("size") && j["size"].is_array() && j["size"].size() == 2)
        n.attributes["AXSize"] = Size{j["size"][0].get<double>(), j["size"][1].get<double>()};
    if (j.contains("editable"))
        n.attributes["AXEditable"] = jsonValue(j["editable"]);
    n.valueSettable = j.value("valueSettable", false);
    if (parent)
        n.attributes["AXParent"] = AXElement{parent};
    // The node goes in before its children, so its id is settled and can serve as their parent and
    // window.
    m_nodes.push_back(n);
    const std::uint64_t id = m_nodes.size();
    const std::uint64_t ownWindow = window ? window : id;
    m_nodes[id - 1].window = ownWindow;
    m_nodes[id - 1].attributes["AXWindow"] = AXElement{ownWindow};
    if (j.contains("children")) {
        for (const auto& c : j["children"]) {
            if (c.contains("ref")) {
                refs.emplace_back(id, c["ref"].get<std::string>());
                continue;
            }
            const std::uint64_t child = addNode(pid, c, id, ownWindow, refs);
            // Found by id again, because the recursive call has appended nodes of its own.
            m_nodes[id - 1].children.push_back(child);
        }
    }
    return id;
}

// Searches the live nodes of all apps in load order, so the first match wins when two share a
// fixture id.
AXElement SimAccessibility::element(const std::string& fixtureId) const {
    for (std::size_t i = 0; i < m_nodes.size(); ++i) {
        if (!m_nodes[i].gone && m_nodes[i].fixtureId == fixtureId)
            return AXElement{i + 1};
    }
    return {};
}

// Gone nodes are returned too; callers for which that matters test the flag themselves.
SimAccessibility::Node* SimAccessibility::node(AXElement element) {
    if (element.id == 0 || element.id > m_nodes.size())
        return nullptr;
    return &m_nodes[element.id - 1];
}

// Moves this element alone and does not tell the position observer, unlike a write of AXPosition.
// Without a frame the element can't be hit, and writes to its position fail.
void SimAccessibility::setFrame(AXElement element, std::optional<WindowRect> frame) {
    if (Node* n = node(element)) {
        if (frame) {
            n->attributes["AXPosition"] = frame->origin();
            n->attributes["AXSize"] = frame->size();
        } else {
            n->attributes.erase("AXPosition");
            n->attributes.erase("AXSize");
        }
    }
}

void SimAccessibility::setTitle(AXElement element, const std::string& title) {
    if (Node* n = node(element))
        n->attributes["AXTitle"] = title;
}

void SimAccessibility::setDelay(AXElement element, Seconds delay) {
    if (Node* n = node(element))
        n->delay = delay;
}

// Only this node is marked: its parent still lists it and its children stay readable by id. Hit
// testing no longer descends through it.
void SimAccessibility::remove(AXElement element) {
    if (Node* n = node(element))
        n->gone = true;
}

void SimAccessibility::setHung(pid_t pid, bool hung) { m_hung[pid] = hung; }

void SimAccessibility::setFocusedElement(pid_t pid, AXElement element) {
    // The index is valid even for an unknown pid, as applicationElement creates the app when
    // needed.
    Node& app = m_nodes[applicationElement(pid).id - 1];
    if (element)
        app.attributes["AXFocusedUIElement"] = element;
    else
        app.attributes.erase("AXFocusedUIElement");
}

void SimAccessibility::setEditable(AXElement element, std::optional<bool> editable) {
    if (Node* n = node(element)) {
        if (editable)
            n->attributes["AXEditable"] = *editable;
        else
            n->attributes.erase("AXEditable");
    }
}

void SimAccessibility::setValueSettable(AXElement element, bool settable) {
    if (Node* n = node(element))
        n->valueSettable = settable;
}

// The request is counted at once, but the outcome is told from a posted task, never inside this
// call. Both tasks capture this, so the object must outlive them.
void SimAccessibility::switchOn(std::function<void(AccessibilitySwitchOutcome)> done) {
    ++m_switchRequests;
    m_runLoop.post([this, done = std::move(done)] {
        // With a delay, the caller hears "not enabled" first and the switch takes effect later.
        if (m_switchable && m_switchDelay > 0) {
            m_runLoop.postAfter(m_switchDelay, [this] { setEnabled(true); });
            done({false, "the switch still reads off after being set"});
            return;
        }
        if (m_switchable)
            setEnabled(true);
        // Read after setEnabled, so the outcome tells the state that call left behind.
        done({m_enabled, m_enabled ? "" : "the accessibility bus did not answer"});
    });
}

AXElement SimAccessibility::applicationElement(pid_t pid) {
    if (auto it = m_apps.find(pid); it != m_apps.end())
        return AXElement{it->second};
    // An app without a tree still has an element; it has no windows.
    loadApp(pid, nlohmann::json::object());
    return AXElement{m_apps[pid]};
}

// Spends the simulated time and returns a status only when the request fails. With a timeout of
// 0.5, a delay of 0.2 blocks for 0.2 and lets the request go on; a delay of 0.5 already counts as
// timed out and blocks for the full 0.5.
std::optional<AXStatus> SimAccessibility::blockFor(const Node& n, Seconds timeout) {
    const bool hung = m_hung.count(n.pid) && m_hung[n.pid];
    if (n.timesOut || hung || n.delay >= timeout) {
        m_runLoop.block(timeout);
        return AXStatus::cannotComplete;
    }
    m_runLoop.block(n.delay);
    return std::nullopt;
}

AXValue SimAccessibility::valueOf(std::uint64_t id, const std::string& name) {
    const Node& n = m_nodes[id - 1];
    auto it = n.attributes.find(name);
    return it == n.attributes.end() ? AXValue{} : it->second;
}

AXRead SimAccessibility::readAttributes(AXElement element, const std::vector<std::string>& names, Seconds timeout) {
    if (!m_trusted)
        return {AXStatus::notTrusted, {}};
    Node* n = node(element);
    if (!n)
        return {AXStatus::failed, {}};
    // Requests that then time out or meet a gone node count as reads too.
    ++m_reads;
    if (auto status = blockFor(*n, timeout))
        return {*status, {}};
    // Tested after the wait, so a removed element costs its delay just as a live one does.
    if (n->gone)
        return {AXStatus::failed, {}};
    AXRead read{AXStatus::ok, {}};
    for (const std::string& name : names)
        read.values.push_back(valueOf(element.id, name));
    // Lets a fixture give an answer of the wrong length: for three names, a count of 2 drops the
    // last value and a count of 5 adds two empty ones.
    if (n->valueCount)
        read.values.resize(*n->valueCount);
    return read;
}

AXHit SimAccessibility::elementAtPoint(AXElement application, WindowPoint point, Seconds timeout) {
    if (!m_trusted)
        return {AXStatus::notTrusted, {}};
    Node* app = node(application);
    if (!app || !app->isApplication)
        return {AXStatus::failed, {}};
    // Only the application's own delay counts here, not those of the windows and elements passed
    // on the way down.
    if (auto status = blockFor(*app, timeout))
        return {*status, {}};
    auto frameOf = [&](std::uint64_t id) -> std::optional<WindowRect> {
        const AXValue p = valueOf(id, "AXPosition");
        const AXValue s = valueOf(id, "AXSize");
        if (!std::holds_alternative<WindowPoint>(p) || !std::holds_alternative<Size>(s))
            return std::nullopt;
        const WindowPoint o = std::get<WindowPoint>(p);
        const Size z = std::get<Size>(s);
        return WindowRect{o.x, o.y, z.width, z.height};
    };
    // Front-most window first, then the last child that holds the point, as drawing order puts it on top.
    std::uint64_t hit = 0;
    std::vector<std::uint64_t> level = app->children;
    // Goes down one level at a time and keeps the deepest node whose frame holds the point. There
    // is no way back up: once a sibling is chosen, the others are not tried, and a child reaching
    // outside its parent is not found there.
    while (!level.empty()) {
        std::uint64_t next = 0;
        for (auto it = level.rbegin(); it != level.rend(); ++it) {
            const Node& c = m_nodes[*it - 1];
            const auto f = frameOf(*it);
            if (!c.gone && f && f->contains(point)) {
                next = *it;
                break;
            }
        }
        if (!next)
            break;
        hit = next;
        level = m_nodes[next - 1].children;
    }
    if (!hit)
        return {AXStatus::failed, {}};
    return {AXStatus::ok, AXElement{hit}};
}

// The live node an action or a write reaches within `timeout`; none with `why` set when it reaches none.
SimAccessibility::Node* SimAccessibility::reachable(AXElement element, Seconds timeout, AXStatus& why) {
    // Covers both an unknown id and a gone node. On success it is left as it is, so callers read
    // it only when they get no node.
    why = AXStatus::failed;
    if (!m_trusted) {
        why = AXStatus::notTrusted;
        return nullptr;
    }
    Node* n = node(element);
    if (!n)
        return nullptr;
    if (auto status = blockFor(*n, timeout)) {
        why = *status;
        return nullptr;
    }
    return n->gone ? nullptr : n;
}

AXStatus SimAccessibility::performAction(AXElement element, const std::string& action, Seconds timeout) {
    AXStatus why;
    if (!reachable(element, timeout, why))
        return why;
    // The action is only recorded; the tree does not change, and any action name is accepted.
    m_actions.emplace_back(element, action);
    return AXStatus::ok;
}

AXStatus SimAccessibility::writeAttribute(AXElement element, const std::string& name, const AXValue& value,
                                          Seconds timeout) {
    AXStatus why;
    Node* n = reachable(element, timeout, why);
    if (!n)
        return why;
    const bool refused = std::find(m_refused.begin(), m_refused.end(), element) != m_refused.end();
    const auto* point = std::get_if<WindowPoint>(&value);
    // Position can be written only where the element already has one and is not on the refused
    // list. The observer runs last and so sees the contents already moved. Failed writes are not
    // recorded.
    if (name == "AXPosition" && point && !refused && n->attributes.count("AXPosition")) {
        m_writes.emplace_back(element, name);
        moveContents(element.id, *point);
        if (m_positionObserver)
            m_positionObserver(element, *point);
        return AXStatus::ok;
    }
    // Accepted only where the attribute already holds a boolean, which for an application comes
    // from its fixture. The record includes the value, as in "AXEnhancedUserInterface=true".
    if (name == "AXEnhancedUserInterface" && std::holds_alternative<bool>(value) &&
        std::holds_alternative<bool>(valueOf(element.id, name))) {
        m_writes.emplace_back(element, name + (std::get<bool>(value) ? "=true" : "=false"));
        n->attributes[name] = value;
        return AXStatus::ok;
    }
    return AXStatus::failed;
}

std::optional<bool> SimAccessibility::isAttributeSettable(AXElement element, const std::string& name,
                                                          Seconds timeout) {
    AXStatus why;
    const Node* n = reachable(element, timeout, why);
    if (!n)
        return std::nullopt;
    // No answer means the element was not reached; false means it was, and the attribute is not a
    // settable AXValue.
    return name == "AXValue" && n->valueSettable;
}

// A window carries everything inside it along; any other element moves alone.
void SimAccessibility::moveContents(std::uint64_t id, WindowPoint to) {
    const auto* from = std::get_if<WindowPoint>(&m_nodes[id - 1].attributes["AXPosition"]);
    // Computed before the old position is overwritten. A window going from (100, 50) to (130, 40)
    // gives dx 30 and dy -10, so a button at (110, 60) inside it ends at (140, 50).
    const double dx = from ? to.x - from->x : 0, dy = from ? to.y - from->y : 0;
    m_nodes[id - 1].attributes["AXPosition"] = to;
    for (std::size_t i = 0; i < m_nodes.size(); ++i) {
        Node& inside = m_nodes[i];
        // Membership goes by the window recorded in addNode, not by child lists, so a shared node
        // follows the window it was defined in. For an id that is no window nothing matches.
        if (i + 1 == id || inside.window != id || inside.isApplication)
            continue;
        auto at = inside.attributes.find("AXPosition");
        if (at == inside.attributes.end())
            continue;
        if (auto* p = std::get_if<WindowPoint>(&at->second))
            *p = WindowPoint{p->x + dx, p->y + dy};
    }
}

} // namespace nokto
