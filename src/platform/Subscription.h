#pragma once

#include <cstdint>

namespace nokto {

// Names one registered handler so it can be removed again.
using SubscriptionId = std::uint64_t;

} // namespace nokto
