// The video search over one window's accessibility tree. Three work lists set the order: player-like and
// large elements depth first (the stack), other large ones breadth first (the queue), small and text
// elements last (the late queue), so that the limits (8000 elements, 40 levels, 1.5 s, three time-outs
// in a row) cut off mostly small and off-window content. Every element read becomes one node; the
// widening after the walk and the inner-video search work on those nodes.
#include "platform/Clock.h"
#include "video/FinderClassTests.h"
#include "video/RectMath.h"
#include "video/VideoFinderParts.h"

#include <sstream>
#include <unordered_set>

namespace nokto::VideoFinder {

using namespace rectmath;

namespace {

constexpr int maxElements = 8000;
constexpr int maxDepth = 40;
constexpr Seconds walkBudget = 1.5;
constexpr Seconds afterLargeVideo = 0.45;
// The least time the inner search of a match gets, even when the walk's own deadline is nearly or
// already past.
constexpr Seconds innerVideoGrant = 0.12;

enum class PushMode { stack = 0, queue = 1, late = 2 };

struct QueueEntry {
    AXElement element;
    int depth = 0;
    std::optional<int> parent;
};

std::string describedRect(const WindowRect& r) {
    std::ostringstream out;
    out << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
    return out.str();
}

std::string firstClasses(const std::vector<std::string>& classes) {
    std::string out = "[";
    for (std::size_t i = 0; i < classes.size() && i < 4; ++i)
        out += (i ? ", " : "") + classes[i];
    return out + "]";
}

// A portrait frame about as tall as the page that sticks out above or below it by more than 24.
// With a page from y 0 to 800, a 450 x 800 frame at y 100 ends at 900, past 824, and matches; at y
// 20 it ends at 820 and does not.
bool isPortraitPastPage(const WindowRect& f, const WindowRect& page) {
    return f.width < 0.85 * f.height && f.height >= 0.85 * page.height &&
           (f.minY() < page.minY() - 24 || f.maxY() > page.maxY() + 24);
}

// One search, used once: run takes elements from the work lists, look records and sorts each, and
// finish builds the result. The services and the trace function are held by reference and must
// outlive it; find builds and runs it in one expression.
class Walk {
public:
    Walk(const Services& services, const WindowRect& frame, const std::function<void(const std::string&)>& trace)
        : m_services(services), m_window(frame), m_trace(trace), m_page(frame),
          m_videoWords(videoMatchWords(services.defaults)), m_playerPrefixes(playerMatchPrefixes(services.defaults)),
          m_deadline(services.clock.uptime() + walkBudget) {}

    Result run(AXElement window) {
        m_queue.push_back({window, 0, std::nullopt});
        while (auto entry = next()) {
            if (m_visited.count(entry->element))
                continue;
            m_visited.insert(entry->element);
            const Attrs attrs = readAttrs(m_services.accessibility, entry->element);
            ++m_count;
            // A timed-out element gets no node and its children stay unread. A time-out of the
            // window itself ends the walk at once; elsewhere a successful read resets the count.
            // Either way finish still uses what was found by then.
            if (attrs.timedOut) {
                if (entry->depth == 0 || ++m_timeoutsInARow >= 3)
                    break;
                continue;
            }
            m_timeoutsInARow = 0;
            look(*entry, attrs);
        }
        return finish();
    }

private:
    std::optional<QueueEntry> next() {
        if (m_count >= maxElements || m_services.clock.uptime() >= m_deadline)
            return std::nullopt;
        if (!m_stack.empty()) {
            QueueEntry e = m_stack.back();
            m_stack.pop_back();
            return e;
        }
        if (m_queueNext < m_queue.size())
            return m_queue[m_queueNext++];
        if (m_lateNext < m_late.size())
            return m_late[m_lateNext++];
        return std::nullopt;
    }

    void push(const std::vector<AXElement>& children, int depth, int parent, PushMode mode) {
        if (depth >= maxDepth)
            return;
        if (mode == PushMode::stack) {
            // Pushed in reverse because the stack is read from its end: of children A, B, C the
            // next one out is A.
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                m_stack.push_back({*it, depth + 1, parent});
        } else {
            auto& list = mode == PushMode::queue ? m_queue : m_late;
            for (AXElement c : children)
                list.push_back({c, depth + 1, parent});
        }
    }

    // Whether one of the nearest three ancestors (no further than the first web area) is a large box that
    // holds few children: the frame of a player whose inside is worth reading first.
    bool bigBoxAncestor(int index) const {
        std::optional<int> a = m_nodes[index].parent;
        for (int climbed = 0; a && climbed < 3; ++climbed, a = m_nodes[*a].parent) {
            const AXNode& n = m_nodes[*a];
            if (n.frame && n.childCount <= 40 && n.frame->intersects(m_window) && n.frame->width >= 240 &&
                n.frame->height >= 160)
                return true;
            if (n.role == "AXWebArea")
                break;
        }
        return false;
    }

