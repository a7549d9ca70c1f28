#include "backends/linux/ProcessPeers.h"

#include "backends/linux/ProcStat.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

namespace nokto {

namespace {

// The kernel marks the executable of a replaced binary; the path is still the copy's place.
std::string withoutDeletedMark(std::string path) {
    const std::string mark = " (deleted)";
    if (path.size() > mark.size() && path.compare(path.size() - mark.size(), mark.size(), mark) == 0)
        path.resize(path.size() - mark.size());
    return path;
}

} // namespace

ProcessPeers::ProcessPeers(std::string ownExecutable, std::string bundleIdentifier)
    : m_programName(std::filesystem::path(withoutDeletedMark(ownExecutable)).filename().string()),
      m_bundleIdentifier(std::move(bundleIdentifier)) {}

std::vector<RunningPeerDescriptor> ProcessPeers::runningCopies() const {
    std::vector<RunningPeerDescriptor> out;
    if (m_programName.empty())
        return out;
    const uid_t uid = getuid();
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        struct stat info {};
        if (stat(entry.path().c_str(), &info) != 0 || info.st_uid != uid)
            continue;
        std::error_code linkError;
        const std::string exe = withoutDeletedMark(std::filesystem::read_symlink(entry.path() / "exe", linkError).string());
        if (linkError || std::filesystem::path(exe).filename() != m_programName)
            continue;
        std::ifstream state(entry.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(state)), std::istreambuf_iterator<char>());
        const auto close = text.rfind(')');
        const bool zombie = close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
        RunningPeerDescriptor peer;
        peer.pid = std::stoi(name);
        peer.bundleIdentifier = m_bundleIdentifier;
        peer.isTerminated = zombie;
        peer.launchDate = processStartTime(peer.pid);
        peer.bundlePath = exe;
        out.push_back(peer);
    }
    return out;
}

std::vector<std::string> ProcessPeers::otherCopyPaths() const {
    std::vector<std::string> out;
    const auto own = static_cast<std::int32_t>(getpid());
    for (const RunningPeerDescriptor& peer : runningCopies())
        if (peer.pid != own && !peer.isTerminated && peer.bundlePath)
            out.push_back(*peer.bundlePath);
    return out;
}

} // namespace nokto
