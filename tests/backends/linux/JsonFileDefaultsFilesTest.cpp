// The settings file of the real desktop against files a user may leave behind: nothing of theirs is ever
// overwritten, and each refusal is logged. Runs on temporary folders, without a display.
#include "backends/linux/JsonFileDefaults.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nokto {
namespace {
namespace json_file_defaults_files_test {

namespace fs = std::filesystem;

void ensureCoreApplication() {
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "nokto_linux_tests";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}

class TempRootPaths final : public Paths {
public:
    explicit TempRootPaths(std::string root) : m_root(std::move(root)) {}
    std::string home() const override { return m_root; }
    std::string caches() const override { return m_root + "/cache"; }
    std::string logs() const override { return m_root + "/state"; }
    std::string config() const override { return m_root + "/config/local.umbrafold"; }
    std::string temporary() const override { return m_root + "/tmp"; }
    std::string applications() const override { return m_root + "/applications"; }
    std::string executable() const override { return m_root + "/nokto"; }
    std::vector<std::string> desktopEntryFolders() const override { return {}; }

private:
    std::string m_root;
};

std::string makeTemporaryRoot() {
    char pattern[] = "/tmp/nokto-settings-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    return made ? made : "";
}

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Writes in place, as an editor or a script would.
void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class JsonFileDefaultsFilesTest : public ::testing::Test {
protected:
    JsonFileDefaultsFilesTest() {
        ensureCoreApplication();
        fs::create_directories(folder());
    }
    ~JsonFileDefaultsFilesTest() override {
        if (!root.empty())
            fs::remove_all(root);
    }
    void SetUp() override { ASSERT_FALSE(root.empty()); }

    std::string folder() const { return paths.config(); }
    std::string file() const { return folder() + "/defaults.json"; }
    std::unique_ptr<JsonFileDefaults> open() {
        return std::make_unique<JsonFileDefaults>(paths, [this](const std::string& line) { logged.push_back(line); });
    }
    // The names in the settings folder that were set aside.
    std::vector<std::string> asideNames() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder()))
            if (entry.path().filename().string().rfind("defaults.json.unreadable-", 0) == 0)
                names.push_back(entry.path().filename().string());
        return names;
    }
    bool loggedSomething(const std::string& part) const {
        for (const std::string& line : logged)
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }
    // Runs the event loop until `done` holds: the store hears of outside changes through it.
    bool runUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents();
            if (done())
                return true;
            ::poll(nullptr, 0, 5);
        }
        return false;
    }

    // Runs the event loop a little longer than the watcher waits after a notice, so that it reads the file.
    void letTheWatcherLook() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(120);
        while (std::chrono::steady_clock::now() < until) {
            QCoreApplication::processEvents();
            ::poll(nullptr, 0, 5);
        }
    }

    std::string root = makeTemporaryRoot();
    TempRootPaths paths{root};
    std::vector<std::string> logged;
};

