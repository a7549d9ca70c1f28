#pragma once

#include <istream>
#include <map>
#include <optional>
#include <string>

namespace nokto {

// The keys of a desktop entry's "[Desktop Entry]" group, each with its first value; other groups are left out.
std::map<std::string, std::string> readDesktopEntryGroup(std::istream& in);

// The value of `key` for a language ("es", "es_ES.UTF-8"): "key[es_ES]", then "key[es]", then "key"; blank
// values count as missing.
std::optional<std::string> localizedEntryValue(const std::map<std::string, std::string>& group,
                                               const std::string& key, const std::string& language);

} // namespace nokto
