// The gallery of the view kit. `--out DIR` writes a PNG of every component in every state into DIR;
// `--show` opens the live window (a switch, chips, a ruler and a card, drawn with the desktop's appearance
// preferences) and reports on standard output where its controls are and what they change to; `--show-orb`
// opens the orb button over the sky and reports where it is and each change of its title.
#include "backends/linux/LinuxAppearance.h"
#include "gallery/Gallery.h"
#include "gallery/HeroGallery.h"
#include "ui/AppearanceBinding.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <memory>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int out = int(args.indexOf(QStringLiteral("--out")));
    if (out > 0 && out + 1 < args.size()) {
        const QStringList written = nokto::Gallery::writeRenders(args[out + 1]);
        std::printf("gallery: wrote %lld images to %s\n", static_cast<long long>(written.size()),
                    args[out + 1].toUtf8().constData());
        return written.isEmpty() ? 1 : 0;
    }
    if (args.contains(QStringLiteral("--show"))) {
        nokto::LinuxAppearance appearance;
        std::unique_ptr<QWidget> window(nokto::Gallery::makeLiveWindow());
        nokto::bindAppearance(window.get(), appearance,
                              [&appearance] { return appearance.flags().asksForPlainSurfaces(); });
        window->show();
        QTimer::singleShot(500, window.get(), [&window] { nokto::Gallery::reportTargets(window.get()); });
        return app.exec();
    }
    if (args.contains(QStringLiteral("--show-orb"))) {
        std::unique_ptr<QWidget> window(nokto::HeroGallery::makeOrbWindow());
        window->show();
        QTimer::singleShot(500, window.get(), [&window] { nokto::HeroGallery::reportOrbTarget(window.get()); });
        return app.exec();
    }
    std::fprintf(stderr, "usage: nokto_gallery --out DIR | --show | --show-orb\n");
    return 2;
}
