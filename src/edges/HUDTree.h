#pragma once

#include "platform/Geometry.h"

#include <string>
#include <vector>

namespace nokto {

// One node of another app's accessibility element tree, as the heads-up window test reads it.
struct HUDNode {
    std::string role;
    std::string subrole;
    std::string identifier;
    Size size;
    std::vector<HUDNode> children;

    friend bool operator==(const HUDNode&, const HUDNode&) = default;
};

// Whether a window's element tree has the shape of a transparent heads-up window (a voice or dictation
// panel, a volume-like overlay): a small dialog-like window holding only groups, a hosting view and at
// most one small button. At most 16 descendants are looked at.
bool isHUDTree(const HUDNode& root, double width, double height);

} // namespace nokto
