#pragma once

#include "modes/CustomScene.h"
#include "platform/Geometry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nokto {

// The parts of `rect` on the screen `screen` that no occluder covers; each occluder splits a piece it meets
// into what lies below, above, left and right of their overlap. Screen coordinates.
std::vector<Rect> visiblePieces(const std::vector<Rect>& occluders, const Rect& rect, const Rect& screen);

// Where a window's card goes (always 78 points tall, `width` wide where the screen has room): inside the top
// edge of a large window, above or else below a small one; none when it would leave the screen, meet an
// obstacle or an occluder, or the window is wholly covered.
std::optional<Rect> cardFrame(const std::vector<Rect>& obstacles, const std::vector<Rect>& occluders,
                              const Rect& window, const Rect& screen, double width = 300);

// The controls panel in a screen's visible frame: centred 16 points above its bottom, at most 760 wide,
// leaving room above it for the list panel.
Rect pickerPanelFrame(const Rect& visibleFrame, double heightLimit);
// The controls panel for a content of that height: the panel above, taller where the content needs more
// than it leaves (a small screen), up to 16 points below the top of the visible frame.
Rect controlsPanelFrame(const Rect& visibleFrame, double contentHeight);

// The keys the picker knows.
enum class CustomPickerKey { done, next, previous, keep, vanish, undo, scope, rest, list, other };
CustomPickerKey pickerKeyKind(std::uint16_t keyCode, std::uint32_t modifiers);

// Texts of one offered window: "App, title" (the app alone without a title), the subject of a sentence
// ("App, title", or "App, window"), and what a Keep or Vanish button does in a scope. English, built whole,
// for `localized`.
std::string itemLabel(const std::string& app, const std::string& title);
std::string itemSubject(const std::string& app, const std::string& title, const std::string& language);
std::string actionLabel(CustomAction action, bool windowOnly, const std::string& app, const std::string& subject);

} // namespace nokto
