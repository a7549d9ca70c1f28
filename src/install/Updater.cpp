/*
 * Drives an update from check to relaunch as a chain of callbacks that share m_state. A check
 * fetches the manifest and either offers or withdraws a version. An install fetches it again,
 * downloads into a recorded work folder, then verifies and unpacks on the install queue and posts
 * the outcome back to the main loop. After a successful swap the new copy is started and watched,
 * and only then does the previous tree leave and this program end. The busy flag spans the install
 * up to its outcome, and the paths that end it early must clear it, or later checks and installs
 * would be refused.
 */
#include "install/Updater.h"

#include "common/RandomUuid.h"
#include "install/DownloadVerification.h"
#include "install/UpdateBuildSettings.h"
#include "install/UpdateFiles.h"
#include "install/UpdateTexts.h"
#include "install/UpdateUrlRule.h"
#include "install/UpdaterError.h"
#include "platform/Defaults.h"
#include "platform/RunLoop.h"
#include "platform/Workspace.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace nokto {

namespace fs = std::filesystem;

namespace {

// Limits the manifest's size in bytes, both in the request and again on the body received.
constexpr std::int64_t manifestCap = 65'536;
constexpr Seconds checkTimeout = 15;
constexpr Seconds refreshTimeout = 10;
constexpr Seconds downloadTimeout = 60;
constexpr WallTime checkInterval = 86'400;

// Test builds only: an accepted automatic check goes straight on to install, as the end-to-end test of the
// launch check asks.
bool installsAtOnceForTesting() {
    if (!UpdateBuildSettings::testHooks())
        return false;
    const char* flag = std::getenv("NOKTO_TEST_UPDATE_INSTALL_AT_ONCE");
    return flag && std::string(flag) == "1";
}

} // namespace

// The running release is read from m_services, not from the parameter, which has been moved from
// by then. This relies on m_services being declared before m_running.
Updater::Updater(Services services)
    : m_services(std::move(services)), m_running(runningReleaseOf(m_services.executable)),
      m_installQueue(m_services.runLoop.makeQueue("updater.install")) {}

// Late callbacks hold weak references to m_alive and test whether they have expired. As the last
// member declared, m_alive is destroyed first, before the timer and the queue.
Updater::~Updater() { *m_alive = false; }

// Entry points.

void Updater::startCheck(bool userInitiated) {
    // A request made during a check or an install is dropped, not queued.
    if (m_state.busy || m_state.checking)
        return;
    m_state.checking = true;
    // An automatic check leaves the shown text and error alone until it has a result worth
    // showing.
    if (userInitiated) {
        m_state.lastError.reset();
        m_state.statusText = text(UpdateText::checking);
    }
    changed();
    // Capturing this is enough here, because fetchManifest does not call back once the updater is
    // gone.
    fetchManifest(checkTimeout, [this, userInitiated](auto manifest, auto error) {
        applyCheckResult(manifest, error, userInitiated);
    });
}

void Updater::checkIfDue(WallTime now) {
    if (m_state.busy || m_state.checking)
        return;
    const WallTime last = m_services.defaults.value(lastCheckKey).asDouble().value_or(0);
    // A missing time reads as 0 and makes the check due. So does a stored time in the future, as
    // after the clock was set back, which would otherwise block checks until that time came round.
    // With now at 100,000, a last check at 20,000 is 80,000 ago and skips, while one at 10,000 is
    // 90,000 ago and runs.
    if (last > 0 && now - last >= 0 && now - last < checkInterval)
        return;
    startCheck(false);
}

void Updater::refreshThenInstall() {
    if (!m_state.available || m_state.busy)
        return;
    // This copy travels with the callback, as the fallback when no live manifest arrives and as
    // the point of comparison when one does.
    const UpdateManifest cached = *m_state.available;
    // Set before the request goes out, so a second press or a new check cannot start while the
    // refresh is running.
    m_state.busy = true;
    m_state.lastError.reset();
    m_state.statusText = text(UpdateText::checking);
    changed();
    log("updater: refreshing manifest before install (cached " + cached.version + " build " +
        std::to_string(cached.build) + ")");
    // The refresh's error is ignored on purpose: without a live manifest the install goes on with
    // the cached one, if that is still acceptable.
    fetchManifest(refreshTimeout, [this, cached](auto live, auto) { continueInstall(live, cached); });
}

// The manifest.

