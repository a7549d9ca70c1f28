// The settings file's text: what reads as settings, and what a write of a few changed keys leaves of the
// rest of the file.
#include "backends/linux/SettingsDocument.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace nokto {
namespace {
namespace settings_document_test {

using Json = nlohmann::json;

// An object whose key "deep" holds arrays down to a 1: `levels` objects and arrays in all.
std::string nestedText(int levels) {
    const auto inner = static_cast<std::size_t>(levels - 1);
    return R"({"deep": )" + std::string(inner, '[') + "1" + std::string(inner, ']') + "}";
}

TEST(SettingsDocumentTest, NestingReadsWholeUpToTheLimitAndNotAtAllBeyond) {
    const struct {
        int levels;
        bool reads;
    } cases[] = {{2, true}, {64, true}, {65, false}, {200000, false}};
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.levels);
        const std::string text = nestedText(entry.levels);
        const SettingsDocument::Reading reading = SettingsDocument::read(text);
        EXPECT_EQ(SettingsDocument::merge(text, {{"idleSeconds", Value(30)}}).has_value(), entry.reads);
        if (!entry.reads) {
            EXPECT_FALSE(reading.values);
            EXPECT_EQ(reading.reason, "nested deeper than 64 levels");
            continue;
        }
        ASSERT_TRUE(reading.values);
        // Read whole: the 1 at the bottom is there.
        const Value* level = &reading.values->at("deep");
        for (int step = 2; step < entry.levels; ++step) {
            ASSERT_TRUE(level->asArray());
            level = &level->at(0);
        }
        EXPECT_EQ(level->at(0), Value(1));
    }
}

TEST(SettingsDocumentTest, TextThatIsNoObjectNeitherReadsNorTakesChanges) {
    for (const std::string text : {"", "[1, 2]", "42", R"({"idleSeconds": 1)", "{\"a\": \"\xff\"}"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(SettingsDocument::read(text).reason, "not a JSON object");
        EXPECT_FALSE(SettingsDocument::merge(text, {{"idleSeconds", Value(30)}}));
    }
}

// What the program did not change stays exactly as the file had it, numbers of every kind included.
TEST(SettingsDocumentTest, AMergeChangesOnlyTheChangedKeys) {
    const std::string onDisk = R"({"idleSeconds": 600, "wakeEffect": "fade", "big": 18446744073709551615,
                                    "real": 1.0, "someoneElses": {"nested": [1, "two", null]}})";
    const SettingsChanges changes = {
        {"idleSeconds", Value(30)},
        {"wakeEffect", std::nullopt},
        {"marks", Value(Value::Data{{1, 2, 3}})},
        {"neverThere", std::nullopt},
    };
    const std::optional<std::string> merged = SettingsDocument::merge(onDisk, changes);
    ASSERT_TRUE(merged);
    const Json result = Json::parse(*merged);
    EXPECT_EQ(result, Json::parse(R"({"idleSeconds": 30, "big": 18446744073709551615, "real": 1.0,
                                      "someoneElses": {"nested": [1, "two", null]}, "marks": {"data": "AQID"}})"));
    EXPECT_EQ(result["big"].get<std::uint64_t>(), 18446744073709551615u);
    EXPECT_TRUE(result["real"].is_number_float());
}

} // namespace settings_document_test
} // namespace
} // namespace nokto
