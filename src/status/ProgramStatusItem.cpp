/*
 * Ties the desktop's status item to the hub and the quick panel. buildStatusMenu installs the menu
 * source and the click handler; a click goes through clicked to the menu or the panel, while the
 * shortcuts come in through toggleQuickPanel and hubCommand. The hub is reached through a raw
 * pointer tested by hubAlive, so before connect, or once the hub is gone, the menu is empty, the
 * pinned count is zero and hub commands do nothing. refreshStatusIcon remembers the trust state it
 * drew, which followTrustState compares with the present one.
 */
#include "status/ProgramStatusItem.h"

#include "common/Localization.h"
#include "common/Log.h"
#include "common/SettingsReaders.h"
#include "common/SettingsTable.h"
#include "status/RestedTime.h"
#include "status/StatusIconLook.h"

namespace nokto {

// The stored shortcut choices are read here, but no key is grabbed until installHotKeys.
ProgramStatusItem::ProgramStatusItem(const Platform& platform, QuickPanel& quickPanel)
    : m_platform(platform), m_quickPanel(quickPanel),
      m_shortcuts(std::make_unique<ShortcutPreferences>(platform.defaults, platform.input,
                                                        ShortcutPreferences::hotKeyRegistrar(platform.input))) {}

ProgramStatusItem::~ProgramStatusItem() {
    *m_alive = false;
    // Both handlers capture this, so they are taken off the item before the members go.
    m_platform.statusBarItem.setClickHandler(nullptr);
    m_platform.statusBarItem.setMenuSource(nullptr);
}

void ProgramStatusItem::connect(StatusItemHub& hub) {
    m_hub = &hub;
    m_hubAlive = hub.lifetime();
}

// Covers a hub not yet connected, one whose flag was set to false and one whose flag has expired.
bool ProgramStatusItem::hubAlive() const {
    auto alive = m_hubAlive.lock();
    return m_hub && alive && *alive;
}

std::string ProgramStatusItem::accessibilityHelp(std::string_view language) {
    return isSpanish(language) ? "Abre los controles de Nokto. Alt-clic o clic derecho para el menú completo."
                               : "Open Nokto controls. Alt-click or right click for the full menu.";
}

void ProgramStatusItem::buildStatusMenu() {
    StatusBarItem& item = m_platform.statusBarItem;
    const bool wanted = settings::showMenuIcon.read(m_platform.defaults);
    item.setWanted(wanted);
    m_quickPanel.close();
    std::weak_ptr<bool> alive = m_alive;
    // The hub is asked for the menu when the source runs, so its contents are not fixed here.
    item.setMenuSource([this, alive]() -> Menu {
        if (!alive.lock() || !hubAlive())
            return {};
        return m_hub->menu();
    });
    item.setClickHandler([this, alive](const StatusItemClick& click) {
        if (alive.lock())
            clicked(click);
    });
    item.setAccessibilityHelp(accessibilityHelp(uiLanguageCode()));
    refreshStatusIcon();
    if (wanted && !item.isVisible())
        logLine("status item: no tray host; the quick panel opens on its own");
}

void ProgramStatusItem::installHotKeys() {
    std::weak_ptr<bool> alive = m_alive;
    m_shortcuts->install(hubCommand([](StatusItemHub& hub) { hub.togglePin(); }),
                         hubCommand([](StatusItemHub& hub) { hub.toggleWorkFocus(); }),
                         [this, alive] {
                             if (alive.lock())
                                 toggleQuickPanel();
                         });
}

std::function<void()> ProgramStatusItem::hubCommand(std::function<void(StatusItemHub&)> command) {
    std::weak_ptr<bool> alive = m_alive;
    // The item's own flag is tested first because hubAlive reads members through this. Both tests
    // run at the key press, so shortcuts installed before connect start working once a hub is
    // connected.
    return [this, alive, command = std::move(command)] {
        if (alive.lock() && hubAlive())
            command(*m_hub);
    };
}

// The icon asks for accessibility only where what the person chose reads other apps' element trees.
bool ProgramStatusItem::accessibilityMet() const {
    return m_platform.accessibility.isEnabled() || !readsOtherAppsElements(m_platform.defaults);
}

void ProgramStatusItem::refreshStatusIcon() {
    // Stored on each refresh, since followTrustState would otherwise find a difference at every
    // call and redraw the icon again and again.
    m_iconTrusted = accessibilityMet();
    const std::size_t pinned = hubAlive() ? m_hub->pinnedWindowCount() : 0;
    const StatusIconLook look =
        StatusIconLook::of(m_iconTrusted, settings::enabled.read(m_platform.defaults), pinned);
    m_platform.statusBarItem.setImage(look.face, look.description);
    m_platform.statusBarItem.setToolTip(look.toolTip);
}

// Asked every second: the announced switch costs no request to the accessibility service.
void ProgramStatusItem::followTrustState() {
    if (accessibilityMet() != m_iconTrusted)
        refreshStatusIcon();
}

void ProgramStatusItem::showQuickPanel() {
    if (m_quickPanel.isShown())
        return;
    const StatusBarItem& item = m_platform.statusBarItem;
    // A hidden item, a missing rectangle and an empty one all lead to the standalone panel, as
    // there is no place to anchor it.
    const std::optional<Rect> rect = item.isVisible() ? item.rectangle() : std::nullopt;
    if (rect && !rect->isEmpty())
        m_quickPanel.showAnchored(*rect);
    else
        m_quickPanel.showStandalone();
}

void ProgramStatusItem::recordRestedTime() {
    if (!hubAlive())
        return;
    const std::optional<WallTime> from = m_hub->takeRestedFrom();
    if (!from)
        return;
    // A rest from 23:50 to 00:10 adds 1200 seconds to the total but 600 to today's figure, because
    // recordRest cuts the second one at local midnight.
    recordRest(m_platform.defaults, *from, m_platform.clock.now());
}

void ProgramStatusItem::clicked(const StatusItemClick& click) {
    // The modifiers are tested as a mask, so Alt held together with other modifiers also asks for
    // the menu.
    const bool menuClick = click.button == StatusClickButton::right || (click.modifiers & modifierOption) != 0;
    if (menuClick) {
        if (m_quickPanel.isShown())
            m_quickPanel.close();
        m_platform.statusBarItem.popUpMenu();
        return;
    }
    if (m_quickPanel.isShown()) {
        m_quickPanel.close();
        return;
    }
    // The panel may already have closed by the time its closing click arrives, so isShown alone
    // would open it again. With a close at uptime 100.0, a click at 100.1 is dropped and one at
    // 100.3 opens the panel.
    if (m_platform.clock.uptime() - m_quickPanel.lastClosedAt() < reopenGuard)
        return;
    const std::optional<Rect> rect = m_platform.statusBarItem.rectangle();
    if (rect)
        m_quickPanel.showAnchored(*rect);
    else
        m_quickPanel.showStandalone();
}

void ProgramStatusItem::toggleQuickPanel() {
    if (m_quickPanel.isShown())
        m_quickPanel.close();
    else
        showQuickPanel();
}

} // namespace nokto
