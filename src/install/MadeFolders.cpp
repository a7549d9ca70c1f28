/*
 * Keeps a JSON record for a folder the program makes and a matching mark inside it, so that a
 * later run can tell its own folders from others. record() creates the token, mark() writes it
 * into the folder once that exists, records() and markHolds() bring the two together later, and
 * forget() ends it. The state lives in files, so these calls may come from different processes.
 * Without a state folder record() gives an empty token, which mark() ignores.
 */
#include "install/MadeFolders.h"

#include "common/PrivateFile.h"
#include "common/RandomUuid.h"
#include "install/HandoffFiles.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace nokto {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr const char* recordFolderName = "made-folders";
constexpr const char* recordSuffix = ".json";

// create_directories leaves the mode of an existing folder alone, so chmod sets 0700 in both
// cases. Errors are not reported here; a folder that cannot be used shows up when the record is
// written.
void makePrivateFolders(const std::string& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    ::chmod(folder.c_str(), S_IRWXU);
}

std::string readMark(int folderFd) {
    // Opening relative to the folder's descriptor reads the mark of that very folder, even if its
    // path has since been renamed. O_NOFOLLOW refuses a link, and O_NONBLOCK keeps a pipe of this
    // name from hanging the caller.
    const int fd = ::openat(folderFd, MadeFolders::markName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return {};
    // A longer file is cut at 64 bytes, which cannot equal a shorter token.
    char buffer[64] = {};
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    return count > 0 ? std::string(buffer, static_cast<std::size_t>(count)) : std::string();
}

} // namespace

MadeFolders::MadeFolders(const std::string& stateFolder)
    : m_recordFolder(stateFolder.empty() ? std::string() : stateFolder + "/" + recordFolderName) {}

// The folders' own names are unique (a UUID each), so one names its record; the leading dot of a hidden
// folder is dropped so that no record is hidden.
std::string MadeFolders::recordName(const std::string& folder) const {
    // The path must have no trailing slash, since filename() would then be empty.
    // ".nokto-update-stage-X" gives "nokto-update-stage-X.json".
    std::string name = fs::path(folder).filename().string();
    if (!name.empty() && name.front() == '.')
        name.erase(0, 1);
    return name + recordSuffix;
}

std::string MadeFolders::record(const std::string& folder) const {
    if (m_recordFolder.empty())
        return {};
    makePrivateFolders(m_recordFolder);
    const std::string token = randomUuid();
    // The write returns an error when it fails, so a value here means there is no record, and the
    // empty token keeps mark() from writing a mark without one.
    if (writeFileAtomically(m_recordFolder, recordName(folder), json{{"folder", folder}, {"token", token}}.dump()))
        return {};
    return token;
}

void MadeFolders::mark(const std::string& folder, const std::string& token) const {
    if (token.empty())
        return;
    replacePrivateFile(folder, markName, token);
}

void MadeFolders::forget(const std::string& folder) const {
    if (!m_recordFolder.empty())
        ::unlink((m_recordFolder + "/" + recordName(folder)).c_str());
}

void MadeFolders::removeMark(const std::string& folder) { ::unlink((folder + "/" + markName).c_str()); }

std::vector<MadeFolders::Record> MadeFolders::records() const {
    std::vector<Record> records;
    if (m_recordFolder.empty())
        return records;
    std::error_code error;
    // A missing record folder sets `error` and gives an empty list; an error on the way ends the
    // loop with the records found so far.
    for (fs::directory_iterator it(m_recordFolder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= std::string(recordSuffix).size() ||
            name.compare(name.size() - std::string(recordSuffix).size(), std::string::npos, recordSuffix) != 0)
            continue; // the temporary file of a record being written
        const MoveResult<std::string> text = readSmallFile(it->path().string());
        const json value = text.ok() ? json::parse(text.value(), nullptr, false) : json();
        // The type tests come before the reads, which would throw on other types. The name must
        // match too: forget() computes it from the folder, so a record filed under another name
        // could not be removed that way.
        const bool readable = value.is_object() && value.contains("folder") && value["folder"].is_string() &&
                              value.contains("token") && value["token"].is_string() &&
                              recordName(value["folder"].get<std::string>()) == name;
        if (!readable) {
            ::unlink(it->path().c_str());
            continue;
        }
        records.push_back({value["folder"].get<std::string>(), value["token"].get<std::string>()});
    }
    return records;
}

bool MadeFolders::markHolds(int folderFd, const std::string& token) {
    // A missing or unreadable mark reads as empty, so an empty token would match it; that case is
    // refused first.
    return !token.empty() && readMark(folderFd) == token;
}

} // namespace nokto