TEST_F(JsonFileDefaultsFilesTest, AFileThatDoesNotReadIsMovedAsideOnceAndNeverOverwritten) {
    enum class Kind { bytes, folder, fifo };
    const struct Case {
        const char* label;
        Kind kind;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"trailing comma", Kind::bytes, R"({"idleSeconds": 600, "allowURLAutomation": true,, })", "not a JSON object"},
        {"array", Kind::bytes, "[1, 2]", "not a JSON object"},
        {"number", Kind::bytes, "42", "not a JSON object"},
        {"10 MB of text", Kind::bytes, std::string(10 * 1024 * 1024, 'x'), "larger than 8 MB"},
        {"invalid UTF-8", Kind::bytes, "{\"idleSeconds\": \"\xff\xfe\"}", "not a JSON object"},
        {"empty file", Kind::bytes, "", "not a JSON object"},
        {"nested too deep", Kind::bytes, "{\"a\": " + std::string(65, '[') + std::string(65, ']') + "}",
         "nested deeper than 64 levels"},
        {"folder", Kind::folder, "inside", "a folder"},
        {"FIFO", Kind::fifo, "", "a FIFO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(folder());
        fs::create_directories(folder());
        logged.clear();
        switch (c.kind) {
        case Kind::bytes: writeBytes(file(), c.bytes); break;
        case Kind::folder:
            fs::create_directory(file());
            writeBytes(file() + "/kept", c.bytes);
            break;
        case Kind::fifo: ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0); break;
        }

        auto defaults = open();
        EXPECT_TRUE(defaults->keys().empty());
        const std::vector<std::string> aside = asideNames();
        ASSERT_EQ(aside.size(), 1u);
        const std::string asidePath = folder() + "/" + aside.front();
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_NE(logged.front().find(std::string("could not be read (") + c.reason + ")"), std::string::npos)
            << logged.front();
        EXPECT_NE(logged.front().find("moved aside to " + aside.front()), std::string::npos) << logged.front();

        // The program's first write makes a fresh file; what was set aside stays as it was.
        defaults->set("idleSeconds", 30);
        defaults->flush();
        EXPECT_EQ(JsonFileDefaults::parse(readBytes(file())), (std::map<std::string, Value>{{"idleSeconds", 30}}));
        struct stat info {};
        ASSERT_EQ(::lstat(asidePath.c_str(), &info), 0);
        switch (c.kind) {
        case Kind::bytes:
            EXPECT_TRUE(S_ISREG(info.st_mode));
            EXPECT_EQ(info.st_mode & 0777, 0600u);
            EXPECT_TRUE(readBytes(asidePath) == c.bytes);
            break;
        case Kind::folder: EXPECT_EQ(readBytes(asidePath + "/kept"), c.bytes); break;
        case Kind::fifo: EXPECT_TRUE(S_ISFIFO(info.st_mode)); break;
        }
        defaults.reset();
        EXPECT_EQ(asideNames().size(), 1u) << "set aside once";
    }
}

// A link is the user's, whatever it leads to: it is never moved or replaced. Writes through a link to a file
// that does not read wait until it does; a link to nothing or to a FIFO keeps the changes for this run.
TEST_F(JsonFileDefaultsFilesTest, ALinkThatDoesNotReadStaysALinkToTheSameFile) {
    enum class Kind { brokenFile, fifo, nothing };
    const struct Case {
        const char* label;
        Kind kind;
        const char* reason;
    } cases[] = {
        {"link to a file that does not read", Kind::brokenFile, "not a JSON object"},
        {"link to a FIFO", Kind::fifo, "a link to a FIFO"},
        {"link to nothing", Kind::nothing, "a link to nothing"},
    };
    const std::string elsewhere = root + "/elsewhere.json";
    const std::string broken = R"({"idleSeconds": 5,, })";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(folder());
        fs::create_directories(folder());
        fs::remove(elsewhere);
        logged.clear();
        if (c.kind == Kind::brokenFile)
            writeBytes(elsewhere, broken);
        if (c.kind == Kind::fifo) {
            ASSERT_EQ(::mkfifo(elsewhere.c_str(), 0600), 0);
        }
        fs::create_symlink(elsewhere, file());

        auto defaults = open();
        EXPECT_TRUE(defaults->keys().empty());
        ASSERT_EQ(logged.size(), 1u);
        const std::string said = std::string("could not be read (") + c.reason +
                                 "); starting with empty settings, the link is kept";
        EXPECT_NE(logged.front().find(said), std::string::npos)
            << logged.front();
        defaults->set("idleSeconds", 30);
        defaults->flush();
        EXPECT_EQ(defaults->value("idleSeconds"), Value(30));
        EXPECT_TRUE(asideNames().empty());
        EXPECT_TRUE(fs::is_symlink(file()));
        EXPECT_EQ(fs::read_symlink(file()), elsewhere);
        EXPECT_EQ(fs::exists(fs::symlink_status(elsewhere)), c.kind != Kind::nothing);
        if (c.kind != Kind::brokenFile) {
            EXPECT_TRUE(loggedSomething("changes hold only while the program runs"));
            continue;
        }
        EXPECT_EQ(readBytes(elsewhere), broken);
        // Mended: the waiting write merges into the user's file, through the link.
        writeBytes(elsewhere, R"({"idleSeconds": 5, "handEdit": true})");
        ASSERT_TRUE(runUntil([&] { return loggedSomething("defaults.json reads again"); }));
        ASSERT_TRUE(runUntil([&] { return JsonFileDefaults::parse(readBytes(elsewhere))["idleSeconds"] == Value(30); }));
        EXPECT_EQ(nlohmann::json::parse(readBytes(elsewhere)),
                  nlohmann::json::parse(R"({"idleSeconds": 30, "handEdit": true})"));
        EXPECT_TRUE(fs::is_symlink(file()));
        EXPECT_TRUE(runUntil([&] { return defaults->value("handEdit") == Value(true); }));
    }
}

