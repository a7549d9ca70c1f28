#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace nokto {

// Who plays media now: the apps whose windows count as media windows, the apps with sound output, and why
// each media app counts ("video power assertion" or "browser audio").
struct MediaResult {
    std::set<std::int32_t> appPIDs;
    std::set<std::int32_t> audioPIDs;
    std::map<std::int32_t, std::string> reasons;
    friend bool operator==(const MediaResult&, const MediaResult&) = default;
};

} // namespace nokto
