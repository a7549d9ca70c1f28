// Recognising a dictation tool's HUD on screen, the one holder of secure keyboard input that does not stop
// the Escape watch from working.
#include "activity/DictationHUD.h"

#include "scene/Windows.h"

#include <algorithm>
#include <cctype>

namespace nokto {

namespace {

// All four limits are inclusive: a window of 100 by 36 passes, one of 721 by 100 does not.
bool hudSized(const WindowRect& r) { return r.width >= 100 && r.width <= 720 && r.height >= 36 && r.height <= 260; }

} // namespace

// Matches the whole name whatever its case. Only the owner's letters are lowered, so the constant
// must stay in lower case. The size test comes first because std::equal reads as many characters
// from the name as the owner has.
bool isDictationOwner(const std::string& owner) {
    static const std::string name = "superwhisper";
    return owner.size() == name.size() && std::equal(owner.begin(), owner.end(), name.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

bool dictationHUDAmong(const std::vector<WindowInfo>& occluders) {
    // The whole list is searched for a prompt before a HUD is looked for, so the order of the
    // windows does not matter.
    for (const WindowInfo& w : occluders)
        if (w.owner == "SecurityAgent" || w.owner == "CoreAuthUI")
            return false; // a password prompt: the secure input is real
    return std::any_of(occluders.begin(), occluders.end(), [](const WindowInfo& w) {
        return isDictationOwner(w.owner) && w.layer >= 1 && w.layer <= 23 && hudSized(w.bounds);
    });
}

bool superwhisperHUDVisible(WindowList& windowList) {
    const Value list = windowList.onScreenWindows();
    const Value::Array* records = list.asArray();
    if (!records)
        return false;
    for (const Value& record : *records) {
        if (!record.asObject())
            continue;
        auto field = [&](const char* key) { return record[key]; };
        const auto owner = field(WindowKeys::ownerName).asString();
        if (!owner || !isDictationOwner(*owner))
            continue;
        // The layer must be stored as an integer and lie in 1 to 23, the range dictationHUDAmong
        // uses; a record without one is skipped.
        const Value layerValue = field(WindowKeys::layer);
        const auto layer = layerValue.asInteger();
        if (layerValue.kind() != Value::Kind::integer || !layer || *layer < 1 || *layer > 23)
            continue;
        // A missing alpha or on-screen flag does not rule the record out; only a value that is
        // present and says hidden does.
        if (const auto alpha = field(WindowKeys::alpha).asDouble(); alpha && *alpha <= 0.1)
            continue;
        if (const auto onScreen = field(WindowKeys::isOnscreen).asBool(); onScreen && !*onScreen)
            continue;
        const auto bounds = Windows::recordBounds(record);
        if (!bounds || !hudSized(*bounds))
            continue;
        return true;
    }
    return false;
}

} // namespace nokto
