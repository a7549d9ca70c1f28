#pragma once

#include "modes/CustomMode.h"
#include "modes/CustomStore.h"
#include "modes/Modes.h"
#include "platform/Platform.h"

#include <memory>

namespace nokto {


// The program's modes as the hub asks them: Custom mode with its store and reveals. Follow the mouse and
// Work Focus still answer as `NoModes` does.
class ProgramModes final : public NoModes {
public:
    explicit ProgramModes(const Platform& platform);
    ~ProgramModes() override;

    // The hub exists after its providers: it is connected once it does.
    void connectHub(CustomHub& hub);
    // The shared store, made on first use.
    CustomStore& customStore();
    CustomMode& customMode() { return *m_custom; }

    void loadCustomStore() override;
    void installClickMonitor() override;
    void fillCustomScene(CustomScene& scene) override;
    void refreshCustomActions() override;
    void pruneCustomReveals() override;
    bool customRestDark() override;
    std::optional<std::pair<WindowInfo, bool>> customWindowAt(Point point) override;
    std::vector<Rect> customWindowFrames() override;
    void revealCustomWindow(WallTime now, bool recentInput) override;
    void updateCustomRevealDrag(const WindowInfo& window, WallTime now) override;
    bool customEffectClosing(std::uint32_t windowNumber) override;
    void finishCustomEffect(std::uint32_t windowNumber) override;

private:
    Platform m_platform; // a copy: the references it holds outlive the program
    std::unique_ptr<CustomStore> m_store;
    CustomHub* m_hub = nullptr;
    std::unique_ptr<CustomMode> m_custom;
};

// The store's readers on a desktop: the app id and start time of a window's process from the workspace,
// the title from the window list.
CustomStore::Readers customStoreReaders(const Platform& platform);

} // namespace nokto
