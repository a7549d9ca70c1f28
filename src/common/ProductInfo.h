#pragma once

namespace nokto {

// Fixed names the program, its tool and its scripts agree on.
namespace ProductInfo {
inline constexpr const char* bundleIdentifier = "local.umbrafold";
inline constexpr const char* productName = "Nokto";
inline constexpr const char* toolName = "duskcmd";
inline constexpr const char* version = "0.1.0";
inline constexpr const char* build = "1";
} // namespace ProductInfo

} // namespace nokto
