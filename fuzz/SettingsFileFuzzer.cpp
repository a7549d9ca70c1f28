// The settings file is a text anyone can edit. Its parser must take any bytes; every setting read from what
// it holds must stay in its reader's range; and what the program writes back must read as it was written.
// A write of the program's changes into a file another hand has changed must keep every other key as that
// file has it, whether the file is plain, behind a link, or does not read at all (then it is set aside whole).
//
// An input is the file's text, optionally followed by a record separator (0x1e), the program's changes as a
// JSON object (a key starting with '-' removes that key) and one byte choosing how the file stands.
#include "backends/linux/JsonFileDefaults.h"
#include "backends/linux/SettingsDocument.h"
#include "backends/linux/SettingsFileWriter.h"
#include "common/SettingsTable.h"
#include "platform/Defaults.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using nokto::Value;

// The values of one file, as the settings table reads them.
class ParsedSettings final : public nokto::Defaults {
public:
    explicit ParsedSettings(std::map<std::string, Value> values) : m_values(std::move(values)) {}
    Value value(const std::string& key) const override {
        const auto it = m_values.find(key);
        return it == m_values.end() ? Value() : it->second;
    }
    void set(const std::string& key, const Value& value) override { m_values[key] = value; }
    void remove(const std::string& key) override { m_values.erase(key); }
    std::vector<std::string> keys() const override {
        std::vector<std::string> out;
        for (const auto& entry : m_values)
            out.push_back(entry.first);
        return out;
    }
    nokto::SubscriptionId onChange(std::function<void()>) override { return 0; }
    void unsubscribe(nokto::SubscriptionId) override {}

private:
    std::map<std::string, Value> m_values;
};

void require(bool condition) {
    if (!condition)
        std::abort();
}

// Every number reader of the table, with the range it promises.
void readNumbers(const nokto::Defaults& d) {
    using namespace nokto::settings;
    const std::int64_t idle = idleSeconds.read(d);
    require(idle >= 1 && idle <= maxIdleSeconds);
    const double effect = effectSeconds.read(d);
    require(effect >= 0 && effect <= maxEffectSeconds);
    require(fxGPUMaxPixels.read(d) >= 262144);
    require(fxMaxSide.read(d) >= 1);
    const double zoom = settingsZoom.read(d);
    require(zoom >= 0.85 && zoom <= 1.5);
    const std::int64_t minutes = workFocusMinutes.read(d);
    require(minutes == 0 || minutes == 25 || minutes == 50 || minutes == 90);
    const double shade = workFocusShade.read(d);
    require(shade == 1.0 || shade == 0.75 || shade == 0.5);
    const double rested = restedSeconds.read(d);
    require(rested >= 0 && rested <= maxRestedSecondsToday);
    const double total = restedTotalSeconds.read(d);
    require(total >= 0 && total <= maxRestedTotalSeconds);
    require(std::isfinite(pausedUntil.read(d)) && std::isfinite(workFocusEndsAt.read(d)));
    (void)mediaAwakeMinutes.read(d);
    (void)frameRate.read(d);
    (void)fxGPUMaxSide.read(d);
    (void)workFocusStartedAt.read(d);
}

void readTheRest(const nokto::Defaults& d) {
    using namespace nokto::settings;
    for (const nokto::BoolSetting* setting :
         {&enabled, &spotlight, &focusMode, &stayAwake, &agentMode, &videoControlsStayDark, &keepActiveWhileDictating,
          &openSettingsOnEscExit, &workFocusActive, &videoOnly, &centerVideo, &restBrowserBars, &allFloating,
          &allMedia, &keepLastUsed, &keepCallsLit, &showKeptWindowPill, &wakeForMessages, &wakeForAgents,
          &onboarded, &allowURLAutomation, &moveToApplicationsOffered, &alertAppsMigratedV1})
        (void)setting->read(d);
    for (const nokto::TextSetting* setting : {&followTrigger, &wakeEffect, &mainScreen, &streamLayout, &restedDay})
        (void)setting->read(d);
    for (const nokto::LineListSetting* setting :
         {&monitorsOff, &monitorsOn, &alwaysLitApps, &neverKeepLitApps, &messageApps, &agentApps})
        (void)setting->read(d);
    for (const nokto::StructuredSetting* setting : {&displayAliases, &pinMemory})
        (void)setting->read(d);
}

namespace fs = std::filesystem;
using nokto::SettingsChanges;
using nokto::SettingsDocument;

// How the settings file stands when the program writes.
enum class Layout { plainFile, linkToFile, linkToFifo, linkToNothing, count };

struct Input {
    std::string fileText;
    SettingsChanges changes;
    std::map<std::string, Value> values; // the program's, for a file started afresh
    Layout layout = Layout::plainFile;
    // Only inputs that carry changes go to the disk, so the parser alone keeps its pace.
    bool writes = false;
};

