#include "backends/linux/DisplayBusName.h"

#include "common/ProductInfo.h"

#include <cstdio>

namespace nokto {

std::string displayBusName(const std::string& display) {
    // Each element of a bus name holds only letters, digits, "_" and "-"; escaping keeps distinct displays
    // distinct.
    std::string name = std::string(ProductInfo::bundleIdentifier) + ".display_";
    for (const char c : display) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9')) {
            name += c;
            continue;
        }
        char escaped[4];
        std::snprintf(escaped, sizeof escaped, "_%02x", byte);
        name += escaped;
    }
    return name;
}

} // namespace nokto
