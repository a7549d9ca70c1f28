// The X side of the whole-program benchmark (bench/run_bench.py): an ordinary X client that watches the
// program's panels map and unmap and times them against what it injected itself, so no screenshot and no
// log line sits between the cause and the measured effect.
//
// Usage:
//   nokto_run_probe cycles COUNT SETTLE_SECONDS TIMEOUT_SECONDS NOKTO [BLACKOUT_URL [CLASS [WAKE]]]
//     COUNT times: runs "NOKTO BLACKOUT_URL" (nokto://blackout by default) and waits for the black to map,
//     waits SETTLE_SECONDS (the black ignores input for a moment after a manual black-out), wakes it through
//     XTest and waits for the black to be gone. WAKE is "move" (the default: the pointer moves) or "click"
//     (a click where the pointer is, for a program that takes no injected motion as input). Prints one line
//     per cycle:
//       cycle N blackout_ms B wake_first_ms F wake_gone_ms G
//     B: from starting the command to the first of the program's full-screen panels mapped.
//     F: from the injected input to the first visible step of the wake (a black panel unmapped or its
//        opacity changed); G: to every black panel unmapped.
//   nokto_run_probe wait-black TIMEOUT_SECONDS [CLASS]
//     Waits until one of the program's full-screen panels is mapped; exit status 0 when it is.
// The black is an override-redirect window covering most of a screen whose WM_CLASS instance starts with CLASS
// ("nokto" by default; the harness names another program's to time a peer the same way).
// Exit status 1 when the black did not come or go within the timeout.
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <poll.h>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

Clock::duration secondsOf(double seconds) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

class Probe {
public:
    explicit Probe(std::string windowClass = "nokto") : m_class(std::move(windowClass)) {}

    bool connect() {
        m_c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_c))
            return false;
        m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_c, m_screen->root, XCB_CW_EVENT_MASK, &mask);
        m_opacity = intern("_NET_WM_WINDOW_OPACITY");
        xcb_flush(m_c);
        return true;
    }

    // Every black panel mapped now: the program's override-redirect windows that cover most of a screen.
    std::set<xcb_window_t> mappedBlackPanels() {
        std::set<xcb_window_t> result;
        auto* tree = xcb_query_tree_reply(m_c, xcb_query_tree(m_c, m_screen->root), nullptr);
        if (!tree)
            return result;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
            if (isMappedBlackPanel(children[i]))
                result.insert(children[i]);
        std::free(tree);
        return result;
    }

    // Waits for a black panel to map; true when one did within the timeout.
    bool waitForBlack(double timeoutSeconds) {
        if (!mappedBlackPanels().empty())
            return true;
        return waitForBlackToMap(timeoutSeconds);
    }

    // Waits for the notice that a black panel mapped, looking at no other window: a timed black-out must not
    // also time a walk over every window of the desktop (three round trips each).
    bool waitForBlackToMap(double timeoutSeconds) {
        const Clock::time_point deadline = Clock::now() + secondsOf(timeoutSeconds);
        while (auto event = nextEvent(deadline)) {
            const std::uint8_t type = (*event)->response_type & 0x7F;
            xcb_window_t window = 0;
            if (type == XCB_MAP_NOTIFY)
                window = reinterpret_cast<xcb_map_notify_event_t*>(*event)->window;
            std::free(*event);
            if (window && isMappedBlackPanel(window))
                return true;
        }
        return false;
    }

    struct WakeTimes {
        double first = -1;
        double gone = -1;
    };

    enum class WakeInput { move, click };

    // Wakes the black (a pointer move or a click) and times its first visible step and its end.
    WakeTimes wake(double timeoutSeconds, WakeInput input) {
        std::set<xcb_window_t> panels = mappedBlackPanels();
        for (xcb_window_t panel : panels) {
            const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
            xcb_change_window_attributes(m_c, panel, XCB_CW_EVENT_MASK, &mask);
        }
        auto* pointer = xcb_query_pointer_reply(m_c, xcb_query_pointer(m_c, m_screen->root), nullptr);
        const int x = pointer ? pointer->root_x : 0;
        const int y = pointer ? pointer->root_y : 0;
        std::free(pointer);
        const int targetX = x > m_screen->width_in_pixels / 2 ? x - 40 : x + 40;
        const int targetY = y > m_screen->height_in_pixels / 2 ? y - 30 : y + 30;
        WakeTimes times;
        const auto start = Clock::now();
        if (input == WakeInput::click) {
            xcb_test_fake_input(m_c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
            xcb_test_fake_input(m_c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        } else {
            xcb_test_fake_input(m_c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_screen->root,
                                std::int16_t(targetX), std::int16_t(targetY), 0);
        }
        xcb_flush(m_c);
        const Clock::time_point deadline = start + secondsOf(timeoutSeconds);
        while (!panels.empty()) {
            auto event = nextEvent(deadline);
            if (!event)
                break;
            const std::uint8_t type = (*event)->response_type & 0x7F;
            bool step = false;
            if (type == XCB_UNMAP_NOTIFY) {
                const auto* e = reinterpret_cast<xcb_unmap_notify_event_t*>(*event);
                step = panels.erase(e->window) > 0;
            } else if (type == XCB_PROPERTY_NOTIFY) {
                const auto* e = reinterpret_cast<xcb_property_notify_event_t*>(*event);
                step = e->atom == m_opacity && panels.count(e->window);
            } else if (type == XCB_DESTROY_NOTIFY) {
                const auto* e = reinterpret_cast<xcb_destroy_notify_event_t*>(*event);
                step = panels.erase(e->window) > 0;
            }
            std::free(*event);
            if (step && times.first < 0)
                times.first = millisecondsSince(start);
        }
        if (panels.empty())
            times.gone = millisecondsSince(start);
        return times;
    }

    void drainEvents() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_c))
            std::free(event);
    }