Input splitInput(const std::string& bytes) {
    Input input;
    const std::size_t separator = bytes.find('\x1e');
    input.fileText = bytes.substr(0, separator);
    if (separator == std::string::npos)
        return input;
    input.writes = true;
    std::string rest = bytes.substr(separator + 1);
    if (!rest.empty()) {
        input.layout = static_cast<Layout>(static_cast<unsigned char>(rest.back()) % static_cast<int>(Layout::count));
        rest.pop_back();
    }
    for (auto& [key, value] : nokto::JsonFileDefaults::parse(rest)) {
        if (!key.empty() && key.front() == '-') {
            input.changes[key.substr(1)] = std::nullopt;
        } else {
            input.changes[key] = value;
            input.values[key] = value;
        }
    }
    return input;
}

nlohmann::json parsedJson(const std::string& text) { return nlohmann::json::parse(text, nullptr, false); }

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The merge of the changes into the file's text: the changed keys hold their new values, every other key
// stays as the file has it; a text that does not read takes no changes.
void checkMerge(const Input& input) {
    const std::optional<std::string> merged = SettingsDocument::merge(input.fileText, input.changes);
    const SettingsDocument::Reading before = SettingsDocument::read(input.fileText);
    require(merged.has_value() == before.values.has_value());
    if (!merged)
        return;
    const SettingsDocument::Reading after = SettingsDocument::read(*merged);
    require(after.values.has_value());
    const nlohmann::json mergedJson = parsedJson(*merged);
    const nlohmann::json fileJson = parsedJson(input.fileText);
    for (const auto& [key, change] : input.changes) {
        const auto found = after.values->find(key);
        require(change ? found != after.values->end() && found->second == *change : found == after.values->end());
    }
    for (const auto& [key, member] : fileJson.items())
        if (!input.changes.count(key))
            require(mergedJson.contains(key) && mergedJson[key] == member);
}

// One folder for the whole run, emptied after each input. Never destroyed, so the exit handler that removes
// the folder finds it whole.
struct Scratch {
    std::string root;
    std::string folder;
    std::string elsewhere;
};

Scratch& scratch() {
    static Scratch* made = [] {
        auto* s = new Scratch;
        s->root = (fs::temp_directory_path() / "nokto-settings-fuzz-XXXXXX").string();
        require(::mkdtemp(s->root.data()) != nullptr);
        s->folder = s->root + "/config";
        s->elsewhere = s->root + "/dotfiles";
        return s;
    }();
    static const bool cleanedAtExit = std::atexit([] {
        std::error_code ignored;
        fs::remove_all(scratch().root, ignored);
    }) == 0;
    (void)cleanedAtExit;
    return *made;
}

// The writer against the file as it stands on disk: merged into it (through the link, which stays), or, when
// it does not read, left as it is: the file may be half saved, and a link is the user's whatever it leads
// to. A writer of its own for each input: a write waiting for a file to read must not reach the next one.
void checkWrite(const Input& input) {
    Scratch& s = scratch();
    fs::create_directories(s.folder);
    fs::create_directories(s.elsewhere);
    const std::string file = s.folder + "/defaults.json";
    const std::string target = s.elsewhere + "/settings.json";
    switch (input.layout) {
    case Layout::plainFile: std::ofstream(file, std::ios::binary) << input.fileText; break;
    case Layout::linkToFile:
        std::ofstream(target, std::ios::binary) << input.fileText;
        fs::create_symlink(target, file);
        break;
    case Layout::linkToFifo:
        require(::mkfifo(target.c_str(), 0600) == 0);
        fs::create_symlink(target, file);
        break;
    case Layout::linkToNothing: fs::create_symlink(target, file); break;
    case Layout::count: break;
    }

    {
        nokto::SettingsFileWriter writer(s.folder, "defaults.json", nokto::JsonFileDefaults::sizeCap,
                                         [](const std::string&) {});
        writer.store(input.changes, input.values);
        writer.flush();
    } // ended: a write still waiting for the file is given up, never forced

    const bool fileReads = input.layout == Layout::plainFile || input.layout == Layout::linkToFile;
    const std::optional<std::string> merged =
        fileReads ? SettingsDocument::merge(input.fileText, input.changes) : std::nullopt;
    if (merged) {
        require(readFile(input.layout == Layout::linkToFile ? target : file) == *merged);
        require(fs::is_symlink(file) == (input.layout == Layout::linkToFile));
    } else {
        if (input.layout == Layout::plainFile)
            require(!fs::is_symlink(file) && readFile(file) == input.fileText);
        else
            require(fs::is_symlink(file) && fs::read_symlink(file) == target);
        for (const auto& entry : fs::directory_iterator(s.folder))
            require(entry.path().filename() == "defaults.json"); // nothing set aside
    }
    if (input.layout == Layout::linkToFile && !merged)
        require(readFile(target) == input.fileText);
    fs::remove_all(s.folder);
    fs::remove_all(s.elsewhere);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Input input = splitInput(std::string(reinterpret_cast<const char*>(data), size));
    const std::map<std::string, Value> values = nokto::JsonFileDefaults::parse(input.fileText);
    ParsedSettings settings(values);
    readNumbers(settings);
    readTheRest(settings);

    // Written back and read again, the values give the same file.
    const std::string written = nokto::JsonFileDefaults::serialize(values);
    const std::string rewritten = nokto::JsonFileDefaults::serialize(nokto::JsonFileDefaults::parse(written));
    require(rewritten == written);

    checkMerge(input);
    if (input.writes)
        checkWrite(input);
    return 0;
}
