/*
 * Performs a single HTTPS request through libcurl, streams its body straight to a file descriptor,
 * and turns request and result into JSON and back. `serveTransferHop` decodes the request,
 * `runTransferHop` builds the handle and its lists, and `performHop` blocks until libcurl is done.
 * Meanwhile the three callbacks share one `TransferState`: they count bytes, note progress and
 * record why they stopped the transfer. libcurl itself just reports an aborted transfer, so those
 * flags are what tells a cap or a stall from other failures.
 */
#include "backends/linux/TransferHop.h"

#include "common/CurlLibrary.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <unistd.h>

namespace nokto {

namespace {

using Json = nlohmann::json;

// Loops because `write` may take fewer bytes than asked, on a pipe for instance. An interrupted
// call is retried; a return of 0 counts as failure, so the loop cannot spin without progress.
bool writeAll(int fd, const char* data, size_t bytes) {
    while (bytes > 0) {
        const ssize_t written = write(fd, data, bytes);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        bytes -= static_cast<size_t>(written);
    }
    return true;
}

using SteadyClock = std::chrono::steady_clock;

// What one hop's callbacks share: where the body goes, the cap, and the stall watch.
struct TransferState {
    // A reference, so the request must outlive the transfer.
    const TransferHopRequest& request;
    int fd = -1;
    std::int64_t received = 0;
    bool exceededCap = false;
    bool stalled = false;
    // Starts when the state is made, so waiting for the connection counts as idle time too.
    SteadyClock::time_point lastProgress = SteadyClock::now();
};

// A body of exactly `maxBytes` passes.
bool overCap(const TransferState& state, std::int64_t bytes) {
    return state.request.maxBytes > 0 && bytes > state.request.maxBytes;
}

// The body arrives here: past the cap the transfer stops before the bytes are kept.
size_t receiveBody(char* data, size_t size, size_t count, void* user) {
    auto& state = *static_cast<TransferState*>(user);
    const size_t bytes = size * count;
    // Checked before writing, so the file never grows past the cap. With a cap of 100, 90 bytes
    // received and a chunk of 20, 110 is too many: the whole chunk is dropped and `received` stays
    // 90.
    if (overCap(state, state.received + static_cast<std::int64_t>(bytes))) {
        state.exceededCap = true;
        return CURL_WRITEFUNC_ERROR;
    }
    if (!writeAll(state.fd, data, bytes))
        return CURL_WRITEFUNC_ERROR;
    state.received += static_cast<std::int64_t>(bytes);
    state.lastProgress = SteadyClock::now();
    return bytes;
}

// Stops on a declared length above the cap and when no byte came for the time-out. A cancel ends the
// whole process from outside.
int watchProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto& state = *static_cast<TransferState*>(user);
    // libcurl gives a total of 0 while the length is unknown, which never counts as above the cap.
    if (overCap(state, total)) {
        state.exceededCap = true;
        return 1;
    }
    (void)now;
    // libcurl calls this regularly even when no data moves, which is what lets a silent connection
    // be noticed.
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
    // Header lines count as progress, so a slow but steady response head does not look stalled.
    state.lastProgress = SteadyClock::now();
    const std::string line(data, bytes);
    constexpr const char* lengthName = "content-length:";
    // 15 is the length of `content-length:`, and something must follow it. Header names come in
    // any case, so the comparison is made in lower case; for "Content-Length: 2048", `atoll` skips
    // the space and yields 2048.
    if (line.size() > 15) {
        std::string lower = line.substr(0, 15);
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower == lengthName) {
            const long long declared = std::atoll(line.c_str() + 15);
            if (overCap(state, declared)) {
                state.exceededCap = true;
                // Any count other than `bytes` makes libcurl abort the transfer.
                return 0;
            }
        }
    }
    return bytes;
}

void applyOptions(const CurlLibrary& lib, CURL* curl, const TransferHopRequest& request, curl_slist* headers,
                  curl_slist* connectTo, TransferState& state) {
    lib.easySetopt(curl, CURLOPT_URL, request.url.c_str());
    lib.easySetopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    lib.easySetopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    lib.easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
    // libcurl keeps the pointer rather than copying the list, so the caller frees it after the
    // transfer. The same holds for `connectTo`.
    lib.easySetopt(curl, CURLOPT_HTTPHEADER, headers);
    lib.easySetopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    lib.easySetopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.caFile.empty())
        lib.easySetopt(curl, CURLOPT_CAINFO, request.caFile.c_str());
    if (connectTo)
        lib.easySetopt(curl, CURLOPT_CONNECT_TO, connectTo);
    // A time-out of 60 s allows 120 s for the whole hop; one of 10 s would allow 20 s, so the
    // floor raises it to 30 s. Connecting gets the plain time-out.
    const double whole = std::max(2 * request.timeout, 30.0);
    lib.easySetopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(whole * 1000));
    lib.easySetopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.timeout * 1000));
    lib.easySetopt(curl, CURLOPT_WRITEFUNCTION, receiveBody);
    lib.easySetopt(curl, CURLOPT_WRITEDATA, &state);
    lib.easySetopt(curl, CURLOPT_HEADERFUNCTION, receiveHeader);
    lib.easySetopt(curl, CURLOPT_HEADERDATA, &state);
    lib.easySetopt(curl, CURLOPT_XFERINFOFUNCTION, watchProgress);
    lib.easySetopt(curl, CURLOPT_XFERINFODATA, &state);
    // Progress reports are off by default; without this `watchProgress` would never run and a
    // stall would go unseen.
    lib.easySetopt(curl, CURLOPT_NOPROGRESS, 0L);
}

