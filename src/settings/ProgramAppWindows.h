#pragma once

#include "modes/CustomPickerWindow.h"
#include "platform/Platform.h"
#include "settings/SettingsStatusWindows.h"

#include <functional>

namespace nokto {

// The application's windows as the hub asks them: the Custom picker over the covered screens. The settings
// window, its tour and the alerts still answer as `NoAppWindows` does; the status refresh is the base's.
class ProgramAppWindows final : public SettingsStatusWindows {
public:
    ProgramAppWindows(const Platform& platform, std::function<CustomStore&()> store);

    // What the picker's changes and its end ask of the hub: the Custom covers laid out again. Set by the
    // composition once the hub exists; wired to the picker at launch.
    void refreshCustomCoversWith(std::function<void()> refresh) { m_refreshCovers = std::move(refresh); }
    CustomPickerWindow& customPicker() { return m_picker; }

    void connectCustomPicker() override;
    void openCustomPicker() override;
    void closeCustomPicker() override;
    void rebuildCustomPicker() override;
    bool customPickerShown() override { return m_picker.isShown(); }

private:
    Platform m_platform;
    CustomPickerWindow m_picker;
    std::function<void()> m_refreshCovers = [] {};
};

} // namespace nokto
