#pragma once

#include "settings/Page.h"

class QWidget;

namespace nokto {

class SettingsPages;

// The page switch: the body of `page`, built with the shared parts of `pages`; pages built elsewhere show
// their header and title. It stands above the pages, which build with those shared parts, so nothing a page
// includes includes the page back.
QWidget* pageBody(SettingsPages& pages, Page page, QWidget* parent);

} // namespace nokto
