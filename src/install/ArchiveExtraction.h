#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace nokto {

// What one release archive may unpack to.
struct UnpackCaps {
    std::int64_t maxBytes = 200LL * 1024 * 1024;
    int maxEntries = 20'000;
    int maxDepth = 64;
};

// Unpacks the compressed tar at `archive` into the existing folder `destination`. Only folders, regular
// files and links that stay inside are taken; absolute paths, "..", hard links, devices, FIFOs and
// setuid or setgid files are refused, as is anything past the caps. The reason when refused, else none;
// what was unpacked before a refusal is left for the caller to delete.
std::optional<std::string> unpackArchive(const std::string& archive, const std::string& destination,
                                         const UnpackCaps& caps = {});

} // namespace nokto
