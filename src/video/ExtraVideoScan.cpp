/*
 * Brings the stored video and chat results of each requested window up to date, with one
 * short-lived scan object per window. The outcome starts as a copy of the request's maps; a scan
 * reads the old state from the request and writes its changes to the outcome, so it does not build
 * on what an earlier window's scan just stored. Its steps depend on their order: the walk is
 * counted first, then the prior result is kept or a walk made, and other windows and placeholders
 * are tried only while there is no current result. The chat comes last because it needs the final
 * video frame.
 */
#include "video/ExtraVideoScan.h"

#include "video/KeptVideoWindowSearch.h"
#include "video/VideoDetection.h"

namespace nokto {

namespace {

using Found = VideoFinder::Found;
using Step = VideoFinder::Step;

// A lost video is dropped only when both limits are reached: at least the third missed walk, and 6
// s since the first miss.
constexpr int toleratedMisses = 3;
constexpr Seconds toleratedMissSeconds = 6;

Found placeholder(const std::string& label) {
    Found f;
    f.label = label;
    f.step = Step::page;
    return f;
}

template <class Map, class Key>
auto valueOr(const Map& map, const Key& key, typename Map::mapped_type fallback) {
    const auto it = map.find(key);
    return it == map.end() ? fallback : it->second;
}

// One window of the scan.
class WindowScan {
public:
    WindowScan(VideoDetection& reads, const ExtraVideoRequest& r, ExtraVideoOutcome& out, const WindowInfo& w)
        : m_reads(reads), m_r(r), m_out(out), m_w(w) {
        const auto reason = r.reasons.find(w.pid);
        m_browserAudio = reason != r.reasons.end() && reason->second == "browser audio";
        // A "pending" entry counts as no prior result, so the window gets a walk at once.
        if (const auto prior = r.extraVideos.find(w.id); prior != r.extraVideos.end() && prior->second.label != "pending")
            m_prior = prior->second;
        if (const auto missing = r.missing.find(w.id); missing != r.missing.end())
            m_missing = missing->second;
    }

    void run() {
        if (walkDue())
            countWalk();
        // takeWithoutWalk reads m_prior unchecked. That holds because a window without a prior
        // result is always due, so m_counted is set and the call is skipped.
        if (m_counted || !takeWithoutWalk())
            walk();
        if (!m_current)
            tryOtherWindows();
        if (!m_current)
            placeOrNothing();
        store();
        findChat();
    }

private:
    bool walkDue() const {
        if (!m_prior)
            return true;
        // A window with no recorded scan falls back to distantPast, which makes the elapsed time
        // huge.
        const Seconds elapsed = m_r.startedAt - valueOr(m_r.scannedAt, m_w.id, distantPast);
        const int n = valueOr(m_r.walks, m_w.id, 0);
        return elapsed >= videoWalkInterval(m_prior->step == Step::page ? std::nullopt : std::optional(m_prior->step),
                                            std::max(n, 0));
    }

    // A walk forced by a failed refresh does not come through here: it leaves the schedule as it
    // was, and findChat then skips the window.
    void countWalk() {
        m_out.scannedAt[m_w.id] = m_r.startedAt;
        m_out.walks[m_w.id] = valueOr(m_r.walks, m_w.id, 0) + 1;
        m_counted = true;
    }

    // True when the prior result stands without a walk.
    bool takeWithoutWalk() {
        // A placeholder has no frame to refresh, so it stands until the next due walk.
        if (isVideoPlaceholder(*m_prior)) {
            m_current = m_prior;
            return true;
        }
        if (auto refreshed = m_reads.refreshVideo(m_w.pid, *m_prior, m_w.bounds)) {
            m_current = refreshed;
            return true;
        }
        // While misses are being tolerated, a failed refresh keeps the prior video and leaves the
        // count alone; only a walk moves it.
        if (m_missing) {
            m_current = m_prior;
            return true;
        }
        return false; // an uncounted walk
    }

    std::optional<Found> usable(const VideoFinder::Result& result) const {
        if (result.video)
            return result.video;
        // A widened result counts only from the player step. In a window with browser audio, one
        // found by the media controls label is refused, so the window can still end as
        // "sound-only".
        if (result.widened && result.widened->step == Step::player &&
            !(m_browserAudio && result.widened->label == mediaControlsLabel))
            return result.widened;
        return std::nullopt;
    }

