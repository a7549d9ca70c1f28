#pragma once

#include "platform/Clock.h"
#include "platform/Geometry.h"
#include "platform/Screens.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nokto {

class RunLoop;
class FrameSource;

// One screen's source of display-paced pulses.
class GeometryMotionLink {
public:
    virtual ~GeometryMotionLink() = default;
    // Stops the pulses for good.
    virtual void invalidate() = 0;
    // Minimum, maximum and preferred rate are all this one rate.
    virtual void setFrameRate(int framesPerSecond) = 0;
    virtual int screenMaxFPS() const = 0;
};

// The link of the real run loop: a frame source at the chosen rate. Built for a screen's top rate (at least
// 30), it starts at that rate capped to 60 a second.
class FrameSourceLink final : public GeometryMotionLink {
public:
    FrameSourceLink(RunLoop& runLoop, int screenMaxFPS, std::function<void(Seconds)> callback);
    ~FrameSourceLink() override;
    void invalidate() override;
    void setFrameRate(int framesPerSecond) override;
    int screenMaxFPS() const override { return m_screenMaxFPS; }
    int frameRate() const { return m_rate; }

private:
    void restart();
    RunLoop& m_runLoop;
    int m_screenMaxFPS;
    int m_rate;
    std::function<void(Seconds)> m_callback;
    std::unique_ptr<FrameSource> m_source;
};

// The highest refresh rate a screen offers, as a whole number of frames a second.
int maximumFramesPerSecond(const ScreenInfo& screen);

// Paces the geometry pulses that let lit holes follow a moving window: one link on the covered screen with
// the highest rate, at most about 60 pulses a second unless a live drag asks for the screen's full rate.
class GeometryMotionDriver {
public:
    struct Assignment {
        std::string id; // the screen's display key
        Rect frame;
        int maximumFPS = 0;
        friend bool operator==(const Assignment&, const Assignment&) = default;
    };
    using LinkFactory =
        std::function<std::unique_ptr<GeometryMotionLink>(const ScreenInfo&, std::function<void(Seconds)> pulse)>;

    GeometryMotionDriver() = default;
    GeometryMotionDriver(std::function<Seconds()> clock, LinkFactory makeLink);
    ~GeometryMotionDriver();
    GeometryMotionDriver(const GeometryMotionDriver&) = delete;
    GeometryMotionDriver& operator=(const GeometryMotionDriver&) = delete;

    bool isConfigured() const { return bool(m_makeLink); }
    void configure(std::function<Seconds()> clock, LinkFactory makeLink);

    // True when a new link was created.
    bool start(const std::vector<ScreenInfo>& screens, bool highRate, std::function<void(Seconds)> onFrame, Seconds now);
    void setHighRate(bool high);
    void stop();

    GeometryMotionLink* link() const { return m_link.get(); }
    const std::optional<Assignment>& assignment() const { return m_assignment; }
    int generation() const { return m_generation; }
    std::optional<Seconds> lastPulse() const { return m_lastPulse; }
    std::optional<Seconds> lastDelivered() const { return m_lastDelivered; }
    double minInterval() const { return m_minInterval; }
    bool currentHighRate() const { return m_currentHighRate; }
    Seconds clockNow() const { return m_clock ? m_clock() : 0; }

private:
    void pulse(int generation, Seconds timestamp);

    std::unique_ptr<GeometryMotionLink> m_link;
    std::optional<Assignment> m_assignment;
    int m_generation = 0;
    std::optional<Seconds> m_lastPulse;
    std::optional<Seconds> m_lastDelivered;
    double m_minInterval = 0;
    bool m_currentHighRate = false;
    std::function<void(Seconds)> m_onFrame;
    std::function<Seconds()> m_clock;
    LinkFactory m_makeLink;
    // Pulses hold the driver weakly through this token.
    std::shared_ptr<GeometryMotionDriver*> m_self = std::make_shared<GeometryMotionDriver*>(this);
};

} // namespace nokto
