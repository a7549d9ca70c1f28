#pragma once

#include "install/InstallStage.h"
#include "install/InstalledTree.h"
#include "install/MoveToApplications.h"
#include "install/ReplacedTree.h"
#include "install/UpdateManifest.h"
#include "install/Updates.h"
#include "platform/Http.h"
#include "platform/RunLoop.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <variant>

namespace nokto {

class Defaults;
class RunLoop;
class TaskQueue;
class Workspace;

// The self-updater: learns from the update host whether a newer build exists, offers it, and on request
// downloads, verifies and installs it, then starts the new copy from the same path. One per program; every
// entry point and every change of its state is on the main thread. The download's verification and the
// install run on a queue of their own.
class Updater final : public Updates {
public:
    struct Services {
        Http& http;
        RunLoop& runLoop;
        Clock& clock;
        Defaults& defaults;
        Workspace& workspace;
        std::string temporaryFolder;
        // The user's home folder: a tree that is it, or holds it, is never replaced.
        std::string home;
        // The running program, whose tree is the one replaced.
        std::string executable;
        std::function<void(const std::string&)> log;
        // The interface language code, read for every text.
        std::function<std::string()> language;
        // Starts the new copy: its process id, or the reason when it cannot start.
        std::function<std::variant<pid_t, std::string>(const std::string& executable)> relaunch;
        // Ends the program the normal way, once the new copy started.
        std::function<void()> terminate = [] {};
        // How the started copy ended (its exit status, or 128 + the signal), none while it runs.
        std::function<std::optional<int>(pid_t)> exitStatusOf = [](pid_t) { return std::nullopt; };
        // Moves a replaced tree to the user's Trash.
        MoveToTrash moveToTrash = [](const std::string&) { return TrashResult{false, "there is no Trash here"}; };
        // Where the folders the update makes are recorded, so a later start cleans up only those.
        MadeFolders madeFolders = {};
    };

    // What views show.
    struct State {
        std::optional<UpdateManifest> available;
        std::optional<std::string> statusText;
        std::optional<std::string> lastError;
        bool busy = false;
        bool checking = false;
    };

    explicit Updater(Services services);
    ~Updater() override;

    const State& state() const { return m_state; }
    // Told after every change of the state.
    std::function<void()> onStateChanged;

    void startCheck(bool userInitiated);
    void checkIfDue(WallTime now);
    void refreshThenInstall();

    // Updates
    void requestUpdateCheck(bool userInitiated) override { startCheck(userInitiated); }
    void updateCheckIfDue(WallTime now) override { checkIfDue(now); }
    void offerMoveToApplications() override {
        if (m_moveToApplications)
            m_moveToApplications->offerMoveToApplications();
    }
    std::optional<std::string> availableVersion() override {
        return m_state.available ? std::optional(m_state.available->version) : std::nullopt;
    }
    void installAvailableUpdate() override { refreshThenInstall(); }

    // The move into the applications folder, offered once a launch through this provider.
    void setMoveToApplications(MoveToApplications* move) { m_moveToApplications = move; }
    MoveToApplications* moveToApplications() const { return m_moveToApplications; }

    // The program's normal way to quit, once the new copy started.
    void setTerminate(std::function<void()> terminate) { m_services.terminate = std::move(terminate); }

    // Only for tests that make the swap or the unpacking fail on purpose.
    void setInstallPlaceForTesting(std::function<void(InstallPlace&)> adjust) { m_adjustPlace = std::move(adjust); }

    static constexpr const char* lastCheckKey = "lastUpdateCheckAt";
    // How long the new copy is watched after its start: one that ends with a failure within it never ran.
    static constexpr Seconds relaunchWatch = 2.0;

private:
    using ManifestDone = std::function<void(std::optional<UpdateManifest>, std::optional<std::string> error)>;

    void fetchManifest(Seconds timeout, ManifestDone done);
    void applyCheckResult(const std::optional<UpdateManifest>& manifest, const std::optional<std::string>& error,
                          bool userInitiated);
    void continueInstall(const std::optional<UpdateManifest>& live, const UpdateManifest& cached);
    void downloadUpdate(const UpdateManifest& manifest);
    // The hold keeps the work folder from another copy's start-up clean-up until the install is done.
    void handleDownload(const HttpResult& result, const std::string& workDir, const std::string& partFile,
                        const UpdateManifest& manifest, const std::shared_ptr<FolderHold>& hold);
    void verifyAndInstall(const std::string& workDir, const std::string& partFile, const UpdateManifest& manifest,
                          const std::shared_ptr<FolderHold>& hold);
    void reportVerificationFailed(const UpdateManifest& manifest);
    void reportPrepareFailed(const UpdateManifest& manifest, const std::string& reason);
    void reportDownloadFailed(const UpdateManifest& manifest, bool sizeCapExceeded, const std::string& reason);
    void applyInstallOutcome(const InstallOutcome& outcome, const UpdateManifest& manifest);
    void relaunchAfterInstall(const InstallOutcome& outcome, const UpdateManifest& manifest);
    void watchRelaunch(pid_t copy, const InstallOutcome& outcome, const UpdateManifest& manifest);
    void relaunchFailed(int status, const InstallOutcome& outcome);
    void trashPreviousTree(const InstallOutcome& outcome);

    bool accepts(const UpdateManifest& manifest) const;
    void recordCheckTime();
    std::string text(UpdateText row, const std::string& version = {}) const;
    void showFailure(UpdateText row, const std::string& version = {});
    void log(const std::string& line) const;
    void changed();
    HttpRequest requestFor(std::string url, Seconds timeout, std::int64_t maxBytes) const;
    InstallPlace installPlace() const;

    Services m_services;
    RunningRelease m_running;
    State m_state;
    std::unique_ptr<TaskQueue> m_installQueue;
    std::unique_ptr<Timer> m_relaunchTimer;
    std::function<void(InstallPlace&)> m_adjustPlace;
    MoveToApplications* m_moveToApplications = nullptr;
    // Dropped by every late callback once the updater is gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace nokto
