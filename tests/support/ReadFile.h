#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace nokto::test {

// The whole file as bytes; empty when it cannot be read.
inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace nokto::test
