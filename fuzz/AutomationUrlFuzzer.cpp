// Automation URLs come from any program that opens a "nokto://" link: the parser must take any bytes, and a
// URL it accepts must name its command exactly.
#include "status/AutomationCommand.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string url(reinterpret_cast<const char*>(data), size);
    const auto command = nokto::parseAutomationURL(url);
    if (command) {
        const auto plain = nokto::parseAutomationURL(std::string("nokto://") + nokto::automationCommandName(*command));
        if (plain != command)
            std::abort();
        (void)nokto::allowedWithoutURLAutomation(*command);
    }
    return 0;
}
