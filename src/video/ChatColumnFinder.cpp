/*
 * Looks for the chat that belongs to a video in a browser window, by walking the accessibility
 * tree breadth first. The outermost web area that shows enough of the video marks the page, and
 * only elements inside it are matched by name against the chat words. chatCandidate then judges a
 * match by its geometry. If no match holds, the frames gathered on the way can still support a
 * plain column to the right of the video, but only on the listed sites.
 */
#include "video/ChatColumnFinder.h"

#include "common/SettingsTable.h"
#include "platform/Clock.h"
#include "platform/Value.h"
#include "video/FinderClassTests.h"
#include "video/RectMath.h"

#include <algorithm>
#include <deque>
#include <unordered_set>

namespace nokto {

using namespace rectmath;

namespace {

constexpr int maxEntries = 8000;
constexpr int maxDepth = 40;
constexpr Seconds chatWalkBudget = 1.0;

std::vector<std::string> settingWords(const Defaults& defaults, const StructuredSetting& setting,
                                      std::vector<std::string> fallback) {
    const Value stored = setting.read(defaults);
    // A stored list replaces the fallback even when it is empty, which turns matching by these
    // words off. Items that are not text are dropped.
    if (const Value::Array* list = stored.asArray()) {
        std::vector<std::string> words;
        for (const Value& item : *list) {
            if (auto text = item.asString())
                words.push_back(lowercased(*text));
        }
        return words;
    }
    for (std::string& w : fallback)
        w = lowercased(w);
    return fallback;
}

// Compares whole tokens in sequence: {live, chat} is found in "live-chat-frame", but {chat} is not
// found in "chatter". An empty run must fail, since a word of punctuation alone gives no tokens
// and would otherwise match any name that has some.
bool containsRun(const std::vector<std::string>& tokens, const std::vector<std::string>& run) {
    if (run.empty() || run.size() > tokens.size())
        return false;
    return std::search(tokens.begin(), tokens.end(), run.begin(), run.end()) != tokens.end();
}

bool isLarge(const std::optional<WindowRect>& r) { return atLeast(r, 150, 150); }

// Each entry holds the state its parent passed down: whether it lies in the video's page, the clip
// of web areas nested in that page, and the clip of scroll areas.
struct ChatWalkEntry {
    AXElement element;
    int depth = 0;
    bool insideWeb = false;
    std::optional<WindowRect> webClip;
    std::optional<WindowRect> scrollClip;
};

} // namespace

// "LiveChat_Room-2" gives "livechat", "room" and "2": a change of case does not split a word.
std::vector<std::string> textTokens(const std::string& text) {
    // Letters and digits of any script: bytes of multi-byte characters count as letters.
    std::vector<std::string> tokens;
    std::string run;
    for (char c : lowercased(text)) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u >= 0x80) {
            run.push_back(c);
        } else if (!run.empty()) {
            tokens.push_back(run);
            run.clear();
        }
    }
    if (!run.empty())
        tokens.push_back(run);
    return tokens;
}