HttpRequest Updater::requestFor(std::string url, Seconds timeout, std::int64_t maxBytes) const {
    HttpRequest request;
    request.url = std::move(url);
    request.headers = {{"User-Agent", "Nokto/" + m_running.version}, {"Accept-Language", "en"}};
    request.timeout = timeout;
    request.maxBytes = maxBytes;
    // The URL rule is handed over for redirect targets as well, since testing the first address
    // alone would say nothing about where it leads.
    request.allowRedirect = [](const std::string& next) { return passesUpdateURLRule(next, allowedUpdateHosts()); };
    return request;
}

void Updater::fetchManifest(Seconds timeout, ManifestDone done) {
    std::weak_ptr<bool> alive = m_alive;
    m_services.http.get(requestFor(manifestURL(), timeout, manifestCap), [alive, done](const HttpResult& result) {
        if (alive.expired())
            return;
        // Tested before the general error, so an oversized manifest gets its own description. The
        // real size is not known here, so cap + 1 stands for "more than the cap": 65,537 against
        // 65,536 reads as exceeded.
        if (result.exceededCap) {
            done(std::nullopt, UpdaterError::byteCount(manifestCap, manifestCap + 1).localizedDescription());
            return;
        }
        if (result.error) {
            done(std::nullopt, result.error);
            return;
        }
        if (result.status == 200 && static_cast<std::int64_t>(result.body.size()) <= manifestCap)
            if (auto manifest = decodeManifest(result.body)) {
                done(manifest, std::nullopt);
                return;
            }
        // Another status or a body that does not decode gives neither manifest nor error, which
        // applyCheckResult logs as "invalid manifest".
        done(std::nullopt, std::nullopt);
    });
}

bool Updater::accepts(const UpdateManifest& manifest) const {
    return isAcceptableUpdate(manifest, m_running.version, m_running.build, allowedUpdateHosts());
}

void Updater::recordCheckTime() { m_services.defaults.set(lastCheckKey, Value(m_services.clock.now())); }

void Updater::applyCheckResult(const std::optional<UpdateManifest>& manifest, const std::optional<std::string>& error,
                               bool userInitiated) {
    m_state.checking = false;
    // An install can begin while a check is still in flight, since refreshThenInstall tests only
    // busy. The check's result is then dropped, so it cannot change the offer or the text under
    // the running install, which fetches a manifest of its own.
    if (m_state.busy) {
        changed();
        return;
    }
    // A failed check keeps an earlier offer and records no time, so the next checkIfDue may try
    // again at once. Only a check the user asked for shows the failure.
    if (!manifest) {
        log("updater: check failed (" + error.value_or("invalid manifest") + ")");
        if (userInitiated) {
            m_state.statusText = text(UpdateText::checkFailed);
            m_state.lastError = m_state.statusText;
        }
        changed();
        return;
    }
    // Any manifest that decodes counts as a completed check, even when it offers nothing.
    recordCheckTime();
    m_state.lastError.reset();
    if (!accepts(*manifest)) {
        // An offer from an earlier check is withdrawn when the current manifest no longer supports
        // it.
        m_state.available.reset();
        if (userInitiated)
            m_state.statusText = text(UpdateText::upToDate, m_running.version);
        changed();
        return;
    }
    const UpdateManifest offered = acceptedForm(*manifest);
    m_state.available = offered;
    m_state.statusText = text(UpdateText::available, offered.version);
    log("updater: available " + offered.version + " (build " + std::to_string(offered.build) + ") from " +
        m_running.version + " (build " + std::to_string(m_running.build) + ")");
    changed();
    // Comes last because refreshThenInstall needs the offer in place and busy clear.
    if (!userInitiated && installsAtOnceForTesting())
        refreshThenInstall();
}

void Updater::continueInstall(const std::optional<UpdateManifest>& live, const UpdateManifest& cached) {
    if (live)
        recordCheckTime();
    std::optional<UpdateManifest> candidate;
    // A live manifest decides alone: if it is refused, the cached one is not tried in its place.
    // The cached one is tested again only when the refresh brought nothing.
    if (live ? accepts(*live) : accepts(cached))
        candidate = acceptedForm(live ? *live : cached);
    // Nothing is left to install, so this ends as "up to date" and not as a failure, and the offer
    // is withdrawn.
    if (!candidate) {
        m_state.busy = false;
        m_state.available.reset();
        m_state.lastError.reset();
        m_state.statusText = text(UpdateText::upToDate, m_running.version);
        log("updater: live manifest already satisfied (" + m_running.version + " build " +
            std::to_string(m_running.build) + ")");
        changed();
        return;
    }
    m_state.available = candidate;
    if (candidate->version != cached.version || candidate->build != cached.build)
        log("updater: upgraded stale cached " + cached.version + " (build " + std::to_string(cached.build) +
            ") to live " + candidate->version + " (build " + std::to_string(candidate->build) + ")");
    changed();
    downloadUpdate(*candidate);
}

