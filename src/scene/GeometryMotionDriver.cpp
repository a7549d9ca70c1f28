// Display-paced geometry pulses. On screens faster than 60 Hz the link asks for 60 a second and a minimum
// spacing of 1/62 s drops early pulses, so the pass that follows a moving window runs at most once a frame.
#include "scene/GeometryMotionDriver.h"

#include "platform/RunLoop.h"
#include "scene/DisplayIdentity.h"

#include <algorithm>
#include <cmath>

namespace nokto {

namespace {
// Keeps a single link on one chosen screen and passes its pulses to a receiver. start ranks the
// screens, then retunes a link that still fits or makes a new one with the configured factory;
// pulse filters what arrives. stop raises the generation, so callbacks made for an earlier link
// are ignored, and m_self does the same once the driver is gone. FrameSourceLink changes its rate
// by replacing its run loop source.
constexpr double spacedInterval = 1.0 / 62.0;
}

// Rounds to the nearest whole rate, so 59.94 gives 60. An unusable rate gives 0, which
// FrameSourceLink raises to 30.
int maximumFramesPerSecond(const ScreenInfo& screen) {
    double best = screen.refreshRate;
    for (double r : screen.refreshRates)
        best = std::max(best, r);
    return std::isfinite(best) && best > 0 ? static_cast<int>(std::lround(best)) : 0;
}

// m_rate is worked out from m_screenMaxFPS, so that member must stay declared first. A maximum of
// 144 starts at 60, and 0 starts at 30.
FrameSourceLink::FrameSourceLink(RunLoop& runLoop, int screenMaxFPS, std::function<void(Seconds)> callback)
    : m_runLoop(runLoop), m_screenMaxFPS(std::max(screenMaxFPS, 30)), m_rate(std::min(m_screenMaxFPS, 60)),
      m_callback(std::move(callback)) {
    restart();
}

FrameSourceLink::~FrameSourceLink() { invalidate(); }

// The cleared callback also marks the link as ended: a later setFrameRate does nothing.
void FrameSourceLink::invalidate() {
    if (m_source)
        m_source->stop();
    m_source.reset();
    m_callback = nullptr;
}

void FrameSourceLink::setFrameRate(int framesPerSecond) {
    if (framesPerSecond == m_rate || !m_callback)
        return;
    m_rate = framesPerSecond;
    restart();
}

void FrameSourceLink::restart() {
    // The old source is stopped first so that two never pulse side by side.
    if (m_source)
        m_source->stop();
    m_source = m_runLoop.makeFrameSource(m_rate);
    m_source->start(m_callback);
}

GeometryMotionDriver::GeometryMotionDriver(std::function<Seconds()> clock, LinkFactory makeLink)
    : m_clock(std::move(clock)), m_makeLink(std::move(makeLink)) {}

// A running callback may hold the token locked, so the pointer inside is cleared before the link
// is shut down.
GeometryMotionDriver::~GeometryMotionDriver() {
    *m_self = nullptr;
    if (m_link)
        m_link->invalidate();
}

// A link already running stays; the new factory is used when start next needs a link.
void GeometryMotionDriver::configure(std::function<Seconds()> clock, LinkFactory makeLink) {
    m_clock = std::move(clock);
    m_makeLink = std::move(makeLink);
}

bool GeometryMotionDriver::start(const std::vector<ScreenInfo>& screens, bool highRate,
                                 std::function<void(Seconds)> onFrame, Seconds now) {
    // The receiver is replaced even if the running link is kept.
    m_onFrame = std::move(onFrame);
    if (screens.empty()) {
        stop();
        return false;
    }
    struct Candidate {
        const ScreenInfo* screen;
        std::string key;
        int fps;
    };
    std::vector<Candidate> order;
    order.reserve(screens.size());
    for (const ScreenInfo& s : screens)
        order.push_back({&s, displayIdentity(s).id, maximumFramesPerSecond(s)});
    // Highest rate first, then the smaller key, so the choice does not depend on listing order: of
    // 60 "a", 120 "c" and 120 "b", "b" wins.
    std::stable_sort(order.begin(), order.end(), [](const Candidate& a, const Candidate& b) {
        return a.fps != b.fps ? a.fps > b.fps : a.key < b.key;
    });
    const Candidate& first = order.front();
    // At 120 Hz pulses come 8.3 ms apart, under the 16.1 ms spacing, so about every second one is
    // dropped; 60 Hz pulses, 16.7 ms apart, pass.
    const double interval = (highRate || first.fps <= 60) ? 0.0 : spacedInterval;

    if (m_link && m_assignment && m_assignment->id == first.key && m_assignment->frame == first.screen->frame &&
        m_assignment->maximumFPS == first.fps) {
        if (m_currentHighRate != highRate) {
            m_currentHighRate = highRate;
            m_minInterval = interval;
            const int max = m_link->screenMaxFPS();
            m_link->setFrameRate(highRate ? max : std::min(max, 60));
        }
        return false;
    }

    // stop clears m_onFrame, so the new receiver is set aside and put back.
    std::function<void(Seconds)> keep = std::move(m_onFrame);
    stop();
    m_onFrame = std::move(keep);
    m_assignment = Assignment{first.key, first.screen->frame, first.fps};
    m_currentHighRate = highRate;
    // Counts from the start, before a pulse has come.
    m_lastPulse = now;
    m_lastDelivered.reset();
    m_minInterval = interval;
    if (!m_makeLink)
        return false;
    std::weak_ptr<GeometryMotionDriver*> weak = m_self;
    // Must be read after stop, which has just raised it; an earlier value would have each pulse
    // rejected.
    const int generation = m_generation;
    m_link = m_makeLink(*first.screen, [weak, generation](Seconds t) {
        if (auto self = weak.lock(); self && *self)
            (*self)->pulse(generation, t);
    });
    if (m_link && highRate)
        m_link->setFrameRate(m_link->screenMaxFPS());
    return m_link != nullptr;
}

void GeometryMotionDriver::pulse(int generation, Seconds timestamp) {
    if (generation != m_generation || !m_assignment)
        return;
    // Recorded for pulses the spacing drops as well, while m_lastDelivered covers only those
    // passed on.
    m_lastPulse = m_clock ? m_clock() : timestamp;
    // A timestamp before the last delivered one means the clock was reset: deliver it.
    if (m_minInterval > 0 && m_lastDelivered && *m_lastDelivered <= timestamp &&
        timestamp - *m_lastDelivered < m_minInterval)
        return;
    m_lastDelivered = timestamp;
    if (m_onFrame) {
        auto onFrame = m_onFrame; // the receiver may stop or restart the driver
        onFrame(timestamp);
    }
}

void GeometryMotionDriver::setHighRate(bool high) {
    // Without a link the request is not remembered; start takes its own highRate.
    if (!m_link || !m_assignment || high == m_currentHighRate)
        return;
    m_currentHighRate = high;
    m_minInterval = (high || m_assignment->maximumFPS <= 60) ? 0.0 : spacedInterval;
    const int max = m_link->screenMaxFPS();
    m_link->setFrameRate(high ? max : std::min(max, 60));
}

// The clock and the factory are kept, so start can be called again.
void GeometryMotionDriver::stop() {
    ++m_generation;
    if (m_link)
        m_link->invalidate();
    m_link.reset();
    m_assignment.reset();
    m_lastPulse.reset();
    m_lastDelivered.reset();
    m_minInterval = 0;
    m_currentHighRate = false;
    m_onFrame = nullptr;
}

} // namespace nokto
