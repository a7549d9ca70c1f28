/*
 * Picks the builder for a settings page and returns the widget it makes. Some bodies come straight
 * from `pages`, others from a page object made just for the call, so the widget must not rely on
 * that object afterwards. Home and onboarding share one body, fed by a frame of layout values.
 */
#include "settings/view/PageSwitch.h"

#include "settings/home/HomePage.h"
#include "settings/view/AlertsPage.h"
#include "settings/view/CustomPage.h"
#include "settings/view/FollowPage.h"
#include "settings/view/LitPage.h"
#include "settings/view/SettingsPages.h"
#include "settings/view/WorkFocusPage.h"

namespace nokto {

QWidget* pageBody(SettingsPages& pages, Page page, QWidget* parent) {
    switch (page) {
    case Page::effects:
        return pages.goingDarkPage(parent);
    case Page::more:
        return pages.morePage(parent);
    case Page::custom: return CustomPage(pages).build(parent);
    case Page::follow: return FollowPage(pages).build(parent);
    case Page::work: return WorkFocusPage(pages).build(parent);
    case Page::lit: return LitPage(pages).build(parent);
    case Page::alerts: return AlertsPage(pages).build(parent);
    case Page::home:
    case Page::onboarding: {
        // The header callback captures `pages` by reference, so `pages` must outlive every copy of
        // it.
        const HomePageFrame frame{
            .contentWidth = pages.layout().contentWidth,
            .zoom = pages.layout().zoom,
            .pageColumnWidth = pages.pageColumnWidth(),
            .sectionHeader = [&pages](QWidget* home) { return pages.sectionHeader(false, home); },
            .selections = pages.selections(),
        };
        return homePage(pages.context(), frame, parent);
    }
    // A page without a case of its own falls through to the stub.
    default:
        break;
    }
    return pages.stubPage(page, parent);
}

} // namespace nokto
