#pragma once

#include "ui/KitView.h"

#include <QColor>
#include <QFont>

namespace nokto {

// A painted line (or paragraph) of text in the night font: size in logical pixels, weight, colour, and how
// it fits: one line elided at an edge or in the middle, or wrapped onto as many lines as it needs.
class KitText : public KitView {
public:
    enum class Fit { oneLine, elideRight, elideMiddle, wrap };
    KitText(const QString& text, double pixelSize, QFont::Weight weight, const QColor& colour, QWidget* parent = nullptr);

    void setText(const QString& text);
    void setColour(const QColor& colour);
    void setFit(Fit fit);
    void setLetterSpacing(double points) { m_letterSpacing = points; }
    void setOpacity(double opacity) { m_opacity = opacity; }
    void setHeading(bool heading) { m_heading = heading; }
    // A wrapped paragraph's lines centred instead of starting at the leading edge.
    void setCentred(bool centred) { m_centred = centred; }
    const QString& text() const { return m_text; }
    const QColor& colour() const { return m_colour; }

    bool hasHeightForWidth() const override { return m_fit == Fit::wrap; }
    // A wrapped text needs only its longest word across, an elided one nothing: the layouts may narrow them.
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;
    AccessibleKind accessibleKind() const override { return m_heading ? AccessibleKind::heading : AccessibleKind::text; }

protected:
    QSizeF idealSize() const override;
    void paint(QPainter& p, const QSizeF& size) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QFont font() const;

    QString m_text;
    double m_size;
    QFont::Weight m_weight;
    QColor m_colour;
    Fit m_fit = Fit::oneLine;
    double m_letterSpacing = 0;
    double m_opacity = 1;
    bool m_heading = false;
    bool m_centred = false;
};

} // namespace nokto
