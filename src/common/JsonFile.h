#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>

namespace nokto {

// Writes `value` as pretty-printed JSON with sorted keys to `path`, replacing any older file in one step
// through a hidden temporary file in the same folder. Never writes through a symbolic link; the file gets
// mode 0600. True when the new file is in place; on failure the older file stays as it was and no
// temporary file is left behind.
bool writeJSONFile(const nlohmann::json& value, const std::string& path);

} // namespace nokto
