/*
 * Runs the search for the kept window's picture as a fixed chain of steps over one current result.
 * That result starts as a fresh read of the earlier find or comes from a walk of the window; later
 * steps may drop it, swap it for a tighter or remembered one, or fill it from another window. A
 * widened find from the walk is held aside and used only when the chain ends empty. Order matters,
 * because later steps test what the earlier ones left.
 */
#include "video/KeptVideoWindowSearch.h"

#include "video/BrowserTitles.h"
#include "video/FinderClassTests.h"
#include "video/VideoDetection.h"

#include <algorithm>
#include <cctype>

namespace nokto {

namespace {

using Found = VideoFinder::Found;
using Step = VideoFinder::Step;

// A walk that missed a video is forgiven this many times in a row, or for this long after the first miss.
constexpr int toleratedSearchMisses = 3;
constexpr Seconds toleratedSearchMissSeconds = 6;

// Blank text gives an empty string: the forward search then stops at the end and the backward one
// at the beginning, so `first < last` fails.
std::string trimmedLower(const std::string& text) {
    // The cast is needed because `std::isspace` is undefined for negative values, which the bytes
    // of accented UTF-8 letters can be where `char` is signed.
    const auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    auto first = std::find_if_not(text.begin(), text.end(), isSpace);
    auto last = std::find_if_not(text.rbegin(), text.rend(), isSpace).base();
    return lowercased(first < last ? std::string(first, last) : std::string());
}

bool isMediaControlsOnly(const std::optional<Found>& f) {
    return f && f->step == Step::player && f->label == mediaControlsLabel;
}

// Example: an inner 960 x 720 frame has 691200 square points, so the outer one needs 864000; 1280
// x 720 has 921600 and passes.
bool innerFits(const Found& inner, const Found& outer, const WindowRect& window) {
    if (inner.frame.area() < 150.0 * 150.0 || outer.frame.area() < 1.25 * inner.frame.area())
        return false;
    const WindowRect grown{outer.frame.x - 4, outer.frame.y - 4, outer.frame.width + 8, outer.frame.height + 8};
    if (!grown.contains(inner.frame))
        return false;
    if (inner.label.ends_with(" inner"))
        return true;
    // A window of zero size is ruled out first, since any outer frame would reach 96 % of nothing.
    return window.width > 0 && window.height > 0 && outer.frame.width >= 0.96 * window.width &&
           outer.frame.height >= 0.9 * window.height;
}

// One search, step by step, over the request's copies.
class KeptSearch {
public:
    KeptSearch(VideoDetection& reads, const KeptVideoRequest& r) : m_reads(reads), m_r(r) {}

    KeptVideoOutcome run() {
        m_out.walked = m_r.walk;
        // The old miss count is carried over by default; a walk clears it, and a forgiven miss
        // writes it anew.
        m_out.missing = m_r.videoMissing;
        takePrevious();
        if (!m_current)
            walkKeptWindow();
        dropSoundOnlyControls();
        preferInnerVideo();
        toleratePreviousMiss();
        skipNonVideoPage();
        tryOtherWindows();
        // Comes after the other windows, so a proper find elsewhere beats a widened one here, and
        // before the steps below, which judge whatever is finally chosen.
        if (!m_current)
            m_current = m_widened;
        judgeLeftAlone();
        findChat();
        m_out.video = m_current;
        return m_out;
    }

private:
    const WindowInfo& kept() const { return m_r.kept; }
    bool playing() const { return m_r.mediaPIDs.count(kept().pid) > 0; }
    // Dereferences the request's video, so callers must have checked that there is one.
    std::optional<Found> refreshPrevious() { return m_reads.refreshVideo(kept().pid, *m_r.video, kept().bounds); }

    // While misses are already being counted, a failed refresh keeps the old video as it was.
    // Without such a count the result stays empty, and `run` walks the window even though no walk
    // was requested.
    void takePrevious() {
        if (m_r.walk || !m_r.video)
            return;
        m_current = refreshPrevious();
        if (!m_current && m_r.videoMissing)
            m_current = m_r.video;
    }

    void walkKeptWindow() {
        VideoFinder::Result result = m_reads.findVideo(kept().pid, kept().bounds);
        m_walked = true;
        m_walkVideo = result.video;
        m_current = result.video;
        m_widened = result.widened;
        m_out.missing.reset();
    }

    // A tab that only plays sound still shows media controls; they are no picture to light.
    void dropSoundOnlyControls() {
        if (!m_r.browserAudio)
            return;
        if (isMediaControlsOnly(m_current))
            m_current.reset();
        if (isMediaControlsOnly(m_widened))
            m_widened.reset();
    }

    void preferInnerVideo() {
        // The raw walk result survives `dropSoundOnlyControls`, so the current one is tested too;
        // otherwise a dropped find could come back here.
        if (!m_walked || !m_walkVideo || !m_r.video || !m_current)
            return;
        const auto refresh = [this](const Found& f, const WindowRect& clip) {
            return m_reads.refreshVideo(kept().pid, f, clip);
        };
        if (auto inner = keepInnerVideo(*m_r.video, *m_walkVideo, kept().bounds, refresh))
            m_current = inner;
    }