    void walk() {
        m_current = usable(m_reads.findVideo(m_w.pid, m_w.bounds));
        const std::optional<VideoMissing> old = m_missing;
        // Cleared up front, so each way out that does not set it again ends the run of misses when
        // store writes the result.
        m_missing.reset();
        if (m_current || !m_prior || m_prior->step != Step::video || isVideoPlaceholder(*m_prior))
            return;
        // The walk can miss an element that still answers when read directly; then the video stays
        // and no miss is counted.
        if (auto refreshed = m_reads.refreshVideo(m_w.pid, *m_prior, m_w.bounds); refreshed && !isVideoPlaceholder(*refreshed)) {
            m_current = refreshed;
            return;
        }
        const int k = old ? old->walks : 0;
        // With misses at 0, 4 and 8 s, the first two are kept by the count; the third is neither
        // under 3 nor within 6 s, so the video goes. Had the third come at 5 s, the time limit
        // would have kept it.
        if (k + 1 < toleratedMisses || (old && m_r.startedAt - old->since < toleratedMissSeconds)) {
            m_current = m_prior;
            m_missing = VideoMissing{k + 1, old ? old->since : m_r.startedAt};
        }
    }

    void tryOtherWindows() {
        const auto alternatives = m_r.candidates.find(m_w.id);
        if (alternatives == m_r.candidates.end())
            return;
        for (const WindowInfo& alt : alternatives->second) {
            const std::optional<Found> found = usable(m_reads.findVideo(alt.pid, alt.bounds));
            if (!found)
                continue;
            // Keyed by process, unlike the maps keyed by window, so a later window of the same app
            // replaces the switch. m_current stays empty, and this window still goes on to a
            // placeholder or to removal.
            m_out.switches[m_w.pid] = {alt, *found};
            if (m_r.videoChat && found->step != Step::page)
                if (auto chat = chatOf(alt, found->frame))
                    m_out.chats[alt.id] = *chat;
            return;
        }
    }

    void placeOrNothing() {
        if (m_browserAudio)
            m_current = placeholder("sound-only");
        else if (m_r.browserPIDs.count(m_w.pid))
            m_current = placeholder("no-video");
    }

    // The outcome began as copies, so an empty result must erase its entry or the old one would
    // live on.
    void store() {
        if (m_missing)
            m_out.missing[m_w.id] = *m_missing;
        else
            m_out.missing.erase(m_w.id);
        if (m_current)
            m_out.videos[m_w.id] = *m_current;
        else
            m_out.videos.erase(m_w.id);
    }

    void findChat() {
        if (!m_r.videoChat)
            return;
        // The chat is searched only after a counted walk that ends with a real video. After a
        // refresh or a placeholder the copied chat stays; after a search that finds none it is
        // removed.
        if (m_counted && m_current && m_current->step != Step::page && !isVideoPlaceholder(*m_current)) {
            if (auto chat = chatOf(m_w, m_current->frame))
                m_out.chats[m_w.id] = *chat;
            else
                m_out.chats.erase(m_w.id);
        }
    }

    std::optional<WindowRect> chatOf(const WindowInfo& w, const WindowRect& video) {
        return m_reads.chatColumn(w.pid, m_reads.windowTitle(w.pid, w.bounds) + " " + w.owner, w.bounds, video);
    }

    VideoDetection& m_reads;
    const ExtraVideoRequest& m_r;
    ExtraVideoOutcome& m_out;
    const WindowInfo& m_w;
    bool m_browserAudio = false;
    std::optional<Found> m_prior;
    std::optional<VideoMissing> m_missing;
    std::optional<Found> m_current;
    bool m_counted = false;
};

} // namespace

bool isVideoPlaceholder(const VideoFinder::Found& found) { return found.frame == WindowRect{}; }

ExtraVideoOutcome scanExtraVideoWindows(VideoDetection& reads, const ExtraVideoRequest& request) {
    ExtraVideoOutcome out;
    out.scannedAt = request.scannedAt;
    out.walks = request.walks;
    out.missing = request.missing;
    out.videos = request.extraVideos;
    out.chats = request.chats;
    for (const WindowInfo& w : request.windows)
        WindowScan(reads, request, out, w).run();
    return out;
}

} // namespace nokto
