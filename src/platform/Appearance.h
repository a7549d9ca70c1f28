#pragma once

#include "platform/Subscription.h"

#include <functional>

namespace nokto {

// The display preferences the user set for the whole desktop.
struct AppearanceFlags {
    bool reduceMotion = false;
    bool reduceTransparency = false;
    bool increaseContrast = false;
    bool differentiateWithoutColour = false;
    bool lowPower = false;

    // Any of the preferences that ask for flat, effect-free surfaces (low power is not one of them).
    bool asksForPlainSurfaces() const {
        return reduceTransparency || increaseContrast || reduceMotion || differentiateWithoutColour;
    }
    friend bool operator==(const AppearanceFlags&, const AppearanceFlags&) = default;
};

// Where the desktop's appearance preferences come from. A preference the desktop keeps no source for, or
// whose source does not answer, reads off.
class Appearance {
public:
    virtual ~Appearance() = default;

    virtual AppearanceFlags flags() const = 0;
    bool reducesMotion() const { return flags().reduceMotion; }

    // Told on the main thread after any flag changed.
    virtual SubscriptionId onChange(std::function<void()> handler) = 0;
    virtual void unsubscribe(SubscriptionId id) = 0;
};

} // namespace nokto
