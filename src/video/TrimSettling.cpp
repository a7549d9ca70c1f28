/*
 * Decides whether newly detected bars take force, wait for confirmation or are dropped:
 * settleAgainst compares them with the former state, and settleTrim turns the answer into a lock.
 */
#include "video/TrimSettling.h"

namespace nokto {

namespace {

TrimSettlement settleAgainst(const std::optional<TrimState>& former, const BarInsets& detected) {
    // A first detection always waits, even one without bars, so a single scan never settles a
    // window.
    if (!former)
        return {BarInsets{}, detected};
    const BarInsets& current = former->insets;
    if (!former->pending)
        return {current, detected.isNear(current) ? std::nullopt : std::optional(detected)};
    if (detected.isNear(*former->pending))
        return {detected, std::nullopt};
    // While bars are in force, a second detection that disagrees with the pending one is discarded
    // and the present bars stay.
    if (detected.isNear(current) || current.hasBar() || !detected.hasBar())
        return {current, std::nullopt};
    // Bars appearing where there were none get another chance to be confirmed.
    return {current, detected};
}

} // namespace

TrimSettlement settleTrim(const std::optional<TrimState>& former, const BarInsets& detected, int attempts) {
    TrimSettlement out = settleAgainst(former, detected);
    const bool stable = !out.pending;
    out.locked = stable || attempts > 3;
    if (attempts > 3)
        out.pending.reset();
    return out;
}

} // namespace nokto
