// "Allow…" from the menu, the quick panel, the tour, the home page and the mode pages: the desktop's
// accessibility switch is turned on for the person who asked. There is no system prompt on this desktop, so
// the click itself is the answer; when the switch cannot be turned, the person is shown the command.
#include "hub/Controller.h"

#include "common/AccessibilitySwitchCommand.h"
#include "common/Localization.h"
#include "common/Log.h"
#include "platform/Accessibility.h"
#include "platform/ButtonAlerts.h"
#include "settings/AppWindows.h"
#include "status/StatusItem.h"

namespace nokto {

namespace {

// A freshly started accessibility bus may take its switch a moment after it answered the setting: the
// switch is looked at this often, for at most this long, before the person is told it failed.
constexpr Seconds switchSettleStep = 0.25;
constexpr Seconds switchSettleLimit = 5.0;

} // namespace

void Controller::askAccessibilityPermission() {
    if (scene.geometrySnapshot || scene.sceneBatching) {
        // Never inside a transaction: asked again once it is over.
        std::weak_ptr<bool> alive = lifetime();
        m_platform.runLoop.post([alive, this] {
            const auto live = alive.lock();
            if (live && *live)
                askAccessibilityPermission();
        });
        return;
    }
    if (m_platform.accessibility.isEnabled())
        return;
    if (isBlackShown())
        dismiss("asking for Accessibility permission");
    logLine("asking for Accessibility permission: switching the desktop's accessibility on");
    std::weak_ptr<bool> alive = lifetime();
    m_platform.accessibility.switchOn([alive, this](const AccessibilitySwitchOutcome& outcome) {
        const auto live = alive.lock();
        if (live && *live)
            accessibilitySwitched(outcome);
    });
}

void Controller::accessibilitySwitched(const AccessibilitySwitchOutcome& outcome) {
    if (outcome.on || m_platform.accessibility.isEnabled()) {
        reportAccessibilitySwitch({true, outcome.problem});
        return;
    }
    logLine("permission: the switch reads off (" + outcome.problem + "); waiting for it to read on");
    awaitAccessibilitySwitch(outcome, m_platform.clock.uptime() + switchSettleLimit);
}

void Controller::awaitAccessibilitySwitch(const AccessibilitySwitchOutcome& outcome, Seconds deadline) {
    if (m_platform.accessibility.isEnabled()) {
        reportAccessibilitySwitch({true, {}});
        return;
    }
    if (m_platform.clock.uptime() >= deadline) {
        reportAccessibilitySwitch(outcome);
        return;
    }
    const AliveCheck live = aliveCheck();
    m_platform.runLoop.postAfter(switchSettleStep, [this, live, outcome, deadline] {
        if (live())
            awaitAccessibilitySwitch(outcome, deadline);
    });
}

void Controller::reportAccessibilitySwitch(const AccessibilitySwitchOutcome& outcome) {
    if (outcome.on) {
        logLine("permission: the desktop's accessibility is on" +
                (outcome.problem.empty() ? std::string() : " (" + outcome.problem + ")"));
    } else {
        logLine("permission: the desktop's accessibility could not be switched on (" + outcome.problem +
                "); it is turned on by: " + accessibilitySwitchCommand);
        const std::string language = uiLanguageCode();
        ButtonAlert alert;
        alert.kind = ButtonAlert::Kind::warning;
        alert.message = localized("Couldn't turn on accessibility", language);
        alert.informativeText =
            localized("Run this command in a terminal, then try again:", language) + "\n\n" + accessibilitySwitchCommand;
        alert.buttons = {localized("OK", language)};
        m_platform.buttonAlerts.ask(alert, [](std::optional<std::size_t>) {});
    }
    statusItem().refreshStatusIcon();
    appWindows().syncSettingsStatus();
}

} // namespace nokto
