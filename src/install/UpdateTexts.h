#pragma once

#include <string>
#include <string_view>

namespace nokto {

// The texts of the update flow, English or Spanish by the interface language. They are the updater's own
// and do not go through the shared translation table.
enum class UpdateText {
    checking = 1,
    available,
    upToDate,
    checkFailed,
    downloading,
    downloadFailed,
    verificationFailed,
    prepareFailed,
    unpackFailed,
    signatureFailed,
    openedInstallPage,
    openedInstaller,
    replaceFailed,
    relaunching,
    quitToFinish,
};

// `version` fills the texts that name one (the offered version, or the running one for `upToDate`).
std::string updateText(UpdateText row, std::string_view language, std::string_view version = {});

} // namespace nokto
