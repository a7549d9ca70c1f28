#pragma once

#include "blackout/BlackoutDelay.h"
#include "common/HeroState.h"
#include "platform/Subscribers.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

namespace nokto {

// The rest figures as the views show them: today's and all-time rest (never less than today's) in whole
// seconds, and since when.
struct RestFigures {
    int today = 0;
    int total = 0;
    std::optional<std::string> since;
    bool operator==(const RestFigures&) const = default;
};

// The rested-time figures and the status line the settings window shows: the sidebar card, the hero's pill
// and status line, and the orb button's countdown and ring observe it. Only the status refresh writes it;
// each setter tells the observers only when the value changes. Main thread only.
class StatsModel {
public:
    const std::string& text() const { return m_text; }
    double progress() const { return m_progress; }
    int left() const { return m_left; }
    int restedSeconds() const { return m_restedSeconds; }
    int totalRestedSeconds() const { return m_totalRestedSeconds; }
    const std::optional<std::string>& restedSince() const { return m_restedSince; }
    RestFigures rest() const { return {m_restedSeconds, std::max(m_restedSeconds, m_totalRestedSeconds), m_restedSince}; }

    void setText(const std::string& text) { publish(m_text, text); }
    void setProgress(double progress) { publish(m_progress, progress); }
    void setLeft(int left) { publish(m_left, left); }
    void setRestedSeconds(int seconds) { publish(m_restedSeconds, seconds); }
    void setTotalRestedSeconds(int seconds) { publish(m_totalRestedSeconds, seconds); }
    void setRestedSince(const std::optional<std::string>& since) { publish(m_restedSince, since); }

    SubscriptionId observe(std::function<void()> handler) { return m_observers.subscribe(std::move(handler)); }
    void unobserve(SubscriptionId id) { m_observers.unsubscribe(id); }

    // While one lives, the setters' changes are gathered and the observers told once, at its end: a refresh
    // that moves the countdown, its line and the ring together is drawn once.
    class Batch {
    public:
        explicit Batch(StatsModel& stats) : m_stats(stats) { ++m_stats.m_batches; }
        ~Batch() {
            if (--m_stats.m_batches == 0 && std::exchange(m_stats.m_changed, false))
                m_stats.m_observers.notify();
        }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        StatsModel& m_stats;
    };

private:
    template <class T>
    void publish(T& field, const T& value) {
        if (field == value)
            return;
        field = value;
        if (m_batches > 0)
            m_changed = true;
        else
            m_observers.notify();
    }

    std::string m_text;
    double m_progress = 0;
    int m_left = 0;
    int m_restedSeconds = 0;
    int m_totalRestedSeconds = 0;
    std::optional<std::string> m_restedSince;
    Subscribers<> m_observers;
    int m_batches = 0;
    bool m_changed = false;
};

// What the status refresh reads from the program for the statistics.
struct StatsFigures {
    HeroState hero = HeroState::paused;
    double restedToday = 0; // seconds
    double restedTotal = 0; // seconds
    std::optional<std::string> restedSince;
    BlackoutDelay delay;
};

// The statistics part of the status refresh: the rested figures, the status line, the countdown and the
// progress of the ring (republished only when it moved by more than 0.001).
void refreshStats(StatsModel& stats, const StatsFigures& figures);

} // namespace nokto
