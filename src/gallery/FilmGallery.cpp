/*
 * Renders each film straight to images, with no widget involved, and returns the names of the
 * files that were really written.
 */
#include "gallery/FilmGallery.h"

#include "common/Localization.h"
#include "films/view/FilmPainter.h"

#include <QDir>

namespace nokto {

namespace {

QString kindName(ModeFilmKind kind) {
    const std::string_view raw = rawValue(kind);
    return QString::fromUtf8(raw.data(), qsizetype(raw.size()));
}

bool save(const QImage& image, const QString& folder, const QString& name, QStringList& written) {
    // The name is added only after a successful save; a failed picture is left out and the run
    // goes on.
    if (!image.save(QDir(folder).filePath(name)))
        return false;
    written << name;
    return true;
}

} // namespace

QStringList FilmGallery::writeRenders(const QString& folder) {
    QDir().mkpath(folder);
    QStringList written;
    const std::string language = uiLanguageCode();
    for (ModeFilmKind kind : allModeFilmKinds) {
        const double length = filmLength(kind);
        save(FilmPainter::render(kind, 640, 400, 2, filmPosterTime(kind), language), folder,
             QStringLiteral("film-%1-poster.png").arg(kindName(kind)), written);
        for (double share : {0.1, 0.35, 0.6, 0.85}) {
            // The shares scale with the film's length: for 12 seconds, 0.35 gives 4.2, and two
            // fixed decimals make the name end in "-4.20.png".
            const double t = share * length;
            save(FilmPainter::render(kind, 640, 400, 2, t, language), folder,
                 QStringLiteral("film-%1-%2.png").arg(kindName(kind)).arg(t, 0, 'f', 2), written);
        }
    }
    return written;
}

} // namespace nokto