// A write applies the program's changes to the file as it is now, not to the values read earlier: an edit
// saved a moment before (not yet read back) survives, and is then read back.
TEST_F(JsonFileDefaultsFilesTest, AWriteKeepsAHandEditNotYetReadBack) {
    writeBytes(file(), R"({"idleSeconds": 600, "wakeEffect": "fade", "allowURLAutomation": true})");
    auto defaults = open();
    int notices = 0;
    defaults->onChange([&] { ++notices; });

    // Saved as an editor saves; the event loop has not run, so the store has not seen it.
    writeBytes(folder() + "/.edit", R"({"idleSeconds": 900, "wakeEffect": "fade", "handEdit": [1, 2.0]})");
    fs::rename(folder() + "/.edit", file());
    defaults->set("wakeEffect", "instant");
    defaults->flush();
    EXPECT_EQ(nlohmann::json::parse(readBytes(file())),
              nlohmann::json::parse(R"({"idleSeconds": 900, "wakeEffect": "instant", "handEdit": [1, 2.0]})"));

    ASSERT_TRUE(runUntil([&] { return defaults->value("idleSeconds") == Value(900); }));
    EXPECT_EQ(defaults->value("handEdit"), Value(Value::Array{1, 2.0}));
    EXPECT_TRUE(defaults->value("allowURLAutomation").isMissing()) << "removed by the edit";
    EXPECT_EQ(defaults->value("wakeEffect"), Value("instant"));
    EXPECT_GT(notices, 0);
    EXPECT_TRUE(logged.empty()) << ::testing::PrintToString(logged);
}

// Dotfile managers keep the settings elsewhere and leave a link in their place: it is read and written
// through, the link stays a link, and an edit of the file behind it is noticed.
TEST_F(JsonFileDefaultsFilesTest, AFileBehindALinkIsReadAndWrittenThroughIt) {
    const std::string dotfiles = root + "/dotfiles";
    fs::create_directories(dotfiles);
    const std::string target = dotfiles + "/nokto.json";
    writeBytes(target, R"({"idleSeconds": 600, "someoneElses": "x"})");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    fs::create_symlink(target, file());

    auto defaults = open();
    EXPECT_EQ(defaults->value("idleSeconds"), Value(600));
    defaults->set("wakeEffect", "instant");
    defaults->flush();
    EXPECT_TRUE(fs::is_symlink(file()));
    EXPECT_EQ(fs::read_symlink(file()), target);
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u) << "the target keeps its own permission bits";
    EXPECT_EQ(nlohmann::json::parse(readBytes(target)),
              nlohmann::json::parse(R"({"idleSeconds": 600, "someoneElses": "x", "wakeEffect": "instant"})"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dotfiles), fs::directory_iterator()), 1) << "no leftovers";

    writeBytes(dotfiles + "/.edit", R"({"idleSeconds": 900, "wakeEffect": "instant"})");
    fs::rename(dotfiles + "/.edit", target);
    EXPECT_TRUE(runUntil([&] { return defaults->value("idleSeconds") == Value(900); }));
    EXPECT_TRUE(asideNames().empty());
    EXPECT_TRUE(logged.empty()) << ::testing::PrintToString(logged);
}

