// Typing while the black is shown in a focus mode: the window that receives the keys lights long enough to
// see what is typed (3.5 s, 4.5 s for a shortcut), unless the key only controls the playing video; in a
// browser a shortcut may change the page, so the kept window's video is searched anew. On Linux, Control
// plays the part of Command in shortcuts, as the desktop's browsers and editors use it.
#include "hub/Controller.h"

#include "common/SettingsTable.h"
#include "modes/PointerPanels.h"
#include "video/VideoDetection.h"

#include <algorithm>
#include <array>

namespace nokto {

namespace {

constexpr std::uint16_t keyW = 13, keyT = 17, keyN = 45, keypadEnter = 76;

bool isSystemKey(std::uint16_t key) {
    static constexpr std::array<std::uint16_t, 7> keys{KeyCode::volumeUp, KeyCode::volumeDown, KeyCode::mute,
                                                       KeyCode::f14,      KeyCode::f15,        KeyCode::brightnessDown,
                                                       KeyCode::brightnessUp};
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

bool isPlayerKey(std::uint16_t key) {
    static constexpr std::array<std::uint16_t, 9> keys{KeyCode::space,     KeyCode::leftArrow, KeyCode::rightArrow,
                                                       KeyCode::downArrow, KeyCode::upArrow,   KeyCode::l,
                                                       KeyCode::j,         KeyCode::k,         KeyCode::m};
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

} // namespace

void Controller::lightTypingWindow(std::int32_t pid, const InputEvent& key, WallTime now) {
    const double H = firstScreenHeight(m_platform.screens.screens());
    const std::vector<Rect> frames = sceneCoveredFrames();
    if (launcherPanelShown(sceneVisibleWindows(), frames, m_platform.workspace.ownPid(), H))
        return;
    const std::vector<WindowInfo> selectable = sceneSelectableWindows();
    std::vector<WindowInfo> candidates;
    for (const WindowInfo& w : selectable)
        if (w.layer > 0 || (w.bounds.width >= 280 && w.bounds.height >= 160))
            candidates.push_back(w);
    const auto W = frontWindowOfProcess(pid, candidates.empty() ? selectable : candidates, frames, H);
    if (!W)
        return;

    const std::uint16_t code = key.keyCode;
    const bool control = key.modifiers & modifierControl;
    const bool controlTab = control && code == KeyCode::tab;
    const bool command = ((key.modifiers & modifierCommand) || control) && !controlTab;
    const bool commandLOrT = command && (code == KeyCode::l || code == keyT);
    const bool browser = isBrowserApp(pid);
    const bool isKept = lighting.kept && lighting.kept->id == W->id;

    if (browser && (command || controlTab)) {
        if (commandLOrT) {
            // The location bar or a new tab: the bars stay lit for a while after the key.
            WallTime& lastUse = videoState.bars.stillLastUse.try_emplace(W->id, distantPast).first->second;
            lastUse = std::max(lastUse, now + 1);
        }
        lighting.darkMediaWindows.erase(W->id);
        if (isKept) {
            keep.videoMissing.reset();
            if (commandLOrT || code == keyW || code == keyT || code == keyN || controlTab) {
                lighting.video.reset();
                keep.keptZoomAnchor.reset();
                keep.videoScannedAt = distantPast;
                keep.videoWalks = 0;
                keep.geometryNeedsVideoScan = true;
            }
        }
        applyLitScene();
    }
    if (command || controlTab) {
        lightWindowInUse(*W, now, "command shortcut", 4.5);
        return;
    }
    if (code == KeyCode::escape || isSystemKey(code) || (key.modifiers & modifierOption))
        return;
    if (auto spot = scene.spot.find(W->id); spot != scene.spot.end()) {
        WallTime& grace = lighting.spotGraceUntil.try_emplace(W->id, distantPast).first->second;
        grace = std::max(grace, now + 2.5);
        spot->second.at = std::max(spot->second.at, now + 2.5);
        return;
    }

    // In a browser the keys count as typing unless a fresh read of its focus says it is on no text input.
    const bool textish = browser && !focusReadOffText(videoState.stillFocus, pid, now);
    const bool player = videoDetection().isPlayerWindow(*W);
    const bool stayDark = settings::videoControlsStayDark.read(m_platform.defaults);
    const bool enter = code == KeyCode::returnKey || code == keypadEnter;
    const auto playerRule = [&] { return enter || (!stayDark && !isPlayerKey(code)); };
    bool light = false;
    if (isKept && !player) {
        const bool keptDark = lighting.keptDark && lighting.keptDark->id == W->id;
        light = !keptDark && !lighting.videoPageLit && !textish && !enter ? !isPlayerKey(code) : true;
    } else if (isKept) {
        light = textish || playerRule();
    } else {
        light = textish || !(player && stayDark) || playerRule();
    }
    if (light)
        lightWindowInUse(*W, now, "typing in window", 3.5);
}

} // namespace nokto
