#pragma once

// News (src/news/): new messages and agents waking a screen: app names and badges, the news state, the
// review pill, the news lighting and the peek. It asks the hub through `NewsHub`, which the hub implements in
// src/hub/ControllerNewsHub.cpp.

#include "news/AgentReviewPill.h"
#include "news/AppNames.h"
#include "news/NewsLighting.h"
#include "news/NewsPeek.h"
#include "news/NewsState.h"
#include "news/NewsWatcher.h"
#include "platform/Platform.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>

namespace nokto {

// The news side of activity monitoring, as one owned object: the app names, the badge watcher, the news
// state, the review pill, the news lighting and the peek. The hub is attached once it exists.
class News {
public:
    // `micInUse`: whether an app uses the microphone now.
    News(const Platform& platform, std::function<bool()> micInUse);

    void attachHub(NewsHub& hub) { m_parts.hub = &hub; }

    AppNames& names() { return m_names; }
    NewsWatcher& watcher() { return m_watcher; }
    NewsState& state() { return m_state; }
    AgentReviewPill& reviewPill() { return m_pill; }

    // A black-out began: a new badge round.
    void startRound() { m_watcher.beginRound(); }
    void poll();
    // The ended black-out's peeks, visits and sticky windows go.
    void clear();
    void newsWake(const std::string& text, const std::string& appKey, bool force) {
        m_lighting.newsWake(text, appKey, force);
    }
    void filterNewsWake(const std::string& text) { m_lighting.filterNewsWake(text); }
    void checkClaudeWaiting() { m_lighting.checkClaudeWaiting(); }
    void checkClaudeSeen(double quiet) { m_lighting.checkClaudeSeen(quiet); }
    void newsUnattendedPeek() { m_peek.newsUnattendedPeek(); }
    void appCameForward(std::int32_t pid);

private:
    Platform m_platform;
    AppNames m_names;
    NewsWatcher m_watcher;
    NewsState m_state;
    AgentReviewPill m_pill;
    NewsParts m_parts;
    NewsLighting m_lighting{m_parts};
    NewsPeek m_peek{m_parts};
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace nokto
