/*
 * Reads process facts from /proc: `readProcStat` parses one stat line, and `processStartTime` adds
 * its start ticks, turned into seconds, to the boot time. Boot time and tick rate are read once
 * and kept for the life of the program.
 */
#include "backends/linux/ProcStat.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace nokto {

namespace {

// The whole file in one read: /proc files are produced at open, and a stat line is far below 1 KiB.
std::optional<std::string> readSmallFile(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    char buffer[1024];
    const ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (n <= 0)
        return std::nullopt;
    return std::string(buffer, std::size_t(n));
}

double bootTime() {
    // A failed reading gives 0, which is kept as well; `processStartTime` takes it to mean that
    // the boot time is unknown.
    static const double boot = [] {
        std::FILE* file = std::fopen("/proc/stat", "re");
        if (!file)
            return 0.0;
        char line[256];
        double value = 0;
        while (std::fgets(line, sizeof line, file))
            if (std::strncmp(line, "btime ", 6) == 0) {
                value = std::strtod(line + 6, nullptr);
                break;
            }
        std::fclose(file);
        return value;
    }();
    return boot;
}

} // namespace

std::optional<ProcStat> readProcStat(pid_t pid) {
    char path[48];
    std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
    const std::optional<std::string> text = readSmallFile(path);
    if (!text)
        return std::nullopt;
    // For "42 (a) b) S 1" the last ')' is the one after "b", so the state is 'S' and the numbers
    // start right behind it.
    const std::size_t close = text->rfind(')');
    if (close == std::string::npos || close + 2 >= text->size())
        return std::nullopt;
    // Field 3 (state) starts two characters after the ')'.
    const char* at = text->c_str() + close + 2;
    ProcStat stat;
    stat.state = *at;
    std::uint64_t fields[23] = {};
    char* end = nullptr;
    // Fields 4 to 22: ppid ... starttime.
    const char* cursor = at + 1;
    // `index` is the field's number in the line, counted from 1. Negative fields wrap to huge
    // values in strtoull without stopping the loop; a line that ends early leaves `end` at
    // `cursor` and gives none.
    for (int index = 4; index <= 22; ++index) {
        fields[index] = std::strtoull(cursor, &end, 10);
        if (end == cursor)
            return std::nullopt;
        cursor = end;
    }
    stat.parent = pid_t(fields[4]);
    stat.userTicks = fields[14];
    stat.systemTicks = fields[15];
    stat.startTicks = fields[22];
    return stat;
}

long clockTicksPerSecond() {
    static const long ticks = [] {
        const long value = sysconf(_SC_CLK_TCK);
        return value > 0 ? value : 100L;
    }();
    return ticks;
}

std::optional<WallTime> processStartTime(pid_t pid) {
    const std::optional<ProcStat> stat = readProcStat(pid);
    const double boot = bootTime();
    if (!stat || boot <= 0)
        return std::nullopt;
    // With 100 ticks per second, 250 start ticks put the start 2.5 seconds after boot.
    return boot + double(stat->startTicks) / double(clockTicksPerSecond());
}

} // namespace nokto
