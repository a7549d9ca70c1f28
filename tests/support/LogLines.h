#pragma once

#include "common/Log.h"

#include <fstream>
#include <string>

namespace nokto::test {

// How many lines of the program's log begin, after their time stamp, with this text.
inline long logLinesStartingWith(const std::string& prefix) {
    std::ifstream in(LogFile::logPath());
    long n = 0;
    for (std::string line; std::getline(in, line);) {
        const auto at = line.find("] ");
        if (at != std::string::npos && line.compare(at + 2, prefix.size(), prefix) == 0)
            ++n;
    }
    return n;
}

} // namespace nokto::test
