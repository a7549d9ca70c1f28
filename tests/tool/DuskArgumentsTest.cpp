#include "tool/DuskArguments.h"

#include <gtest/gtest.h>

namespace nokto {
namespace {
namespace dusk_arguments_test {

// Which app an event is sent for: the one named, else the app around the tool, else, for an agent's event
// only, the program that ran the tool.
TEST(DuskArgumentsTest, AnAgentsEventWithNoAppAroundItNamesTheProgramThatRanTheTool) {
    struct Case {
        std::vector<std::string> arguments;
        std::optional<std::string> host;
        std::optional<std::string> payload;
    };
    const std::vector<Case> cases = {
        {{"claude", "done"}, "org.example.Terminal", "__nokto_hook__\torg.example.Terminal\tdone"},
        {{"claude", "done"}, std::nullopt, "__nokto_hook__\tagent-cli\tdone"},
        {{"claude", "--app", "org.example.Editor", "done"}, std::nullopt, "__nokto_hook__\torg.example.Editor\tdone"},
        {{"news", "Task", "finished"}, std::nullopt, "Task finished"},
        {{"news", "done"}, "org.example.Terminal", "__nokto_hook__\torg.example.Terminal\tdone"},
    };
    for (const Case& c : cases) {
        const auto read = readDuskArguments(c.arguments, [&] { return c.host; },
                                            [] { return std::optional<std::string>("agent-cli"); });
        const auto* signal = std::get_if<DuskSignal>(&read);
        ASSERT_NE(signal, nullptr) << c.arguments.back();
        EXPECT_EQ(signal->payload, c.payload) << c.arguments.front() << " " << c.arguments.back();
    }
}

} // namespace
} // anonymous namespace
} // namespace nokto
