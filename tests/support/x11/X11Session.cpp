/*
 * Gives the X11 tests their shared ground: a Qt application, a bounded wait, child processes and a
 * readable screen. The wait looks at its condition between rounds of Qt events, so backends that
 * deliver through the event loop make progress while a test waits. A test client is spawned with
 * its output on a pipe, and its constructor returns once the client has reported its window id or
 * ended. Screenshots come either as pixels over the test's own connection or as files written by
 * an external tool.
 */
#include "support/x11/X11Session.h"

#include "backends/linux/XReply.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QApplication>

#include <chrono>
#include <cstdlib>
#include <csignal>
#include <filesystem>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace nokto::test {

// Reads only the environment: an empty DISPLAY counts as none, and a set one does not prove that a
// server answers.
bool hasDisplay() {
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

void ensureApplication() {
    if (QCoreApplication::instance())
        return;
    // Static because QApplication keeps referring to argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "nokto_x11_tests";
    static char* argv[] = {name, nullptr};
    // The widget application, whichever test comes first: the tests that show the program's own widgets
    // (the window picker) share the process with the others when the binary runs whole.
    new QApplication(argc, argv);
}

// The condition is looked at before the deadline, so it is tried at least once, even with a
// timeout of 0.
bool waitUntil(const std::function<bool()>& condition, double timeoutSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    for (;;) {
        // What is due runs, and so does what runs before the event loop blocks (the X events a reply wait
        // left queued inside xcb). No Qt timer is started: a test without a Qt application waits too, and
        // Qt would complain about every timer. Between looks the thread rests on a plain clock.
        if (QCoreApplication::instance()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
                emit dispatcher->aboutToBlock();
            // A second pass, for what the aboutToBlock handlers have just queued; the condition
            // below then sees its effect in the same round.
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        ::poll(nullptr, 0, 5);
    }
}

// Finds the program through PATH and blocks until it ends, with no time limit. -1 stands for both
// a failed start and a death by signal.
int run(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {

std::string clientPath() {
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    return (self.parent_path() / "nokto_x11_client").string();
}

} // namespace

TestClient::TestClient(std::uint32_t rgb, const RootRect& rootRect, const std::string& title, const std::string& kind,
                       const std::string& windowClass) {
    int fds[2];
    if (pipe(fds) != 0)
        return;
    char colour[16];
    // The mask drops the top byte, so 0xFF0000FF becomes "0000FF", always six digits.
    std::snprintf(colour, sizeof colour, "%06X", rgb & 0xFFFFFFu);
    const std::vector<std::string> arguments = {clientPath(),
                                                colour,
                                                std::to_string(int(rootRect.x)),
                                                std::to_string(int(rootRect.y)),
                                                std::to_string(int(rootRect.width)),
                                                std::to_string(int(rootRect.height)),
                                                title,
                                                kind,
                                                windowClass};
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end must go before the read below: while it stayed open, a
    // client that died without a line feed would never give end of file, and the loop would hang.
    close(fds[1]);
    // The client prints its window id once the window exists.
    std::string line;
    char ch = 0;
    while (m_pid > 0 && read(fds[0], &ch, 1) == 1 && ch != '\n')
        line.push_back(ch);
    close(fds[0]);
    // When the client ended without printing anything, the line is empty and the id becomes 0.
    m_window = std::uint32_t(std::strtoul(line.c_str(), nullptr, 10));
}

TestClient::~TestClient() { kill(); }

void TestClient::kill() {
    // Also keeps a pid of -1 from the system call below, where it would signal every process the
    // user may signal. A second call, such as the destructor's after an explicit one, does
    // nothing.
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGTERM);
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_pid = -1;
}

void keepScreenshot(const std::string& name) {
    const char* binaryDir = std::getenv("NOKTO_BINARY_DIR");
    if (!binaryDir)
        return;
    const std::string shots = std::string(binaryDir) + "/screenshots";
    std::filesystem::create_directories(shots);
    run({"import", "-window", "root", shots + "/" + name});
}

Image screenshot(XConnection& connection) {
    xcb_connection_t* c = connection.raw();
    const xcb_screen_t* screen = connection.screen();
    Image result(screen->width_in_pixels, screen->height_in_pixels);
    auto image = own(xcb_get_image_reply(c,
                                         xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0,
                                                       screen->width_in_pixels, screen->height_in_pixels, ~0u),
                                         nullptr));
    // Four bytes a pixel are expected: 1920 × 1080 needs 8294400 bytes. A failed or shorter reply
    // gives an empty image.
    if (!image || std::size_t(xcb_get_image_data_length(image.get())) < result.pixels.size() * 4)
        return Image();
    const auto* data = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image.get()));
    std::copy(data, data + result.pixels.size(), result.pixels.begin());
    return result;
}

std::uint32_t rgbAt(const Image& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFFu; }

} // namespace nokto::test
