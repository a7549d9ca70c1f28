#pragma once

#include "support/CommandOutput.h"

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace nokto::test {

// A window on the display as xdotool tells it: its id and frame in root coordinates.
struct ShownWindow {
    std::string id;
    int x = 0, y = 0, width = 0, height = 0;
};

// The visible windows `xdotool search --onlyvisible` finds for `criteria` (for example "--name '^Nokto$'" or
// "--pid 1234"), each with its frame.
inline std::vector<ShownWindow> shownWindows(const std::string& criteria) {
    std::vector<ShownWindow> found;
    std::istringstream ids(outputOf("xdotool search --onlyvisible " + criteria + " 2>/dev/null"));
    for (std::string id; ids >> id;) {
        std::istringstream shell(outputOf("xdotool getwindowgeometry --shell " + id + " 2>/dev/null"));
        ShownWindow w{id};
        for (std::string line; std::getline(shell, line);) {
            const auto eq = line.find('=');
            if (eq == std::string::npos)
                continue;
            const std::string key = line.substr(0, eq);
            const int value = std::atoi(line.c_str() + eq + 1);
            if (key == "X") w.x = value;
            if (key == "Y") w.y = value;
            if (key == "WIDTH") w.width = value;
            if (key == "HEIGHT") w.height = value;
        }
        found.push_back(w);
    }
    return found;
}

} // namespace nokto::test
