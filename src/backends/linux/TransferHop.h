#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nokto {

// One hop of an HTTPS transfer (one request, no redirect followed), as the transfer helper (nokto-transfer,
// beside the program) runs it in a short-lived child process. The network library, its TLS set-up and the
// certificate store then live only as long as the hop, never in the long-running program, and the child
// loads none of the program's desktop libraries. The parent sends the request on the
// child's standard input, the body arrives in the file open at descriptor 3, and the result comes back
// on the child's standard output.
struct TransferHopRequest {
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    // The longest wait for the next byte; the whole hop gets twice this, but at least 30 s.
    double timeout = 60;
    // A declared length or a body above this ends the hop with `exceededCap` (0: no cap).
    std::int64_t maxBytes = 0;
    // Test builds only: loopback routes ("host:port:address:port") and the authority to trust.
    std::vector<std::string> connectTo;
    std::string caFile;
};

struct TransferHopResult {
    // The response's status; -1 when none arrived.
    int status = -1;
    // Where a redirect points; empty otherwise.
    std::string location;
    std::optional<std::string> error;
    bool exceededCap = false;
    std::int64_t received = 0;
};

// The helper's command-line flag that makes it serve one hop and leave.
inline constexpr const char* transferHopFlag = "--transfer-hop";
// The descriptor the child writes the body to.
inline constexpr int transferHopBodyDescriptor = 3;

std::string encodeHopRequest(const TransferHopRequest& request);
std::optional<TransferHopRequest> decodeHopRequest(const std::string& text);
std::string encodeHopResult(const TransferHopResult& result);
std::optional<TransferHopResult> decodeHopResult(const std::string& text);

// Runs the hop on the calling thread, writing the body to `bodyFd`.
TransferHopResult runTransferHop(const TransferHopRequest& request, int bodyFd);

// The child's side: the request from standard input, the body to descriptor 3, the result to standard
// output. The process's exit status.
int serveTransferHop();

} // namespace nokto
