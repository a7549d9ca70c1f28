#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace nokto {

// The update host and its "www." form, lower case; a setting of the build.
const std::set<std::string>& allowedUpdateHosts();
// The fixed addresses on the update host.
std::string manifestURL();
std::string installPageURL();

// The URL rule every update URL passes: https, no user or password, port absent or 443, an allowed host.
// The normalised URL, or none.
std::optional<std::string> validatedUpdateURL(std::string_view text, const std::set<std::string>& allowedHosts);
bool passesUpdateURLRule(std::string_view text, const std::set<std::string>& allowedHosts);

} // namespace nokto