    // For elements without a usable frame: children of the window and of its direct children are
    // still read early, while those further down wait in the late queue.
    PushMode plainMode(int depth) const { return depth < 2 ? PushMode::queue : PushMode::late; }

    void traceLine(const QueueEntry& e, const Attrs& a, const std::string& tail) const {
        if (m_trace)
            m_trace(std::string(std::min(e.depth, maxDepth), ' ') + a.role + " " + a.subrole + " '" +
                    a.roleDescription + "' " + tail);
    }

    void look(const QueueEntry& e, const Attrs& attrs) {
        const int index = static_cast<int>(m_nodes.size());
        // Added before any early return, together with the entry in m_elements, so one index fits
        // both lists and children can name this node as their parent.
        m_nodes.push_back(AXNode{attrs.role, attrs.subrole, attrs.roleDescription, attrs.classes, attrs.frame,
                                 static_cast<int>(attrs.children.size()), e.parent, e.depth});
        m_elements.push_back(e.element);
        if (!attrs.frame) {
            traceLine(e, attrs, "(no frame, " + std::to_string(attrs.children.size()) + " children)");
            push(attrs.children, e.depth, index, plainMode(e.depth));
            return;
        }
        const WindowRect frame = *attrs.frame;
        // An empty frame does not rule out children with a real size, so they are still searched,
        // and sooner when the element looks like a player or is a small group in a big box.
        if (!(frame.width > 0) || !(frame.height > 0)) {
            PushMode mode = plainMode(e.depth);
            if (looksLikePlayer(attrs) ||
                (m_bestPage && bigBoxAncestor(index) && attrs.role == "AXGroup" && attrs.children.size() < 5))
                mode = PushMode::stack;
            push(attrs.children, e.depth, index, mode);
            return;
        }
        // Ends this branch: the children of an element this far outside the window stay unread
        // too.
        if (!frame.intersects(grown(m_window, 48)))
            return;
        noteWebArea(e, attrs, index);
        noteButton(e, attrs, index);
        const std::vector<std::string> keys{lowercased(attrs.role), lowercased(attrs.subrole),
                                            foldedLowercase(attrs.roleDescription)};
        const bool video = sharesString(keys, m_videoWords) ||
                           (attrs.children.empty() && hasRendererPlayerClass(attrs.classes)) ||
                           hasVideoMatchClass(attrs.classes, m_videoWords);
        const bool player = hasPlayerMatchPrefix(attrs.classes, m_playerPrefixes);
        const bool nestedPage = attrs.role == "AXWebArea" && e.depth >= 1;
        if (nestedPage || player)
            m_candidates.emplace_back(index, Candidate{frame, nestedPage, player});
        if (frame.width >= 60 && frame.height >= 60)
            traceLine(e, attrs,
                      firstClasses(attrs.classes) + " " + describedRect(frame) + (video ? "  <== VIDEO" : ""));
        // A match counts as seen even if accept refuses it, which stops the notes on empty groups.
        // Unless it is a real AXVideo its children are still read, late, so a match further in can
        // compete with it.
        if (video) {
            accept(e, attrs, index);
            if (attrs.role != "AXVideo" && attrs.subrole != "AXVideo")
                push(attrs.children, e.depth, index, PushMode::late);
            m_seen = true;
            return;
        }
        m_seen = m_seen || hasPlayerShellClass(attrs.classes);
        if (m_bestPage && !m_seen)
            noteGroup(attrs, index);
        push(attrs.children, e.depth, index, modeFor(attrs, index, e.depth, e.element));
    }

    void noteWebArea(const QueueEntry& e, const Attrs& attrs, int index) {
        if (attrs.role != "AXWebArea" || e.depth < 1)
            return;
        // What counts is the part that the window and the scroll areas above leave visible. A 1000
        // x 5000 web area in a 1000 x 800 window, behind a 1000 x 700 scroll area, counts as at
        // most 700000; an embedded 300 x 250 page with 75000 does not replace it.
        std::optional<WindowRect> visible = meet(*attrs.frame, m_window);
        for (std::optional<int> a = m_nodes[index].parent; a; a = m_nodes[*a].parent) {
            const AXNode& n = m_nodes[*a];
            if (n.role != "AXScrollArea" || !n.frame)
                continue;
            const auto shown = meet(*n.frame, m_window);
            // Scroll areas that are collapsed or outside the window are passed over, since cutting
            // by them would leave nothing of the page.
            if (n.frame->width > 1 && n.frame->height > 1 && shown && shown->width > 1 && shown->height > 1)
                visible = meet(visible, *shown);
        }
        const double area = areaOf(visible);
        // Starts from 0, so a page with no visible area is never taken, and a tie keeps the
        // earlier page.
        if (area > m_bestPageArea) {
            m_bestPage = e.element;
            m_bestPageArea = area;
            m_page = *visible;
        }
    }

