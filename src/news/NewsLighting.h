#pragma once

#include "news/AgentReviewPill.h"
#include "news/AppNames.h"
#include "news/NewsHub.h"
#include "news/NewsState.h"
#include "news/NewsWatcher.h"
#include "platform/Platform.h"

#include <functional>
#include <string>

namespace nokto {

// What the news side works with: the desktop, its own state and helpers, the hub it lights windows through
// (set once the hub exists) and whether the microphone is in use now.
struct NewsParts {
    Platform platform;
    NewsState& state;
    NewsWatcher& watcher;
    AgentReviewPill& pill;
    AppNames& names;
    std::function<bool()> micInUse;
    NewsHub* hub = nullptr;
};

// Whether news from a watched app is acted on, and lighting that app's window (or its whole screen) in the
// black; the app-less wake of hook news; and the desktop agent chat that waits for the user.
class NewsLighting {
public:
    explicit NewsLighting(NewsParts& parts) : m_parts(parts) {}

    void newsWake(const std::string& message, const std::string& appKey, bool force);
    void filterNewsWake(const std::string& message);
    // At a black-out: a chat that still waits lights its app again.
    void checkClaudeWaiting();
    // While not black: the wait ends once the user works in the waiting app, after 15 min, or when it quits.
    void checkClaudeSeen(double quiet);

private:
    void lightForNews(const std::string& message, const std::string& appKey, bool force);
    void lightWindow(const WindowInfo& w, const std::string& message, const std::string& appKey, bool force);
    void lightScreen(const WindowInfo& w, const std::string& message, const std::string& appKey);
    bool showsReviewPill(const std::string& message, const std::string& appKey) const;
    bool revealsAppOnly() const;
    bool anyRunning(const std::string& appKey) const;
    double firstScreenHeight() const;

    NewsParts& m_parts;
};

} // namespace nokto
