#pragma once

#include "platform/Defaults.h"
#include "scene/DisplayIdentity.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace nokto {

// The user's names for screens, stored under "displayAliases" (display key to name), and the name to show
// for each screen, numbered where two screens would show the same name.
class ScreenNames {
public:
    static constexpr std::size_t maxNameLength = 60; // user-perceived characters

    // Reads the stored names once; a stored value that is not a map of texts counts as no names.
    explicit ScreenNames(Defaults& defaults);

    const std::map<std::string, std::string>& aliases() const { return m_aliases; }

    // Stores the cleaned name, or removes the alias when nothing is left of it; writes all names at once.
    void setName(const std::string& name, const std::string& key);
    std::string displayName(const DisplayIdentity& screen, const std::vector<DisplayIdentity>& screens) const;
    std::string disambiguatedName(const std::string& name, const std::string& key,
                                  const std::vector<DisplayIdentity>& shown) const;

    // Told after every change of the names.
    void setOnChange(std::function<void()> onChange) { m_onChange = std::move(onChange); }

    // A name as it would be stored: control and format characters dropped, white space trimmed at both
    // ends, at most 60 user-perceived characters.
    static std::string cleanName(const std::string& name);

private:
    Defaults& m_defaults;
    std::map<std::string, std::string> m_aliases;
    std::function<void()> m_onChange;
};

} // namespace nokto
