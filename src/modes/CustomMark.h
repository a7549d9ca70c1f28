#pragma once

#include "modes/CustomScene.h"

#include <optional>
#include <string>
#include <string_view>

namespace nokto {

// One Keep or Vanish mark: a whole app (no title) or one window of it, matched by its exact title.
struct CustomMark {
    std::string id; // a UUID in its standard upper-case text form
    std::string bundleID;
    std::string appName;
    std::optional<std::string> title;
    CustomAction action = CustomAction::keep;

    bool isWindowMark() const { return title.has_value(); }
    friend bool operator==(const CustomMark&, const CustomMark&) = default;
};

// "keep" or "vanish", the texts of the stored form and of the log.
std::string_view actionText(CustomAction action);
std::optional<CustomAction> actionFromText(std::string_view text);

// A fresh random (version 4) UUID in upper-case text form.
std::string newMarkID();
// The text in the standard 8-4-4-4-12 hexadecimal form, upper-cased; none for anything else.
std::optional<std::string> normalizedUUID(std::string_view text);

} // namespace nokto
