// libpulse's threaded main loop runs the connection on a thread of its own. Every call here takes the
// loop's lock; the callbacks run on that thread with the lock held, so a watch that is removed is never
// called afterwards.
#include "backends/linux/PulseAudio.h"

#include "backends/linux/FileAppearanceWatch.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace nokto {

namespace {

constexpr pa_usec_t reconnectDelay = 1000 * 1000;
// A server restarting is back within seconds: the first attempts come each second. Without a sound server
// they then thin out, doubling up to this: each attempt sets up a whole client context, too dear to repeat
// every few seconds for a server that may never come.
constexpr int quickAttempts = 5;
constexpr pa_usec_t longestReconnectDelay = 32 * reconnectDelay;
// While the server's socket is watched, a server that starts is seen making it; the timed attempts are only
// for one named elsewhere (the client configuration, the X display), and a session without a sound server
// sleeps.
constexpr pa_usec_t watchedReconnectDelay = 300 * reconnectDelay;

// A server address naming a socket on this machine ("unix:/path" or "/path") as the socket's path; an address of
// another kind comes back as it was, and is no absolute path.
std::string unixSocketPath(std::string address) {
    if (address.rfind("unix:", 0) == 0)
        address.erase(0, 5);
    return address;
}

// Where a server on this machine makes its socket: the address in PULSE_SERVER when it names one socket, else
// the per-user runtime folder; empty when an address names something else.
std::string localSocketPath() {
    if (const char* server = std::getenv("PULSE_SERVER"); server && *server) {
        const std::string path = unixSocketPath(server);
        const bool oneSocket =
            !path.empty() && path[0] == '/' && path.find_first_of(" \t") == std::string::npos;
        return oneSocket ? path : std::string();
    }
    if (const char* runtime = std::getenv("PULSE_RUNTIME_PATH"); runtime && *runtime == '/')
        return std::string(runtime) + "/native";
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/')
        return std::string(runtime) + "/pulse/native";
    return {};
}

std::optional<pid_t> streamPid(const pa_proplist* properties) {
    const char* text = pa_proplist_gets(properties, PA_PROP_APPLICATION_PROCESS_ID);
    if (!text)
        return std::nullopt;
    char* end = nullptr;
    const long pid = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || pid <= 0)
        return std::nullopt;
    return pid_t(pid);
}

// The process at the other end of the server's socket, which is the server itself.
std::optional<pid_t> socketPeer(const char* server) {
    if (!server)
        return std::nullopt;
    const std::string path = unixSocketPath(server);
    sockaddr_un address{};
    if (path.empty() || path[0] != '/' || path.size() >= sizeof address.sun_path)
        return std::nullopt;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return std::nullopt;
    std::optional<pid_t> pid;
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && credentials.pid > 0)
        pid = credentials.pid;
    ::close(fd);
    return pid;
}

} // namespace

struct PulseAudio::Connection {
    pa_threaded_mainloop* loop = nullptr;
    pa_mainloop_api* api = nullptr;
    pa_context* context = nullptr;
    bool ready = false;
    bool lost = false;
    pa_time_event* retryEvent = nullptr;
    pa_usec_t nextDelay = reconnectDelay;
    int failedAttempts = 0;
    // While the server is out of reach: its socket, watched for a server that starts.
    std::unique_ptr<FileAppearanceWatch> socketWatch;
    pa_io_event* socketEvent = nullptr;
    std::optional<pid_t> serverPid;
    std::function<void()> onChange;
    std::function<void()> onRestart;

    // Collected by one reading.
    std::set<std::uint32_t> monitorSources;
    std::vector<AudioStream> found;

    Connection() {
        loop = pa_threaded_mainloop_new();
        if (!loop)
            return;
        api = pa_threaded_mainloop_get_api(loop);
        pa_threaded_mainloop_lock(loop);
        connect();
        pa_threaded_mainloop_unlock(loop);
        pa_threaded_mainloop_start(loop);
    }