private:
    xcb_atom_t intern(const char* name) {
        auto* reply = xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return atom;
    }

    bool isMappedBlackPanel(xcb_window_t window) {
        auto attributesCookie = xcb_get_window_attributes(m_c, window);
        auto geometryCookie = xcb_get_geometry(m_c, window);
        auto classCookie = xcb_get_property(m_c, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64);
        auto* attributes = xcb_get_window_attributes_reply(m_c, attributesCookie, nullptr);
        auto* geometry = xcb_get_geometry_reply(m_c, geometryCookie, nullptr);
        auto* windowClass = xcb_get_property_reply(m_c, classCookie, nullptr);
        bool result = attributes && geometry && windowClass && attributes->override_redirect &&
                      attributes->map_state != XCB_MAP_STATE_UNMAPPED;
        if (result) {
            const auto* name = static_cast<const char*>(xcb_get_property_value(windowClass));
            const int length = xcb_get_property_value_length(windowClass);
            result = length >= int(m_class.size()) && std::strncmp(name, m_class.c_str(), m_class.size()) == 0;
        }
        // A screen's black covers it whole (its lit holes are cut out of the shape, not of the frame); the
        // smaller panels (notices, the status item) are not the black.
        if (result)
            result = geometry->width * 2 >= m_screen->width_in_pixels && geometry->height * 2 >= m_screen->height_in_pixels;
        std::free(attributes);
        std::free(geometry);
        std::free(windowClass);
        return result;
    }

    std::optional<xcb_generic_event_t*> nextEvent(Clock::time_point deadline) {
        for (;;) {
            if (xcb_generic_event_t* event = xcb_poll_for_event(m_c))
                return event;
            if (xcb_connection_has_error(m_c))
                return std::nullopt;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return std::nullopt;
            pollfd fd{xcb_get_file_descriptor(m_c), POLLIN, 0};
            ::poll(&fd, 1, int(std::min<long long>(left, 1000)));
        }
    }

    std::string m_class;
    xcb_connection_t* m_c = nullptr;
    xcb_screen_t* m_screen = nullptr;
    xcb_atom_t m_opacity = XCB_ATOM_NONE;
};

bool runCommand(const std::string& program, const std::string& argument) {
    pid_t pid = 0;
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(argument.c_str()), nullptr};
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
        return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int runCycles(int count, double settle, double timeout, const std::string& nokto, const std::string& url,
              const std::string& windowClass, Probe::WakeInput input) {
    Probe probe(windowClass);
    if (!probe.connect()) {
        std::fprintf(stderr, "probe: cannot connect to the X display\n");
        return 1;
    }
    for (int cycle = 1; cycle <= count; ++cycle) {
        // A black left up by what came before is woken first, untimed.
        if (!probe.mappedBlackPanels().empty()) {
            if (probe.wake(timeout, input).gone < 0) {
                std::fprintf(stderr, "probe: cycle %d: the black left up before it was not gone within %.1f s\n",
                             cycle, timeout);
                return 1;
            }
            ::usleep(1300000);
        }
        probe.drainEvents();
        const auto start = Clock::now();
        if (!runCommand(nokto, url))
            std::fprintf(stderr, "probe: %s %s did not succeed\n", nokto.c_str(), url.c_str());
        if (!probe.waitForBlackToMap(timeout)) {
            std::fprintf(stderr, "probe: cycle %d: the black did not map within %.1f s\n", cycle, timeout);
            return 1;
        }
        const double blackout = millisecondsSince(start);
        ::usleep(useconds_t(settle * 1e6));
        probe.drainEvents();
        const Probe::WakeTimes wake = probe.wake(timeout, input);
        if (wake.gone < 0) {
            std::fprintf(stderr, "probe: cycle %d: the black was not gone within %.1f s of the waking input\n",
                         cycle, timeout);
            return 1;
        }
        std::printf("cycle %d blackout_ms %.3f wake_first_ms %.3f wake_gone_ms %.3f\n", cycle, blackout, wake.first,
                    wake.gone);
        std::fflush(stdout);
        // A black-out asked for within a second of a wake is skipped.
        ::usleep(1300000);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "cycles" && argc >= 6 && argc <= 9) {
        const std::string wake = argc == 9 ? argv[8] : "move";
        if (wake != "move" && wake != "click") {
            std::fprintf(stderr, "probe: WAKE is \"move\" or \"click\", not \"%s\"\n", wake.c_str());
            return 2;
        }
        return runCycles(std::atoi(argv[2]), std::atof(argv[3]), std::atof(argv[4]), argv[5],
                         argc >= 7 ? argv[6] : "nokto://blackout", argc >= 8 ? argv[7] : "nokto",
                         wake == "click" ? Probe::WakeInput::click : Probe::WakeInput::move);
    }
    if (mode == "wait-black" && (argc == 3 || argc == 4)) {
        Probe probe(argc == 4 ? argv[3] : "nokto");
        return probe.connect() && probe.waitForBlack(std::atof(argv[2])) ? 0 : 1;
    }
    std::fprintf(stderr,
                 "usage: %s cycles COUNT SETTLE_SECONDS TIMEOUT_SECONDS NOKTO [BLACKOUT_URL [CLASS [WAKE]]]\n"
                 "       %s wait-black TIMEOUT_SECONDS [CLASS]\n",
                 argv[0], argv[0]);
    return 2;
}
