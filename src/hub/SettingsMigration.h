#pragma once

#include "platform/Defaults.h"
#include "platform/Screens.h"

namespace nokto {

// Carries settings of older versions over to the current keys, makes two Bool keys explicit and replaces
// outdated default app lists once. No default value is registered: an absent value reads as the default
// the settings table gives it.
void migrateSettings(Defaults& defaults, const Screens& screens);

} // namespace nokto
