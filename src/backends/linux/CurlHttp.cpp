#include "backends/linux/CurlHttp.h"

#include "common/CurlLibrary.h"
#include "platform/RunLoop.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace nokto {

namespace {

constexpr int maxRedirectHops = 10;

using SteadyClock = std::chrono::steady_clock;

// What one hop's callbacks share: where the body goes, the cap, and the stall watch.
struct TransferState {
    const HttpRequest& request;
    const std::atomic<bool>& cancel;
    std::string body;
    int fd = -1;
    std::int64_t received = 0;
    bool exceededCap = false;
    bool stalled = false;
    SteadyClock::time_point lastProgress = SteadyClock::now();
};

bool overCap(const TransferState& state, std::int64_t bytes) {
    return state.request.maxBytes > 0 && bytes > state.request.maxBytes;
}

// The body arrives here: past the cap the transfer stops before the bytes are kept.
size_t receiveBody(char* data, size_t size, size_t count, void* user) {
    auto& state = *static_cast<TransferState*>(user);
    const size_t bytes = size * count;
    if (overCap(state, state.received + static_cast<std::int64_t>(bytes))) {
        state.exceededCap = true;
        return CURL_WRITEFUNC_ERROR;
    }
    if (state.fd >= 0) {
        if (write(state.fd, data, bytes) != static_cast<ssize_t>(bytes))
            return CURL_WRITEFUNC_ERROR;
    } else {
        state.body.append(data, bytes);
    }
    state.received += static_cast<std::int64_t>(bytes);
    state.lastProgress = SteadyClock::now();
    return bytes;
}

// Stops on a declared length above the cap, on a cancel, and when no byte came for the time-out.
int watchProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto& state = *static_cast<TransferState*>(user);
    if (overCap(state, total)) {
        state.exceededCap = true;
        return 1;
    }
    (void)now;
    if (state.cancel)
        return 1;
    const auto idle = std::chrono::duration<double>(SteadyClock::now() - state.lastProgress).count();
    if (idle > state.request.timeout) {
        state.stalled = true;
        return 1;
    }
    return 0;
}

// A header line: a declared length above the cap stops the transfer before any body arrives.
size_t receiveHeader(char* data, size_t size, size_t count, void* user) {
    auto& state = *static_cast<TransferState*>(user);
    const size_t bytes = size * count;
    state.lastProgress = SteadyClock::now();
    const std::string line(data, bytes);
    constexpr const char* lengthName = "content-length:";
    if (line.size() > 15) {
        std::string lower = line.substr(0, 15);
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower == lengthName) {
            const long long declared = std::atoll(line.c_str() + 15);
            if (overCap(state, declared)) {
                state.exceededCap = true;
                return 0;
            }
        }
    }
    return bytes;
}

struct Hop {
    int status = -1;
    std::string location;
    std::optional<std::string> error;
};

void applyOptions(const CurlLibrary& lib, CURL* curl, const HttpRequest& request, const std::string& url,
                  const CurlHttp::TestRouting& routing, curl_slist* headers, curl_slist* connectTo,
                  TransferState& state) {
    lib.easySetopt(curl, CURLOPT_URL, url.c_str());
    lib.easySetopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    lib.easySetopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    lib.easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
    lib.easySetopt(curl, CURLOPT_HTTPHEADER, headers);
    lib.easySetopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    lib.easySetopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!routing.caFile.empty())
        lib.easySetopt(curl, CURLOPT_CAINFO, routing.caFile.c_str());
    if (connectTo)
        lib.easySetopt(curl, CURLOPT_CONNECT_TO, connectTo);
    const double whole = std::max(2 * request.timeout, 30.0);
    lib.easySetopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(whole * 1000));
    lib.easySetopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.timeout * 1000));
    lib.easySetopt(curl, CURLOPT_WRITEFUNCTION, receiveBody);
    lib.easySetopt(curl, CURLOPT_WRITEDATA, &state);
    lib.easySetopt(curl, CURLOPT_HEADERFUNCTION, receiveHeader);
    lib.easySetopt(curl, CURLOPT_HEADERDATA, &state);
    lib.easySetopt(curl, CURLOPT_XFERINFOFUNCTION, watchProgress);
    lib.easySetopt(curl, CURLOPT_XFERINFODATA, &state);
    lib.easySetopt(curl, CURLOPT_NOPROGRESS, 0L);
}

