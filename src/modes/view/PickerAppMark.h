#pragma once

#include "modes/WindowPickerModel.h"

#include <QPainter>
#include <QRectF>

namespace nokto {

// Draws a picker item's app mark into `at`: the app's icon when its file loads, else the app's initial on a
// small rounded plate with corners of `plateRadius`.
void drawPickerAppMark(QPainter& painter, const QRectF& at, const PickerItem& item, double plateRadius);

} // namespace nokto
