// The test the pages, panels and pills use to drop translucency, read from the desktop's appearance
// preferences on every call.
#include "hub/Controller.h"

#include "platform/Appearance.h"

namespace nokto {

bool Controller::prefersPlainSurfaces() const { return appearance().flags().asksForPlainSurfaces(); }

} // namespace nokto
