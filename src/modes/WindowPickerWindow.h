#pragma once

#include "modes/WindowOutline.h"
#include "modes/WindowPickerHub.h"
#include "modes/WindowPickerModel.h"
#include "platform/Platform.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nokto {

// The counts the picker's footer shows: windows pinned now, and remembered choices (kept also after their
// window closed).
struct PickerPinSummary {
    std::size_t pinned = 0;
    std::size_t saved = 0;
};

// The "Pick your windows" picker: the model it last read, the search typed (which outlives each opening), the
// panel on the desktop, the level it takes while the screens are black, and the outline shown while a window
// is hovered. Clicks pin and unpin in the shared pin store at once; Done only closes. Main thread only.
class WindowPickerWindow {
public:
    static constexpr int levelWhileBlack = 102;

    explicit WindowPickerWindow(const Platform& platform);
    ~WindowPickerWindow();
    WindowPickerWindow(const WindowPickerWindow&) = delete;
    WindowPickerWindow& operator=(const WindowPickerWindow&) = delete;

    // The hub exists after the picker: it is connected once it does. Unconnected, the picker never opens.
    void connect(WindowPickerHub& hub) { m_hub = &hub; }
    // Where the items' app icons come from; without it every item shows its app's initial.
    void findIconsWith(AppIconLookup iconFor) { m_iconFor = std::move(iconFor); }
    // The icon lookup learned more apps: items still without an icon take theirs, and the panel shows them.
    // The set of windows stays as read at the opening.
    void iconsFound();

    // Reads the windows and the screens again; called at every opening.
    void reloadItems(const Windows::Context& context);
    // Sets the caption, reloads the model and shows the panel (built on first opening) in front at the
    // picker's level.
    void open(const std::optional<std::string>& context);
    // Done: hides the outline and closes the panel.
    void done();
    bool isShown() const { return m_platform.windowPickerPanel.isVisible(); }
    // 102 while the screens are black, else 0; the panel follows when it exists.
    void setElevatedLevel(int level);
    int elevatedLevel() const { return m_elevatedLevel; }

    // --- What the view reads and does ------------------------------------------------------------------
    std::vector<PickerItem> filteredItems() const { return nokto::filteredItems(model.items, search); }
    void setSearch(const std::string& text);
    bool isPinned(std::uint32_t id) const;
    PickerPinSummary pinSummary() const;
    void togglePin(std::uint32_t id);
    // Unpins every window and forgets all saved choices.
    void unpinAll();
    // The pointer rests on a window's row or tile: the outline frames that window.
    void hoverStarted(const PickerItem& item);
    // The pointer left it: the outline goes, unless another window's hover took it meanwhile.
    void hoverEnded(std::uint32_t id);
    bool plain() const;
    WindowOutline& outline() { return m_outline; }

    PickerModel model;
    std::string search;

private:
    void placeAtLevel();

    Platform m_platform;
    WindowPickerHub* m_hub = nullptr;
    AppIconLookup m_iconFor;
    WindowOutline m_outline;
    int m_elevatedLevel = 0;
    int m_placedLevel = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace nokto
