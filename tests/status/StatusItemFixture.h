/*
 * Puts the program's real status item on the simulated tray, while a recording panel stands in for
 * the quick panel. Tests click the tray or call item() and then read the tray, its opened menu and
 * the panel's events.
 */
#pragma once

#include "hub/ShellFixture.h"

#include "status/ProgramStatusItem.h"
#include "status/QuickPanel.h"

namespace nokto {

// The shell with the program's own status item on the sim's tray, and a quick panel that records how it
// was opened and closed.
class StatusItemFixture : public ShellFixture {
protected:
    struct RecordingQuickPanel : NoQuickPanel {
        SimRunLoop& clock;
        std::vector<std::string> events;
        bool shown = false;
        // Well before time zero, so the first click is not taken for one that has just closed the
        // panel.
        Seconds closedAt = -10;
        explicit RecordingQuickPanel(SimRunLoop& c) : clock(c) {}
        bool isShown() const override { return shown; }
        void close() override {
            // Closing a hidden panel leaves no event and does not move closedAt.
            if (!shown)
                return;
            shown = false;
            closedAt = clock.uptime();
            events.push_back("close");
        }
        void showAnchored(const Rect&) override {
            shown = true;
            events.push_back("anchored");
        }
        void showStandalone() override {
            shown = true;
            events.push_back("standalone");
        }
        Seconds lastClosedAt() const override { return closedAt; }
    } quickPanel{desk.runLoop()};

    Providers recordingProviders() override {
        Providers p = ShellFixture::recordingProviders();
        // With no status item supplied the program makes its own, which the cast in item() depends
        // on.
        p.statusItem = nullptr;
        p.quickPanel = &quickPanel;
        return p;
    }

    ProgramStatusItem& item() { return static_cast<ProgramStatusItem&>(c().statusItem()); }
    SimStatusBarItem& tray() { return desk.statusBarItem(); }
    // The titles of a menu in order ("-" for a separator).
    static std::vector<std::string> titles(const Menu& menu) {
        std::vector<std::string> out;
        for (const MenuItem& entry : menu)
            out.push_back(entry.separator ? "-" : entry.title);
        return out;
    }
    // Looks at the top level only; null if absent.
    const MenuItem* find(const Menu& menu, const std::string& title) {
        for (const MenuItem& entry : menu)
            if (!entry.separator && entry.title == title)
                return &entry;
        return nullptr;
    }
};

} // namespace nokto