Hop runHop(const CurlLibrary& lib, CURL* curl, TransferState& state) {
    Hop hop;
    char errorText[CURL_ERROR_SIZE] = {};
    lib.easySetopt(curl, CURLOPT_ERRORBUFFER, errorText);
    const CURLcode code = lib.easyPerform(curl);
    long status = 0;
    lib.easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (code != CURLE_OK) {
        if (state.stalled)
            hop.error = "The request timed out.";
        else
            hop.error = errorText[0] ? std::string(errorText) : std::string(lib.easyStrerror(code));
        return hop;
    }
    hop.status = static_cast<int>(status);
    char* location = nullptr;
    if (status >= 300 && status < 400 && lib.easyGetinfo(curl, CURLINFO_REDIRECT_URL, &location) == CURLE_OK &&
        location)
        hop.location = location;
    return hop;
}

int openBodyFile(const HttpRequest& request) {
    if (!request.saveTo)
        return -1;
    return open(request.saveTo->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
}

// Starts the body again for the next hop: the previous hop's redirect page is not kept.
void resetBody(TransferState& state) {
    state.body.clear();
    state.received = 0;
    if (state.fd >= 0) {
        if (ftruncate(state.fd, 0) != 0 || lseek(state.fd, 0, SEEK_SET) != 0)
            state.fd = -1;
    }
}

} // namespace

HttpResult CurlHttp::perform(const HttpRequest& request, const TestRouting& routing, const std::atomic<bool>& cancel) {
    const CurlLibrary* const lib = CurlLibrary::get();
    static const bool initialised = lib && lib->globalInit(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    HttpResult result;
    if (!initialised) {
        result.error = "The network library could not start.";
        return result;
    }
    TransferState state{request, cancel};
    state.fd = openBodyFile(request);
    if (request.saveTo && state.fd < 0) {
        result.error = "Could not create the download file.";
        return result;
    }
    curl_slist* headers = nullptr;
    for (const auto& [name, value] : request.headers)
        headers = lib->slistAppend(headers, (name + ": " + value).c_str());
    curl_slist* connectTo = nullptr;
    for (const std::string& route : routing.connectTo)
        connectTo = lib->slistAppend(connectTo, route.c_str());

    std::string url = request.url;
    for (int hopCount = 0;; ++hopCount) {
        CURL* curl = lib->easyInit();
        if (!curl) {
            result.error = "The network library could not start.";
            break;
        }
        resetBody(state);
        applyOptions(*lib, curl, request, url, routing, headers, connectTo, state);
        const Hop hop = runHop(*lib, curl, state);
        lib->easyCleanup(curl);
        result.status = hop.status;
        result.error = hop.error;
        if (hop.error || hop.location.empty() || hopCount == maxRedirectHops)
            break;
        if (!request.allowRedirect || !request.allowRedirect(hop.location))
            break;
        url = hop.location;
    }
    lib->slistFreeAll(headers);
    lib->slistFreeAll(connectTo);

    result.exceededCap = state.exceededCap;
    if (state.exceededCap)
        result.error = "The transfer was cancelled: the body is larger than allowed.";
    result.bytesReceived = state.received;
    result.body = std::move(state.body);
    if (state.fd >= 0)
        close(state.fd);
    if (request.saveTo && (result.error || result.status != 200))
        unlink(request.saveTo->c_str());
    return result;
}

CurlHttp::CurlHttp(RunLoop& mainLoop, TestRouting routing) : m_mainLoop(mainLoop), m_routing(std::move(routing)) {}

CurlHttp::~CurlHttp() {
    m_cancelled->store(true);
    std::lock_guard<std::mutex> guard(m_lock);
    for (Worker& worker : m_workers)
        worker.thread.join();
}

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
    std::thread thread([this, request = std::move(request), done = std::move(done), cancelled = m_cancelled, finished] {
        HttpResult result = perform(request, m_routing, *cancelled);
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
