#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QVBoxLayout;

namespace nokto {

class KitText;

// Small layout helpers of the home page and the tour: stacks measured in logical points at the window's zoom,
// texts of the kit, and a box that paints a rounded shape behind its content.
namespace home {

struct Metrics {
    double zoom = 1;
    // The width the page column gives its content, in logical points.
    double columnWidth = 600;
    int px(double points) const;
};

QVBoxLayout* vstack(QWidget* owner, const Metrics& m, double spacing);
QHBoxLayout* hstack(QWidget* owner, const Metrics& m, double spacing);
// A text of the kit; a wrapping one keeps the height it needs at `wrapWidth` points.
KitText* text(const QString& line, double size, QFont::Weight weight, const QColor& colour, QWidget* parent);
KitText* wrapped(const QString& line, double size, QFont::Weight weight, const QColor& colour, double wrapWidth,
                 const Metrics& m, QWidget* parent);
QString fromStd(const std::string& text);
// The text in the interface language (the shared text table).
QString tr(const std::string& english);

// The look of a framed box: a rounded rectangle (or capsule) filled and stroked inside its edge, with an
// optional soft glow or shadow around it.
struct FrameLook {
    std::optional<QColor> fill;
    QColor stroke = Qt::transparent;
    double strokeWidth = 0;
    double radius = 0;
    bool capsule = false;
    QColor glow = Qt::transparent;
    double glowRadius = 0;
    double glowOffsetY = 0;
    // Room left around the shape for the glow, in points; the owner's layout keeps its content inside it.
    double outset = 0;
};

class FrameBox : public QWidget {
public:
    FrameBox(FrameLook look, const Metrics& m, QWidget* parent = nullptr);
    const FrameLook& look() const { return m_look; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    FrameLook m_look;
    double m_zoom;
};

} // namespace home
} // namespace nokto
