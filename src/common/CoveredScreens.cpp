/*
 * Works out which connected screens go black and which of them leads. Settings may hold a screen's
 * key or its name, so entries are first turned into keys and then compared with screenKey() of
 * each connected screen. The choice of the main screen runs through resolveMainScreenKey() and the
 * helper mainScreenAmong(); coveredScreens() combines it with the expanded list of exclusions.
 * Nothing is stored between calls.
 */
#include "common/CoveredScreens.h"

#include "common/ScreenKeys.h"
#include "common/SettingsReaders.h"

namespace nokto {

std::set<std::string> expandScreenKeys(const std::set<std::string>& keys, const std::vector<ScreenInfo>& screens,
                                       const std::set<std::string>& removed) {
    // Names and keys of screens that are not connected stay in the result; they match no connected
    // screen's key.
    std::set<std::string> result = keys;
    // A name (as an older single-screen setting was stored) stands for every connected screen of that name.
    for (const ScreenInfo& screen : screens) {
        if (keys.count(screen.name) > 0)
            result.insert(screenKey(screen));
    }
    // Removal comes last so that it wins over a name: keys {"Desk"}, a screen "Desk" with key "K1"
    // and removed {"K1"} give {"Desk"}, and K1 is covered. A name in `removed` takes out only that
    // text, not the key found through it.
    for (const std::string& text : removed)
        result.erase(text);
    return result;
}

// All keys are tried before any name, so a key match on a later screen beats a name match on an
// earlier one.
std::string canonicalScreenKey(const std::string& entry, const std::vector<ScreenInfo>& screens) {
    for (const ScreenInfo& screen : screens) {
        if (screenKey(screen) == entry)
            return entry;
    }
    for (const ScreenInfo& screen : screens) {
        if (screen.name == entry)
            return screenKey(screen);
    }
    return entry;
}

std::optional<std::string> resolveMainScreenKey(const std::string& saved, const std::vector<ScreenInfo>& screens) {
    if (screens.empty())
        return std::nullopt;
    // This may still be the saved text of a screen that is not connected, so the loop below checks
    // it before it is returned.
    const std::string key = canonicalScreenKey(saved, screens);
    for (const ScreenInfo& screen : screens) {
        if (screenKey(screen) == key)
            return key;
    }
    return screenKey(screens.front());
}

std::set<std::string> uncoveredScreenKeys(const Defaults& defaults, const Screens& screens) {
    return expandScreenKeys(settings::monitorsOff.read(defaults), screens.screens(),
                            settings::monitorsOn.read(defaults));
}

namespace {

std::optional<ScreenInfo> mainScreenAmong(const std::vector<ScreenInfo>& list, const Defaults& defaults) {
    auto key = resolveMainScreenKey(settings::mainScreen.read(defaults), list);
    if (!key)
        return std::nullopt;
    for (const ScreenInfo& screen : list) {
        if (screenKey(screen) == *key)
            return screen;
    }
    return list.front();
}

} // namespace

std::optional<ScreenInfo> chosenMainScreen(const Defaults& defaults, const Screens& screens) {
    return mainScreenAmong(screens.screens(), defaults);
}

std::vector<ScreenInfo> coveredScreens(const std::set<std::string>& uncovered, const Defaults& defaults,
                                       const Screens& screens) {
    // One read of the list serves the whole answer, so the main screen and the order always agree.
    const std::vector<ScreenInfo> list = screens.screens();
    const std::optional<ScreenInfo> main = mainScreenAmong(list, defaults);
    // Expanding a set that was expanded before changes nothing, which is why callers may pass
    // either form.
    const std::set<std::string> excluded =
        expandScreenKeys(uncovered, list, settings::monitorsOn.read(defaults));

    std::vector<ScreenInfo> kept;
    for (const ScreenInfo& screen : list) {
        if (excluded.count(screenKey(screen)) == 0)
            kept.push_back(screen);
    }
    // The main screen leads when it is covered; the rest keep the system's order.
    std::vector<ScreenInfo> ordered;
    // The value kept.size() means "not found". With kept A, B, C and main B the index is 1 and the
    // order B, A, C; with an uncovered main screen it stays 3, and the order A, B, C is unchanged.
    std::size_t mainIndex = kept.size();
    if (main) {
        const std::string mainKey = screenKey(*main);
        for (std::size_t i = 0; i < kept.size() && mainIndex == kept.size(); ++i) {
            if (screenKey(kept[i]) == mainKey)
                mainIndex = i;
        }
    }
    if (mainIndex < kept.size())
        ordered.push_back(kept[mainIndex]);
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i != mainIndex)
            ordered.push_back(kept[i]);
    }
    return ordered;
}

} // namespace nokto