// The download.

void Updater::downloadUpdate(const UpdateManifest& manifest) {
    // The request uses the normalised address returned here, not the manifest's own text.
    const auto url = validatedUpdateURL(manifest.url, allowedUpdateHosts());
    if (!url) {
        m_state.busy = false;
        showFailure(UpdateText::downloadFailed);
        log("updater: rejected download URL for " + manifest.version);
        changed();
        return;
    }
    m_state.statusText = text(UpdateText::downloading, manifest.version);
    log("updater: downloading " + manifest.version + " (build " + std::to_string(manifest.build) + ")");
    changed();

    const std::string workDir =
        (fs::path(m_services.temporaryFolder) / (updateWorkFolderPrefix + randomUuid())).string();
    std::shared_ptr<FolderHold> hold;
    const MadeFolders& made = m_services.madeFolders;
    // Recorded before the folder exists, so if the program ends between these steps a later start
    // still knows the path. The mark can only follow once there is a folder to mark.
    const std::string token = made.record(workDir);
    try {
        makePrivateDirectory(workDir);
        made.mark(workDir, token);
        // Shared, because the hold must last through the download callback and then the job on the
        // install queue. The last copy to go releases it.
        hold = std::make_shared<FolderHold>(workDir);
    } catch (const UpdaterError& error) {
        made.forget(workDir);
        reportDownloadFailed(manifest, false, error.localizedDescription());
        return;
    } catch (const std::exception& error) {
        made.forget(workDir);
        reportDownloadFailed(manifest, false, error.what());
        return;
    }
    const std::string partFile = (fs::path(workDir) / downloadFileName).string();
    // The manifest's own size is the cap when it gives one; otherwise the general maximum applies.
    HttpRequest request = requestFor(*url, downloadTimeout, manifest.bytes.value_or(maxUpdateBytes));
    request.saveTo = partFile;
    std::weak_ptr<bool> alive = m_alive;
    // The lambda takes its own copy of made, although made is a reference here, because m_services
    // is gone when the updater has been destroyed. The clean-up in that case must not touch any
    // member.
    m_services.http.get(std::move(request), [this, alive, workDir, partFile, manifest, hold, made](const HttpResult& result) {
        if (alive.expired()) {
            removeTree(workDir);
            made.forget(workDir);
            return;
        }
        handleDownload(result, workDir, partFile, manifest, hold);
    });
}

void Updater::handleDownload(const HttpResult& result, const std::string& workDir, const std::string& partFile,
                             const UpdateManifest& manifest, const std::shared_ptr<FolderHold>& hold) {
    // A finished request is not enough: the status must be 200 and the file must really be there.
    if (!result.error && !result.exceededCap && result.status == 200 && somethingAt(partFile)) {
        verifyAndInstall(workDir, partFile, manifest, hold);
        return;
    }
    removeTree(workDir);
    m_services.madeFolders.forget(workDir);
    if (result.exceededCap) {
        // With a stated size of 1,000 the error reads 1,001 against 1,000. It is shown as a failed
        // verification, since the download did not match what the manifest promised.
        const std::int64_t cap = manifest.bytes.value_or(maxUpdateBytes);
        reportDownloadFailed(manifest, true, UpdaterError::byteCount(cap, cap + 1).localizedDescription());
        return;
    }
    reportDownloadFailed(manifest, false, result.error ? *result.error : "http-" + std::to_string(result.status));
}

