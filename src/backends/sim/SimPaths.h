#pragma once

#include "platform/Paths.h"

#include <string>

namespace nokto {

// A fresh temporary folder per instance, holding home, caches, logs and the rest; removed at the end.
class SimPaths final : public Paths {
public:
    SimPaths();
    ~SimPaths() override;
    SimPaths(const SimPaths&) = delete;
    SimPaths& operator=(const SimPaths&) = delete;

    std::string home() const override { return m_root + "/home"; }
    std::string caches() const override { return m_root + "/home/.cache"; }
    std::string logs() const override { return m_root + "/home/.local/state/local.umbrafold"; }
    std::string config() const override { return m_root + "/home/.config/local.umbrafold"; }
    std::string temporary() const override { return m_root + "/tmp"; }
    std::string applications() const override { return m_root + "/home/.local/share/applications"; }
    std::vector<std::string> desktopEntryFolders() const override { return {applications()}; }
    std::string systemApplications() const override { return m_root + "/opt"; }
    std::string homeApplications() const override { return m_root + "/home/Applications"; }
    std::string autostart() const override { return m_root + "/home/.config/autostart"; }
    std::string executable() const override { return m_executable.empty() ? m_root + "/opt/nokto/bin/nokto" : m_executable; }
    // Runs the program from elsewhere (a tree in Downloads, say); empty: the default place under opt.
    void setExecutable(std::string executable) { m_executable = std::move(executable); }

    const std::string& root() const { return m_root; }

private:
    std::string m_root;
    std::string m_executable;
};

} // namespace nokto
