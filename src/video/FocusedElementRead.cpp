#include "video/FocusedElementRead.h"

#include "edges/SystemUITree.h"

#include <cmath>
#include <string>
#include <variant>
#include <vector>

namespace nokto {

namespace {

constexpr Seconds focusReadTimeout = 0.3;

// The one value of a single-attribute read; monostate when the read failed.
AXValue readOne(Accessibility& ax, AXElement element, const std::string& name) {
    const AXRead read = ax.readAttributes(element, {name}, focusReadTimeout);
    if (read.status != AXStatus::ok || read.values.size() != 1)
        return std::monostate{};
    return read.values.front();
}

// A role that is not a text-input role still takes text when its value can be set or it says it is
// editable (a rich editor, a content-editable page element).
std::optional<bool> takesText(Accessibility& ax, AXElement element) {
    const AXValue role = readOne(ax, element, "AXRole");
    const auto* text = std::get_if<std::string>(&role);
    if (!text)
        return std::nullopt;
    if (textInputRoles().count(*text))
        return true;
    if (ax.isAttributeSettable(element, "AXValue", focusReadTimeout).value_or(false))
        return true;
    const AXValue editable = readOne(ax, element, "AXEditable");
    const auto* flag = std::get_if<bool>(&editable);
    return flag && *flag;
}

} // namespace

FocusedElement readFocusedElement(Accessibility& ax, std::int32_t pid) {
    const AXValue focused = readOne(ax, ax.applicationElement(pid), "AXFocusedUIElement");
    const auto* element = std::get_if<AXElement>(&focused);
    if (!element || !*element)
        return {};
    FocusedElement answer;
    answer.isTextInput = takesText(ax, *element);
    answer.frame = axFocusFrame(ax, *element);
    return answer;
}

std::optional<WindowRect> axFocusFrame(Accessibility& ax, AXElement element) {
    const AXValue position = readOne(ax, element, "AXPosition");
    const auto* origin = std::get_if<WindowPoint>(&position);
    if (!origin)
        return std::nullopt;
    const AXValue size = readOne(ax, element, "AXSize");
    const auto* extent = std::get_if<Size>(&size);
    if (!extent || !std::isfinite(origin->x) || !std::isfinite(origin->y) || !std::isfinite(extent->width) ||
        !std::isfinite(extent->height) || extent->width < 0 || extent->height < 0)
        return std::nullopt;
    return WindowRect{origin->x, origin->y, extent->width, extent->height};
}

} // namespace nokto
