// What the video search answers when its walk met no video element: a player known by its media controls
// or an embedded page, an empty group of video size, or the page area; and the chat toggles that stay dark
// over a found video. Everything here works on the nodes the walk read and asks the app nothing more.
#include "video/FinderClassTests.h"
#include "video/RectMath.h"
#include "video/VideoFinderParts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string_view>

namespace nokto::VideoFinder {

using namespace rectmath;

namespace {

// The words are matched as substrings of lowercased names. The array size must equal the number of
// entries: a slot left over would be an empty view, which is found in every name, and everything
// would count as audio.
constexpr std::array<std::string_view, 18> audioWords = {
    "audio-player", "audio_player", "music-player", "music_player", "ytmusic",   "soundcloud",
    "spotify",      "bandcamp",     "podcast",      "apple-music",  "mixcloud",  "audioboom",
    "megaphone",    "simplecast",   "transistor",   "album-art",    "cover-art", "tracklist"};

bool containsAnyOf(const std::string& text, std::initializer_list<std::string_view> parts) {
    return std::any_of(parts.begin(), parts.end(), [&](std::string_view p) { return text.find(p) != std::string::npos; });
}

// The role is not looked at here; isAudioArea tests for AXAudio itself.
bool namesAudio(const AXNode& n) {
    std::vector<std::string> names{lowercased(n.subrole), lowercased(n.roleDescription)};
    for (const std::string& c : n.classes)
        names.push_back(lowercased(c));
    return std::any_of(names.begin(), names.end(), [](const std::string& name) {
        return std::any_of(audioWords.begin(), audioWords.end(),
                           [&](std::string_view w) { return name.find(w) != std::string::npos; });
    });
}

// A node is not its own ancestor. The climb ends at a missing or out-of-range parent and has no
// step limit, so the parent links must not form a loop.
bool isAncestor(const std::vector<AXNode>& nodes, int ancestor, int index) {
    std::optional<int> p = nodes[index].parent;
    while (p && *p >= 0 && *p < static_cast<int>(nodes.size())) {
        if (*p == ancestor)
            return true;
        p = nodes[*p].parent;
    }
    return false;
}

// Whether the subtree of a weak player container shows two different kinds of player controls.
bool subtreeShowsControls(int index, const ChildrenOf& children, const std::vector<AXNode>& nodes) {
    // One flag per kind: volume, control bar, play or pause, fullscreen or picture in picture. A
    // "volume-btn" and a "fullscreen" class make two kinds and pass, while two sliders both set
    // the first flag and do not. The container's own classes are not counted, as the search starts
    // at its children.
    bool kinds[4] = {false, false, false, false};
    std::vector<int> stack(children[index].begin(), children[index].end());
    int visited = 0;
    // The cap bounds the work on large subtrees. Controls that would come after the 400th node
    // count as absent.
    while (!stack.empty() && visited < 400) {
        const int i = stack.back();
        stack.pop_back();
        ++visited;
        const AXNode& n = nodes[i];
        for (const std::string& raw : n.classes) {
            const std::string c = lowercased(raw);
            kinds[0] = kinds[0] || containsAnyOf(c, {"volume-bar", "volume-btn", "vol-bar"});
            kinds[1] = kinds[1] || containsAnyOf(c, {"control-bar", "player-control", "media-control", "vjs-control"});
            kinds[2] = kinds[2] || containsAnyOf(c, {"play-btn", "pause-btn", "play_btn"});
            kinds[3] = kinds[3] || containsAnyOf(c, {"fullscreen", "webfull", "pip-btn", "picture-in-picture"});
        }
        kinds[0] = kinds[0] || n.role == "AXSlider";
        if (std::count(std::begin(kinds), std::end(kinds), true) >= 2)
            return true;
        stack.insert(stack.end(), children[i].begin(), children[i].end());
    }
    return false;
}

enum class PlayerKind { none, excluded, strong, weak };

PlayerKind playerKind(const std::vector<std::string>& classes) {
    bool weak = false;
    // Exclusions get a loop of their own, so they win wherever they stand in the class list.
    // Likewise a strong name further on beats a weak one met earlier.
    for (const std::string& raw : classes) {
        const std::string c = lowercased(raw);
        if (containsAnyOf(c, {"audio-player", "audio_player", "music-player", "music_player"}) ||
            c == "cinematic-container" || c == "ytd-shorts" || c == "ytd-reel-video-renderer")
            return PlayerKind::excluded;
    }
    for (const std::string& raw : classes) {
        const std::string c = lowercased(raw);
        if (containsAnyOf(c, {"basicplayerwrapper", "videoplayercontainer", "video-player-container",
                              "videorendererplayer", "video-renderer-player", "tiktok-web-player"}))
            return PlayerKind::strong;
        // A longer name is required, so "mini-player" is weak while a bare "-player" is nothing.
        const bool endsPlayer = (c.size() > 7 && (c.compare(c.size() - 7, 7, "-player") == 0 ||
                                                  c.compare(c.size() - 7, 7, "_player") == 0));
        if (c == "player" || endsPlayer || containsAnyOf(c, {"video-player", "live-player", "webfull"}))
            weak = true;
    }
    return weak ? PlayerKind::weak : PlayerKind::none;
}

// An empty group of video size inside a known player container, largest first.
std::optional<Found> emptyGroupInPlayer(const Gathered& g, const ChildrenOf& children) {
    // Sorting works on a copy, and the stable sort keeps the gathered order among groups of equal
    // area.
    std::vector<Gathered::EmptyGroup> groups = g.emptyGroups;
    std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) {
        return a.visible.area() > b.visible.area();
    });
    for (const auto& group : groups) {
        // Climbs from the group towards its web area and takes the first ancestor that passes
        // every test. A failed test, even the audio one, rejects only that ancestor, and the climb
        // goes on.
        std::optional<int> a = g.nodes[group.index].parent;
        while (a && *a >= 0 && *a < static_cast<int>(g.nodes.size()) && g.nodes[*a].role != "AXWebArea") {
            const AXNode& n = g.nodes[*a];
            const int here = *a;
            // The step up comes before the tests, so each `continue` below moves on to the next
            // parent; `here` keeps the index of the node being tested.
            a = n.parent;
            if (n.role != "AXGroup" || !n.frame || !grown(*n.frame, 4).contains(group.visible))
                continue;
            const PlayerKind kind = playerKind(n.classes);
            if (kind == PlayerKind::none || kind == PlayerKind::excluded)
                continue;
            // A weak name such as "player" is not enough alone: the subtree must show two kinds of
            // controls as well.
            if (kind == PlayerKind::weak && !subtreeShowsControls(here, children, g.nodes))
                continue;
            if (isAudioArea(here, false, children, g.nodes, meet(*n.frame, g.page)))
                continue;
            Found f;
            f.element = group.element;
            f.frame = group.visible;
            f.clip = g.page;
            f.label = "AXGroup/AXEmptyGroup player video";
            f.step = Step::video;
            f.rawFrame = group.frame;
            const Masks m = overlayMasks(g.buttons, group.index, g.nodes, group.visible);
            f.overlayMasks = m.rects;
            f.overlayMaskElements = m.elements;
            return f;
        }
    }
    return std::nullopt;
}

