// The community links of the build.
#include "settings/CommunityLinks.h"

#ifndef NOKTO_COMMUNITY_FORUM
#define NOKTO_COMMUNITY_FORUM ""
#endif
#ifndef NOKTO_COMMUNITY_FOLLOW
#define NOKTO_COMMUNITY_FOLLOW ""
#endif

namespace nokto::CommunityLinks {

std::vector<CommunityLink> parse(const std::string& setting) {
    std::vector<CommunityLink> links;
    std::size_t start = 0;
    // With "<=" a trailing comma yields one last empty entry, dropped for want of a bar; `start`
    // then passes the size and the loop ends.
    while (start <= setting.size()) {
        std::size_t end = setting.find(',', start);
        if (end == std::string::npos)
            end = setting.size();
        const std::string entry = setting.substr(start, end - start);
        const std::size_t bar = entry.find('|');
        if (bar != std::string::npos && bar > 0 && entry.compare(bar + 1, 8, "https://") == 0 &&
            entry.size() > bar + 9)
            links.push_back({entry.substr(0, bar), entry.substr(bar + 1)});
        start = end + 1;
    }
    return links;
}

std::vector<CommunityLink> forum() {
    // Parsed once, on the first call; callers get copies.
    static const std::vector<CommunityLink> links = parse(NOKTO_COMMUNITY_FORUM);
    return links;
}

std::vector<CommunityLink> follow() {
    static const std::vector<CommunityLink> links = parse(NOKTO_COMMUNITY_FOLLOW);
    return links;
}

} // namespace nokto::CommunityLinks
