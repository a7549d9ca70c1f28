// What one tick of the move's waits costs against its 50 ms period, over this machine's process table
// grown by a few hundred sleeping processes: the source's poll (reading "ready.json" and checking the
// process it names in /proc) and the moved copy's wait (the per-display scan for running copies, which
// walks every process's open files when the instance lock is the abstract socket, and reading "committed").
#include "backends/linux/LinuxProgramCopies.h"
#include "install/HandoffFiles.h"
#include "install/InstalledTree.h"
#include "install/MoveHandoff.h"

#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace nokto {
namespace {
namespace move_poll_bench {

namespace fs = std::filesystem;
constexpr int sleepers = 300;
constexpr double pollPeriod = 0.05;

// A few hundred processes of this user, the abstract lock socket held, and a handoff folder.
class MoveTickScene {
public:
    MoveTickScene() {
        for (int i = 0; i < sleepers; ++i)
            if (const pid_t child = fork(); child == 0) {
                pause();
                _exit(0);
            } else if (child > 0) {
                m_children.push_back(child);
            }
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string name = "nokto-bench-lock-" + std::to_string(getpid());
        std::copy(name.begin(), name.end(), address.sun_path + 1);
        m_socket = socket(AF_UNIX, SOCK_STREAM, 0);
        bind(m_socket, reinterpret_cast<sockaddr*>(&address), static_cast<socklen_t>(sizeof(sa_family_t) + 1 + name.size()));
        listen(m_socket, 1);
        m_directory = (fs::temp_directory_path() / ("nokto-bench-move-" + std::to_string(getpid()))).string();
        fs::create_directories(m_directory);
        writeFileAtomically(m_directory, MoveHandoff::readyName, MoveHandoff::encodeReady({"NONCE", getpid()}));
        writeFileAtomically(m_directory, MoveHandoff::committedName, "NONCE");
        const char* display = std::getenv("DISPLAY");
        m_peers = std::make_unique<ProcessPeers>("local.umbrafold", display ? display : "", ProcessPeers::Lock{"", name},
                                                 ProcessPeers::BusOwner{});
        m_copies = std::make_unique<LinuxProgramCopies>(*m_peers);
    }
    ~MoveTickScene() {
        for (const pid_t child : m_children)
            kill(child, SIGKILL);
        for (const pid_t child : m_children)
            waitpid(child, nullptr, 0);
        close(m_socket);
        fs::remove_all(m_directory);
    }
    const std::string& directory() const { return m_directory; }
    LinuxProgramCopies& copies() { return *m_copies; }

private:
    std::vector<pid_t> m_children;
    int m_socket = -1;
    std::string m_directory;
    std::unique_ptr<ProcessPeers> m_peers;
    std::unique_ptr<LinuxProgramCopies> m_copies;
};

// How many ticks fit in one 50 ms period: above 1 the tick keeps up with its timer.
void reportTicksPerPeriod(benchmark::State& state) {
    state.counters["ticks_per_50ms_period"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * pollPeriod, benchmark::Counter::kIsRate);
}

void BM_MoveSourcePollTick(benchmark::State& state) {
    MoveTickScene scene;
    for (auto _ : state) {
        const auto text = readSmallFile(scene.directory() + "/" + MoveHandoff::readyName);
        const auto ready = MoveHandoff::decodeReady(text.ok() ? text.value() : std::string());
        const auto process = ready ? scene.copies().process(ready->pid) : std::nullopt;
        std::string tree = process && process->executable ? resolvedPath(treeOfExecutable(*process->executable)) : "";
        benchmark::DoNotOptimize(tree);
    }
    reportTicksPerPeriod(state);
}
BENCHMARK(BM_MoveSourcePollTick)->Unit(benchmark::kMicrosecond);

void BM_MovedCopyWaitTick(benchmark::State& state) {
    MoveTickScene scene;
    for (auto _ : state) {
        auto peers = MoveHandoff::runningPeers(scene.copies());
        const auto committed = readSmallFile(scene.directory() + "/" + MoveHandoff::committedName);
        benchmark::DoNotOptimize(peers);
        benchmark::DoNotOptimize(committed.ok());
    }
    reportTicksPerPeriod(state);
}
BENCHMARK(BM_MovedCopyWaitTick)->Unit(benchmark::kMicrosecond);

} // namespace
} // anonymous namespace
} // namespace nokto