// One sweep over x with a segment tree over the distinct y edges: each node holds how often its span is
// covered whole and how much of it is covered.
class CoverTree {
public:
    // The edges must be sorted and distinct. A leaf is the span between two neighbouring edges, so
    // n edges make n - 1 leaves, and four slots per edge leave room for the tree.
    explicit CoverTree(std::vector<double> edges)
        : m_edges(std::move(edges)), m_count(4 * m_edges.size(), 0), m_length(4 * m_edges.size(), 0) {}

    void coverSegment(double y0, double y1, int delta) { update(1, 0, static_cast<int>(m_edges.size()) - 1, y0, y1, delta); }
    double covered() const { return m_length[1]; }

private:
    // y0 and y1 must be values from m_edges. Otherwise a leaf could be covered in part, and
    // splitting it would yield the same span again without end.
    void update(int node, int lo, int hi, double y0, double y1, int delta) {
        if (hi - lo < 1 || y1 <= m_edges[lo] || y0 >= m_edges[hi])
            return;
        if (y0 <= m_edges[lo] && y1 >= m_edges[hi]) {
            m_count[node] += delta;
        } else {
            const int mid = (lo + hi) / 2;
            update(2 * node, lo, mid, y0, y1, delta);
            update(2 * node + 1, mid, hi, y0, y1, delta);
        }
        // Counts are not pushed down to the children. Adding and removing the same interval
        // touches the same nodes, so the counts cancel out, and the length is then summed again
        // from the children.
        if (m_count[node] > 0)
            m_length[node] = m_edges[hi] - m_edges[lo];
        else if (hi - lo == 1)
            m_length[node] = 0;
        else
            m_length[node] = m_length[2 * node] + m_length[2 * node + 1];
    }

