#pragma once

#include <cstdint>
#include <string>

namespace nokto {

// The explanation above the "Keep windows lit for" chips: "Then the lit windows go dark too.", with
// " Now <M> minutes." when M is none of the stops, and " Step away now and that's at <end>." when M is at
// least one minute; `endTime` is the moment M minutes from now in the user's short time style. Spanish for
// a language code beginning with "es".
std::string keepLitText(std::int64_t minutes, const std::string& endTime, const std::string& language);

// Whether the minutes are one of the chips' stops (30, 60, 120, 240 minutes or -1, until I'm back).
bool isKeepLitStop(std::int64_t minutes);

} // namespace nokto
