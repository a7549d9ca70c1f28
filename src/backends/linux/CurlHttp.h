#pragma once

#include "platform/Http.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace nokto {

class RunLoop;

// HTTPS on libcurl, one worker thread per transfer, answers on the main thread. Each hop of a transfer runs
// in a child process, the small transfer helper (TransferHop), so the network and TLS libraries are
// never loaded into the long-running program; redirects are still judged here, between hops.
class CurlHttp final : public Http {
public:
    // Test builds only: reach a loopback server for the real host names (curl's connect-to form
    // "host:port:address:port", one per host) and trust its certificate authority instead of the system's.
    struct TestRouting {
        std::vector<std::string> connectTo;
        std::string caFile;
    };

    explicit CurlHttp(RunLoop& mainLoop, TestRouting routing = {});
    ~CurlHttp() override;

    // The executable that serves hops (the transfer helper); until set, every transfer fails.
    void setHopProgram(std::string program);

    void get(HttpRequest request, std::function<void(HttpResult)> done) override;

    // One transfer on the calling thread, its hops served by `hopProgram`; `cancel` stops the running hop.
    static HttpResult perform(const HttpRequest& request, const TestRouting& routing,
                              const std::string& hopProgram, const std::atomic<bool>& cancel);

private:
    RunLoop& m_mainLoop;
    TestRouting m_routing;
    std::string m_hopProgram;
    std::shared_ptr<std::atomic<bool>> m_cancelled = std::make_shared<std::atomic<bool>>(false);
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };
    // Joins the workers whose transfer ended, so finished threads do not pile up over a long run.
    void joinFinishedWorkers();

    std::mutex m_lock;
    std::vector<Worker> m_workers;
};

} // namespace nokto