    std::vector<double> m_edges;
    std::vector<int> m_count;
    std::vector<double> m_length;
};

} // namespace

// Children are listed in node order. Nodes with a missing or out-of-range parent appear in no
// list, so a walk down from another node does not reach them.
ChildrenOf childrenOf(const std::vector<AXNode>& nodes) {
    ChildrenOf children(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i].parent && *nodes[i].parent >= 0 && *nodes[i].parent < static_cast<int>(nodes.size()))
            children[*nodes[i].parent].push_back(static_cast<int>(i));
    }
    return children;
}

// True means that the area is not to be taken for a video: it names audio, holds a text input, or
// shows too many links, images, square pictures or text. An area without a visible rect, or an
// embedded page without read children, is turned down too, since nothing there speaks for a video.
bool isAudioArea(int index, bool embedded, const ChildrenOf& children, const std::vector<AXNode>& nodes,
                 const std::optional<WindowRect>& rect) {
    if (!rect || rect->isEmpty())
        return true;
    if (embedded && children[index].empty())
        return true;
    const double area = rect->area();
    double squareImages = 0, textArea = 0;
    int links = 0, images = 0;
    std::vector<WindowRect> texts;
    std::vector<int> stack{index};
    while (!stack.empty()) {
        const int i = stack.back();
        stack.pop_back();
        const AXNode& n = nodes[i];
        if (n.role == "AXAudio" || namesAudio(n))
            return true;
        for (auto it = children[i].rbegin(); it != children[i].rend(); ++it)
            stack.push_back(*it);
        // The root is tested for audio names only; its own role and size must not count as
        // content.
        if (i == index)
            continue;
        // Inputs and links are looked at before the frame test, so they count even without a frame
        // or outside the rect.
        if (n.role == "AXTextField" || n.role == "AXTextArea" || n.role == "AXSearchField")
            return true;
        if (n.role == "AXLink")
            ++links;
        if (!n.frame)
            continue;
        const auto overlap = meet(*rect, *n.frame);
        const double v = areaOf(overlap);
        if (v <= 0)
            continue;
        if (n.role == "AXImage") {
            // Finds cover art. In a 640 by 360 rect of 230400, an image of 200 by 170 is square
            // enough, as 30 is within 0.18 of 200. Its 34000 is above 8 percent of the rect, and
            // also above the 10 percent that decides below.
            const double larger = std::fmax(n.frame->width, n.frame->height);
            if (v >= 0.08 * area && v < 0.65 * area && std::fabs(n.frame->width - n.frame->height) <= 0.18 * larger)
                squareImages += v;
            if (v >= 3600 && v < 0.45 * area)
                ++images;
        } else if (n.role == "AXStaticText" || n.role == "AXHeading") {
            texts.push_back(*overlap);
            textArea += v;
        }
    }
    if (squareImages >= 0.1 * area)
        return true;
    if (links > 2 || images > 2)
        return true;
    // The plain sum counts overlapping texts twice, so it can only be too high and serves as a
    // cheap first test. Two texts in the same place with 15 percent each sum to 30, but their
    // union is 15 and the area passes.
    if (textArea >= 0.25 * area)
        return unionArea(texts) >= 0.25 * area;
    return false;
}

