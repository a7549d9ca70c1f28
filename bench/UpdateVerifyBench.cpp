// Verifying a release archive at the update size cap: its size and SHA-256, then unpacking it, the tree's
// file list and the list's signature; beside it `sha256sum` of the same file, and the peak memory the
// verification adds (it reads the file in pieces, so that stays small).
#include "install/ArchiveExtraction.h"
#include "install/DownloadVerification.h"
#include "install/TreeSignature.h"
#include "install/UpdateFiles.h"
#include "install/UpdateManifest.h"
#include "support/install/UpdateFixtures.h"

#include <benchmark/benchmark.h>
#include <openssl/rand.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace nokto {
namespace {
namespace update_verify_bench {

// A signed tree whose program is 49 MiB of random bytes (incompressible), archived once for the run.
struct ReleaseAtTheCap {
    // Declared first because the archive path and the constructor both build on this folder.
    testing::ScratchFolder scratch;
    std::string archive = scratch / "Nokto.tar.gz";
    UpdateManifest manifest;

    ReleaseAtTheCap() {
        const std::string tree = scratch / "Nokto";
        testing::writeFixtureTree(tree);
        // Needs the fixture tree in place, since an ofstream creates no folders; truncating drops
        // any earlier content of the program.
        std::ofstream program(tree + "/bin/nokto", std::ios::binary | std::ios::trunc);
        std::vector<unsigned char> block(1 << 20);
        for (int i = 0; i < 49; ++i) {
            RAND_bytes(block.data(), static_cast<int>(block.size()));
            program.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
        }
        // Flushes the buffered bytes, without which signing and archiving could read a shortened
        // program.
        program.close();
        testing::signTree(tree, testing::unpinnedKeyPath());
        testing::writeTreeArchive(archive, tree);
        // Filled in last, since it carries the digest of the finished archive.
        manifest = {"2.0.0", 50, "", *sha256OfFile(archive), std::nullopt, std::nullopt};
    }
};

ReleaseAtTheCap& release() {
    // Built on the first call and shared from then on; each benchmark calls this before its loop,
    // so the building is not timed.
    static ReleaseAtTheCap made;
    return made;
}

std::int64_t statusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    // The field must start the line and include its colon: for "VmRSS:   1234 kB" the number after
    // the prefix parses to 1234, as atoll skips the blanks and stops at the unit. A field that is
    // not found gives 0.
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0)
            return std::atoll(line.c_str() + std::string(field).size());
    return 0;
}

// Resets the peak to the current size, so the next peak is this step's.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Runs the steps in order, each on what the one before left: the archive is checked before it is
// unpacked, and the tree is compared only once it is unpacked. A failed unpack or a mismatch
// throws, so a broken pass does not count as a timing.
void verifyWholeRelease(const ReleaseAtTheCap& r, const std::string& mount) {
    verifyDownload(r.archive, r.manifest);
    makePrivateDirectory(mount);
    // A result that tests true means failure here.
    if (unpackArchive(r.archive, mount))
        throw std::runtime_error("unpack failed");
    const auto list = readSignedFileList(mount + "/Nokto");
    // The order of the tests matters: the list is dereferenced only if it was read, and the tree
    // is listed only if the signature holds.
    if (!list || !signatureVerifies(*list) || fileListOf(mount + "/Nokto") != list->files)
        throw std::runtime_error("the tree does not match its list");
    // Clears the folder so that the next pass unpacks into a new one.
    removeTree(mount);
}

void BM_VerifyReleaseArchiveAtTheCap(benchmark::State& state) {
    ReleaseAtTheCap& r = release();
    std::int64_t added = 0;
    for (auto _ : state) {
        resetPeak();
        // Read after the reset, as the baseline for the peak: 30000 KiB before and a peak of 34096
        // give 4096 added. The largest pass is reported.
        const std::int64_t before = statusKiB("VmRSS:");
        verifyWholeRelease(r, r.scratch / "mount");
        added = std::max(added, statusKiB("VmHWM:") - before);
    }
    // Counts the archive's bytes once per pass, though the pass also unpacks and reads the tree.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(r.archive)));
    state.counters["peak_added_KiB"] = static_cast<double>(added);
}
BENCHMARK(BM_VerifyReleaseArchiveAtTheCap)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DigestOnlyAtTheCap(benchmark::State& state) {
    ReleaseAtTheCap& r = release();
    // The same call that opens verifyWholeRelease, so the gap between the two benchmarks is the
    // cost of unpacking and checking the tree.
    for (auto _ : state)
        verifyDownload(r.archive, r.manifest);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(r.archive)));
}
BENCHMARK(BM_DigestOnlyAtTheCap)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Sha256sumOfTheSameArchive(benchmark::State& state) {
    ReleaseAtTheCap& r = release();
    // argv takes writable char pointers, so the strings are locals that outlive every spawn.
    std::string program = "sha256sum";
    std::string file = r.archive;
    char* argv[] = {program.data(), file.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Sends the child's standard output to /dev/null, keeping its digest lines out of the
    // benchmark report.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        pid_t pid = -1;
        if (posix_spawnp(&pid, "sha256sum", &actions, nullptr, argv, environ) != 0) {
            state.SkipWithError("sha256sum could not start");
            break;
        }
        // Waiting inside the loop makes the pass cover the child's start and its whole run, and
        // reaps it.
        waitpid(pid, nullptr, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(r.archive)));
}
// Real time is needed here because the hashing happens in a child, whose work this process's own
// CPU time leaves out.
BENCHMARK(BM_Sha256sumOfTheSameArchive)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // anonymous namespace
} // namespace nokto