    ~Connection() {
        if (!loop)
            return;
        pa_threaded_mainloop_stop(loop);
        dropRetry();
        dropSocketWatch();
        dropContext();
        pa_threaded_mainloop_free(loop);
    }

    void dropContext() {
        if (!context)
            return;
        pa_context_set_state_callback(context, nullptr, nullptr);
        pa_context_set_subscribe_callback(context, nullptr, nullptr);
        pa_context_disconnect(context);
        pa_context_unref(context);
        context = nullptr;
    }

    void connect() {
        dropContext();
        context = pa_context_new(api, "Nokto");
        if (!context)
            return;
        pa_context_set_state_callback(context, &Connection::stateChanged, this);
        pa_context_set_subscribe_callback(context, &Connection::streamsChanged, this);
        if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            retryLater();
    }

    void retryLater() {
        if (retryEvent)
            return;
        watchSocket();
        timeval when{};
        pa_gettimeofday(&when);
        pa_timeval_add(&when, retryDelay());
        retryEvent = api->time_new(api, &when, &Connection::retry, this);
    }

    // Each second at first, unless the server has never been reached and its socket is watched: one that
    // starts makes it. A connection that was lost is tried again quickly all the same, for a server that
    // comes back on a socket that stayed.
    pa_usec_t retryDelay() {
        const bool watched = socketWatch && socketWatch->watching();
        if (failedAttempts++ < quickAttempts && (lost || !watched))
            return reconnectDelay;
        if (watched)
            return watchedReconnectDelay;
        nextDelay = std::min(nextDelay * 2, longestReconnectDelay);
        return nextDelay;
    }

    void dropRetry() {
        if (retryEvent)
            api->time_free(retryEvent);
        retryEvent = nullptr;
    }

    static void retry(pa_mainloop_api*, pa_time_event*, const timeval*, void* self) {
        auto* connection = static_cast<Connection*>(self);
        connection->dropRetry();
        connection->connect();
    }

    void watchSocket() {
        if (socketWatch)
            return;
        socketWatch = std::make_unique<FileAppearanceWatch>(localSocketPath());
        if (socketWatch->watching())
            socketEvent = api->io_new(api, socketWatch->descriptor(), PA_IO_EVENT_INPUT,
                                      &Connection::socketChanged, this);
    }

    void dropSocketWatch() {
        if (socketEvent)
            api->io_free(socketEvent);
        socketEvent = nullptr;
        socketWatch.reset();
    }

    static void socketChanged(pa_mainloop_api*, pa_io_event*, int, pa_io_event_flags_t, void* self) {
        auto* connection = static_cast<Connection*>(self);
        if (!connection->socketWatch->take() || connection->ready)
            return;
        connection->dropRetry();
        connection->connect();
    }

    static void stateChanged(pa_context* context, void* self) {
        static_cast<Connection*>(self)->stateChanged(pa_context_get_state(context));
    }

