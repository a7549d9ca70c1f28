#include "views/TextFitCheck.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDialog>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace nokto::viewtest {

namespace {

// Half a pixel of antialiasing either way, and the rounding of a layout to whole pixels.
constexpr double slack = 1.0;

// A line of text as the painter gave it out, in the drawing widget's pixels, with the clip it was drawn under.
struct NotedLine {
    QString text;
    QRectF box;
    std::optional<QRectF> clip;
};

// A paint engine that draws nothing and notes where text lines and any ink would go.
class NotingEngine final : public QPaintEngine {
public:
    NotingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    std::vector<NotedLine> lines;
    QRectF ink;

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    Type type() const override { return QPaintEngine::User; }

    void drawPixmap(const QRectF& r, const QPixmap&, const QRectF&) override { note(r); }
    void drawImage(const QRectF& r, const QImage&, const QRectF&, Qt::ImageConversionFlags) override { note(r); }
    void drawTiledPixmap(const QRectF& r, const QPixmap&, const QPointF&) override { note(r); }
    void drawPath(const QPainterPath& path) override { note(path.controlPointRect()); }
    void drawRects(const QRectF* rects, int count) override {
        for (int i = 0; i < count; ++i)
            note(rects[i]);
    }
    void drawEllipse(const QRectF& r) override { note(r); }
    void drawLines(const QLineF* lines, int count) override {
        for (int i = 0; i < count; ++i)
            note(QRectF(lines[i].p1(), lines[i].p2()).normalized());
    }
    void drawPoints(const QPointF* points, int count) override {
        for (int i = 0; i < count; ++i)
            note(QRectF(points[i], QSizeF(0, 0)));
    }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode) override {
        QPolygonF polygon;
        for (int i = 0; i < count; ++i)
            polygon << points[i];
        note(polygon.boundingRect());
    }

    void drawTextItem(const QPointF& at, const QTextItem& item) override {
        const QString text = item.text();
        // A wrapped line keeps the space it broke at; the space draws nothing.
        QString shown = text;
        while (!shown.isEmpty() && shown.back().isSpace())
            shown.chop(1);
        if (shown.isEmpty())
            return;
        const double width = shown.size() == text.size() ? item.width()
                                                         : QFontMetricsF(item.font()).horizontalAdvance(shown);
        const QRectF box(at.x(), at.y() - item.ascent(), width, item.ascent() + item.descent());
        const QTransform toDevice = painter()->combinedTransform();
        NotedLine line{shown, toDevice.mapRect(box), std::nullopt};
        if (painter()->hasClipping())
            line.clip = toDevice.mapRect(painter()->clipBoundingRect());
        note(box);
        lines.push_back(line);
    }

private:
    void note(const QRectF& logical) {
        QRectF device = painter()->combinedTransform().mapRect(logical);
        if (painter()->hasClipping())
            device &= painter()->combinedTransform().mapRect(painter()->clipBoundingRect());
        if (!device.isEmpty() || device.width() > 0 || device.height() > 0)
            ink |= device;
    }
};

class NotingDevice final : public QPaintDevice {
public:
    explicit NotingDevice(QSize size) : m_size(size) {}
    QPaintEngine* paintEngine() const override { return &m_engine; }
    NotingEngine& engine() { return m_engine; }

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth: return m_size.width();
        case PdmHeight: return m_size.height();
        case PdmWidthMM: return int(std::lround(m_size.width() * 25.4 / 96));
        case PdmHeightMM: return int(std::lround(m_size.height() * 25.4 / 96));
        case PdmNumColors: return 0;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QSize m_size;
    mutable NotingEngine m_engine;
};

QString nameOf(const QWidget& widget) {
    if (!widget.objectName().isEmpty())
        return widget.objectName();
    QString type = QString::fromLatin1(typeid(widget).name());
    return type;
}

QString chainOf(const QWidget& widget, const QWidget& root) {
    QStringList names;
    for (const QWidget* w = &widget; w && w != &root; w = w->parentWidget())
        if (!w->objectName().isEmpty() || w == &widget)
            names.prepend(nameOf(*w));
    return names.join(" / ");
}

