#pragma once

class QPalette;
class QString;
class QWidget;

namespace nokto {

// Qt's own controls (push buttons, fields, drop-downs, labels, alerts, the file chooser) drawn in the night look.
// Under a style sheet Qt draws from the application's palette, not the widget's, so the look is given both ways.
namespace NightControls {

// Dark grounds, light words, the accent for selections; dimmed words when disabled.
const QPalette& palette();
// The same look as style sheet rules, for a window whose views carry style sheets of their own.
const QString& styleSheet();
// Gives a window of ours the night look; its child widgets follow it, the windows it opens do not, so each
// alert and dialog is dressed on its own.
void dress(QWidget& window);

} // namespace NightControls

} // namespace nokto
