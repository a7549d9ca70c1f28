/*
 * Judges from an accessibility tree whether a window is a heads-up panel: role and size checks on
 * the root come first, then a depth-first walk of the descendants that gives up at the first
 * misfit, and last a verdict on the hosting view and the button's share of the window.
 */
#include "edges/HUDTree.h"

#include <algorithm>
#include <cctype>

namespace nokto {

bool isHUDTree(const HUDNode& root, double width, double height) {
    if (root.role != "AXWindow" ||
        (root.subrole != "AXDialog" && root.subrole != "AXSystemDialog" && root.subrole != "AXFloatingWindow"))
        return false;
    if (width < 200 || width > 360 || height < 120 || height > 240)
        return false;

    std::vector<const HUDNode*> stack;
    for (const HUDNode& child : root.children)
        stack.push_back(&child);
    int examined = 0;
    bool hosting = false;
    bool voice = false;
    bool button = false;
    double buttonArea = 0;
    while (!stack.empty()) {
        const HUDNode* node = stack.back();
        stack.pop_back();
        if (++examined > 16)
            return false;
        if (node->subrole == "AXHostingView")
            hosting = true;
        std::string id = node->identifier;
        std::transform(id.begin(), id.end(), id.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (id == "siri" || id.find("dictation") != std::string::npos || id.find("waveform") != std::string::npos)
            voice = true;
        if (node->role == "AXButton") {
            if (button || node->size.width > 64 || node->size.height > 64)
                return false;
            button = true;
            buttonArea = node->size.width * node->size.height;
        } else if (node->role != "AXGroup" && node->role != "AXLayoutArea" && node->role != "AXUnknown") {
            return false;
        }
        for (const HUDNode& child : node->children)
            stack.push_back(&child);
    }
    // Without a voice identifier the button may fill at most 8% of the window: in 200 by 120 that
    // is 1920, so 40 by 40 passes and 64 by 64 fails. No button leaves the area at 0.
    if (hosting && !voice)
        return buttonArea <= 0.08 * width * height;
    return hosting;
}

} // namespace nokto