TransferHopResult performHop(const CurlLibrary& lib, CURL* curl, TransferState& state) {
    TransferHopResult hop;
    char errorText[CURL_ERROR_SIZE] = {};
    lib.easySetopt(curl, CURLOPT_ERRORBUFFER, errorText);
    const CURLcode code = lib.easyPerform(curl);
    long status = 0;
    lib.easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (code != CURLE_OK) {
        // A stall ends as a callback abort, whose libcurl text would not mention time. Otherwise
        // the detailed text is preferred, with the general one for the code when the buffer stayed
        // empty. `status` remains -1 in both cases.
        if (state.stalled)
            hop.error = "The request timed out.";
        else
            hop.error = errorText[0] ? std::string(errorText) : std::string(lib.easyStrerror(code));
        return hop;
    }
    hop.status = static_cast<int>(status);
    char* location = nullptr;
    // libcurl resolves a relative redirect into a full URL here. The string belongs to the handle,
    // so it is copied before the handle is cleaned up.
    if (status >= 300 && status < 400 &&
        lib.easyGetinfo(curl, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location)
        hop.location = location;
    return hop;
}

} // namespace

std::string encodeHopRequest(const TransferHopRequest& r) {
    // Headers become an array of name and value pairs, which keeps their order and any repeated
    // names.
    return Json{{"url", r.url},           {"headers", r.headers},     {"timeout", r.timeout},
                {"maxBytes", r.maxBytes}, {"connectTo", r.connectTo}, {"caFile", r.caFile}}
        .dump();
}

std::optional<TransferHopRequest> decodeHopRequest(const std::string& text) {
    // With exceptions off, malformed text gives a discarded value, which the object check below
    // rejects.
    const Json json = Json::parse(text, nullptr, false);
    if (!json.is_object())
        return std::nullopt;
    // `at` throws on a missing key and `get` on an unsuitable type, so a partly filled request is
    // never returned.
    try {
        TransferHopRequest r;
        r.url = json.at("url").get<std::string>();
        r.headers = json.at("headers").get<std::vector<std::pair<std::string, std::string>>>();
        r.timeout = json.at("timeout").get<double>();
        r.maxBytes = json.at("maxBytes").get<std::int64_t>();
        r.connectTo = json.at("connectTo").get<std::vector<std::string>>();
        r.caFile = json.at("caFile").get<std::string>();
        return r;
    } catch (const Json::exception&) {
        return std::nullopt;
    }
}

std::string encodeHopResult(const TransferHopResult& r) {
    Json json{{"status", r.status},
              {"location", r.location},
              {"exceededCap", r.exceededCap},
              {"received", r.received}};
    // Null stands for no error, which keeps it distinct from an empty message.
    json["error"] = r.error ? Json(*r.error) : Json(nullptr);
    return json.dump();
}

std::optional<TransferHopResult> decodeHopResult(const std::string& text) {
    const Json json = Json::parse(text, nullptr, false);
    if (!json.is_object())
        return std::nullopt;
    try {
        TransferHopResult r;
        r.status = json.at("status").get<int>();
        r.location = json.at("location").get<std::string>();
        r.exceededCap = json.at("exceededCap").get<bool>();
        r.received = json.at("received").get<std::int64_t>();
        if (!json.at("error").is_null())
            r.error = json.at("error").get<std::string>();
        return r;
    } catch (const Json::exception&) {
        return std::nullopt;
    }
}

TransferHopResult runTransferHop(const TransferHopRequest& request, int bodyFd) {
    TransferHopResult result;
    const std::shared_ptr<const CurlLibrary> lib = CurlLibrary::open();
    if (!lib || lib->globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        result.error = "The network library could not start.";
        return result;
    }
    CURL* curl = lib->easyInit();
    if (!curl) {
        result.error = "The network library could not start.";
        return result;
    }
    curl_slist* headers = nullptr;
    for (const auto& [name, value] : request.headers)
        headers = lib->slistAppend(headers, (name + ": " + value).c_str());
    curl_slist* connectTo = nullptr;
    for (const std::string& route : request.connectTo)
        connectTo = lib->slistAppend(connectTo, route.c_str());
    TransferState state{request, bodyFd};
    applyOptions(*lib, curl, request, headers, connectTo, state);
    result = performHop(*lib, curl, state);
    lib->easyCleanup(curl);
    lib->slistFreeAll(headers);
    lib->slistFreeAll(connectTo);
    // Set after `performHop`, whose returned result replaces the whole of `result` and leaves
    // these two at their defaults.
    result.exceededCap = state.exceededCap;
    result.received = state.received;
    return result;
}

int serveTransferHop() {
    // Reads to end of input, so the hop starts once the parent has closed its end of the pipe.
    const std::string input{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    const std::optional<TransferHopRequest> request = decodeHopRequest(input);
    TransferHopResult result;
    if (request)
        result = runTransferHop(*request, transferHopBodyDescriptor);
    else
        result.error = "The transfer's request could not be read.";
    const std::string output = encodeHopResult(result);
    // The exit status tells whether the result was written, not whether the hop succeeded: a
    // failed hop still exits with 0 and carries its error in the JSON.
    return writeAll(STDOUT_FILENO, output.data(), output.size()) ? 0 : 1;
}

} // namespace nokto