    void stateChanged(pa_context_state_t state) {
        if (state == PA_CONTEXT_READY) {
            // Reached after it was lost, or after attempts that failed: the watch reads it afresh.
            const bool cameBack = lost || failedAttempts > 0;
            ready = true;
            nextDelay = reconnectDelay;
            failedAttempts = 0;
            dropRetry();
            dropSocketWatch();
            serverPid = socketPeer(pa_context_get_server(context));
            const auto mask =
                pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SINK_INPUT | PA_SUBSCRIPTION_MASK_SOURCE_OUTPUT);
            if (pa_operation* op = pa_context_subscribe(context, mask, nullptr, nullptr))
                pa_operation_unref(op);
            if (cameBack && onRestart)
                onRestart();
            lost = false;
        } else if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED) {
            const bool wasReady = ready;
            ready = false;
            serverPid.reset();
            if (wasReady) {
                lost = true;
                if (onChange)
                    onChange();
            }
            // Not from inside the context's own callback: the context is dropped when the retry runs.
            retryLater();
        }
        pa_threaded_mainloop_signal(loop, 0);
    }

    static void streamsChanged(pa_context*, pa_subscription_event_type_t, std::uint32_t, void* self) {
        auto* connection = static_cast<Connection*>(self);
        if (connection->onChange)
            connection->onChange();
    }

    static void sourceListed(pa_context*, const pa_source_info* info, int last, void* self) {
        auto* connection = static_cast<Connection*>(self);
        if (!last && info && info->monitor_of_sink != PA_INVALID_INDEX)
            connection->monitorSources.insert(info->index);
        if (last)
            pa_threaded_mainloop_signal(connection->loop, 0);
    }

    static void sinkInputListed(pa_context*, const pa_sink_input_info* info, int last, void* self) {
        auto* connection = static_cast<Connection*>(self);
        if (!last && info && !info->corked)
            if (const auto pid = streamPid(info->proplist))
                connection->found.push_back(AudioStream{*pid, true, false});
        if (last)
            pa_threaded_mainloop_signal(connection->loop, 0);
    }

    static void sourceOutputListed(pa_context*, const pa_source_output_info* info, int last, void* self) {
        auto* connection = static_cast<Connection*>(self);
        if (!last && info && !info->corked && !connection->monitorSources.count(info->source))
            if (const auto pid = streamPid(info->proplist))
                connection->found.push_back(AudioStream{*pid, false, true});
        if (last)
            pa_threaded_mainloop_signal(connection->loop, 0);
    }

    // Waits for one request to end (the caller holds the lock); false when the connection went away.
    bool await(pa_operation* op) {
        if (!op)
            return false;
        while (pa_operation_get_state(op) == PA_OPERATION_RUNNING && ready)
            pa_threaded_mainloop_wait(loop);
        const bool done = pa_operation_get_state(op) == PA_OPERATION_DONE;
        pa_operation_unref(op);
        return done;
    }

    std::vector<AudioStream> read() {
        monitorSources.clear();
        found.clear();
        if (!ready)
            return {};
        if (!await(pa_context_get_source_info_list(context, &Connection::sourceListed, this)) ||
            !await(pa_context_get_sink_input_info_list(context, &Connection::sinkInputListed, this)) ||
            !await(pa_context_get_source_output_info_list(context, &Connection::sourceOutputListed, this)))
            return {};
        return std::move(found);
    }
};

PulseAudio::PulseAudio() : m_connection(std::make_unique<Connection>()) {}

PulseAudio::~PulseAudio() = default;

namespace {

// The loop's lock for one call; nothing to lock when the loop could not be made.
class LoopLock {
public:
    explicit LoopLock(pa_threaded_mainloop* loop) : m_loop(loop) {
        if (m_loop)
            pa_threaded_mainloop_lock(m_loop);
    }
    ~LoopLock() {
        if (m_loop)
            pa_threaded_mainloop_unlock(m_loop);
    }
    LoopLock(const LoopLock&) = delete;
    LoopLock& operator=(const LoopLock&) = delete;

private:
    pa_threaded_mainloop* m_loop;
};

} // namespace

std::vector<AudioStream> PulseAudio::streams() {
    LoopLock lock(m_connection->loop);
    if (!m_connection->loop)
        return {};
    return m_connection->read();
}

bool PulseAudio::watch(std::function<void()> onChange, std::function<void()> onRestart) {
    LoopLock lock(m_connection->loop);
    m_connection->onChange = std::move(onChange);
    m_connection->onRestart = std::move(onRestart);
    return m_connection->ready;
}

void PulseAudio::unwatch() {
    LoopLock lock(m_connection->loop);
    m_connection->onChange = nullptr;
    m_connection->onRestart = nullptr;
}

bool PulseAudio::reachable() {
    LoopLock lock(m_connection->loop);
    return m_connection->ready;
}

std::optional<pid_t> PulseAudio::serverPid() {
    LoopLock lock(m_connection->loop);
    return m_connection->serverPid;
}

} // namespace nokto