// Sweeps from left to right, with the tree holding the covered height. Two 10 by 10 squares at x 0
// and x 5 on the same y give strips of 50, 50 and 50, so 150 rather than 200.
double unionArea(const std::vector<WindowRect>& rects) {
    std::vector<WindowRect> kept;
    std::vector<double> ys;
    for (const WindowRect& r : rects) {
        // A NaN edge would break the ordering that the sorts rely on, so such rects are left out,
        // as are empty ones.
        if (!r.isFinite() || r.isEmpty())
            continue;
        kept.push_back(r);
        ys.push_back(r.minY());
        ys.push_back(r.maxY());
    }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    if (kept.empty() || ys.size() < 2)
        return 0;
    struct Edge {
        double x;
        int delta;
        double y0, y1;
    };
    std::vector<Edge> edges;
    edges.reserve(2 * kept.size());
    for (const WindowRect& r : kept) {
        edges.push_back({r.minX(), 1, r.minY(), r.maxY()});
        edges.push_back({r.maxX(), -1, r.minY(), r.maxY()});
    }
    // Edges at the same x may come in any order, since the strip between them has no width and
    // adds nothing.
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.x < b.x; });
    CoverTree tree(ys);
    double area = 0;
    double lastX = edges.front().x;
    for (const Edge& e : edges) {
        // The strip up to this edge is added before the edge changes the cover, as it belongs to
        // the state left of it.
        area += tree.covered() * (e.x - lastX);
        tree.coverSegment(e.y0, e.y1, e.delta);
        lastX = e.x;
    }
    return area;
}

// Size, shape and share are measured on the part inside the page. On a page of 1200 by 800, a
// candidate of 640 by 360 has an aspect of 1.78 and 230400 of at most 576000, so it qualifies.
// Among equal areas the first stays.
std::optional<WindowRect> bestCandidateRect(const std::vector<Candidate>& candidates, const WindowRect& page) {
    std::optional<WindowRect> best;
    for (const Candidate& c : candidates) {
        if (!c.nestedPage && !c.controls)
            continue;
        const auto r = meet(c.frame, page);
        if (!r || r->width < 300 || r->height < 170)
            continue;
        const double aspect = r->width / r->height;
        if (aspect < 1.3 || aspect > 2.4 || r->area() >= 0.6 * page.area())
            continue;
        if (!best || r->area() > best->area())
            best = r;
    }
    return best;
}

// Without a page that has an area, not even a good candidate is chosen. With one, the page itself
// is the answer when no candidate fits.
AreaChoice chooseArea(const std::vector<Candidate>& candidates, const std::optional<WindowRect>& page) {
    if (!page || page->isEmpty())
        return {};
    if (auto r = bestCandidateRect(candidates, *page))
        return {AreaChoice::Kind::candidate, *r};
    return {AreaChoice::Kind::page, *page};
}

// On a page of 1200 by 800, a centred group of 800 by 450 passes: its aspect is 1.78, it takes
// 37.5 percent of the page, and both sides stay under 92 percent. The upper limits keep out groups
// that merely span the page.
bool isVideoSizedEmptyGroup(const std::string& role, const std::string& subrole,
                            const std::vector<std::string>& classes, int childCount, const WindowRect& frame,
                            const WindowRect& page) {
    if (role != "AXGroup" || subrole != "AXEmptyGroup" || childCount != 0 || !classes.empty())
        return false;
    if (!grown(page, 8).contains(frame))
        return false;
    const auto t = meet(frame, page);
    if (!atLeast(t, 320, 220) || page.isEmpty())
        return false;
    // A group off the centre is still accepted if it starts within the top 35 percent of the page,
    // as a player beside a side column may.
    const bool centred = std::fabs(t->midX() - page.midX()) <= 0.28 * page.width;
    if (!centred && t->minY() > page.minY() + 0.35 * page.height)
        return false;
    const double aspect = t->width / t->height;
    if (aspect < 0.45 || aspect > 2.45)
        return false;
    if (t->area() < 0.18 * page.area() || t->area() >= 0.75 * page.area())
        return false;
    return t->width < 0.92 * page.width && t->height < 0.92 * page.height;
}