    // Steps in only when a walk came back empty and the earlier find was a real video element. A
    // widened player counts as a find and ends the tolerance.
    void toleratePreviousMiss() {
        if (!m_walked || m_current || (m_widened && m_widened->step == Step::player) || !m_r.video ||
            m_r.video->step != Step::video)
            return;
        const std::optional<Found> refreshed = refreshPrevious();
        // With no media playing, only an element that can still be read is kept, and no miss is
        // counted.
        if (!playing()) {
            m_current = refreshed;
            return;
        }
        const int k = m_r.videoMissing ? m_r.videoMissing->walks : 0;
        // The first two misses pass by count (0 + 1 and 1 + 1 are below 3); a later one needs less
        // than 6 s since the first. Misses at 0, 3 and 5 s are all forgiven, but a third at 6 s is
        // not.
        const bool stays = k + 1 < toleratedSearchMisses ||
                           (m_r.videoMissing && m_r.startedAt - m_r.videoMissing->since < toleratedSearchMissSeconds);
        if (!stays)
            return;
        m_current = refreshed ? refreshed : m_r.video;
        // Keeps the time of the first miss, so further misses cannot stretch the 6 s.
        m_out.missing = VideoMissing{k + 1, m_r.videoMissing ? m_r.videoMissing->since : m_r.startedAt};
    }

    // Runs before `tryOtherWindows`, so that emptying the result here sends the search on to the
    // candidates. An empty title decides nothing.
    void skipNonVideoPage() {
        if (playing() || !m_r.walk || m_r.floatingOnCovered)
            return;
        const std::string t = title();
        if (!t.empty() && isNonVideoPageTitle(t)) {
            m_current.reset();
            m_out.missing.reset();
            m_out.nonVideoPage = true;
        }
    }

    void tryOtherWindows() {
        if (m_current)
            return;
        // The order of the candidates is their priority: the first acceptable find ends the loop,
        // and widened finds are ignored.
        for (const WindowInfo& candidate : m_r.candidates) {
            if (candidate.pid != kept().pid)
                m_reads.enableAppAccessibility(candidate.pid);
            const std::optional<Found> found = m_reads.findVideo(candidate.pid, candidate.bounds).video;
            const auto reason = m_r.reasons.find(candidate.pid);
            const bool soundOnly = reason != m_r.reasons.end() && reason->second == "browser audio";
            if (!found || (soundOnly && isMediaControlsOnly(found)))
                continue;
            m_out.otherWindow = candidate;
            m_current = found;
            m_out.missing.reset();
            return;
        }
    }

    void judgeLeftAlone() {
        // Without a requested walk the earlier verdict is passed on unchanged.
        if (!m_r.walk) {
            m_out.videoLeftAlone = m_r.darkLeftAlone;
            return;
        }
        if (m_current && m_current->step != Step::page) {
            m_out.videoLeftAlone = false;
            return;
        }
        if (m_current && isBlankPageTitle(title())) {
            m_out.videoLeftAlone = true;
            return;
        }
        m_out.videoLeftAlone = false;
        // At most two windows are tried, as each one costs a full walk.
        for (std::size_t i = 0; i < m_r.uncoveredAppWindows.size() && i < 2; ++i) {
            const WindowInfo& w = m_r.uncoveredAppWindows[i];
            if (m_reads.findVideo(w.pid, w.bounds).video) {
                m_out.videoLeftAlone = true;
                return;
            }
        }
    }

    void findChat() {
        // A video in another window is excluded because the column is looked for with the kept
        // window's process and bounds.
        if (!m_r.videoChat || !m_r.walk || m_out.otherWindow || !m_current || m_current->step == Step::page)
            return;
        const std::string hint = title() + " " + kept().owner;
        m_out.chat = m_reads.chatColumn(kept().pid, hint, kept().bounds, m_current->frame);
    }

    // The kept window's title, read once per search.
    const std::string& title() {
        if (!m_title)
            m_title = m_reads.windowTitle(kept().pid, kept().bounds);
        return *m_title;
    }

    VideoDetection& m_reads;
    const KeptVideoRequest& m_r;
    KeptVideoOutcome m_out;
    std::optional<Found> m_current;
    std::optional<Found> m_widened;
    std::optional<Found> m_walkVideo;
    // Tells whether a walk really ran, unlike the outcome's `walked`, which copies the request's
    // flag.
    bool m_walked = false;
    // Optional, so that an empty title counts as read and is not asked for again.
    std::optional<std::string> m_title;
};

} // namespace

KeptVideoOutcome searchKeptVideoWindow(VideoDetection& reads, const KeptVideoRequest& request) {
    return KeptSearch(reads, request).run();
}

std::optional<VideoFinder::Found> keepInnerVideo(
    const VideoFinder::Found& inner, const VideoFinder::Found& outer, const WindowRect& windowFrame,
    const std::function<std::optional<VideoFinder::Found>(const VideoFinder::Found&, const WindowRect&)>& refresh) {
    if (inner.step != Step::video || outer.step != Step::video || inner.element == outer.element)
        return std::nullopt;
    if (!innerFits(inner, outer, windowFrame))
        return std::nullopt;
    std::optional<Found> refreshed = refresh(inner, windowFrame);
    // The second read may land on another element or a new size, so every test is repeated on it;
    // the fresh frame is returned, not the old one.
    if (!refreshed || refreshed->step != Step::video || refreshed->element == outer.element ||
        !innerFits(*refreshed, outer, windowFrame))
        return std::nullopt;
    return refreshed;
}

bool isBlankPageTitle(const std::string& title) {
    const std::string t = trimmedLower(title);
    if (t.empty())
        return false;
    // The literal is split before the last "a" because a hex escape would otherwise swallow that
    // letter as another digit.
    for (const char* head : {"new tab", "nueva pesta\xC3\xB1" "a", "start page", "p\xC3\xA1gina de inicio"}) {
        const std::string h(head);
        // Matches at the start or after a dash, as in "New Tab - Browser" or "Browser - New Tab".
        if (t.rfind(h, 0) == 0 || t.find(" - " + h) != std::string::npos)
            return true;
    }
    return t == "about:blank" || t.rfind("about:blank -", 0) == 0;
}

} // namespace nokto
