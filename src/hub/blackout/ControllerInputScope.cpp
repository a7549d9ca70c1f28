// The idle measure and the input scope: how long the person has been idle (per kind of event, with the
// keys counted through the key monitors while they can be trusted), and, when the black covers some screens
// but not all, which input counts at all.
#include "hub/Controller.h"

#include "settings/AppWindows.h"
#include "common/Log.h"
#include "common/RectsContain.h"
#include "activity/ActivityMonitor.h"

#include <cmath>
#include <limits>

namespace nokto {

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

// The event types polled for idle time, in the order the measure walks them.
constexpr InputEventType inputEventTypes[] = {
    InputEventType::keyDown,          InputEventType::flagsChanged,      InputEventType::mouseMoved,
    InputEventType::leftMouseDown,    InputEventType::rightMouseDown,    InputEventType::otherMouseDown,
    InputEventType::leftMouseDragged, InputEventType::rightMouseDragged, InputEventType::otherMouseDragged,
    InputEventType::scrollWheel,
};

// An event-source age, kept only when finite and not negative.
std::optional<double> age(const Input& input, InputEventType type) {
    const auto a = input.secondsSinceLastEvent(type);
    if (a && std::isfinite(*a) && *a >= 0)
        return a;
    return std::nullopt;
}

void learnKeyTime(Exits::KeyActivity& activity, bool monitored, std::optional<double> keyAge, Seconds now) {
    if ((!monitored || !activity.previouslySeen) && keyAge)
        activity.fallbackAt = std::max(activity.fallbackAt, now - *keyAge);
    activity.previouslySeen = monitored;
}

} // namespace

bool Controller::keysMonitored() {
    const bool monitors = blackout.keyMonitor && blackout.localKeyMonitor;
    const bool secure = m_platform.input.isSecureInputEnabled();
    const bool hud = secure && dictationHUDOnScreen();
    return monitors && (!secure || hud);
}

KeyboardActivity Controller::keyboardActivity() {
    const Seconds now = m_platform.clock.uptime();
    const bool monitored = keysMonitored();
    learnKeyTime(blackout.keyActivity, monitored, age(m_platform.input, InputEventType::keyDown), now);
    const double keySeconds =
        std::max(0.0, now - std::max(blackout.keyActivity.fallbackAt, blackout.lastRealKey));

    double best = infinity;
    std::optional<InputEventType> bestType;
    for (InputEventType type : inputEventTypes) {
        if (type == InputEventType::keyDown || (type == InputEventType::flagsChanged && monitored))
            continue;
        const auto a = age(m_platform.input, type);
        if (a && *a < best) {
            best = *a;
            bestType = type;
        }
    }
    if (keySeconds < best)
        return {"keyboard activity (monitored or fallback)", keySeconds};
    return {bestType ? "event type " + std::to_string(static_cast<int>(*bestType)) : std::string(), best};
}

double Controller::secondsSinceInput() {
    const Seconds now = m_platform.clock.uptime();
    const double k = keyboardActivity().seconds;
    const Seconds lastNews = activity().lastNews();
    double best = std::min(k, now - lastNews);
    const bool monitored = keysMonitored();

    std::optional<double> h;
    for (InputEventType type : {InputEventType::keyDown, InputEventType::flagsChanged})
        if (const auto a = age(m_platform.input, type); a && (!h || *a < *h))
            h = a;
    learnKeyTime(blackout.scopedActivity.hiddenKeys, monitored, h, now);

    if (blackout.scoped && blackout.globalPointerMonitor && blackout.localPointerMonitor)
        best = std::min({now - blackout.coveredInput, now - lastNews,
                         std::max(0.0, now - blackout.scopedActivity.hiddenKeys.fallbackAt)});
    return std::max(0.0, std::min(best, now - blackout.scopedActivity.explicitWakeAt));
}

void Controller::updateInputScope() {
    const std::vector<ScreenInfo> covered = sceneCoveredScreens();
    const std::size_t total = m_platform.screens.screens().size();
    const bool wantScoped = !covered.empty() && covered.size() < total;
    std::vector<Rect> frames;
    for (const ScreenInfo& s : covered)
        frames.push_back(s.frame);
    const bool changed = wantScoped != blackout.scoped || frames != blackout.coveredFrames;
    if (changed) {
        scene.geometryMotion.stop();
        appWindows().rebuildCustomPicker();
    }
    const bool wasWatching = blackout.globalPointerMonitor && blackout.localPointerMonitor;
    blackout.coveredFrames = frames;
    blackout.scoped = wantScoped;
    const Seconds now = m_platform.clock.uptime();
    if (changed) {
        if (!isBlackShown())
            blackout.coveredInput = now;
        blackout.frontOnCovered = {};
    }

    Input& input = m_platform.input;
    if (wantScoped) {
        std::weak_ptr<bool> alive = lifetime();
        auto handler = [alive, this](const InputEvent&) {
            if (auto a = alive.lock(); a && *a)
                notePointerOnCoveredScreen();
        };
        if (!blackout.globalPointerMonitor)
            blackout.globalPointerMonitor = input.addGlobalMonitor(pointerEvents, handler);
        if (!blackout.localPointerMonitor)
            blackout.localPointerMonitor = input.addLocalMonitor(pointerEvents, handler);
    } else {
        for (auto* monitor : {&blackout.globalPointerMonitor, &blackout.localPointerMonitor}) {
            if (*monitor)
                input.removeMonitor(**monitor);
            monitor->reset();
        }
    }

    const bool watching = blackout.globalPointerMonitor && blackout.localPointerMonitor;
    auto logScope = [&] {
        if (!blackout.scoped) {
            logLine("all input counts: every screen covered or pointer watch incomplete");
            return;
        }
        std::string names = "[";
        for (std::size_t i = 0; i < covered.size(); ++i)
            names += (i ? ", \"" : "\"") + covered[i].name + "\"";
        logLine("covered screens only: " + names + "]; action on the others is left alone");
    };
    if (watching && !wasWatching) {
        if (!isBlackShown())
            blackout.coveredInput = now;
        logScope();
    } else if (watching) {
        if (changed)
            logScope();
    } else if (changed || wasWatching) {
        logLine("all input counts: every screen covered or pointer watch incomplete");
    }
}

void Controller::notePointerOnCoveredScreen() {
    if (rectsContain(blackout.coveredFrames, m_platform.input.pointerLocation()))
        blackout.coveredInput = m_platform.clock.uptime();
}

} // namespace nokto
