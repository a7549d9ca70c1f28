/*
 * Checks how an automation URL becomes a command and which commands pass without the permission. A
 * table feeds URLs to parseAutomationURL, with nullopt standing for a refusal. A second test walks
 * the enumeration and sends each command's name back through the same parser, so the words the
 * parser accepts and the names automationCommandName hands out have to change together.
 */
#include "status/AutomationCommand.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace nokto {
namespace {
namespace automation_command_test {

TEST(AutomationCommandTest, ParsesOnlyTheStrictForm) {
    struct Case {
        std::string url;
        std::optional<AutomationCommand> command;
    };
    const std::vector<Case> cases = {
        {"nokto://work-focus", AutomationCommand::workFocus},
        {"nokto://pin", AutomationCommand::pin},
        {"nokto://only-video", AutomationCommand::onlyVideo},
        {"nokto://follow-mouse", AutomationCommand::followMouse},
        {"nokto://away", AutomationCommand::away},
        {"nokto://blackout", AutomationCommand::blackout},
        {"nokto://dismiss", AutomationCommand::dismiss},
        {"nokto://settings", AutomationCommand::settings},
        {"nokto://panel", AutomationCommand::panel},
        // Case of scheme and command does not matter; one trailing slash is accepted.
        {"nokto://Dismiss/", AutomationCommand::dismiss},
        {"NOKTO://dismiss", AutomationCommand::dismiss},
        // Everything else names no command.
        {"nokto://dismiss?now=1", std::nullopt},
        {"nokto://dismiss?", std::nullopt},
        {"nokto://dismiss#", std::nullopt},
        {"nokto://dismiss/now", std::nullopt},
        {"nokto://dismiss//", std::nullopt},
        {"nokto://dis%6Diss", std::nullopt},
        {"nokto:dismiss", std::nullopt},
        {"nokto://", std::nullopt},
        {"nokto:///dismiss", std::nullopt},
        {"nokto://user@dismiss", std::nullopt},
        {"nokto://user:pw@dismiss", std::nullopt},
        {"nokto://dismiss:80", std::nullopt},
        {"nokto://dismiss:", std::nullopt},
        {"other://dismiss", std::nullopt},
        {"nokto://sleep", std::nullopt},
        {"nokto://dis miss", std::nullopt},
        {"", std::nullopt},
        {"dismiss", std::nullopt},
    };
    // The rows share one expectation, so the URL goes into the failure message to tell which row
    // broke.
    for (const Case& c : cases)
        EXPECT_EQ(parseAutomationURL(c.url), c.command) << c.url;
}

TEST(AutomationCommandTest, OnlySettingsAndPanelPassWithoutPermission) {
    // The cast from int covers the commands only while the enumerators run from zero without gaps
    // and panel stays the last. A command added after panel would be skipped here without a
    // failure, so move the bound along with it.
    for (int i = 0; i <= static_cast<int>(AutomationCommand::panel); ++i) {
        const auto command = static_cast<AutomationCommand>(i);
        EXPECT_EQ(allowedWithoutURLAutomation(command),
                  command == AutomationCommand::settings || command == AutomationCommand::panel)
            << automationCommandName(command);
        // Every name parses back to its command.
        EXPECT_EQ(parseAutomationURL(std::string("nokto://") + automationCommandName(command)), command);
    }
}

} // namespace
} // anonymous namespace
} // namespace nokto