    // Collected during the whole walk because the video a button covers may turn up later; finish
    // picks the masks. The size limits apply only to a plain AXButton, not to elements with a chat
    // or toggle class or a chat parent.
    void noteButton(const QueueEntry& e, const Attrs& attrs, int index) {
        const WindowRect& f = *attrs.frame;
        const std::vector<std::string> parentClasses = e.parent ? m_nodes[*e.parent].classes : std::vector<std::string>{};
        const bool buttonSized = f.width >= 20 && f.width <= 220 && f.height >= 20 && f.height <= 80;
        if ((buttonSized && attrs.role == "AXButton") || hasChatOrToggleClass(attrs.classes) ||
            hasChatClass(parentClasses))
            m_buttons.push_back({e.element, index, attrs.role, attrs.title, attrs.classes, parentClasses, f});
    }

    // Narrows a match to its tightest inner video, cuts that by the containers above and by the
    // page, and keeps it if it beats the best so far. The portrait test runs again after the cuts,
    // as the inner video can have another shape.
    void accept(const QueueEntry& e, const Attrs& attrs, int index) {
        const WindowRect frame = *attrs.frame;
        if (isPortraitPastPage(frame, m_page))
            return;
        const auto inter = meet(frame, m_page);
        if (!atLeast(inter, 150, 150))
            return;
        const Seconds innerDeadline = std::max(m_deadline, m_services.clock.uptime() + innerVideoGrant);
        const Inner inner = innerVideo(m_services, e.element, attrs.children, m_videoWords, m_trace, e.depth, frame,
                                       innerDeadline);
        const Clipped clipped = clipByAncestors(m_nodes, m_elements, index, inner.frame, m_page, *inter);
        if (isPortraitPastPage(clipped.rect, m_page))
            return;
        Found found;
        found.clip = m_page;
        found.step = Step::video;
        const auto visible = meet(clipped.rect, m_page);
        if (atLeast(visible, 150, 150)) {
            found.element = inner.element;
            found.frame = *visible;
            found.label = inner.label.value_or(attrs.role + "/" + attrs.roleDescription);
            found.rawFrame = clipped.rect;
            found.clipElements = clipped.clipElements;
            if (!clipped.clipElements.empty())
                found.clipElement = clipped.clipElements.back();
        } else {
            // Too little of the inner video is visible, so the match's own visible frame is used,
            // which already passed the 150 x 150 test; no clip containers are recorded for it.
            found.element = e.element;
            found.frame = *inter;
            found.label = attrs.role + "/" + attrs.roleDescription;
            found.rawFrame = frame;
        }
        bool replaces = !m_best;
        if (m_best) {
            // A result without pass-through beats one with it whatever their sizes; within one
            // kind the larger visible frame wins and a tie keeps the earlier one.
            if (m_bestPassThrough != clipped.passThrough)
                replaces = !clipped.passThrough;
            else
                replaces = found.frame.area() > m_best->frame.area();
        }
        if (!replaces)
            return;
        m_best = found;
        m_bestIndex = index;
        m_bestPassThrough = clipped.passThrough;
        // On a fully visible 1000 x 700 page the threshold is 126000, so a 480 x 270 video
        // (129600) leaves at most 0.45 s for a better one. Taking the minimum means the walk is
        // never lengthened here.
        if (!clipped.passThrough && m_bestPageArea > 0 && found.frame.area() >= 0.18 * m_bestPageArea)
            m_deadline = std::min(m_deadline, m_services.clock.uptime() + afterLargeVideo);
    }

    // Notes empty boxes that may hold a video, for widen to use when no match was kept. Of the
    // groups that pass isVideoSizedEmptyGroup only the one with the largest visible area is kept;
    // classless ones that fail it can still join a list.
    void noteGroup(const Attrs& attrs, int index) {
        const WindowRect frame = *attrs.frame;
        if (const auto parent = m_nodes[index].parent) {
            const auto& pf = m_nodes[*parent].frame;
            if (pf && !grown(*pf, 4).contains(frame))
                return;
        }
        if (isVideoSizedEmptyGroup(attrs.role, attrs.subrole, attrs.classes, static_cast<int>(attrs.children.size()),
                                   frame, m_page)) {
            const auto visible = meet(frame, m_page);
            const double area = areaOf(visible);
            if (area > 0 && (!m_groupFallback || area > m_groupFallback->first.frame.area())) {
                Found f;
                f.element = m_elements[index];
                f.frame = *visible;
                f.clip = m_page;
                f.label = "AXGroup/AXEmptyGroup video";
                f.step = Step::video;
                f.rawFrame = frame;
                m_groupFallback = std::pair{f, index};
            }
            return;
        }
        if (attrs.role == "AXGroup" && attrs.subrole == "AXEmptyGroup" && attrs.children.empty() &&
            attrs.classes.empty() && grown(m_page, 8).contains(frame)) {
            const auto visible = meet(frame, m_page);
            if (atLeast(visible, 320, 220)) {
                const double aspect = visible->width / visible->height;
                // A 640 x 360 box (about 1.78) is kept, a flat 800 x 300 one (about 2.67) is not.
                if (aspect >= 0.45 && aspect <= 2.5)
                    m_emptyGroups.push_back({m_elements[index], index, *visible, frame});
            }
        }
    }

