#pragma once

#include <optional>
#include <string>

namespace nokto {

// The focus mode a notice names.
enum class FocusModeName { none, custom, workFocus, follow };

enum class KeyWatch { incomplete, installed };
enum class SecureInput { free, held };

// The status panel's notice while another program holds the keyboard in a focus mode; none otherwise.
std::optional<std::string> secureTypingNoticeText(KeyWatch keys, SecureInput secure,
                                                  const std::optional<std::string>& ownerName, FocusModeName mode);

} // namespace nokto
