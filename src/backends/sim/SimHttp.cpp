/*
 * Answers requests from the canned table without touching a network. The whole result is settled
 * during the call to `get`: the request is recorded, redirects are followed through the table, and
 * the answer becomes a status with a body or a saved file. Only the callback waits, posted on the
 * simulated loop with the result already made.
 */
#include "backends/sim/SimHttp.h"

#include "backends/sim/SimRunLoop.h"

#include <fcntl.h>
#include <unistd.h>

namespace nokto {

namespace {

// `O_EXCL` makes an existing path a failure and leaves its contents alone, so the unlink after a
// short write removes the file created here.
bool writeNewFile(const std::string& path, const std::string& bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool written = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    close(fd);
    if (!written)
        unlink(path.c_str());
    return written;
}

} // namespace

// The answer the request ends at, following the redirects it allows; a refused hop ends at its 302.
const SimHttp::Answer* SimHttp::follow(const HttpRequest& request, int& redirectStatus) const {
    std::string url = request.url;
    // Bounds redirect loops: after ten hops the null answer reads as a failed connection in
    // `resultFor`.
    for (int hop = 0; hop < 10; ++hop) {
        const auto found = m_answers.find(url);
        if (found == m_answers.end())
            return nullptr;
        const Answer& answer = found->second;
        if (answer.redirectTo.empty())
            return &answer;
        if (!request.allowRedirect || !request.allowRedirect(answer.redirectTo)) {
            redirectStatus = 302;
            return &answer;
        }
        url = answer.redirectTo;
    }
    return nullptr;
}

HttpResult SimHttp::resultFor(const HttpRequest& request, const Answer* answer) const {
    HttpResult result;
    if (!answer) {
        result.error = "Could not connect to the server.";
        return result;
    }
    result.status = answer->status;
    // A cap of 0 or less means no limit, and a body of exactly `maxBytes` still passes.
    if (request.maxBytes > 0 && static_cast<std::int64_t>(answer->body.size()) > request.maxBytes) {
        result.exceededCap = true;
        result.error = "The transfer was cancelled.";
        return result;
    }
    result.bytesReceived = static_cast<std::int64_t>(answer->body.size());
    if (!request.saveTo)
        result.body = answer->body;
    else if (!writeNewFile(*request.saveTo, answer->body))
        result.error = "Could not write the downloaded file.";
    return result;
}

void SimHttp::get(HttpRequest request, std::function<void(HttpResult)> done) {
    m_requests.push_back(request);
    int redirectStatus = 0;
    const Answer* answer = follow(request, redirectStatus);
    // Checked before `resultFor`, so a timed-out request writes no file; an answer due exactly at
    // the time-out still arrives.
    if (answer && answer->after > request.timeout) {
        m_loop.postAfter(request.timeout, [done] {
            HttpResult timedOut;
            timedOut.error = "The request timed out.";
            done(timedOut);
        });
        return;
    }
    HttpResult result;
    if (redirectStatus != 0)
        result.status = redirectStatus;
    else
        result = resultFor(request, answer);
    m_loop.postAfter(answer ? answer->after : 0.05, [done, result] { done(result); });
}

} // namespace nokto
