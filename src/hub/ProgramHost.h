#pragma once

#include <optional>
#include <string>

namespace nokto {

// What the hub asks of the process it runs in: ending it, and where the installed program lives.
class ProgramHost {
public:
    virtual ~ProgramHost() = default;

    // Ends the event loop and the process with this status.
    virtual void exitProcess(int status) = 0;
    // The folder that holds the installed program, where interrupted updates leave their stages; none when
    // it is unknown, and then nothing is cleaned.
    virtual std::optional<std::string> installFolder() = 0;
};

// A host that ends nothing and has no install folder: the sim's.
class NoProgramHost : public ProgramHost {
public:
    void exitProcess(int) override {}
    std::optional<std::string> installFolder() override { return std::nullopt; }
};

} // namespace nokto
