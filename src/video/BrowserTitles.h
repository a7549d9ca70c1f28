#pragma once

#include "platform/Geometry.h"

#include <string>
#include <vector>

namespace nokto {

// The share of `rect`'s area that none of `others` covers, 0 to 1 (0 for an empty rectangle).
double visibleFraction(const std::vector<WindowRect>& others, const WindowRect& rect);

// Whether a browser window's title names a page that cannot hold the watched video: a new tab, a start or
// settings page, a search, or the home and feed pages of video and social sites. The browser's name at the
// end of the title (a profile name may follow it) and an unread counter in front are left out first.
bool isNonVideoPageTitle(const std::string& title);

} // namespace nokto