bool isScrollViewport(const QWidget& widget) { return widget.objectName() == QLatin1String("qt_scrollarea_viewport"); }

// What of `widget` its ancestors show, in its own pixels: across up to the root, down to the first scrolling
// viewport.
QRectF shownPart(const QWidget& widget, const QWidget& root) {
    QRectF shown(QPointF(0, 0), QSizeF(widget.size()));
    bool vertical = true;
    for (const QWidget* a = widget.parentWidget(); a; a = a->parentWidget()) {
        if (isScrollViewport(*a))
            vertical = false;
        const QRectF r(QPointF(widget.mapFrom(a, QPoint(0, 0))), QSizeF(a->size()));
        shown.setLeft(std::max(shown.left(), r.left()));
        shown.setRight(std::min(shown.right(), r.right()));
        if (vertical) {
            shown.setTop(std::max(shown.top(), r.top()));
            shown.setBottom(std::min(shown.bottom(), r.bottom()));
        }
        if (a == &root)
            break;
    }
    return shown;
}

bool within(const QRectF& inner, const QRectF& outer) {
    return inner.left() >= outer.left() - slack && inner.right() <= outer.right() + slack &&
           inner.top() >= outer.top() - slack && inner.bottom() <= outer.bottom() + slack;
}

QString sides(const QRectF& inner, const QRectF& outer) {
    QStringList cut;
    if (inner.left() < outer.left() - slack)
        cut << QStringLiteral("left");
    if (inner.right() > outer.right() + slack)
        cut << QStringLiteral("right by %1 px").arg(inner.right() - outer.right(), 0, 'f', 1);
    if (inner.top() < outer.top() - slack)
        cut << QStringLiteral("top");
    if (inner.bottom() > outer.bottom() + slack)
        cut << QStringLiteral("bottom by %1 px").arg(inner.bottom() - outer.bottom(), 0, 'f', 1);
    return cut.join(", ");
}

bool underFilm(const QWidget& widget, const QWidget& root, const std::function<bool(const QWidget&)>& isFilm) {
    for (const QWidget* a = widget.parentWidget(); a && a != &root; a = a->parentWidget())
        if (isFilm(*a))
            return true;
    return false;
}

void lookAtText(const QWidget& widget, const QWidget& root, const std::vector<NotedLine>& lines,
                std::vector<CutFault>& faults) {
    const QRectF own(QPointF(0, 0), QSizeF(widget.size()));
    const QRectF shown = shownPart(widget, root);
    for (const NotedLine& line : lines) {
        QString why;
        if (line.clip && !within(line.box, *line.clip))
            why = QStringLiteral("cut by its box at the ") + sides(line.box, *line.clip);
        else if (!within(line.box, own))
            why = QStringLiteral("past its view at the ") + sides(line.box, own);
        else if (!within(line.box, shown))
            why = QStringLiteral("past the window at the ") + sides(line.box, shown);
        if (!why.isEmpty())
            faults.push_back({chainOf(widget, root), line.text, why});
    }
}

// A view reaching past the window's sides, or past the sides of a view that holds it, shows cut at its edge;
// the text check alone misses a row of controls pushed out by a few pixels.
void lookAtWidth(const QWidget& widget, const QWidget& root, std::vector<CutFault>& faults) {
    const QRectF own(QPointF(0, 0), QSizeF(widget.size()));
    const QRectF shown = shownPart(widget, root);
    // Wholly outside, it is not seen at all: a carousel's cards beside the one in front.
    if ((own.left() >= shown.left() - slack && own.right() <= shown.right() + slack) || shown.width() <= 0)
        return;
    QStringList cut;
    if (own.left() < shown.left() - slack)
        cut << QStringLiteral("left by %1 px").arg(shown.left() - own.left(), 0, 'f', 1);
    if (own.right() > shown.right() + slack)
        cut << QStringLiteral("right by %1 px").arg(own.right() - shown.right(), 0, 'f', 1);
    faults.push_back({chainOf(widget, root), QStringLiteral("view %1 px wide").arg(widget.width()),
                      QStringLiteral("past the window at the ") + cut.join(", ")});
}

