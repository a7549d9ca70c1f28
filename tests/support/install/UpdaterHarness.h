#pragma once

#include "backends/sim/SimDesktop.h"
#include "install/Updater.h"
#include "install/UpdateManifest.h"
#include "support/install/UpdateFixtures.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nokto::testing {

// An updater on the simulated desktop in virtual time, running from a dedicated tree (version 1.0.0,
// build 10, signed with the test maker key) where the sim's executable lives; the update host answers
// from canned `SimHttp` answers.
class UpdaterHarness {
public:
    UpdaterHarness();

    SimDesktop desk;
    std::vector<std::string> logLines;
    std::string language = "en";
    std::vector<std::string> relaunched;
    std::optional<std::string> relaunchFailure;
    int terminations = 0;
    // The relaunched copy's process id, and when (seconds after the install began) it ends with what status.
    pid_t relaunchedPid = 7100;
    std::optional<std::pair<Seconds, int>> relaunchExit;
    // What went to the Trash (a folder under the sim's home), and whether the Trash takes it.
    std::vector<std::string> trashed;
    bool trashWorks = true;
    std::string trash();
    std::unique_ptr<Updater> updater;

    const std::string& installedTree() const { return m_tree; }
    const std::string& temporary() const { return m_temporary; }
    std::string archiveURL() const;

    // The manifest of a new release (2.0.0, build 50) whose archive the host serves, with its digest and size.
    UpdateManifest serveRelease(const FixtureRelease& release = {}, const std::string& signingKey = testMakerKeyPath());
    // Serves these bytes as the archive.
    void serveArchive(const std::string& bytes);
    void serveManifest(const UpdateManifest& manifest);
    void serveManifestBody(const std::string& body, int status = 200, Seconds after = 0.2);

    // A check that ends with the manifest offered, then the install up to its outcome.
    void checkAndInstall();
    void advance(Seconds seconds) { desk.runLoop().advanceBy(seconds); }
    bool logged(const std::string& line) const;
    // Whether a line that starts with `start` and ends with `end` was logged.
    bool loggedAround(const std::string& start, const std::string& end) const;
    // Whether only the installed tree (and nothing of an update) is left beside it and in the temporary folder.
    bool nothingLeftBehind() const;
    std::string installedVersion() const;

    std::string lastArchive;

private:
    std::string m_tree;
    std::string m_temporary;
    Seconds m_installStart = 0;
    Seconds advancedSinceInstall();
};

} // namespace nokto::testing
