#pragma once

#include "common/WindowButtonLayout.h"
#include "platform/Subscription.h"
#include "settings/SettingsViewContext.h"
#include "settings/view/SettingsPages.h"

#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace nokto {

// The whole content of the settings window: our own top band (title, minimise, close), the sidebar in the
// Advanced layout, and the page column over the night sky, all laid out for the content width and drawn at the
// zoom. On the next turn of the event loop after the model or a stored setting changed it brings itself up to
// date, rebuilding only what changed: the sidebar when what it shows changed, the page shown when anything a
// page may show changed. A page switch shows a page built before when nothing changed since, and fades the new
// page in (not under Reduce Motion, not during the tour). At the black stage (the screens black, plain off) the
// band hides until the pointer comes near the window's top.
class SettingsRootView final : public QWidget {
public:
    explicit SettingsRootView(SettingsViewContext& context, QWidget* parent = nullptr);
    ~SettingsRootView() override;

    void setLayoutFor(double contentWidth, double zoom);
    // Builds the content now (the views build it on their own a turn later).
    void rebuildNow();

    bool bandShown() const { return m_bandShown; }
    // Where the title band's window buttons go, as the desktop arranges its own windows.
    void setButtonLayout(const WindowButtonLayout& buttons);
    bool zoomBadgeShown() const { return m_badgeShown; }
    QWidget* pageBody() const { return m_pageBody; }
    QWidget* sidebarColumn() const { return m_sidebar; }
    QWidget* zoomBadge() const { return m_badge; }
    // The frame rate the sky moves at.
    int skyFPS() const;
    // The new page is fading in after a switch.
    bool pageFading() const { return m_fade != nullptr; }
    // How many page bodies have been built (a page shown again unchanged is not built again).
    int pagesBuilt() const { return m_pagesBuilt; }
    // Drops every page built before, as a change of anything shown does.
    void forgetBuiltPages();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // What the shell is laid out for; a change rebuilds the sidebar and drops the pages built for the old one.
    struct ShellKey {
        double contentWidth = 0;
        double zoom = 1;
        bool sidebarShown = false;
        bool compact = false;
        bool reduceMotion = false;
        bool plain = false;
        bool blackStage = false;
        friend bool operator==(const ShellKey&, const ShellKey&) = default;
    };
    // What the sidebar shows besides the shell.
    struct SidebarKey {
        Page page = Page::home;
        bool tutorialActive = false;
        int tutorialStep = 0;
        friend bool operator==(const SidebarKey&, const SidebarKey&) = default;
    };

    // The environment values the window hands its views.
    struct Environment {
        double zoom = 1;
        bool plain = false;
        bool immersed = false;
        bool compact = false;
        bool calm = false;
        int motionFPS = 60;
        int hostScreenMaxFPS = 0;
        bool reduceMotion = false;
        friend bool operator==(const Environment&, const Environment&) = default;
    };

    void scheduleRebuild();
    void modelChanged();
    void applyEnvironment();
    void buildShell();
    void buildSidebar();
    void animateShellChange(const ShellKey& before, const ShellKey& now);
    void updateSky();
    void drawOverSkyFromPictures();
    int highestConnectedFPS() const;
    void showPage(Page page);
    void fadeIn(QWidget* body);
    void endFade();
    void followPointer();
    void placeOverlays();
    void showChrome(bool band, bool rim);

    SettingsViewContext& m_context;
    SettingsPages m_pages;
    SubscriptionId m_modelSubscription = 0;
    SubscriptionId m_defaultsSubscription = 0;
    bool m_rebuildPending = false;
    QWidget* m_content = nullptr;
    QWidget* m_sidebar = nullptr;
    QWidget* m_area = nullptr;
    QWidget* m_sky = nullptr;
    QWidget* m_edgeFade = nullptr;
    QVBoxLayout* m_holder = nullptr;
    QWidget* m_pageBody = nullptr;
    QScrollArea* m_scroll = nullptr;
    std::optional<ShellKey> m_shellKey;
    std::optional<SidebarKey> m_sidebarKey;
    std::optional<Environment> m_environment;
    // Pages built since the last change of anything they show, kept to be shown again.
    std::map<Page, QPointer<QWidget>> m_built;
    std::uint64_t m_modelFace = 0;
    bool m_skyMoving = false;
    int m_pagesBuilt = 0;
    QPointer<QWidget> m_staleShown;
    Page m_shownPage = Page::home;
    QPointer<QGraphicsOpacityEffect> m_fade;
    QTimer* m_fadeTimer = nullptr;
    double m_fadeStart = 0;
    QWidget* m_band = nullptr;
    WindowButtonLayout m_buttons = WindowButtonLayout::standard();
    QWidget* m_badge = nullptr;
    QWidget* m_rim = nullptr;
    QTimer* m_pointerTimer = nullptr;
    QTimer* m_badgeTimer = nullptr;
    bool m_bandShown = true;
    bool m_headerShown = true;
    // The model's announcements already given to screen readers.
    std::uint64_t m_announcementsSpoken = 0;
    bool m_rimShown = false;
    bool m_chromeKnown = false;
    QPointer<QWidget> m_fadedHeader;
    bool m_badgeShown = false;
    // The tour's place the page last scrolled to.
    std::string m_tourScrollKey;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    // Moving to another screen changes the window's motion rate.
    QMetaObject::Connection m_screenWatch;
};

} // namespace nokto
