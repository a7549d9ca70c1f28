#pragma once

#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QWidget;

namespace nokto::viewtest {

// One thing a person would see cut: a text that does not fit its box, or a film whose picture reaches past what
// is shown of it.
struct CutFault {
    QString where; // the widget's chain of object names (or class names) from the root
    QString text;  // the text line, or "film" for a picture
    QString why;
};

// The texts one widget drew, line by line, as its painter gave them out.
struct DrawnText {
    const QWidget* widget = nullptr;
    QStringList lines;
};

// What a look over a widget tree found.
struct TreeLook {
    std::vector<CutFault> faults;
    std::vector<DrawnText> texts;
};

// Draws every widget under `root` that the root shows, each on its own through a painter that notes what is
// drawn instead of drawing it, and measures every text line with its font's metrics against the box it was
// drawn in (the painter's clip, as a wrapping or aligned text sets it), the widget's own rectangle and, across,
// each ancestor's rectangle up to the root; vertically the ancestors count up to the first scrolling viewport,
// which may hide what lies below its fold. Every widget shown (in part) must lie across within the window and
// each view that holds it: a row pushed a few pixels past the edge is a fault even with all its texts whole.
// A widget `isFilm` names is measured by everything it draws instead:
// its picture must lie within what is shown of it. The films' own inner texts are theirs to crop.
// Qt's own controls (buttons, fields, drop-downs, lists, labels, dialogs) are drawn too: one drawn light, or a
// label whose words hardly stand out of the black, is a fault as well.
TreeLook lookOver(QWidget& root, const std::function<bool(const QWidget&)>& isFilm);

// A fault as one readable line.
QString describe(const CutFault& fault);

} // namespace nokto::viewtest
