/*
 * Turns build-time definitions into values read through functions, with defaults for a build that
 * sets none.
 */
#include "install/UpdateBuildSettings.h"

#ifndef NOKTO_UPDATE_HOST
// Names under ".invalid" are reserved never to resolve.
#define NOKTO_UPDATE_HOST "nokto.invalid"
#endif
#ifndef NOKTO_UPDATE_PUBLIC_KEYS
#define NOKTO_UPDATE_PUBLIC_KEYS ""
#endif

namespace nokto::UpdateBuildSettings {

std::string updateHost() { return NOKTO_UPDATE_HOST; }

std::string pinnedPublicKeys() { return NOKTO_UPDATE_PUBLIC_KEYS; }

bool testHooks() {
#ifdef NOKTO_UPDATE_TEST_HOOKS
    return true;
#else
    return false;
#endif
}

} // namespace nokto::UpdateBuildSettings
