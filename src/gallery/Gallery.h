#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QWidget;

namespace nokto {

// The states every component of the kit is drawn in.
enum class GalleryState { rest, hover, pressed, selected, disabled, plain, immersed, compact };
QString galleryStateName(GalleryState state);

// One component of the gallery: its name and how to make it, selected or not.
struct GalleryEntry {
    QString name;
    std::function<QWidget*(bool selected, QWidget* parent)> make;
};

// Every component of the view kit, each made in a small host window with the night backdrop.
class Gallery {
public:
    static const std::vector<GalleryEntry>& entries();

    // A host holding the component in the state, laid out and ready to draw (not on screen).
    static QWidget* makeHost(const GalleryEntry& entry, GalleryState state);
    // Writes "<component>-<state>.png" for every component and state into `folder`; the names written.
    static QStringList writeRenders(const QString& folder);

    // The live window of the x11 test: a switch, chips, a ruler and a card; reports its changes on standard
    // output ("switch on", "chips 15") and where its targets are ("target switch X Y W H" in screen pixels).
    static QWidget* makeLiveWindow();
    // Prints where the live window's switch and chips are, then "ready".
    static void reportTargets(QWidget* window);
};

} // namespace nokto
