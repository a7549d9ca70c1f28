#pragma once

class QWidget;

namespace nokto {

// Dims content outside the guided tour's focus: while dimmed it is drawn at opacity 0.14 (0.22 when the
// environment is plain), with saturation 0.15, and neither it nor anything inside it takes clicks or hovering,
// which pass to what lies below. Undimmed it is drawn unchanged. All three change together.
void setTourDimmed(QWidget* content, bool dimmed);
bool isTourDimmed(const QWidget* content);

} // namespace nokto
