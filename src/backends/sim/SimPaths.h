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
    std::string executable() const override { return m_root + "/opt/nokto/bin/nokto"; }

    const std::string& root() const { return m_root; }

private:
    std::string m_root;
};

} // namespace nokto
