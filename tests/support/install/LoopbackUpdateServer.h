#pragma once

#include <string>
#include <sys/types.h>

namespace nokto::testing {

// The loopback HTTPS server of the update tests (update_server.py), with a test authority made for this
// run; it stands in for the update host through curl's connect-to route. Stopped at the end.
class LoopbackUpdateServer {
public:
    explicit LoopbackUpdateServer(const std::string& host);
    ~LoopbackUpdateServer();
    LoopbackUpdateServer(const LoopbackUpdateServer&) = delete;
    LoopbackUpdateServer& operator=(const LoopbackUpdateServer&) = delete;

    bool running() const { return m_port > 0; }
    int port() const { return m_port; }
    std::string caFile() const { return m_folder + "/ca.pem"; }
    // Where /files/<name> is served from.
    std::string filesFolder() const { return m_folder + "/files"; }
    // The connect-to route that sends `host`:443 here.
    std::string routeFor(const std::string& host) const;

private:
    std::string m_folder;
    pid_t m_pid = -1;
    int m_port = 0;
};

} // namespace nokto::testing
