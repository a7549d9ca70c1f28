#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace nokto {

// The program that holds secure keyboard input, as far as it is known.
struct SecureInputOwner {
    std::optional<std::int32_t> pid;
    std::optional<std::string> name;
};

} // namespace nokto