bool isChatToggleButton(const std::string& role, const std::string& title, const std::vector<std::string>& classes,
                        const std::vector<std::string>& parentClasses, const WindowRect& frame, const WindowRect& video) {
    if (frame.width < 20 || frame.width > 220 || frame.height < 20 || frame.height > 80)
        return false;
    if (video.width < 300 || video.height < 170)
        return false;
    // The button must sit in the video's top right corner. For a video of 1000 by 600 at the
    // origin the corner starts at x 760, as the floor of 240 beats 22 percent, and ends at y 120,
    // as that floor beats 16 percent. Four points of overhang are allowed at the top and right.
    if (frame.minX() < video.maxX() - std::fmax(0.22 * video.width, 240) || frame.maxX() > video.maxX() + 4 ||
        frame.minY() < video.minY() - 4 || frame.maxY() > video.minY() + std::fmax(0.16 * video.height, 120))
        return false;
    // A telling class on the element or its parent is enough whatever the role; the title counts
    // only for an AXButton.
    std::vector<std::string> names = classes;
    names.insert(names.end(), parentClasses.begin(), parentClasses.end());
    for (const std::string& raw : names) {
        const std::string c = lowercased(raw);
        if (containsAnyOf(c, {"chat=false", "expand-chat", "show-chat", "open-chat", "chat-toggle"}) ||
            c == "right-column__toggle-visibility")
            return true;
    }
    if (role != "AXButton")
        return false;
    std::string t = foldedLowercase(title);
    const auto first = t.find_first_not_of(" \t\r\n");
    const auto last = t.find_last_not_of(" \t\r\n");
    // A blank title has no first character, and substr from npos would throw. The trimmed title
    // must match as a whole, so "chat settings" does not pass.
    t = first == std::string::npos ? std::string() : t.substr(first, last - first + 1);
    static constexpr std::array<std::string_view, 8> titles = {"chat", "show chat", "open chat", "expand chat",
                                                               "mostrar chat", "abrir chat", "ver chat", "expandir chat"};
    return std::find(titles.begin(), titles.end(), t) != titles.end();
}

// Rects and elements are parallel lists, and refresh later measures the elements again. `roles`
// runs along with them here, to tell which entries already stand for a real button.
Masks overlayMasks(const std::vector<ButtonInfo>& buttons, std::optional<int> videoIndex,
                   const std::vector<AXNode>& nodes, const WindowRect& video) {
    Masks masks;
    if (buttons.empty() || video.width < 300 || video.height < 170)
        return masks;
    std::vector<std::string> roles;
    for (const ButtonInfo& b : buttons) {
        // The video's own node, its ancestors and its descendants are skipped. Without an index
        // this test is left out.
        if (videoIndex && (b.index == *videoIndex || isAncestor(nodes, *videoIndex, b.index) ||
                           isAncestor(nodes, b.index, *videoIndex)))
            continue;
        if (!isChatToggleButton(b.role, b.title, b.classes, b.parentClasses, b.frame, video))
            continue;
        const auto mask = meet(grown(b.frame, 4), video);
        if (!mask || mask->width < 16 || mask->height < 16)
            continue;
        bool absorbed = false;
        for (std::size_t i = 0; i < masks.rects.size(); ++i) {
            // A toggle and its wrapper may both match and should give one mask. Buttons of 40 by
            // 40 and 48 by 48, one inside the other, grow to 48 by 48 and 56 by 56; the overlap is
            // the whole smaller mask, far above 65 percent, so they merge.
            const double overlap = areaOf(meet(masks.rects[i], *mask));
            const double smaller = std::fmin(masks.rects[i].area(), mask->area());
            if (overlap > 0 && smaller > 0 && overlap >= 0.65 * smaller) {
                masks.rects[i] = meet(unionRect(masks.rects[i], *mask), video).value_or(masks.rects[i]);
                // A real button replaces a wrapper as the element kept, so refresh then follows
                // the button's frame.
                if (b.role == "AXButton" && roles[i] != "AXButton") {
                    masks.elements[i] = b.element;
                    roles[i] = b.role;
                }
                absorbed = true;
                break;
            }
        }
        if (!absorbed) {
            masks.rects.push_back(*mask);
            masks.elements.push_back(b.element);
            roles.push_back(b.role);
        }
    }
    return masks;
}

