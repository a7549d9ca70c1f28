/*
 * Serves folder paths worked out once, in the constructor, and kept as strings, so later changes
 * of the environment do not reach the getters. The desktop entry folders are the exception: they
 * are looked up on each call. The executable path may be empty.
 */
#pragma once

#include "platform/Paths.h"

namespace nokto {

// The XDG base folders of the current user, with the program's own sub-folders.
class XdgPaths final : public Paths {
public:
    XdgPaths();
    std::string home() const override { return m_home; }
    std::string caches() const override { return m_caches; }
    std::string logs() const override { return m_logs; }
    std::string config() const override { return m_config; }
    std::string temporary() const override { return m_temporary; }
    std::string applications() const override { return m_applications; }
    std::string autostart() const override { return m_autostart; }
    std::vector<std::string> desktopEntryFolders() const override;
    std::string executable() const override { return m_executable; }

private:
    std::string m_home, m_caches, m_logs, m_config, m_temporary, m_applications, m_autostart, m_executable;
};

} // namespace nokto
