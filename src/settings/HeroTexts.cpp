/*
 * Builds the hero's title and subtitle from values handed in, without reading any model or clock.
 * `heroSubtitle` picks one builder per state, and each builder starts from its main sentence and
 * may append lines after a line feed. Fixed sentences go through `localized`, while those holding
 * a number or a time are put together here for each language.
 */
#include "settings/HeroTexts.h"

#include "common/Localization.h"
#include "settings/IdleDelayTexts.h"
#include "status/StatusMenu.h"

#include <algorithm>
#include <string_view>

namespace nokto {

// Black and paused are tested before the count, so they show even with no covered screen. Ready
// and permission share the rest: 0 gives "No screen chosen", 1 the singular, 2 "Protecting 2
// screens".
std::string heroStatusTitle(HeroState hero, std::size_t coveredScreens, const std::string& language) {
    if (hero == HeroState::black)
        return localized("Resting", language);
    if (hero == HeroState::paused)
        return localized("Paused", language);
    if (coveredScreens == 0)
        return localized("No screen chosen", language);
    const std::string count = std::to_string(coveredScreens);
    if (isSpanish(language))
        return coveredScreens == 1 ? "Protegiendo 1 pantalla" : "Protegiendo " + count + " pantallas";
    return coveredScreens == 1 ? "Protecting 1 screen" : "Protecting " + count + " screens";
}

namespace {

std::string readySubtitle(const HeroSubtitleFacts& facts, const std::string& language) {
    // `durationText` writes English, 300 giving "5 minutes", so the Spanish sentence passes the
    // phrase through `localized` before using it.
    const std::string duration = durationText(facts.idleSeconds);
    std::string text = isSpanish(language)
                           ? "En negro tras " + localized(duration, language) +
                                 " sin ratón ni teclado.\nEl video que estás viendo permanece iluminado."
                           : "Black out after " + duration +
                                 " without mouse or keyboard.\nThe video you're watching stays lit.";
    if (facts.focusPausedNotice)
        text += "\n" + localized(*facts.focusPausedNotice, language);
    return text;
}

std::string blackSubtitle(const HeroSubtitleFacts& facts, const std::string& language) {
    // The guidance may open with a notice on a line of its own: each line is a text of its own.
    std::string text = localized("Your chosen screens are resting.", language);
    // With "a\nb" the first pass takes "a" and moves `start` to 2, the second takes "b" up to the
    // size 3, and `start` becomes 4, which ends the loop. `std::min` turns "not found" into the
    // text's size, so the last line needs no line feed.
    std::size_t start = 0;
    while (start <= facts.wakeGuidance.size()) {
        const std::size_t end = std::min(facts.wakeGuidance.find('\n', start), facts.wakeGuidance.size());
        text += "\n" + localized(std::string_view(facts.wakeGuidance).substr(start, end - start), language);
        start = end + 1;
    }
    if (facts.videoMissing) {
        const char* missing = facts.videoPageLit
                                  ? "Video not found: its page stays lit. The tabs and address bar go dark."
                                  : "Video not found: its whole window stays lit.";
        text += "\n" + localized(missing, language);
    }
    return text;
}

std::string pausedSubtitle(const HeroSubtitleFacts& facts, const std::string& language) {
    std::optional<WallTime> end;
    // An end is passed on only while the program is disabled and the stored time is positive;
    // otherwise `end` stays none, the form of a pause without a set end.
    if (!facts.enabled && facts.pausedUntil > 0)
        end = facts.pausedUntil;
    const std::string until = pausedUntilText(end, facts.now, language);
    if (isSpanish(language))
        return "En pausa " + localized(until, language) + ". Nada se pondrá en negro hasta entonces.";
    return "Paused " + until + ". Nothing goes black until then.";
}

} // namespace

std::string heroSubtitle(const HeroSubtitleFacts& facts, const std::string& language) {
    switch (facts.hero) {
    case HeroState::ready: return readySubtitle(facts, language);
    case HeroState::black: return blackSubtitle(facts, language);
    case HeroState::permission:
        return localized("Needs Accessibility to find where the video sits on screen.", language);
    case HeroState::paused: return pausedSubtitle(facts, language);
    }
    return {};
}

} // namespace nokto
