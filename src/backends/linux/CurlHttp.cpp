/*
 * Runs each HTTP transfer as a chain of hops, every hop in a freshly started helper program: the
 * encoded request goes in on standard input, the encoded result comes back over a pipe, and the
 * body lands in one file kept open across the hops. `get` hands `perform` to a new thread, and
 * `perform` decides after each hop whether to follow its redirect. Answers return through the run
 * loop. A shared cancel flag, set by the destructor, stops running hops and holds back late
 * answers. The helper's path must be set before `get`, which copies it for that transfer.
 */
#include "backends/linux/CurlHttp.h"

#include "backends/linux/TransferHop.h"
#include "platform/RunLoop.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace nokto {

namespace {

// Counts redirects followed, not requests: `hopCount` runs from 0 to 10, so up to 11 requests go
// out. If the eleventh answer redirects again, it is handed back with its own status, not as an
// error.
constexpr int maxRedirectHops = 10;

// A descriptor above the standard three and the body's place in the child, so arranging the child's
// descriptors never overwrites one still to be placed.
int movedHigh(int fd) {
    if (fd < 0)
        return fd;
    // Takes over `fd`: the original is closed even when the copy fails, and the caller then gets
    // -1.
    const int high = fcntl(fd, F_DUPFD_CLOEXEC, 10);
    close(fd);
    return high;
}

// The body's destination: the file asked for, else an unnamed file in memory that is read back at the end.
int openBodyFile(const HttpRequest& request) {
    // With `O_EXCL` an existing file makes the open fail, and `perform` then returns before its
    // cleanup, so a file that was there before is not deleted.
    if (request.saveTo)
        return open(request.saveTo->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    return memfd_create("nokto-transfer-body", MFD_CLOEXEC);
}

// Starts the body again for the next hop: the previous hop's redirect page is not kept.
bool resetBody(int fd) {
    // Truncating leaves the file offset alone, and the child's descriptor shares that offset with
    // ours. Without the seek, the hop after a 500-byte redirect page would start at offset 500,
    // behind a run of zeros.
    return ftruncate(fd, 0) == 0 && lseek(fd, 0, SEEK_SET) == 0;
}

std::string readAll(int fd) {
    std::string text;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        // A read error ends the text just as the end of the file does; what was read so far is
        // returned.
        if (got <= 0)
            return text;
        text.append(buffer, static_cast<size_t>(got));
    }
}

// The request as the child's standard input: a file in memory, so a child that ends early cannot
// leave a write of ours hanging or signalled.
int requestInput(const TransferHopRequest& hop) {
    const int fd = memfd_create("nokto-transfer-request", MFD_CLOEXEC);
    if (fd < 0)
        return -1;
    const std::string text = encodeHopRequest(hop);
    // The child reads from the offset left here, so without the rewind it would meet the end of
    // the file at once. A short write counts as a failure.
    if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) ||
        lseek(fd, 0, SEEK_SET) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

std::optional<pid_t> spawnHop(const std::string& program, int input, int output, int body) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies made by `dup2` lose the close-on-exec flag, so they outlive the exec while the
    // high-numbered originals close. This needs source and target to differ, which `movedHigh`
    // provides for.
    posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, body, transferHopBodyDescriptor);
    std::string flag = transferHopFlag;
    std::string path = program;
    char* argv[] = {path.data(), flag.data(), nullptr};
    // The program's own threads keep some signals blocked for a watcher of theirs; the child starts clear.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    pid_t child = 0;
    const int error = posix_spawn(&child, program.c_str(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return std::nullopt;
    return child;
}

// What the child writes until it ends; stops it when the transfer is cancelled.
std::optional<std::string> collectOutput(pid_t child, int output, const std::atomic<bool>& cancel) {
    std::string text;
    bool cancelled = false;
    for (;;) {
        // The signal is sent once; the loop then reads on until the pipe closes. The child has not
        // been waited for yet, so its process id cannot have passed to another process.
        if (cancel && !cancelled) {
            kill(child, SIGKILL);
            cancelled = true;
        }
        pollfd ready{output, POLLIN, 0};
        // The 100 ms limit brings the loop back to `cancel` while the child is silent.
        const int polled = poll(&ready, 1, 100);
        if (polled < 0 && errno != EINTR)
            break;
        if (polled <= 0)
            continue;
        char buffer[4096];
        const ssize_t got = read(output, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        text.append(buffer, static_cast<size_t>(got));
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Output counts only from a child that exited with 0; text from one that was killed or failed
    // is dropped, as it may be cut short.
    if (cancelled || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return text;
}

// One hop in a child process of `program`, the body written to `body`.
TransferHopResult runHopInChild(const std::string& program, const TransferHopRequest& hop, int body,
                                const std::atomic<bool>& cancel) {
    TransferHopResult result;
    int pipeEnds[2] = {-1, -1};
    const int input = movedHigh(requestInput(hop));
    if (input < 0 || pipe2(pipeEnds, O_CLOEXEC) != 0) {
        if (input >= 0)
            close(input);
        result.error = "The transfer could not start.";
        return result;
    }
    const int output = movedHigh(pipeEnds[0]);
    const int childOutput = movedHigh(pipeEnds[1]);
    const std::optional<pid_t> child = spawnHop(program, input, childOutput, body);
    close(input);
    // Must come before collecting: the pipe reports its end only when no writer is left, so with
    // our copy open `collectOutput` would wait forever.
    close(childOutput);
    std::optional<std::string> text;
    if (child)
        text = collectOutput(*child, output, cancel);
    close(output);
    if (cancel) {
        result.error = "The transfer was cancelled.";
        return result;
    }
    const std::optional<TransferHopResult> decoded = text ? decodeHopResult(*text) : std::nullopt;
    if (!decoded) {
        result.error = child ? "The transfer ended unexpectedly." : "The transfer could not start.";
        return result;
    }
    return *decoded;
}

TransferHopRequest hopRequest(const HttpRequest& request, const std::string& url,
                              const CurlHttp::TestRouting& routing) {
    // Only the URL changes between hops; each one gets the full timeout and size limit, with
    // nothing taken off for earlier hops.
    return TransferHopRequest{
        url, request.headers, request.timeout, request.maxBytes, routing.connectTo, routing.caFile};
}

} // namespace

HttpResult CurlHttp::perform(const HttpRequest& request, const TestRouting& routing,
                             const std::string& hopProgram, const std::atomic<bool>& cancel) {
    HttpResult result;
    if (hopProgram.empty()) {
        result.error = "The network library could not start.";
        return result;
    }
    const int body = movedHigh(openBodyFile(request));
    if (body < 0) {
        result.error =
            request.saveTo ? "Could not create the download file." : "The transfer could not start.";
        return result;
    }
    std::string url = request.url;
    TransferHopResult hop;
    for (int hopCount = 0;; ++hopCount) {
        if (!resetBody(body)) {
            hop = TransferHopResult{};
            hop.error = "Could not write the download file.";
            break;
        }
        hop = runHopInChild(hopProgram, hopRequest(request, url, routing), body, cancel);
        if (hop.error || hop.location.empty() || hopCount == maxRedirectHops)
            break;
        // Without an `allowRedirect` callback no redirect is followed, and the redirect answer
        // itself becomes the result.
        if (!request.allowRedirect || !request.allowRedirect(hop.location))
            break;
        url = hop.location;
    }
    result.status = hop.error ? -1 : hop.status;
    result.error = hop.error;
    result.exceededCap = hop.exceededCap;
    if (hop.exceededCap)
        result.error = "The transfer was cancelled: the body is larger than allowed.";
    result.bytesReceived = hop.received;
    // The child's writes moved the shared offset to the end of the body, hence the seek before
    // reading.
    if (!request.saveTo && lseek(body, 0, SEEK_SET) == 0)
        result.body = readAll(body);
    close(body);
    // Only an error-free 200 keeps the file: a refused 302, for example, has it removed.
    if (request.saveTo && (result.error || result.status != 200))
        unlink(request.saveTo->c_str());
    return result;
}

CurlHttp::CurlHttp(RunLoop& mainLoop, TestRouting routing)
    : m_mainLoop(mainLoop), m_routing(std::move(routing)) {}

void CurlHttp::setHopProgram(std::string program) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_hopProgram = std::move(program);
}

CurlHttp::~CurlHttp() {
    // Set before joining, so a running hop is killed instead of being waited out. Joining under
    // the lock works because the worker's code here does not take it.
    m_cancelled->store(true);
    std::lock_guard<std::mutex> guard(m_lock);
    for (Worker& worker : m_workers)
        worker.thread.join();
}

// The caller holds `m_lock`. `finished` is the last thing a worker sets, so the join is short.
void CurlHttp::joinFinishedWorkers() {
    for (auto it = m_workers.begin(); it != m_workers.end();) {
        if (*it->finished) {
            it->thread.join();
            it = m_workers.erase(it);
        } else {
            ++it;
        }
    }
}

void CurlHttp::get(HttpRequest request, std::function<void(HttpResult)> done) {
    std::lock_guard<std::mutex> guard(m_lock);
    joinFinishedWorkers();
    auto finished = std::make_shared<std::atomic<bool>>(false);
    // The flag is captured as a shared pointer because a posted answer may run after this object
    // is gone; `this` is used only in the thread, which the destructor joins.
    std::thread thread([this, request = std::move(request), done = std::move(done), cancelled = m_cancelled,
                        finished, program = m_hopProgram] {
        HttpResult result = perform(request, m_routing, program, *cancelled);
        // Checked here and again on the main loop, since the destructor may run while the answer
        // is queued.
        if (!*cancelled)
            m_mainLoop.post([done, result = std::move(result), cancelled] {
                if (!*cancelled)
                    done(result);
            });
        *finished = true;
    });
    m_workers.push_back(Worker{std::move(thread), finished});
}

} // namespace nokto