// Where the file behind a link cannot be written (here: no temporary file fits its folder's name limit), or
// may not be (another user's file), the link and that file stay as they are, the changes hold for this run,
// and it is said once.
TEST_F(JsonFileDefaultsFilesTest, ALinkThatCannotBeWrittenThroughIsLeftAloneAndReportedOnce) {
    enum class Why { cannotWrite, anotherUsersFile };
    for (const Why why : {Why::cannotWrite, Why::anotherUsersFile}) {
        const bool cannotWrite = why == Why::cannotWrite;
        SCOPED_TRACE(cannotWrite ? "cannot write" : "another user's file");
        fs::remove_all(folder());
        fs::create_directories(folder());
        logged.clear();
        const std::string target = root + "/" + (cannotWrite ? std::string(240, 'n') : std::string("theirs.json"));
        const std::string text = R"({"idleSeconds": 600})";
        writeBytes(target, text);
        if (!cannotWrite && (::geteuid() != 0 || ::chown(target.c_str(), 4242, 4242) != 0)) {
            fs::remove(target);
            continue; // only the superuser can make a file another user's
        }
        fs::create_symlink(target, file());

        auto defaults = open();
        EXPECT_EQ(defaults->value("idleSeconds"), cannotWrite ? Value(600) : Value());
        defaults->set("wakeEffect", "instant");
        defaults->flush();
        defaults->set("idleSeconds", 30);
        defaults->flush();
        EXPECT_EQ(defaults->value("idleSeconds"), Value(30));
        EXPECT_EQ(readBytes(target), text);
        EXPECT_TRUE(fs::is_symlink(file()));
        EXPECT_TRUE(asideNames().empty());
        const std::size_t reports = static_cast<std::size_t>(std::count_if(
            logged.begin(), logged.end(),
            [](const std::string& line) { return line.find("changes hold only while") != std::string::npos; }));
        EXPECT_EQ(reports, 1u) << ::testing::PrintToString(logged);
        if (!cannotWrite) {
            EXPECT_TRUE(loggedSomething("could not be read (a link to a file of another user)"));
        }
        defaults.reset();
        fs::remove(target);
    }
}

TEST_F(JsonFileDefaultsFilesTest, AValidFileKeepsTheKeysTheProgramDoesNotKnow) {
    writeBytes(file(), R"({"idleSeconds": 600, "someoneElses": {"nested": [1, "two"]}, "futureKey": "x"})");
    auto defaults = open();
    defaults->set("wakeEffect", "instant");
    defaults->remove("idleSeconds");
    defaults->flush();
    EXPECT_EQ(nlohmann::json::parse(readBytes(file())),
              nlohmann::json::parse(R"({"someoneElses": {"nested": [1, "two"]}, "futureKey": "x",
                                        "wakeEffect": "instant"})"));
    EXPECT_TRUE(asideNames().empty());
    EXPECT_TRUE(logged.empty());
}

// An editor saving half a change must not cost the settings: the last values stay until the file reads
// again, and a write of the program's own meanwhile waits, then merges into what the user saved.
TEST_F(JsonFileDefaultsFilesTest, AFileThatBreaksWhileRunningKeepsTheLastValuesUntilMended) {
    writeBytes(file(), R"({"idleSeconds": 600, "allowURLAutomation": true})");
    auto defaults = open();
    int notices = 0;
    defaults->onChange([&] { ++notices; });

    const std::string broken = R"({"idleSeconds": 600, "allowURLAutomation": true,, })";
    writeBytes(file(), broken);
    ASSERT_TRUE(runUntil([&] { return loggedSomething("keeping the last values read"); }));
    EXPECT_EQ(defaults->value("allowURLAutomation"), Value(true));
    EXPECT_EQ(defaults->value("idleSeconds"), Value(600));
    EXPECT_EQ(notices, 0);

    // The program writes meanwhile: the broken text stays byte for byte, nothing is set aside.
    defaults->set("wakeEffect", "instant");
    defaults->flush();
    EXPECT_EQ(readBytes(file()), broken);
    EXPECT_TRUE(asideNames().empty());
    EXPECT_EQ(defaults->value("wakeEffect"), Value("instant"));

    // Mended, with an edit: the new values are read, and the waiting write merges into them.
    writeBytes(file(), R"({"idleSeconds": 900, "allowURLAutomation": true})");
    ASSERT_TRUE(runUntil([&] { return JsonFileDefaults::parse(readBytes(file())).count("wakeEffect") > 0; }));
    EXPECT_EQ(nlohmann::json::parse(readBytes(file())),
              nlohmann::json::parse(R"({"idleSeconds": 900, "allowURLAutomation": true, "wakeEffect": "instant"})"));
    ASSERT_TRUE(runUntil([&] { return defaults->value("idleSeconds") == Value(900); }));
    EXPECT_EQ(defaults->value("wakeEffect"), Value("instant"));
    EXPECT_GT(notices, 0);
    EXPECT_TRUE(loggedSomething("defaults.json reads again"));
    EXPECT_EQ(logged.size(), 2u) << ::testing::PrintToString(logged);
    EXPECT_TRUE(asideNames().empty());
}