// Qt's own controls, drawn by its style from the widget's palette rather than by our kit. A label showing a
// picture (an alert's icon) is the picture's colours, not the look's.
bool isQtControl(const QWidget& widget) {
    if (const auto* label = qobject_cast<const QLabel*>(&widget); label && !label->pixmap().isNull())
        return false;
    return qobject_cast<const QAbstractButton*>(&widget) || qobject_cast<const QLineEdit*>(&widget) ||
           qobject_cast<const QComboBox*>(&widget) || qobject_cast<const QAbstractSpinBox*>(&widget) ||
           qobject_cast<const QAbstractItemView*>(&widget) || qobject_cast<const QLabel*>(&widget) ||
           qobject_cast<const QDialog*>(&widget);
}

double luminance(QRgb pixel) { return (0.2126 * qRed(pixel) + 0.7152 * qGreen(pixel) + 0.0722 * qBlue(pixel)) / 255; }

// A control of Qt's in the dark window must be drawn dark, and a label's text must stand out of it: a light
// box or black words on the black read as pieces of another program.
void lookAtQtControl(QWidget& widget, const QWidget& root, std::vector<CutFault>& faults) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    // A label draws no ground of its own unless it fills it: its words stand on the window's black.
    const bool ground = !qobject_cast<const QLabel*>(&widget) || widget.autoFillBackground();
    widget.render(&image, QPoint(), QRegion(),
                  ground ? QWidget::DrawWindowBackground | QWidget::DrawChildren : QWidget::DrawChildren);
    long light = 0;
    double brightest = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const double l = luminance(image.pixel(x, y));
            light += l > 0.6 ? 1 : 0;
            brightest = std::max(brightest, l);
        }
    const auto* label = qobject_cast<const QLabel*>(&widget);
    const QString text = label ? label->text() : QString();
    if (light > 0.35 * image.width() * image.height())
        faults.push_back({chainOf(widget, root), text, QStringLiteral("drawn light, in the look of another program")});
    else if (label && !text.trimmed().isEmpty() && brightest < 0.25)
        faults.push_back({chainOf(widget, root), text, QStringLiteral("dark words on the dark window")});
}

} // namespace

TreeLook lookOver(QWidget& root, const std::function<bool(const QWidget&)>& isFilm) {
    TreeLook look;
    QList<QWidget*> widgets = root.findChildren<QWidget*>();
    widgets.prepend(&root);
    for (QWidget* widget : widgets) {
        if (widget != &root && !widget->isVisibleTo(&root))
            continue;
        if (widget->width() <= 0 || widget->height() <= 0 || underFilm(*widget, root, isFilm))
            continue;
        if (widget != &root)
            lookAtWidth(*widget, root, look.faults);
        if (isQtControl(*widget))
            lookAtQtControl(*widget, root, look.faults);
        NotingDevice device(widget->size());
        widget->render(&device, QPoint(), QRegion(), QWidget::RenderFlags());
        const NotingEngine& engine = device.engine();
        if (isFilm(*widget)) {
            const QRectF shown = shownPart(*widget, root);
            if (!engine.ink.isEmpty() && !within(engine.ink, shown))
                look.faults.push_back({chainOf(*widget, root), QStringLiteral("film"),
                                       QStringLiteral("picture cut at the ") + sides(engine.ink, shown)});
            continue;
        }
        if (engine.lines.empty())
            continue;
        DrawnText drawn{widget, {}};
        for (const NotedLine& line : engine.lines)
            drawn.lines << line.text;
        look.texts.push_back(drawn);
        lookAtText(*widget, root, engine.lines, look.faults);
    }
    return look;
}

QString describe(const CutFault& fault) {
    return QStringLiteral("%1: \"%2\" %3").arg(fault.where, fault.text, fault.why);
}

} // namespace nokto::viewtest
