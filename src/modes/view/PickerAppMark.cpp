// The app mark of the window picker's rows and map tiles.
#include "modes/view/PickerAppMark.h"

#include "ui/NightFont.h"
#include "ui/NightPalette.h"

#include <QCache>
#include <QPainterPath>
#include <QPixmap>

namespace nokto {

namespace {

// The icons by file, for the life of the process; an empty picture marks a file that does not load, so each
// file is read once however often the picker draws.
const QPixmap& iconAt(const std::string& path) {
    static QCache<QString, QPixmap> cache(64);
    const QString key = QString::fromStdString(path);
    if (const QPixmap* cached = cache.object(key))
        return *cached;
    auto* icon = new QPixmap;
    icon->load(key);
    cache.insert(key, icon);
    return *icon;
}

void drawInitialPlate(QPainter& painter, const QRectF& at, const PickerItem& item, double plateRadius) {
    QPainterPath plate;
    plate.addRoundedRect(at, plateRadius, plateRadius);
    painter.fillPath(plate, NightPalette::white(0.85));
    painter.setPen(Qt::black);
    painter.setFont(nightFont(at.height() * 0.6, QFont::DemiBold));
    painter.drawText(at, Qt::AlignCenter, QString::fromStdString(item.app).left(1).toUpper());
}

} // namespace

void drawPickerAppMark(QPainter& painter, const QRectF& at, const PickerItem& item, double plateRadius) {
    const QPixmap* icon = item.iconPath.empty() ? nullptr : &iconAt(item.iconPath);
    if (!icon || icon->isNull()) {
        drawInitialPlate(painter, at, item, plateRadius);
        return;
    }
    // Scaled into the square keeping its shape, centred.
    const QSizeF fitted = QSizeF(icon->size()).scaled(at.size(), Qt::KeepAspectRatio);
    const QRectF target(at.center().x() - fitted.width() / 2, at.center().y() - fitted.height() / 2, fitted.width(),
                        fitted.height());
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(target, *icon, QRectF(icon->rect()));
    painter.restore();
}

} // namespace nokto
