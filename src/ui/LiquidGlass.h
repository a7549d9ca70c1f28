#pragma once

#include <QColor>
#include <QRectF>

#include <optional>

class QPainter;

namespace nokto {

struct EnvironmentValues;

// The surface of capsule-shaped controls. The desktop offers no glass material here, so it is always the
// flat fallback: a capsule filled with `fallback` (the tint is then not used).
void paintLiquidGlass(QPainter& p, const QRectF& rect, std::optional<QColor> tint, const QColor& fallback, bool plain,
                      const EnvironmentValues& env);

} // namespace nokto
