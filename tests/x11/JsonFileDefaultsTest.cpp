/*
 * Tests the JSON-backed defaults store against real files under a temporary root. The shared
 * conformance suite runs on it through an adapter that edits the file as another process would,
 * and further tests check how JSON is typed, what becomes of unreadable files and how writes reach
 * the disk. Text is put at the path the store reads, a store is opened on it or is already
 * running, and then its values, the file and its folder are compared. Wherever a test reads back
 * what it has just set, flush() comes first.
 */
#include "backends/linux/JsonFileDefaults.h"
#include "support/DefaultsConformance.h"
#include "support/x11/X11Session.h"
#include "support/x11/TemporaryFolder.h"

#include <QCoreApplication>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace nokto::test {
namespace {
namespace json_file_defaults_test {

namespace fs = std::filesystem;

// Everything under one temporary root; the store's folder does not exist until something makes it.
class FolderPaths final : public Paths {
public:
    explicit FolderPaths(std::string root) : m_root(std::move(root)) {}
    std::string home() const override { return m_root; }
    std::string caches() const override { return m_root + "/cache"; }
    std::string logs() const override { return m_root + "/state/local.umbrafold"; }
    std::string config() const override { return m_root + "/config/local.umbrafold"; }
    std::string temporary() const override { return m_root + "/tmp"; }
    std::string applications() const override { return m_root + "/applications"; }
    std::string executable() const override { return m_root + "/nokto"; }
    std::vector<std::string> desktopEntryFolders() const override { return {applications()}; }

private:
    std::string m_root;
};

// Members are built in declaration order, so holding this as the first member makes the
// application exist before the store is constructed.
struct QtApplication {
    QtApplication() { ensureApplication(); }
};

// A file that cannot be opened reads as empty text, so an empty result does not tell a missing
// file from an empty one. Binary mode keeps bytes such as NUL and 0xff as they are.
std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Writes in place, as an editor or a script would.
void writeText(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    // The unnamed stream is closed at the end of this statement, so the whole text is in the file
    // when the function returns.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

mode_t modeOf(const std::string& path) {
    // Zeroed so that a failed lstat gives mode 0, which matches none of the expected modes. The
    // mask then drops the file type: 0100600 becomes 0600.
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_mode & 07777;
}

// The order of the members matters: the paths need the folder and the store needs the paths.
// Destruction runs backwards, so the store goes before the folder it writes to.
struct JsonFileDefaultsBackend {
    QtApplication qt;
    TemporaryFolder root;
    FolderPaths paths{root.path()};
    JsonFileDefaults defaults{paths};

    Defaults& store() { return defaults; }
    void writeFromOutside(const std::string& key, const Value& value) {
        // Another process edits the file as it is on disk, after our own writes have landed.
        defaults.flush();
        // Reads, changes one key and writes everything back, so the other keys survive the outside
        // edit.
        auto values = JsonFileDefaults::parse(readText(defaults.filePath()));
        values[key] = value;
        writeText(defaults.filePath(), JsonFileDefaults::serialize(values));
    }
    // The qualified name is needed: a plain waitUntil here would find this member instead of the
    // helper.
    bool waitUntil(const std::function<bool()>& done) { return nokto::test::waitUntil(done); }
    void settle() { QCoreApplication::processEvents(); }
};

INSTANTIATE_TYPED_TEST_SUITE_P(JsonFile, DefaultsConformance, JsonFileDefaultsBackend);

class JsonFileDefaultsTest : public ::testing::Test {
protected:
    JsonFileDefaultsTest() { ensureApplication(); }
    // Spelled out rather than asked of a store, because tests place a file here before any store
    // exists.
    std::string filePath() const { return paths.config() + "/defaults.json"; }

    TemporaryFolder root;
    FolderPaths paths{root.path()};
};

TEST_F(JsonFileDefaultsTest, ReadsEachJsonValueAsWhatItIs) {
    // 18446744073709551615 is 2^64 - 1, too large for a signed 64-bit integer, so it is expected
    // as a double. An object becomes bytes only when "data" is its single key and holds valid
    // base64; bad base64, a further key or a number leaves it a plain object.
    const struct {
        const char* json;
        Value expected;
    } cases[] = {
        {"1", Value(1)},
        {"-7", Value(-7)},
        {"1.0", Value(1.0)},
        {"1e3", Value(1000.0)},
        {"18446744073709551615", Value(18446744073709551615.0)},
        {"\"30\"", Value("30")},
        {"[true, null]", Value(Value::Array{true, Value::null()})},
        {R"({"data": "aGk="})", Value(Value::Data{{'h', 'i'}})},
        {R"({"data": "not base64!"})", Value(Value::Object{{"data", "not base64!"}})},
        {R"({"data": "aGk=", "more": 1})", Value(Value::Object{{"data", "aGk="}, {"more", 1}})},
        {R"({"data": 5})", Value(Value::Object{{"data", 5}})},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.json);
        writeText(filePath(), std::string(R"({"idleDelay": )") + entry.json + "}");
        JsonFileDefaults defaults(paths);
        EXPECT_EQ(defaults.value("idleDelay"), entry.expected);
    }
    // A reader that wants a number sees text as absent.
    writeText(filePath(), R"({"idleDelay": "soon", "lightOnNews": 1})");
    JsonFileDefaults defaults(paths);
    EXPECT_FALSE(defaults.value("idleDelay").asDouble());
    // The number 1 must not pass for true.
    EXPECT_FALSE(defaults.value("lightOnNews").asBool());
}

// Nesting too deep to read is refused as a whole, never read cut short: the file is set aside as it was.
TEST_F(JsonFileDefaultsTest, HostileNestingMakesTheFileUnreadableWithoutACrash) {
    const int depth = 200000;
    // The brackets balance, so the text is well-formed and only its depth can be the ground for
    // refusal. The shallow idleDelay comes first: a reader that kept what it had parsed so far
    // would show it among the keys.
    const std::string text =
        R"({"idleDelay": 5, "deep": )" + std::string(depth, '[') + std::string(depth, ']') + "}";
    writeText(filePath(), text);
    std::vector<std::string> logged;
    JsonFileDefaults defaults(paths, [&](const std::string& line) { logged.push_back(line); });
    EXPECT_TRUE(defaults.keys().empty());
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged.front().find("could not be read (nested deeper than 64 levels); moved aside to "),
              std::string::npos)
        << logged.front();
    bool keptWhole = false;
    for (const auto& entry : fs::directory_iterator(paths.config()))
        keptWhole |= entry.path().filename().string().rfind("defaults.json.unreadable-", 0) == 0 &&
                     readText(entry.path().string()) == text;
    EXPECT_TRUE(keptWhole);
}

// A bad file is never written over: set aside at start; while running the values read last hold, and the
// program's writes wait until the file is mended, then merge into it.
TEST_F(JsonFileDefaultsTest, BadFilesAreSetAsideAndNeverWrittenOver) {
    // Some cases are broken JSON, others are valid JSON whose top level is no object. The last is
    // given its length because it holds a NUL: without the 4, the string would end after two
    // bytes.
    const std::string cases[] = {
        "", "not json", "[1, 2]", "\"text\"", "null", "{\"idleDelay\": 1", std::string("\xff\xfe\x00{", 4),
    };
    auto setAside = [&] {
        std::vector<std::string> texts;
        for (const auto& entry : fs::directory_iterator(paths.config()))
            if (entry.path().filename().string().rfind("defaults.json.unreadable-", 0) == 0)
                texts.push_back(readText(entry.path().string()));
        return texts;
    };
    for (const std::string& bad : cases) {
        SCOPED_TRACE(bad);
        // Clears the copy set aside by the previous case, so that exactly one is expected below.
        fs::remove_all(paths.config());
        writeText(filePath(), bad);
        JsonFileDefaults defaults(paths, [](const std::string&) {});
        EXPECT_TRUE(defaults.keys().empty());
        EXPECT_EQ(setAside(), std::vector<std::string>{bad});
        EXPECT_FALSE(fs::exists(filePath()));

        // The same file written while the program runs.
        defaults.set("idleDelay", 30);
        defaults.flush();
        QCoreApplication::processEvents();
        writeText(filePath(), bad);
        // This wait is meant to run out: for half a second the store must not drop its values
        // because of the bad text.
        EXPECT_FALSE(waitUntil([&] { return defaults.keys().empty(); }, 0.5));
        EXPECT_EQ(defaults.value("idleDelay"), Value(30));

        defaults.set("lightOnNews", true);
        defaults.flush();
        // Even an explicit flush leaves the bad file alone, and no second copy is set aside while
        // the program runs.
        EXPECT_EQ(readText(filePath()), bad);
        EXPECT_EQ(setAside(), std::vector<std::string>{bad});

        // The outside 45 wins over 30, which was flushed earlier and is no longer waiting;
        // lightOnNews is still waiting and is added.
        writeText(filePath(), R"({"idleDelay": 45})");
        EXPECT_TRUE(waitUntil([&] {
            return JsonFileDefaults::parse(readText(filePath())) ==
                   std::map<std::string, Value>{{"idleDelay", 45}, {"lightOnNews", true}};
        }));
        EXPECT_EQ(setAside(), std::vector<std::string>{bad});
    }
}

TEST_F(JsonFileDefaultsTest, WritesReplaceAPrivateFileAndPersist) {
    JsonFileDefaults defaults(paths);
    defaults.set("idleDelay", 30);
    defaults.flush();
    // No writeText() has run in this test, so both folders were made by the store itself.
    EXPECT_EQ(modeOf(root.path() + "/config"), 0700u);
    EXPECT_EQ(modeOf(paths.config()), 0700u);
    EXPECT_EQ(modeOf(filePath()), 0600u);

    // A second name for the old file keeps the old contents: the file is replaced, never rewritten in place.
    const std::string before = readText(filePath());
    const std::string otherName = paths.config() + "/keep.json";
    ASSERT_EQ(::link(filePath().c_str(), otherName.c_str()), 0);
    defaults.set("lightOnNews", true);
    defaults.set("marks", Value::Data{{1, 2, 3}});
    defaults.flush();
    EXPECT_EQ(readText(otherName), before);
    EXPECT_EQ(modeOf(filePath()), 0600u);

    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(paths.config()))
        names.push_back(entry.path().filename().string());
    // Directory order is unspecified, hence the sort. The exact list also shows that replacing the
    // file leaves no temporary file behind.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"defaults.json", "keep.json"}));

    // Compared as parsed JSON, so key order and spacing do not count.
    const auto stored = nlohmann::json::parse(readText(filePath()));
    EXPECT_EQ(stored, nlohmann::json::parse(R"({"idleDelay": 30, "lightOnNews": true, "marks": {"data": "AQID"}})"));
    JsonFileDefaults reopened(paths);
    EXPECT_EQ(reopened.keys(), defaults.keys());
    for (const std::string& key : defaults.keys())
        EXPECT_EQ(reopened.value(key), defaults.value(key)) << key;
}

} // namespace
} // anonymous namespace
} // namespace nokto::test