// Many editors save in place: the file is cut to nothing, then written in pieces. Read or written in between,
// it is neither reported, moved aside nor written over; once whole, it is read and the program's write
// made meanwhile merges into it.
TEST_F(JsonFileDefaultsFilesTest, ASaveInPlaceReadHalfWayIsReadAgainWholeAndWrittenInto) {
    const std::string before = R"({"idleSeconds": 600, "wakeEffect": "fade"})";
    const std::string saved = R"({"idleSeconds": 900, "wakeEffect": "fade", "handEdit": [1, 2]})";
    for (const std::size_t cut : {std::size_t(0), saved.size() / 2}) {
        SCOPED_TRACE(cut);
        writeBytes(file(), before);
        logged.clear();
        auto defaults = open();
        int descriptor = ::open(file().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        ASSERT_GE(descriptor, 0);
        ASSERT_EQ(::write(descriptor, saved.data(), cut), static_cast<ssize_t>(cut));

        defaults->set("videoOnly", true);
        defaults->flush();
        EXPECT_EQ(readBytes(file()), saved.substr(0, cut)) << "not written over while half saved";
        letTheWatcherLook();
        EXPECT_EQ(defaults->value("idleSeconds"), Value(600)) << "the last values hold";

        ASSERT_EQ(::write(descriptor, saved.data() + cut, saved.size() - cut),
                  static_cast<ssize_t>(saved.size() - cut));
        ::close(descriptor);
        ASSERT_TRUE(runUntil([&] { return defaults->value("idleSeconds") == Value(900); }));
        EXPECT_EQ(defaults->value("handEdit"), Value(Value::Array{1, 2}));
        EXPECT_EQ(defaults->value("videoOnly"), Value(true));
        EXPECT_EQ(nlohmann::json::parse(readBytes(file())),
                  nlohmann::json::parse(R"({"idleSeconds": 900, "wakeEffect": "fade", "handEdit": [1, 2],
                                            "videoOnly": true})"));
        EXPECT_TRUE(asideNames().empty());
        EXPECT_TRUE(logged.empty()) << ::testing::PrintToString(logged);
    }
}

// A FIFO or an oversized file put in place while running is refused without blocking and the values stay.
TEST_F(JsonFileDefaultsFilesTest, AFifoOrAHugeFileWhileRunningIsRefusedWithoutBlocking) {
    writeBytes(file(), R"({"idleSeconds": 600})");
    auto defaults = open();
    for (const std::string& reason : {std::string("a FIFO"), std::string("larger than 8 MB")}) {
        SCOPED_TRACE(reason);
        logged.clear();
        const std::string next = folder() + "/next";
        if (reason == "a FIFO")
            ASSERT_EQ(::mkfifo(next.c_str(), 0600), 0);
        else
            writeBytes(next, "{\"pad\": \"" + std::string(9 * 1024 * 1024, 'x') + "\"}");
        fs::rename(next, file());
        ASSERT_TRUE(runUntil([&] { return loggedSomething("could not be read (" + reason + ")"); }))
            << ::testing::PrintToString(logged);
        EXPECT_EQ(defaults->value("idleSeconds"), Value(600));
        writeBytes(folder() + "/good", R"({"idleSeconds": 600})");
        fs::rename(folder() + "/good", file());
        ASSERT_TRUE(runUntil([&] { return loggedSomething("defaults.json reads again"); }));
    }
}

} // namespace
} // anonymous namespace
} // namespace nokto
