// The settings model: the page switch with the guided tour's rules, the window's open and closed states with
// their refresh timer and screen watch, the sky's motion and Open at login.
#include "settings/SettingsModel.h"

#include "films/PreviewPlayback.h"

#include <algorithm>

namespace nokto {

SettingsModel::SettingsModel(Services services) : m_services(std::move(services)), m_actions(&m_services.actions) {
    trusted = actions().trusted();
    loginEnabled = m_services.loginItem.enabled();
    plain = actions().prefersPlainSurfaces();
}

SettingsModel::~SettingsModel() {
    *m_alive = false;
    removeScreensObserver();
    for (std::unique_ptr<Timer>* timer : {&m_timer, &m_restTimer})
        if (*timer)
            (*timer)->invalidate();
}

void SettingsModel::setPage(Page page) {
    const Page old = m_page;
    m_page = page;
    changed();
    pageDidChange(old);
}

void SettingsModel::pageDidChange(Page old) {
    const Page now = m_page;
    if (now == Page::onboarding) {
        // Choosing onboarding restarts the tour on the home page at its first step.
        actions().endTutorialPreview();
        tutorialActive = false;
        tutorialStep = GuidedTourStep::screens;
        tutorialDemoMessage.clear();
        onboardingStep = 1;
        m_page = Page::home;
        changed();
        pageDidChange(Page::onboarding);
        tutorialActive = true;
        changed();
        return;
    }
    if (now == old || !tutorialActive || pageForStep(tutorialStep) == now)
        return;
    // The user left the tour's page.
    actions().endTutorialPreview();
    tutorialActive = false;
    tutorialDemoMessage.clear();
    changed();
}

void SettingsModel::setTutorialStep(GuidedTourStep step) {
    actions().endTutorialPreview();
    tutorialStep = step;
    tutorialDemoMessage.clear();
    onboardingStep = int(step) + 1;
    setPage(pageForStep(step));
}

void SettingsModel::startTour(GuidedTourStep step) {
    actions().endTutorialPreview();
    tutorialActive = false;
    tutorialStep = step;
    tutorialDemoMessage.clear();
    onboardingStep = int(step) + 1;
    setPage(pageForStep(step));
    tutorialActive = true;
    changed();
}

void SettingsModel::setSkyMoving(bool moving, const std::string& why) {
    if (m_skyMoving == moving)
        return;
    m_skyMoving = moving;
    m_skyWhy = why;
    changed();
    m_services.log(moving ? std::string("settings sky: moving") : "settings sky: still (" + why + ")");
}

void SettingsModel::setOpenAtLogin(bool on) {
    loginError.reset();
    if (const std::optional<std::string> failure = m_services.loginItem.setEnabled(on)) {
        loginError = "Couldn't change Open at login. " + *failure;
        m_services.log("login item: " + *failure);
    }
    loginEnabled = m_services.loginItem.enabled();
    changed();
    m_services.synchronise();
}

void SettingsModel::windowOpened() {
    m_services.synchronise();
    std::weak_ptr<bool> alive = m_alive;
    if (!m_screensObserver) {
        m_screensObserver = m_services.screens.onScreensChanged([this, alive] {
            if (!alive.expired() && *alive.lock())
                changed();
        });
    }
    m_open = true;
    m_resting = false;
    startRefreshTimer();
}

void SettingsModel::startRefreshTimer() {
    stopRefreshTimers();
    std::weak_ptr<bool> alive = m_alive;
    m_timer = m_services.runLoop.makeTimer(1.0, TimerRepeat::repeating, 0.1, [this, alive] {
        if (!alive.expired() && *alive.lock())
            m_services.synchronise();
    });
}

// A timer may be stopped from its own handler (the refresh decides to rest): it is invalidated at once and let go
// a turn later, never while its handler runs.
void SettingsModel::stopRefreshTimers() {
    for (std::unique_ptr<Timer>* timer : {&m_timer, &m_restTimer}) {
        if (!*timer)
            continue;
        (*timer)->invalidate();
        m_services.runLoop.post([retired = std::shared_ptr<Timer>(std::move(*timer))] {});
    }
}

void SettingsModel::setRefreshResting(bool resting, Seconds lookAgainAfter) {
    if (!m_open)
        return;
    if (!resting) {
        if (m_resting) {
            m_resting = false;
            startRefreshTimer();
        }
        return;
    }
    m_resting = true;
    stopRefreshTimers();
    std::weak_ptr<bool> alive = m_alive;
    m_restTimer = m_services.runLoop.makeTimer(std::max(lookAgainAfter, 1.0), TimerRepeat::once, 1.0, [this, alive] {
        if (!alive.expired() && *alive.lock())
            m_services.synchronise();
    });
}

void SettingsModel::attention() {
    if (!m_open)
        return;
    ++m_attentions;
    if (!m_resting)
        return;
    setRefreshResting(false);
    m_services.synchronise();
}

void SettingsModel::windowClosed() {
    actions().endTutorialPreview();
    tutorialActive = false;
    tutorialDemoMessage.clear();
    // Every play ends, and automatic effect previews still waiting never start; nothing on the closed
    // window moves.
    m_services.previews.stopAll();
    shown = false;
    m_open = false;
    m_resting = false;
    stopRefreshTimers();
    changed();
    setSkyMoving(false, "window closed");
}

void SettingsModel::removeScreensObserver() {
    if (!m_screensObserver)
        return;
    m_services.screens.unsubscribe(m_screensObserver);
    m_screensObserver = 0;
}

} // namespace nokto
