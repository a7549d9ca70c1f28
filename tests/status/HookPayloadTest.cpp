/*
 * Checks how the text a hook sends becomes an app and an event, and how that app is then matched
 * against the running ones. parseHookPayload splits the prefixed form at its tabs or takes bare
 * text as the event, cleanHookField tidies and cuts a single field, and matchRunningApp turns the
 * app text into an identifier. The tests are tables of plain values with no state between rows.
 */
#include "status/HookPayload.h"

#include <gtest/gtest.h>

namespace nokto {
namespace {
namespace hook_payload_test {

TEST(HookPayloadTest, SplitsTheHookFormAndCleansItsFields) {
    const std::string prefix = "__nokto_hook__\t";
    const std::optional<std::string> agent = std::string("com.example.agent");
    struct Case {
        const char* label;
        std::optional<std::string> payload;
        std::optional<std::string> defaultApp;
        HookPayload expected;
    };
    // The prefix counts only with its tab. After it the first tab parts app from event, and an
    // empty part falls back to the default app or to "hook".
    const Case cases[] = {
        {"app without event", prefix + "org.example.App", std::nullopt, {"org.example.App", "hook"}},
        {"no app, event Done", prefix + "\tDone", agent, {agent, "Done"}},
        {"a further tab stays in the event as a blank", prefix + "app\ta\tb", std::nullopt, {"app", "a b"}},
        {"event of blanks, tabs and line breaks", prefix + "app\t \t\r\n ", std::nullopt, {"app", "hook"}},
        {"bare text is the event, with the default app", "  two   words \n", agent, {agent, "two words"}},
        {"no payload", std::nullopt, std::nullopt, {std::nullopt, "hook"}},
        {"prefix without its tab is bare text", "__nokto_hook__app", std::nullopt, {std::nullopt, "__nokto_hook__app"}},
        {"control and format characters become blanks", prefix + "a\x01pp\t\xE2\x80\x8B" "done\x7F" "x", std::nullopt,
         {"a pp", "done x"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.label);
        EXPECT_EQ(parseHookPayload(test.payload, test.defaultApp, "hook"), test.expected);
    }
}

TEST(HookPayloadTest, FieldsAreCutToTheirLimitsInCharacters) {
    const HookPayload long_ = parseHookPayload("__nokto_hook__\t" + std::string(200, 'a') + "\t" + std::string(100, 'e'),
                                               std::nullopt, "hook");
    EXPECT_EQ(long_.app, std::string(128, 'a'));
    EXPECT_EQ(long_.event, std::string(64, 'e'));
    // Characters, not bytes: an accented letter (two bytes, or a letter and a combining mark) counts once.
    std::string accented;
    // Even turns add a three-byte letter and odd turns a two-byte one, 70 letters in all, so a cut
    // counted in bytes or code points would end elsewhere.
    for (int i = 0; i < 70; ++i)
        accented += i % 2 ? "\xC3\xA9" : "e\xCC\x81";
    const std::optional<std::string> cut = cleanHookField(accented, std::nullopt, 64);
    ASSERT_TRUE(cut);
    // The 64 letters kept are 32 pairs of 3 + 2 bytes, so the cut falls at byte 160.
    EXPECT_EQ(*cut, accented.substr(0, 32 * (2 + 3)));
    EXPECT_EQ(cleanHookField(std::string(" \t "), std::string("fallback"), 64), "fallback");
}

TEST(HookPayloadTest, AnAppIsMatchedByIdentifierOrNameElseByItsDots) {
    // The second app has no identifier, so even a match by name yields nothing for it. The third
    // name starts with an invisible direction mark that the comparison has to ignore.
    const std::vector<HookAppCandidate> apps = {
        {"org.example.Editor", "Editor"}, {std::nullopt, "Nameless"}, {"org.example.Term", "\u200ETerminal"}};
    struct Case {
        const char* label;
        std::optional<std::string> candidate;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"identifier ignoring case", " ORG.EXAMPLE.EDITOR ", "org.example.Editor"},
        {"name with .app", "Editor.app", "org.example.Editor"},
        {"name with a direction mark", "terminal", "org.example.Term"},
        {"a name of an app without identifier", "Nameless", std::nullopt},
        {"unknown dotted text is itself", "com.other.App", "com.other.App"},
        {"unknown plain name", "Mystery", std::nullopt},
        {"blank", "  ", std::nullopt},
        {"none", std::nullopt, std::nullopt},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.label);
        EXPECT_EQ(matchRunningApp(test.candidate, apps), test.expected);
    }
}

} // namespace
} // anonymous namespace
} // namespace nokto
