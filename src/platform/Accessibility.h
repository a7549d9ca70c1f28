#pragma once

#include "platform/Clock.h"
#include "platform/Geometry.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <variant>
#include <vector>

namespace nokto {

// One element of another app's accessibility tree: an application, one of its windows, or anything inside
// a window. A handle stays valid after its element is gone; reads of a gone element fail. Two handles are
// equal when they name the same element, so handles can key sets and maps.
struct AXElement {
    std::uint64_t id = 0; // 0: no element
    explicit operator bool() const { return id != 0; }
    friend bool operator==(const AXElement&, const AXElement&) = default;
};

// The value of one attribute. Anything a reader does not expect reads as the wrong type, so callers check.
//   "AXRole", "AXSubrole", "AXRoleDescription", "AXTitle", "AXIdentifier", "AXDOMIdentifier", "AXDocument"
//                                                            text
//   "AXPosition"                                             point (window-server coordinates)
//   "AXSize"                                                 size
//   "AXChildren", "AXWindows"                                element list
//   "AXParent", "AXWindow", "AXFocusedWindow"                element
//   "AXFocusedUIElement" (of an application)                 element: where its keyboard focus is
//   "AXEditable"                                             Boolean: the element takes typed text
//   "AXDOMClassList"                                         text list
using AXValue = std::variant<std::monostate, std::string, bool, double, WindowPoint, Size, AXElement,
                             std::vector<AXElement>, std::vector<std::string>>;

// How one call ended. `cannotComplete` is the app not answering within the time-out (a hung or busy app);
// walks count these apart from every other failure.
enum class AXStatus { ok, cannotComplete, failed, notTrusted };

// The answer of one batch read: with `ok`, one value per requested name, in order (a value an element
// does not have is monostate); otherwise no values.
struct AXRead {
    AXStatus status = AXStatus::failed;
    std::vector<AXValue> values;
};

// The hit test's answer: the deepest element at the point, with `ok`.
struct AXHit {
    AXStatus status = AXStatus::failed;
    AXElement element;
};

// How turning the desktop's accessibility on ended: whether it reads as on afterwards, and what went wrong on
// the way (empty when nothing did).
struct AccessibilitySwitchOutcome {
    bool on = false;
    std::string problem;
};

// Other apps' accessibility trees. Every call blocks for at most its time-out and is safe from any thread;
// the walks call it on the accessibility queue.
//
// Role names are the ones the logic tests ("AXWindow", "AXWebArea", "AXGroup", "AXVideo", "AXButton",
// "AXLink", "AXStaticText", "AXHeading", "AXImage", "AXScrollArea", "AXSlider", "AXTextField",
// "AXTextArea", "AXSearchField", "AXAudio", ...); a backend maps its own roles onto these in one table.
// Actions: "AXRaise" (a window comes to the front of the others), "AXPress" and "AXFocus" (the element takes
// the keyboard focus of its window).
class Accessibility {
public:
    virtual ~Accessibility() = default;

    // Whether the accessibility service answers this process at all. Asks the service: it blocks and costs
    // the service a request, so it is for rare checks.
    virtual bool isTrusted() = 0;

    // Whether the desktop has its accessibility switched on, as the service last announced it. Asks
    // nothing, so it may be read as often as needed, from any thread.
    virtual bool isEnabled() const = 0;
    // Tells of each change of `isEnabled` on the main thread. False where changes are not told: then only
    // asking again finds one.
    virtual bool observeEnabled(std::function<void()> observer) {
        (void)observer;
        return false;
    }

    // Turns the desktop's accessibility on, as the person asked ("Allow…"): the service is started where it
    // does not run, switched on and read again. `done` is told once, on the main thread.
    virtual void switchOn(std::function<void(AccessibilitySwitchOutcome)> done) {
        done({false, "the desktop's accessibility cannot be switched on here"});
    }

    // The element of a running app; its "AXWindows" are the app's top-level windows.
    virtual AXElement applicationElement(pid_t pid) = 0;

    // Reads `names` of `element` as one request within `timeout`.
    virtual AXRead readAttributes(AXElement element, const std::vector<std::string>& names, Seconds timeout) = 0;

    // The deepest element of the app at a point (window-server coordinates).
    virtual AXHit elementAtPoint(AXElement application, WindowPoint point, Seconds timeout) = 0;

    virtual AXStatus performAction(AXElement element, const std::string& action, Seconds timeout) = 0;

    // Writes one attribute: "AXPosition" (a point, window-server coordinates) moves a window;
    // "AXEnhancedUserInterface" (a Boolean) where an app has it. An attribute the element cannot take fails.
    virtual AXStatus writeAttribute(AXElement element, const std::string& name, const AXValue& value,
                                    Seconds timeout) {
        (void)element, (void)name, (void)value, (void)timeout;
        return AXStatus::failed;
    }

    // Whether one attribute of `element` can be written: "AXValue" answers whether the element takes typed
    // text. None when the element does not answer or the question cannot be asked here.
    virtual std::optional<bool> isAttributeSettable(AXElement element, const std::string& name, Seconds timeout) {
        (void)element, (void)name, (void)timeout;
        return std::nullopt;
    }

    // A number that is equal for equal elements and stays the same while the program runs.
    virtual std::uint64_t hashOf(AXElement element) const { return element.id; }
};

} // namespace nokto

template <>
struct std::hash<nokto::AXElement> {
    std::size_t operator()(const nokto::AXElement& e) const noexcept { return std::hash<std::uint64_t>{}(e.id); }
};
