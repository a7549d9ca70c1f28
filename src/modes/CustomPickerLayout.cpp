// The Custom picker's geometry (visible pieces of windows, cards, the controls panel), its keys and texts.
#include "modes/CustomPickerLayout.h"

#include "common/Localization.h"
#include "platform/Input.h"

#include <algorithm>

namespace nokto {

namespace {

// Rects with no area count as nothing. This also discards the empty strips that arise when an
// occluder lines up with an edge of a piece.
bool positive(const Rect& r) { return r.width > 0 && r.height > 0; }

constexpr double cardHeight = 78;

// Key codes of the letters the picker reads, in the program's one numbering.
namespace PickerKeys {
constexpr std::uint16_t s = 1;
constexpr std::uint16_t v = 9;
constexpr std::uint16_t r = 15;
constexpr std::uint16_t u = 32;
constexpr std::uint16_t keypadEnter = 76;
} // namespace PickerKeys

} // namespace

std::vector<Rect> visiblePieces(const std::vector<Rect>& occluders, const Rect& rect, const Rect& screen) {
    const auto start = intersection(rect, screen);
    if (!start || !positive(*start))
        return {};
    std::vector<Rect> pieces{*start};
    for (const Rect& occluder : occluders) {
        std::vector<Rect> next;
        for (const Rect& p : pieces) {
            const auto overlap = intersection(p, occluder);
            // An occluder that merely touches an edge covers no area, so the piece passes through
            // whole.
            if (!overlap || !positive(*overlap)) {
                next.push_back(p);
                continue;
            }
            const Rect& o = *overlap;
            // The strips below and above take the full width, those at the sides just the height
            // of the overlap, so the parts never cover each other. A 100 by 100 piece at the
            // origin with an overlap of 40 by 50 at (20, 30) leaves 100x30, 100x20, 20x50 and
            // 40x50: 8000 of 10000, the overlap being 2000.
            for (const Rect& part : {Rect{p.x, p.y, p.width, o.minY() - p.minY()},
                                     Rect{p.x, o.maxY(), p.width, p.maxY() - o.maxY()},
                                     Rect{p.x, o.y, o.minX() - p.minX(), o.height},
                                     Rect{o.maxX(), o.y, p.maxX() - o.maxX(), o.height}})
                if (positive(part))
                    next.push_back(part);
        }
        pieces = std::move(next);
    }
    return pieces;
}

std::optional<Rect> cardFrame(const std::vector<Rect>& obstacles, const std::vector<Rect>& occluders,
                              const Rect& window, const Rect& screen, double width) {
    const auto shown = intersection(window, screen);
    if (!shown)
        return std::nullopt;
    const Rect& I = *shown;
    // Keeps 8 points free at either side of the screen. The least width of 180 thus needs a screen
    // 196 wide, and the least height of 94 is the card's 78 with 8 above and below.
    const double w = std::min(std::max(screen.width - 16, 0.0), width);
    if (w < 180 || screen.height < 94)
        return std::nullopt;
    // Centred on the part of the window that is on the screen, then pushed inside the margins. On
    // a screen from 0 to 1000 a 300 wide card for a window showing at 900 to 1000 would start at
    // 800 and is moved to 692.
    const double x = std::min(screen.maxX() - w - 8, std::max(I.midX() - w / 2, screen.minX() + 8));
    std::vector<double> ys;
    // The whole window's size decides, not the part on this screen. A small window has two places,
    // tried in order; a large one has a single place, moved inside the screen's margins.
    if (window.width < 120 || window.height < 80) {
        ys = {I.maxY() + 6, I.minY() - cardHeight - 6};
    } else {
        ys = {std::min(screen.maxY() - cardHeight - 8, std::max(I.maxY() - cardHeight - 8, screen.minY() + 8))};
    }
    if (visiblePieces(occluders, window, screen).empty())
        return std::nullopt;
    const Rect inside = screen.insetBy(8, 8);
    for (double y : ys) {
        // A place is given up as soon as it leaves the margins or meets something, and the next
        // one is tried. The width and the horizontal position stay the same for both.
        const Rect card{x, y, w, cardHeight};
        if (!inside.contains(card))
            continue;
        const auto meets = [&](const Rect& other) { return card.intersects(other); };
        if (std::any_of(obstacles.begin(), obstacles.end(), meets) || std::any_of(occluders.begin(), occluders.end(), meets))
            continue;
        return card;
    }
    return std::nullopt;
}

Rect pickerPanelFrame(const Rect& visibleFrame, double heightLimit) {
    const double width = std::min(std::max(visibleFrame.width - 24, 0.0), 760.0);
    // A narrower panel leaves more room above. A visible frame of 1440 by 900 with a limit of 230
    // gives 760 by 230; one of 400 by 300 gives a width of 376 and just 300 - 36 - 228 = 36 of
    // height.
    const double room = width < 452 ? 228 : 168;
    const double height = std::min(std::max(visibleFrame.height - 36 - room, 0.0), heightLimit);
    return {visibleFrame.midX() - width / 2, visibleFrame.minY() + 16, width, height};
}

Rect controlsPanelFrame(const Rect& visibleFrame, double contentHeight) {
    Rect frame = pickerPanelFrame(visibleFrame, contentHeight);
    // Gives up the room kept for the list when the content needs it. In the 400 by 300 frame,
    // content of 230 grows the panel from 36 to 230, below the ceiling of 268. The bottom edge and
    // the width do not change.
    if (frame.height < contentHeight)
        frame.height = std::min(contentHeight, std::max(visibleFrame.height - 32, 0.0));
    return frame;
}

CustomPickerKey pickerKeyKind(std::uint16_t keyCode, std::uint32_t modifiers) {
    // Combinations with Control, Option or Command are not picker keys, so they cannot trigger a
    // choice by accident. Shift is let through and matters for Tab alone.
    if (modifiers & (modifierControl | modifierOption | modifierCommand))
        return CustomPickerKey::other;
    switch (keyCode) {
    case KeyCode::returnKey:
    case PickerKeys::keypadEnter:
    case KeyCode::escape: return CustomPickerKey::done;
    case KeyCode::tab: return (modifiers & modifierShift) ? CustomPickerKey::previous : CustomPickerKey::next;
    case KeyCode::k: return CustomPickerKey::keep;
    case PickerKeys::v: return CustomPickerKey::vanish;
    case PickerKeys::u: return CustomPickerKey::undo;
    case PickerKeys::s: return CustomPickerKey::scope;
    case PickerKeys::r: return CustomPickerKey::rest;
    case KeyCode::l: return CustomPickerKey::list;
    default: return CustomPickerKey::other;
    }
}

std::string itemLabel(const std::string& app, const std::string& title) {
    return title.empty() ? app : app + ", " + title;
}

std::string itemSubject(const std::string& app, const std::string& title, const std::string& language) {
    return app + ", " + (title.empty() ? localized("window", language) : title);
}

std::string actionLabel(CustomAction action, bool windowOnly, const std::string& app, const std::string& subject) {
    // For the app-wide scope `subject` is unused, and for the window scope `app` is. The second
    // comma in the Keep text closes off a subject that has one itself, as in "Keep App, title,
    // lit".
    if (!windowOnly)
        return action == CustomAction::keep ? "Keep all " + app + " windows lit" : "Vanish all " + app + " windows";
    return action == CustomAction::keep ? "Keep " + subject + ", lit" : "Vanish " + subject;
}

} // namespace nokto