std::optional<WindowRect> chatCandidate(const std::optional<WindowRect>& webClip,
                                        const std::optional<WindowRect>& scrollClip, bool strong,
                                        const WindowRect& frame, const WindowRect& page, const WindowRect& video) {
    // An area is taken to cover the video when it overlaps a quarter of it; for an 800 × 450 video
    // that is 90000 square points. With an empty video the test is off.
    const double quarter = 0.25 * (std::max(video.width, 0.0) * std::max(video.height, 0.0));
    const auto overlapsVideo = [&](const WindowRect& r) {
        return quarter > 0 && areaOf(meet(r, video)) >= quarter;
    };
    if (page.isEmpty())
        return std::nullopt;
    const auto scrollRule = [&](const WindowRect& within) -> std::optional<WindowRect> {
        const auto c = scrollClip ? meet(*scrollClip, within) : std::optional<WindowRect>(within);
        if (!isLarge(c))
            return std::nullopt;
        const auto cand = meet(frame, *c);
        if (!isLarge(cand) || overlapsVideo(*cand))
            return std::nullopt;
        // A chat is a column, so on a page 1200 pt wide anything wider than 780 pt is refused.
        return cand->width <= 0.65 * page.width ? cand : std::nullopt;
    };
    if (!webClip)
        return scrollRule(page);
    const auto n = meet(*webClip, page);
    if (!isLarge(n))
        return std::nullopt;
    // A wide embedded page passes only if it starts below the video, with 8 pt of slack, and takes
    // at most 70 % of the page's height.
    const bool below = n->minY() >= video.maxY() - 8;
    // An embedded page that is refused here may still contain the chat, so the scroll rule
    // searches within it instead of giving up.
    if (overlapsVideo(*n) || (n->width > 0.65 * page.width && (!below || n->height > 0.7 * page.height)))
        return scrollRule(*n);
    const auto x = meet(frame, *n);
    if (!x)
        return std::nullopt;
    // The matched element only confirms the embedded page; the answer is the whole visible part of
    // that page.
    if (x->width >= 150 && x->height >= 150)
        return n;
    // With a strong name a mere header is proof enough: in an embedded page 340 pt wide, an
    // element 238 pt wide and 24 pt tall will do.
    if (strong && x->width >= 150 && x->width >= 0.7 * n->width && x->height >= 24)
        return n;
    return std::nullopt;
}

std::optional<WindowRect> chatColumnBesideVideo(const std::vector<WindowRect>& candidates, const WindowRect& video,
                                                const WindowRect& page) {
    // The column runs from the video's right edge to the page's, over the page's full height. A
    // video ending at 900 on a page ending at 1280 gives 380 pt, within the 150 to 600 allowed.
    const WindowRect col{video.maxX(), page.minY(), page.maxX() - video.maxX(), page.height};
    if (col.width < 150 || col.width > 600)
        return std::nullopt;
    for (const WindowRect& r : candidates) {
        // A candidate only shows that something sits beside the video, at a similar height; its
        // own size does not shape the column. It may reach 4 pt into the video.
        const auto v = meet(r, page);
        if (v && v->width >= 150 && v->height >= 40 && v->minX() >= video.maxX() - 4 && v->minY() < video.maxY() &&
            v->maxY() > video.minY())
            return col;
    }
    return std::nullopt;
}

