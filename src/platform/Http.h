#pragma once

#include "platform/Clock.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nokto {

// One HTTPS GET. Redirects are followed hop by hop, each only when `allowRedirect` accepts the new absolute
// URL; a refused redirect ends the transfer with the redirect's own response. No cookies are kept or sent.
struct HttpRequest {
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    // The longest wait for the next byte; the whole transfer gets twice this, but at least 30 s.
    Seconds timeout = 60;
    // A declared length or a body above this ends the transfer at once with `exceededCap`.
    std::int64_t maxBytes = 0;
    std::function<bool(const std::string& url)> allowRedirect;
    // When set, the body goes to this new file (created exclusively, mode 0600) instead of `HttpResult::body`;
    // on any failure the file is removed.
    std::optional<std::string> saveTo;
};

struct HttpResult {
    // The final response's status; -1 when no response arrived.
    int status = -1;
    std::string body;
    // The transport error in words; none when a response was received in full.
    std::optional<std::string> error;
    bool exceededCap = false;
    std::int64_t bytesReceived = 0;
};

// The network, for the updater.
class Http {
public:
    virtual ~Http() = default;
    // Starts the transfer; `done` runs once on the main thread. Transfers still running when the object is
    // destroyed are cancelled and their `done` is dropped.
    virtual void get(HttpRequest request, std::function<void(HttpResult)> done) = 0;
};

} // namespace nokto