// Tries the answers from the most to the least specific: a candidate with controls or an embedded
// page, the group fallback, an empty group in a player, then the whole page. The two group answers
// go into the first member of the result, the player and page areas into the second.
Result widen(const Gathered& g) {
    const ChildrenOf children = childrenOf(g.nodes);
    struct Refined {
        AXElement element;
        Candidate candidate;
    };
    std::vector<Refined> refined;
    std::vector<Candidate> refinedCandidates;
    for (const auto& [index, c] : g.candidates) {
        const AXElement element = g.elements[index];
        // The main page is no embedded page of itself; without this test it could be chosen as its
        // own player.
        const bool embedded = c.nestedPage && g.bestPage && element != *g.bestPage;
        if (!embedded && !c.controls)
            continue;
        if (isAudioArea(index, embedded, children, g.nodes, meet(c.frame, g.page)))
            continue;
        // The element is kept beside the candidate because chooseArea gives back only a rect.
        refined.push_back({element, Candidate{c.frame, embedded, c.controls}});
        refinedCandidates.push_back(refined.back().candidate);
    }
    if (g.bestPage) {
        const AreaChoice choice = chooseArea(refinedCandidates, g.page);
        if (choice.kind == AreaChoice::Kind::candidate) {
            for (const Refined& r : refined) {
                // Finds the element again by repeating the same intersection, which gives exactly
                // equal numbers. Of several candidates with the same rect, the first is used.
                if (meet(r.candidate.frame, g.page) != choice.rect)
                    continue;
                Found f;
                f.element = r.element;
                f.frame = choice.rect;
                f.clip = g.page;
                f.label = r.candidate.nestedPage ? "step 2: embedded page" : "step 2: media controls";
                f.step = Step::player;
                f.rawFrame = r.candidate.frame;
                return {std::nullopt, f};
            }
        }
    }
    // Once `seen` is set, both group answers are passed over, and only the page area below
    // remains.
    if (!g.seen) {
        if (g.groupFallback) {
            const auto& [fallback, index] = *g.groupFallback;
            const auto inter = meet(fallback.frame, g.page);
            // A fallback with less than 150 by 150 inside the page is not final: the search goes
            // on to the empty groups.
            if (atLeast(inter, 150, 150)) {
                Found f = fallback;
                f.frame = *inter;
                f.clip = g.page;
                f.rawFrame = fallback.rawFrame.value_or(fallback.frame);
                // With both container fields empty, refresh reads no containers for this find and
                // cuts it by the page clip and the window bounds alone.
                f.clipElements.clear();
                f.clipElement = {};
                const Masks m = overlayMasks(g.buttons, index, g.nodes, *inter);
                f.overlayMasks = m.rects;
                f.overlayMaskElements = m.elements;
                return {f, std::nullopt};
            }
        }
        if (auto f = emptyGroupInPlayer(g, children))
            return {f, std::nullopt};
    }
    // Here chooseArea only tells whether the page has an area to light; which kind it names no
    // longer matters.
    if (g.bestPage && chooseArea(refinedCandidates, g.page).kind != AreaChoice::Kind::none) {
        Found f;
        f.element = *g.bestPage;
        f.frame = g.page;
        f.clip = g.page;
        f.label = "step 3: the page area";
        f.step = Step::page;
        f.rawFrame = g.page;
        return {std::nullopt, f};
    }
    return {};
}

} // namespace nokto::VideoFinder
