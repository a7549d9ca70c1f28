#pragma once

#include "settings/Page.h"

#include <QString>

namespace nokto {

// A page's title as the window shows it. On its own so the page headers and the tour's link strip both take
// it without including each other.
QString pageTitleText(Page page);

} // namespace nokto
