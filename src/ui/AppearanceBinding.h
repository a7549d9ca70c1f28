#pragma once

#include <functional>

class QWidget;

namespace nokto {

class Appearance;

// Hands the desktop's appearance preferences to a window's views: `plain` from the caller's test (the
// program's `prefersPlainSurfaces`) and Reduce Motion from the flags, written on `root` now and again at every
// change notice, for as long as `root` lives.
void bindAppearance(QWidget* root, Appearance& appearance, std::function<bool()> prefersPlain);

} // namespace nokto
