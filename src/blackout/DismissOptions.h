#pragma once

namespace nokto {

// Whether a wake keeps the saved Work Focus so that it can be restored later.
enum class SavedWorkFocus { clear, keep };

// Whether a wake plays the wake effect.
enum class WakeStyle { animated, instant };

// Which half of an effect is timed: the black coming up or going away.
enum class EffectLeg { goingDark, waking };

} // namespace nokto
