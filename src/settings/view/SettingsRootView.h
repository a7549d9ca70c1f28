#pragma once

#include "platform/Subscription.h"
#include "settings/SettingsViewContext.h"
#include "settings/view/SettingsPages.h"

#include <QWidget>

#include <memory>
#include <string>

class QScrollArea;
class QTimer;

namespace nokto {

// The whole content of the settings window: our own top band (title, minimise, close), the sidebar in the
// Advanced layout, and the page column over the night sky, all laid out for the content width and drawn at the
// zoom. It builds itself again, on the next turn of the event loop, whenever the model or a stored setting
// changes, keeping the scroll position while the page stays. At the black stage (the screens black, plain off)
// the band hides until the pointer comes near the window's top.
class SettingsRootView final : public QWidget {
public:
    explicit SettingsRootView(SettingsViewContext& context, QWidget* parent = nullptr);
    ~SettingsRootView() override;

    void setLayoutFor(double contentWidth, double zoom);
    // Builds the content now (the views build it on their own a turn later).
    void rebuildNow();

    bool bandShown() const { return m_bandShown; }
    bool zoomBadgeShown() const { return m_badgeShown; }
    QWidget* pageBody() const { return m_pageBody; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void scheduleRebuild();
    void applyEnvironment();
    void followPointer();
    void placeOverlays();
    void showChrome(bool band, bool rim);

    SettingsViewContext& m_context;
    SettingsPages m_pages;
    SubscriptionId m_modelSubscription = 0;
    SubscriptionId m_defaultsSubscription = 0;
    bool m_rebuildPending = false;
    QWidget* m_content = nullptr;
    QWidget* m_pageBody = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_band = nullptr;
    QWidget* m_badge = nullptr;
    QWidget* m_rim = nullptr;
    QTimer* m_pointerTimer = nullptr;
    QTimer* m_badgeTimer = nullptr;
    bool m_bandShown = true;
    bool m_badgeShown = false;
    Page m_builtPage = Page::home;
    // The tour's place the page last scrolled to.
    std::string m_tourScrollKey;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace nokto
