// The window picker's controller: opening over the black at its level, the search, pins toggled in the
// shared store, and the hover outline that follows the last window pointed at.
#include "modes/WindowPickerWindow.h"

#include "lighting/PinStore.h"

namespace nokto {

WindowPickerWindow::WindowPickerWindow(const Platform& platform) : m_platform(platform), m_outline(platform.panels) {}

WindowPickerWindow::~WindowPickerWindow() {
    *m_alive = false;
    // The handler captures this picker, so it is taken off the panel before the members it uses
    // are gone. The cleared alive flag stops any copy of it that still runs.
    m_platform.windowPickerPanel.setWillClose({});
    // A nonzero placed level means the panel's number is still registered with our panels and has
    // to be taken out.
    if (m_placedLevel != 0)
        m_platform.panels.forgetOwnWindow(m_platform.windowPickerPanel.windowNumber());
}

void WindowPickerWindow::reloadItems(const Windows::Context& context) {
    model.items = pickerItems(m_platform, context, m_iconFor);
    model.screens.clear();
    for (const ScreenInfo& s : m_platform.screens.screens())
        model.screens.push_back({s.name, s.frame});
}

void WindowPickerWindow::iconsFound() {
    if (fillPickerIcons(model.items, m_iconFor) && m_platform.windowPickerPanel.exists())
        m_platform.windowPickerPanel.contentChanged();
}

// The order matters: caption and model are filled before the panel is created around this picker,
// and the level is placed last because it needs the window number. Without a hub nothing changes.
void WindowPickerWindow::open(const std::optional<std::string>& context) {
    if (!m_hub)
        return;
    WindowPickerPanel& panel = m_platform.windowPickerPanel;
    model.context = context;
    reloadItems(m_hub->windowsContext());
    if (!panel.exists()) {
        panel.create(*this);
        std::weak_ptr<bool> alive = m_alive;
        // However the panel closes, the outline goes with it.
        panel.setWillClose([this, alive] {
            if (auto live = alive.lock(); live && *live)
                m_outline.hide();
        });
    }
    // A panel kept from an earlier opening still shows the old rows, so it is told of the new
    // model each time.
    panel.contentChanged();
    panel.orderFront();
    // A level set before the first opening was only stored; this is where it reaches the panels.
    placeAtLevel();
}

void WindowPickerWindow::done() {
    // Hidden here as well as in the close handler, since closing a panel that is not visible may
    // not run that handler.
    m_outline.hide();
    m_platform.windowPickerPanel.close();
}

void WindowPickerWindow::setElevatedLevel(int level) {
    m_elevatedLevel = level;
    if (m_platform.windowPickerPanel.exists())
        placeAtLevel();
}

// Above the black the panel keeps its level among our panels; otherwise the window manager stacks it.
void WindowPickerWindow::placeAtLevel() {
    const std::uint32_t number = m_platform.windowPickerPanel.windowNumber();
    // Number 0 means there is no window to place yet, and the placed level stays as it was so that
    // a later call tries again. Equal levels need no work. Going from 102 back to 0 passes this
    // check and forgets the window.
    if (number == 0 || m_placedLevel == m_elevatedLevel)
        return;
    if (m_elevatedLevel != 0)
        m_platform.panels.placeOwnWindow(number, m_elevatedLevel);
    else
        m_platform.panels.forgetOwnWindow(number);
    // Records what the panels were last told; the destructor relies on it too.
    m_placedLevel = m_elevatedLevel;
}

void WindowPickerWindow::setSearch(const std::string& text) {
    search = text;
    m_platform.windowPickerPanel.contentChanged();
}

bool WindowPickerWindow::isPinned(std::uint32_t id) const { return m_hub && m_hub->pins().ids().count(id) > 0; }

PickerPinSummary WindowPickerWindow::pinSummary() const {
    if (!m_hub)
        return {};
    const PinStore& pins = m_hub->pins();
    return {pins.ids().size(), pins.remembered().size()};
}

void WindowPickerWindow::togglePin(std::uint32_t id) {
    if (!m_hub)
        return;
    m_hub->pins().toggle(id);
    m_platform.windowPickerPanel.contentChanged();
}

void WindowPickerWindow::unpinAll() {
    if (!m_hub)
        return;
    m_hub->pins().unpinAll();
    m_platform.windowPickerPanel.contentChanged();
}

// The item's id is stored as the outline's owner, which is what hoverEnded compares.
void WindowPickerWindow::hoverStarted(const PickerItem& item) { m_outline.show(item.frame, item.id); }

void WindowPickerWindow::hoverEnded(std::uint32_t id) {
    // Moving from window 7 to window 9 may report the start of 9 before the end of 7. The owner is
    // then 9, so the late end of 7 leaves the new outline alone.
    if (m_outline.currentOwner() == id)
        m_outline.hide();
}

bool WindowPickerWindow::plain() const { return m_hub && m_hub->prefersPlainSurfaces(); }

} // namespace nokto
