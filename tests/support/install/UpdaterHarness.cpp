/*
 * Sets up an updater whose surroundings a test controls: simulated network and time, but real
 * trees, archives and renames on disk. A test first serves a release, then calls checkAndInstall,
 * which moves virtual time through the check and the install, and finally looks at the logs, the
 * recorded calls and the folders. The callbacks given to the updater read the harness's public
 * fields when they are called, so a test can change the outcome after construction.
 */
#include "support/install/UpdaterHarness.h"

#include "install/InstalledTree.h"
#include "install/UpdateUrlRule.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace nokto::testing {

namespace fs = std::filesystem;

UpdaterHarness::UpdaterHarness()
    : m_tree(treeOfExecutable(desk.paths().executable())), m_temporary(desk.paths().temporary()) {
    writeFixtureTree(installedTree(), FixtureRelease{"1.0.0", "10"});
    signTree(installedTree(), testMakerKeyPath());
    fs::create_directories(temporary());
    Platform platform = desk.platform();
    // The services are filled in by position, so their order must match Updater::Services. The
    // callbacks capture this, so the harness must stay at one address while the updater lives.
    updater = std::make_unique<Updater>(Updater::Services{
        platform.http, platform.runLoop, platform.clock, platform.defaults, platform.workspace, temporary(),
        platform.paths.home(), platform.paths.executable(), [this](const std::string& line) { logLines.push_back(line); },
        [this] { return language; },
        [this](const std::string& executable) -> std::variant<pid_t, std::string> {
            // The attempt is noted before the failure is looked at, so a refused relaunch shows up
            // here too.
            relaunched.push_back(executable);
            if (relaunchFailure)
                return *relaunchFailure;
            return relaunchedPid;
        },
        [this] { ++terminations; },
        [this](pid_t pid) -> std::optional<int> {
            // No value means no exit to report yet. With relaunchExit {3, 1}, polls return nothing
            // until 3 virtual seconds after the install began, then status 1.
            if (pid != relaunchedPid || !relaunchExit || advancedSinceInstall() < relaunchExit->first)
                return std::nullopt;
            return relaunchExit->second;
        },
        [this](const std::string& path) {
            trashed.push_back(path);
            if (!trashWorks)
                return TrashResult{false, "the Trash is not a folder"};
            fs::create_directories(trash());
            // The running count is the new name, so items with the same name do not collide: the
            // first becomes files/1, the second files/2.
            return TrashResult{std::rename(path.c_str(), (trash() + "/" + std::to_string(trashed.size())).c_str()) == 0, {}};
        }});
}

std::string UpdaterHarness::archiveURL() const {
    // The file name stays 2.0.0 whatever version is served, so every release shares one address.
    return "https://" + *allowedUpdateHosts().begin() + "/releases/Nokto-2.0.0.tar.gz";
}

UpdateManifest UpdaterHarness::serveRelease(const FixtureRelease& release, const std::string& signingKey) {
    ScratchFolder scratch;
    const std::string tree = scratch / "Nokto";
    writeFixtureTree(tree, release);
    signTree(tree, signingKey);
    writeTreeArchive(scratch / "release.tar.gz", tree);
    lastArchive = readFile(scratch / "release.tar.gz");
    serveArchive(lastArchive);
    // The build must be numeric text, or std::stoll throws. Digest and size come from the packed
    // bytes, which lastArchive keeps after the scratch folder is gone.
    UpdateManifest manifest{release.version, std::stoll(release.build), archiveURL(), sha256OfText(lastArchive),
                            static_cast<std::int64_t>(lastArchive.size()), std::nullopt};
    serveManifest(manifest);
    return manifest;
}

void UpdaterHarness::serveArchive(const std::string& bytes) { desk.http().answer(archiveURL(), {200, bytes, 0.5, {}}); }

void UpdaterHarness::serveManifest(const UpdateManifest& manifest) { serveManifestBody(encodeManifest(manifest)); }

void UpdaterHarness::serveManifestBody(const std::string& body, int status, Seconds after) {
    desk.http().answer(manifestURL(), {status, body, after, {}});
}

void UpdaterHarness::checkAndInstall() {
    updater->startCheck(true);
    advance(20);
    // Taken between the check and the install, so relaunchExit counts from the install alone. An
    // exit set later than 120 seconds needs a further advance.
    m_installStart = desk.runLoop().uptime();
    updater->refreshThenInstall();
    advance(120);
}

Seconds UpdaterHarness::advancedSinceInstall() { return desk.runLoop().uptime() - m_installStart; }

std::string UpdaterHarness::trash() { return desk.paths().home() + "/.local/share/Trash/files"; }

bool UpdaterHarness::logged(const std::string& line) const {
    return std::find(logLines.begin(), logLines.end(), line) != logLines.end();
}

bool UpdaterHarness::loggedAround(const std::string& start, const std::string& end) const {
    return std::any_of(logLines.begin(), logLines.end(), [&](const std::string& line) {
        // The length test keeps the two parts from overlapping: "abcd" does not match "abc" and
        // "cd", since 4 is less than 5.
        return line.size() >= start.size() + end.size() && line.starts_with(start) && line.ends_with(end);
    });
}

bool UpdaterHarness::nothingLeftBehind() const {
    const std::string treeName = fs::path(installedTree()).filename().string();
    // namesIn also gives an empty list for a missing folder, so a removed temporary folder counts
    // as empty.
    return namesIn(fs::path(installedTree()).parent_path().string()) == std::vector<std::string>{treeName} &&
           namesIn(temporary()).empty();
}

std::string UpdaterHarness::installedVersion() const {
    const auto info = readAppInfo(installedTree());
    return info && info->version ? *info->version : "";
}

} // namespace nokto::testing