// Verification and the install run on the install queue; only their outcome comes back to this thread, once
// the stage and the work folder are cleaned, so the relaunch never races the clean-up.
void Updater::verifyAndInstall(const std::string& workDir, const std::string& partFile, const UpdateManifest& manifest,
                               const std::shared_ptr<FolderHold>& hold) {
    const std::string archive = (fs::path(workDir) / ("Nokto-" + manifest.version + ".tar.gz")).string();
    // Collected on the main thread, so that the job works on its own copy and does not read
    // members from the queue.
    const InstallPlace place = installPlace();
    std::weak_ptr<bool> alive = m_alive;
    RunLoop& mainLoop = m_services.runLoop;
    // The job itself uses no member; this is only passed on to steps that run on the main loop
    // after the alive test. If the updater goes away meanwhile, the job still finishes and only
    // its report is dropped. The loop is held by reference and so must outlive the job.
    m_installQueue->async([this, alive, &mainLoop, workDir, partFile, archive, manifest, place, hold] {
        auto backOnMain = [this, alive, &mainLoop](std::function<void()> step) {
            mainLoop.post([alive, step = std::move(step)] {
                if (!alive.expired())
                    step();
            });
        };
        try {
            // Both names lie in the work folder, so this is a plain rename and no copy.
            if (std::rename(partFile.c_str(), archive.c_str()) != 0)
                throw UpdaterError::invalidBundle("unreadable-archive");
            verifyDownload(archive, manifest);
        } catch (const UpdaterError& error) {
            removeTree(workDir);
            place.madeFolders.forget(workDir);
            // A wrong size, digest or manifest means the download is not the promised one and is
            // shown as such. Other errors, such as "unreadable-archive", are shown as a failed
            // preparation with the reason in the log.
            const bool verification = error.kind == UpdaterError::Kind::byteCountMismatch ||
                                      error.kind == UpdaterError::Kind::sha256Mismatch ||
                                      error.kind == UpdaterError::Kind::invalidManifest;
            const std::string reason = error.describe();
            backOnMain([this, verification, manifest, reason] {
                if (verification)
                    reportVerificationFailed(manifest);
                else
                    reportPrepareFailed(manifest, reason);
            });
            return;
        }
        const InstallOutcome outcome = installUpdate(archive, workDir, manifest, place);
        backOnMain([this, outcome, manifest] { applyInstallOutcome(outcome, manifest); });
    });
}

InstallPlace Updater::installPlace() const {
    InstallPlace place;
    place.installedTree = treeOfExecutable(m_services.executable);
    place.home = m_services.home;
    place.identifier = m_running.identifier;
    place.temporaryFolder = m_services.temporaryFolder;
    place.madeFolders = m_services.madeFolders;
    // Runs last, so a test's changes win over the values filled in above.
    if (m_adjustPlace)
        m_adjustPlace(place);
    return place;
}

// Failure reports.

void Updater::reportVerificationFailed(const UpdateManifest& manifest) {
    m_state.busy = false;
    showFailure(UpdateText::verificationFailed);
    log("updater: download SHA-256/size verification failed for " + manifest.version);
    changed();
}

void Updater::reportPrepareFailed(const UpdateManifest& manifest, const std::string& reason) {
    m_state.busy = false;
    showFailure(UpdateText::prepareFailed);
    log("updater: prepare failed for " + manifest.version + ": " + reason);
    changed();
}

void Updater::reportDownloadFailed(const UpdateManifest& manifest, bool sizeCapExceeded, const std::string& reason) {
    m_state.busy = false;
    showFailure(sizeCapExceeded ? UpdateText::verificationFailed : UpdateText::downloadFailed);
    log("updater: download failed for " + manifest.version + ": " + reason);
    changed();
}

// The install's outcome.

void Updater::applyInstallOutcome(const InstallOutcome& outcome, const UpdateManifest& manifest) {
    m_state.busy = false;
    // Set before the switch, because the failed case copies this text into lastError.
    m_state.statusText = text(outcome.text, manifest.version);
    log("updater: " + outcome.message);
    switch (outcome.kind) {
    case InstallOutcome::Kind::openedFallbackInstaller:
        m_state.lastError.reset();
        // When the outcome's own address cannot be opened, the fixed install page is the second
        // choice.
        if (!m_services.workspace.openURL(outcome.url))
            m_services.workspace.openURL(installPageURL());
        changed();
        return;
    case InstallOutcome::Kind::failed:
        m_state.lastError = m_state.statusText;
        changed();
        return;
    case InstallOutcome::Kind::installed:
        // The offer goes before the relaunch, so the version just installed cannot be installed
        // again while the new copy is being watched.
        m_state.available.reset();
        m_state.lastError.reset();
        changed();
        relaunchAfterInstall(outcome, manifest);
        return;
    }
}

// The new copy starts from the same path, which now holds the new tree; its start-up waits for this one.
// It is watched for a moment first: a copy that ends at once with a failure never ran, and the previous tree
// goes back into place while this one keeps running.
void Updater::relaunchAfterInstall(const InstallOutcome& outcome, const UpdateManifest& manifest) {
    // The swap is already done, so this path holds the new tree and the executable's name comes
    // from the new release. "nokto" is used when its info cannot be read or names none.
    const std::string tree = treeOfExecutable(m_services.executable);
    const auto info = readAppInfo(tree);
    const std::string executable = (fs::path(tree) / "bin" / (info ? info->executable.value_or("nokto") : "nokto")).string();
    const auto started = m_services.relaunch(executable);
    // The new tree stays installed even though it could not be started. The previous tree is
    // therefore no longer needed, and the user is told to quit to finish.
    if (const auto* failure = std::get_if<std::string>(&started)) {
        trashPreviousTree(outcome);
        showFailure(UpdateText::quitToFinish);
        log("updater: relaunch open failed: " + *failure);
        changed();
        return;
    }
    watchRelaunch(std::get<pid_t>(started), outcome, manifest);
}