std::optional<WindowRect> findChatColumn(const VideoFinder::Services& services, pid_t pid, const std::string& hint,
                                         const WindowRect& bounds, const WindowRect& video) {
    Accessibility& ax = services.accessibility;
    const auto root = axWindowForFrame(ax, pid, bounds);
    if (!root)
        return std::nullopt;
    std::vector<std::vector<std::string>> words;
    for (const std::string& w : settingWords(services.defaults, settings::chatMatch,
                                             {"chat-room", "live-chat", "chat-container", "chat"}))
        words.push_back(textTokens(w));
    static const std::vector<std::vector<std::string>> strongRuns = {{"live", "chat"}, {"chat", "room"}, {"chat", "container"}};
    const Seconds deadline = services.clock.uptime() + chatWalkBudget;
    const double videoArea = std::max(video.width, 0.0) * std::max(video.height, 0.0);
    const double quarter = 0.25 * videoArea;

    // The window stands in for the page until a web area holding the video is found; pageArea
    // stays 0 until then.
    WindowRect page = bounds;
    double pageArea = 0;
    std::vector<WindowRect> candidates;
    std::optional<WindowRect> chat;
    std::unordered_set<AXElement> visited;
    std::deque<ChatWalkEntry> queue{{*root, 0, false, std::nullopt, std::nullopt}};
    int taken = 0;
    bool lastTimedOut = false;
    // Taking from the front means an outer element is tried before the ones inside it, so the
    // outermost fitting match wins.
    while (taken < maxEntries && !queue.empty() && services.clock.uptime() < deadline) {
        ChatWalkEntry e = queue.front();
        queue.pop_front();
        ++taken;
        if (e.depth >= maxDepth || visited.count(e.element))
            continue;
        visited.insert(e.element);
        const VideoFinder::Attrs a = VideoFinder::readAttrs(ax, e.element);
        if (a.timedOut) {
            // One unanswered read costs that element and its subtree; a second in a row ends the
            // walk, and what was found so far is still used.
            if (lastTimedOut)
                break;
            lastTimedOut = true;
            continue;
        }
        lastTimedOut = false;
        const auto queueChildren = [&](const ChatWalkEntry& from) {
            for (AXElement c : a.children)
                queue.push_back({c, from.depth + 1, from.insideWeb, from.webClip, from.scrollClip});
        };
        // A container without a usable frame cannot be judged, but its children may have frames,
        // so they are queued with its state unchanged.
        if (!a.frame || a.frame->isEmpty()) {
            queueChildren(e);
            continue;
        }
        const WindowRect f = *a.frame;
        // Drops the whole subtree, as nothing below is queued.
        if (!f.intersects(bounds))
            continue;
        if (e.depth > 0) {
            if (a.role == "AXScrollArea" && f.width > 1 && f.height > 1) {
                const auto c = meet(f, bounds);
                e.scrollClip = e.scrollClip ? meet(*e.scrollClip, c.value_or(WindowRect{})) : c;
            } else if (a.role == "AXWebArea") {
                auto v = meet(f, bounds);
                if (e.scrollClip)
                    v = meet(v, *e.scrollClip);
                // A web area that does not hold the video leaves insideWeb false, so a web area
                // nested in it is tested afresh as a possible page.
                if (!e.insideWeb) {
                    const double area = areaOf(v);
                    const bool holdsVideo = videoArea == 0 || (v && areaOf(meet(*v, video)) >= quarter);
                    if (holdsVideo) {
                        e.insideWeb = true;
                        if (area > pageArea) {
                            page = *v;
                            pageArea = area;
                        }
                    } else {
                        e.insideWeb = false;
                    }
                } else {
                    // Inside the page, a further web area is an embedded one; its visible part is
                    // what chatCandidate gets as webClip.
                    e.webClip = e.webClip ? (v ? meet(*e.webClip, *v) : std::nullopt) : v;
                }
            }
        }
        if (!chat) {
            if (e.insideWeb) {
                std::vector<std::string> names{a.role, a.subrole, a.roleDescription};
                names.insert(names.end(), a.classes.begin(), a.classes.end());
                // Each name is split on its own, so "live" in one class and "chat" in another
                // never form a run.
                std::vector<std::vector<std::string>> nameTokens;
                for (const std::string& n : names)
                    nameTokens.push_back(textTokens(n));
                const bool matches = std::any_of(words.begin(), words.end(), [&](const auto& w) {
                    return std::any_of(nameTokens.begin(), nameTokens.end(), [&](const auto& t) { return containsRun(t, w); });
                });
                if (matches) {
                    const bool strong = std::any_of(nameTokens.begin(), nameTokens.end(), [&](const auto& t) {
                        return std::any_of(strongRuns.begin(), strongRuns.end(), [&](const auto& s) { return containsRun(t, s); });
                    });
                    if (auto cand = chatCandidate(e.webClip, e.scrollClip, strong, f, page, video)) {
                        chat = cand;
                        if (pageArea > 0)
                            break;
                    }
                }
                // Elements whose name matched but whose geometry was refused are kept as well, for
                // the column test at the end.
                candidates.push_back(f);
            }
        } else {
            if (pageArea > 0)
                break;
            if (e.insideWeb)
                candidates.push_back(f);
        }
        queueChildren(e);
    }
    if (chat)
        return chat;
    std::string lowerHint = lowercased(hint);
    for (const std::string& site : settingWords(services.defaults, settings::chatSite, {"TikTok", "Kick"})) {
        // An empty site must be skipped, because it would be found in every hint. The first site
        // that matches settles the result, even when no column is found.
        if (!site.empty() && lowerHint.find(site) != std::string::npos)
            return chatColumnBesideVideo(candidates, video, page);
    }
    return std::nullopt;
}

} // namespace nokto
