#pragma once

#include <string>
#include <vector>

namespace nokto {

// One link of the More page's community section: the service's name as the pills and rows show it, and its
// secure web address.
struct CommunityLink {
    std::string name;
    std::string url;
};

// The community links are settings of the build (NOKTO_COMMUNITY_FORUM and NOKTO_COMMUNITY_FOLLOW, each
// "Name|https://..." entries separated by ","); a build without them shows no community section. Only https
// addresses are kept.
namespace CommunityLinks {
std::vector<CommunityLink> forum();
std::vector<CommunityLink> follow();
// Parses one setting; entries that are not "Name|https://..." are dropped.
std::vector<CommunityLink> parse(const std::string& setting);
} // namespace CommunityLinks

} // namespace nokto