void Updater::watchRelaunch(pid_t copy, const InstallOutcome& outcome, const UpdateManifest& manifest) {
    // Measured on uptime, so a change of the wall clock does not stretch or cut the watch. Started
    // at 50.0, it lasts until 52.0, with a look every 0.1 seconds.
    const Seconds until = m_services.clock.uptime() + relaunchWatch;
    m_relaunchTimer = m_services.runLoop.makeTimer(0.1, TimerRepeat::repeating, 0.0, [this, copy, outcome, manifest, until] {
        const std::optional<int> status = m_services.exitStatusOf(copy);
        // A non-zero status at any tick is a failed start. No status before the deadline means
        // keep waiting. A copy still running at the deadline, or one that ended with 0, counts as
        // started.
        if (status && *status != 0) {
            m_relaunchTimer->invalidate();
            relaunchFailed(*status, outcome);
            return;
        }
        if (!status && m_services.clock.uptime() < until)
            return;
        m_relaunchTimer->invalidate();
        // Waits until the watch is over, because relaunchFailed needs the previous tree to put it
        // back. It also has to come before terminate, which ends this program.
        trashPreviousTree(outcome);
        log("updater: installed " + manifest.version + " (build " + std::to_string(manifest.build) + "); relaunching");
        m_services.terminate();
    });
}

void Updater::relaunchFailed(int status, const InstallOutcome& outcome) {
    const std::string tree = treeOfExecutable(m_services.executable);
    // An empty path means there is no previous tree to restore, and the second test is then
    // skipped.
    const bool putBack = !outcome.previousTree.empty() && putBackPreviousTree(tree, outcome.previousTree, outcome.stage);
    // The record is kept while the stage still exists, so that a later start can clean it up.
    if (!somethingAt(outcome.stage))
        m_services.madeFolders.forget(outcome.stage);
    showFailure(UpdateText::replaceFailed);
    // A status above 128 stands for a signal: 139 is signal 11.
    log("updater: the new copy exited at once with status " + std::to_string(status) +
        (putBack ? "; put the previous version back"
                 : "; the previous version could not be put back and stays at " +
                       (outcome.previousTree.empty() ? std::string("(none)") : outcome.previousTree)));
    changed();
}

// The replaced tree goes to the Trash, never away for good, under a name that says which version it is and
// with the folder it was replaced in as the place the Trash restores it to. When the Trash refuses it, it
// stays there in plain view, and the log says where.
void Updater::trashPreviousTree(const InstallOutcome& outcome) {
    if (outcome.previousTree.empty())
        return;
    const std::string folder = fs::path(treeOfExecutable(m_services.executable)).parent_path().string();
    const ReplacedTreeOutcome trashed = trashReplacedTree(outcome.previousTree, folder, m_services.moveToTrash);
    log("updater: the previous version " + trashed.description());
    // The stage goes once the previous tree has left it; while the tree is still there it stays marked, for a
    // later start's clean-up.
    if (somethingAt(outcome.previousTree))
        return;
    // rmdir removes only an empty folder, so the mark has to go first. If anything else is left
    // inside, the folder stays and so does its record.
    MadeFolders::removeMark(outcome.stage);
    if (::rmdir(outcome.stage.c_str()) == 0)
        m_services.madeFolders.forget(outcome.stage);
}

// Small helpers.

std::string Updater::text(UpdateText row, const std::string& version) const {
    // The language is asked for on each call, so a change applies to the next text. Without a
    // provider the texts are English.
    return updateText(row, m_services.language ? m_services.language() : "en", version);
}

void Updater::showFailure(UpdateText row, const std::string& version) {
    m_state.statusText = text(row, version);
    // The same sentence goes into both fields, so the status line and the error cannot disagree.
    m_state.lastError = m_state.statusText;
}

void Updater::log(const std::string& line) const {
    if (m_services.log)
        m_services.log(line);
}

void Updater::changed() {
    if (onStateChanged)
        onStateChanged();
}

} // namespace nokto
