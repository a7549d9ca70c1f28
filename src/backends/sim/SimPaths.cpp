#include "backends/sim/SimPaths.h"

#include "common/Log.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace nokto {

SimPaths::SimPaths() {
    std::string pattern = (std::filesystem::temp_directory_path() / "nokto-sim-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    m_root = pattern;
    for (const std::string& dir : {home(), caches(), logs(), config(), temporary(), applications()})
        std::filesystem::create_directories(dir);
}

SimPaths::~SimPaths() {
    // The log makes its folder again when it is missing; left pointing in here, the next line would bring
    // back part of this folder after it was removed.
    if (LogFile::folder().starts_with(m_root + "/"))
        LogFile::configure("");
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
}

} // namespace nokto
