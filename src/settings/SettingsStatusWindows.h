#pragma once

#include "settings/AppWindows.h"
#include "settings/StatsModel.h"

#include <functional>

namespace nokto {

// The application's windows as far as they are built: no window opens yet, but the settings window's status
// refresh already keeps the rested-time statistics current, so the views that observe them (the sidebar card,
// the hero's pill, status line and orb button) show live figures. The settings window, when it comes, owns
// this model through its settings model.
class SettingsStatusWindows : public NoAppWindows {
public:
    using FiguresSource = std::function<StatsFigures()>;

    // Where the refresh reads the live figures; set once by the program's wiring.
    void readsFiguresFrom(FiguresSource source) { m_figures = std::move(source); }

    void syncSettingsStatus() override {
        if (m_figures)
            refreshStats(m_stats, m_figures());
    }

    StatsModel& stats() { return m_stats; }

private:
    FiguresSource m_figures;
    StatsModel m_stats;
};

} // namespace nokto
