// What a running copy answers a later launch that hands it an automation URL: a command that URL automation
// must allow is refused while it is off, and taken again once it is turned on.
#include "program/HandoverGate.h"

#include "backends/sim/SimDesktop.h"
#include "common/SettingsTable.h"

#include <gtest/gtest.h>

namespace nokto {
namespace {
namespace handover_gate_test {

TEST(HandoverGateTest, CommandsThatNeedAutomationAreRefusedWhileItIsOff) {
    SimDesktop desk;
    const HandoverGate gate(desk.defaults(), "/c/defaults.json");
    const std::string refusal = "the running copy refused \"nokto://blackout\": URL automation is off; turn on "
                                "\"Allow URL automation\" on the More page of its settings, or set "
                                "\"allowURLAutomation\": true in /c/defaults.json";
    struct Case {
        std::string url;
        bool refusedWhileOff;
    };
    const Case cases[] = {
        {"nokto://blackout", true}, {"NOKTO://Pin/", true}, {"nokto://work-focus", true},
        {"nokto://settings", false}, {"nokto://panel", false},
        {"", false},              // "show yourself"
        {"nokto://typo", false},  // the program's own to log and ignore
    };
    for (const bool allowed : {false, true}) {
        settings::allowURLAutomation.write(desk.defaults(), allowed);
        desk.runLoop().advanceBy(0.1); // the change notice reaches the gate on the main thread
        for (const Case& c : cases)
            EXPECT_EQ(gate.refusal(c.url).has_value(), c.refusedWhileOff && !allowed) << c.url << " " << allowed;
    }
    settings::allowURLAutomation.write(desk.defaults(), false);
    desk.runLoop().advanceBy(0.1);
    EXPECT_EQ(gate.refusal("nokto://blackout"), refusal);
}

} // namespace handover_gate_test
} // namespace
} // namespace nokto