    // Decides how soon the children are read. The stack is not used before a page is known, for
    // the page element itself or for more than 40 children, so a long list cannot hold back
    // everything else.
    PushMode modeFor(const Attrs& attrs, int index, int depth, AXElement element) const {
        const WindowRect frame = *attrs.frame;
        const std::string& role = attrs.role;
        const auto plain = [&] {
            return frame.intersects(m_window) && frame.width >= 150 && frame.height >= 150 ? PushMode::queue
                                                                                          : PushMode::late;
        };
        (void)depth;
        if (role == "AXLink" || role == "AXStaticText" || role == "AXHeading" || role == "AXImage")
            return plain();
        if (!m_bestPage || *m_bestPage == element || attrs.children.size() > 40)
            return plain();
        if (looksLikePlayer(attrs))
            return PushMode::stack;
        // Lets a bar through by its length: a 300 x 20 group in a big box would otherwise fail the
        // size test below and end up in the late queue.
        const bool thinBar = (frame.width >= 240 && frame.height <= 24) || (frame.height >= 160 && frame.width <= 24);
        if (bigBoxAncestor(index) && role == "AXGroup" && attrs.children.size() < 5 && frame.intersects(m_window) &&
            thinBar)
            return PushMode::stack;
        if (atLeast(meet(frame, m_window), 240, 160))
            return PushMode::stack;
        return plain();
    }

    Result finish() {
        if (m_best) {
            Found f = *m_best;
            // The page may have changed since the video was accepted, so the frame is cut again;
            // if no overlap is left the earlier frame stays.
            const auto cut = meet(m_best->frame, m_page);
            f.frame = cut ? *cut : m_best->frame;
            f.clip = m_page;
            f.rawFrame = m_best->rawFrame.value_or(m_best->frame);
            const Masks masks = overlayMasks(m_buttons, m_bestIndex, m_nodes, f.frame);
            f.overlayMasks = masks.rects;
            f.overlayMaskElements = masks.elements;
            return {f, std::nullopt};
        }
        // Filled by position, in the order of Gathered's fields. Nodes, elements and buttons are
        // references into this walk, so the record must not outlive it.
        Gathered g{m_nodes, m_elements, m_candidates, m_buttons, m_groupFallback, m_emptyGroups,
                   m_seen,  m_bestPage, m_page};
        return widen(g);
    }

    const Services& m_services;
    const WindowRect m_window;
    const std::function<void(const std::string&)>& m_trace;
    // The visible part of the largest web area so far; the window's frame until there is one.
    WindowRect m_page;
    const std::vector<std::string> m_videoWords;
    const std::vector<std::string> m_playerPrefixes;
    Seconds m_deadline;

    std::vector<QueueEntry> m_stack, m_queue, m_late;
    // Read positions: entries stay in both lists, so taking one from the front moves nothing.
    std::size_t m_queueNext = 0, m_lateNext = 0;
    std::unordered_set<AXElement> m_visited;
    std::vector<AXNode> m_nodes;
    std::vector<AXElement> m_elements;
    std::vector<ButtonInfo> m_buttons;
    std::vector<std::pair<int, Candidate>> m_candidates;
    std::optional<AXElement> m_bestPage;
    double m_bestPageArea = 0;
    std::optional<Found> m_best;
    int m_bestIndex = 0;
    bool m_bestPassThrough = false;
    std::optional<std::pair<Found, int>> m_groupFallback;
    std::vector<Gathered::EmptyGroup> m_emptyGroups;
    // Set by a video match or a player shell class and not cleared again during the walk.
    bool m_seen = false;
    int m_count = 0;
    int m_timeoutsInARow = 0;
};

} // namespace

Result find(const Services& services, pid_t pid, const WindowRect& frame,
            const std::function<void(const std::string&)>& trace) {
    const auto window = axWindowForFrame(services.accessibility, pid, frame);
    if (!window) {
        if (trace)
            trace("no AX window matches " + describedRect(frame));
        return {};
    }
    return Walk(services, frame, trace).run(*window);
}

} // namespace nokto::VideoFinder
