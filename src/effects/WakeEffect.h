#pragma once

#include <optional>
#include <string_view>

namespace nokto {

// The going-dark and wake effects, in catalogue order. Instant means no animation at all.
enum class WakeEffect { instant, fade, dissolve, snap, melt, tv, ink, eclipse, blackhole };

// The effect's raw name ("instant", "fade", ...), as logs and settings write it.
std::string_view rawValue(WakeEffect effect);
// The effect with exactly this raw name; none for any other text.
std::optional<WakeEffect> wakeEffectFromRaw(std::string_view raw);

} // namespace nokto
