// Trying the black from the settings window: the guided tour's eight-second black-out demo, the effect
// trial that blacks out at once with a chosen effect, and "wake now".
#include "hub/Controller.h"

#include "settings/AppWindows.h"
#include "common/Log.h"

#include <cstdio>
#include <random>

namespace nokto {

namespace {

constexpr const char* demoStarted = "Starting your demo. Automatic return in 8 seconds.";
constexpr const char* demoNoScreen = "Choose at least one screen, then try again.";
constexpr const char* demoComplete = "Your screens are back. Blackout demo complete.";
constexpr const char* demoNotShown = "No blackout was shown. Check your screens and try again.";

// A random version-4 identifier in its usual text form.
std::string newDemoID() {
    std::random_device device;
    std::mt19937_64 gen((static_cast<std::uint64_t>(device()) << 32) ^ device());
    const std::uint64_t hi = (gen() & 0xFFFFFFFFFFFF0FFFull) | 0x4000ull;
    const std::uint64_t lo = (gen() & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;
    char buf[40];
    std::snprintf(buf, sizeof buf, "%08llX-%04llX-%04llX-%04llX-%012llX", static_cast<unsigned long long>(hi >> 32),
                  static_cast<unsigned long long>((hi >> 16) & 0xFFFF), static_cast<unsigned long long>(hi & 0xFFFF),
                  static_cast<unsigned long long>(lo >> 48), static_cast<unsigned long long>(lo & 0xFFFFFFFFFFFFull));
    return buf;
}

} // namespace

void Controller::startTutorialDemo() {
    if (!appWindows().settingsVisible() || !appWindows().tutorialOnBlackoutStep() ||
        blackout.tutorialDemoID || isBlackShown())
        return;
    if (sceneCoveredScreens().empty()) {
        appWindows().publishTutorialDemo(false, demoNoScreen);
        return;
    }
    const std::string id = newDemoID();
    blackout.tutorialDemoID = id;
    appWindows().publishTutorialDemo(true, demoStarted);
    if (m_platform.clock.uptime() - blackout.dismissedAt >= 1) {
        blackOut(true, id);
        std::weak_ptr<bool> alive = lifetime();
        m_platform.runLoop.postAfter(8, [alive, this, id] {
            if (auto a = alive.lock(); a && *a)
                finishTourDemo(id);
        });
    } else {
        finishTutorialDemo();
    }
}

void Controller::finishTourDemo(const std::string& demoID) {
    if (blackout.tutorialDemoID == demoID)
        finishTutorialDemo();
}

void Controller::finishTutorialDemo() {
    if (!blackout.tutorialDemoID)
        return;
    if (blackout.entryRetryContext && blackout.entryRetryContext->intent == SceneEntryIntent::tutorial(*blackout.tutorialDemoID))
        cancelEntryRetry();
    const std::optional<int> s = blackout.tutorialDemoSession;
    blackout.tutorialDemoID.reset();
    blackout.tutorialDemoSession.reset();
    std::string message = demoNotShown;
    if (s && *s == blackout.session && isBlackShown()) {
        blackout.scopedActivity.explicitWakeAt = std::max(blackout.scopedActivity.explicitWakeAt, m_platform.clock.uptime());
        dismiss("tutorial demo return");
        message = demoComplete;
    }
    appWindows().publishTutorialDemo(false, message);
}

void Controller::wakeNowFromSettings() {
    if (blackout.pendingModeRestoration)
        clearSavedWorkFocus();
    cancelEntryRetry();
    if (isBlackShown()) {
        blackout.scopedActivity.explicitWakeAt = std::max(blackout.scopedActivity.explicitWakeAt, m_platform.clock.uptime());
        dismiss("wake now (Settings)");
    }
}

void Controller::tryEffect(WakeEffect effect) {
    blackout.trialWakeEffect = effect;
    const std::string name(rawValue(effect));
    std::weak_ptr<bool> alive = lifetime();
    // The trial's black-out; its effect stays while the black is up or its scene entry still retries.
    auto trialStep = [alive, this, effect] {
        auto a = alive.lock();
        if (!a || !*a || isBlackShown())
            return;
        blackout.trialWakeEffect = effect;
        performBlackOutNow();
        settleTrialEffect();
    };
    if (!isBlackShown()) {
        logLine("trying " + name + " once");
        const double since = m_platform.clock.uptime() - blackout.dismissedAt;
        if (since >= 1) {
            performBlackOutNow();
            settleTrialEffect();
        } else {
            m_platform.runLoop.postAfter(std::max(1.05 - since, 0.05), trialStep);
        }
        return;
    }
    logLine("trying " + name + " once (re-entering from active overlay)");
    dismiss("trying " + name + " while black", SavedWorkFocus::clear, WakeStyle::instant);
    m_platform.runLoop.postAfter(1.1, trialStep);
}

void Controller::settleTrialEffect() {
    if (isBlackShown())
        return;
    // A scene entry that still retries shows the trial's black later: keep its effect until the chain ends.
    if (blackout.entryRetryContext && scene.entryRetryTimer && scene.entryRetryTimer->isValid())
        blackout.trialAwaitingEntry = true;
    else
        blackout.trialWakeEffect.reset();
}

void Controller::entryChainEnded() {
    blackout.entryRetryContext.reset();
    if (blackout.trialAwaitingEntry) {
        blackout.trialAwaitingEntry = false;
        if (!isBlackShown())
            blackout.trialWakeEffect.reset();
    }
    // A "black out now" whose black never came up leaves the saved Work Focus alone.
    if (!isBlackShown())
        blackout.clearSavedWorkFocusOnShow = false;
}

} // namespace nokto
