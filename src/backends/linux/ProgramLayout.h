#pragma once

#include <optional>
#include <string>

namespace nokto {

// Where the two executables of the program lie. `nokto`, the one users, desktop entries and scripts start, is
// a small front that hands a second launch over to the running copy; otherwise it runs the program itself,
// which lies in libexec/nokto/: installed, <prefix>/bin/nokto runs <prefix>/libexec/nokto/nokto, and in a
// build folder <build>/nokto runs <build>/libexec/nokto/nokto. Everything that names the program to the
// outside (desktop entries, the login entry, a move, an update, the running copies) names the front.
class ProgramLayout {
public:
    // The program the front at `front` runs; none when neither place holds an executable file.
    static std::optional<std::string> programOf(const std::string& front);
    // The front that runs the program at `executable`; an executable that is no such program (the front
    // itself, a test), or one without its front beside it, stands for itself.
    static std::string frontOf(const std::string& executable);
    // The small executable beside the program at `program` that runs one hop of its network transfers
    // (TransferHop), so a transfer's child loads the network library and nothing of the desktop's.
    static std::string transferHelperOf(const std::string& program);
};

} // namespace nokto
