/*
 * Builds a wrapping row of links: the first starts the guided tour, and the others each switch the
 * model to a page. The highlight flag is read once during construction and decides both the tour
 * link's capsule and the dimming of the page links, so a change of it needs a new strip. The links
 * refer to the model directly, which must outlive them.
 */
#include "settings/view/TourLinkStrip.h"

#include "common/Localization.h"
#include "settings/GuidedTour.h"
#include "settings/Page.h"
#include "settings/SettingsModel.h"
#include "settings/view/PageTitleText.h"
#include "ui/Flow.h"
#include "ui/NightPalette.h"
#include "ui/ToolbarLink.h"

#include <QPainter>

namespace nokto {

namespace {

// A toolbar link that can stand out on an accent capsule, or step back to a lower opacity.
class StripLink final : public ToolbarLink {
public:
    StripLink(const QString& title, bool highlighted, double opacity, std::function<void()> action, QWidget* parent)
        : ToolbarLink(title, std::move(action), parent), m_highlighted(highlighted), m_opacity(opacity) {}

protected:
    double groupOpacity() const override { return m_opacity; }
    QSizeF idealSize() const override {
        const QSizeF text = ToolbarLink::idealSize();
        // The capsule needs 10 units on either side of the text, so a link 80 wide becomes 100.
        // The height stays the same.
        return m_highlighted ? QSizeF(text.width() + 2 * horizontalPadding, text.height()) : text;
    }
    void paintFace(QPainter& p, const QSizeF& size) override {
        if (m_highlighted) {
            // The inset is half the pen's width, which keeps the outline inside the widget.
            const QRectF capsule(0.75, 0.75, size.width() - 1.5, size.height() - 1.5);
            p.setPen(QPen(NightPalette::accentPale(), 1.5));
            QColor fill = NightPalette::accent();
            fill.setAlphaF(0.22f);
            p.setBrush(fill);
            p.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
        }
        // The text is painted last so that the capsule's fill lies beneath it.
        ToolbarLink::paintFace(p, size);
    }

private:
    static constexpr double horizontalPadding = 10;
    bool m_highlighted;
    double m_opacity;
};

QString tourTitle() {
    // Matching the lower-cased start covers regional codes such as "es-MX" too. Codes that don't
    // match get the English title.
    return QString::fromStdString(uiLanguageCode()).toLower().startsWith("es") ? QStringLiteral("Hacer un recorrido")
                                                                               : QStringLiteral("Take a tour");
}

} // namespace

TourLinkStrip::TourLinkStrip(SettingsModel& model, bool tourHighlight, QWidget* parent) : QWidget(parent) {
    setObjectName("settings.tourLinks");
    auto* flow = new Flow(12, this);
    auto* tour = new StripLink(tourTitle(), tourHighlight, 1, [&model] { model.startTour(GuidedTourStep::screens); },
                               this);
    tour->setObjectName("tour.replay");
    tour->setCursor(Qt::PointingHandCursor);
    flow->addWidget(tour);
    for (const Page page : {Page::effects, Page::alerts, Page::more}) {
        // The page is captured by value because the loop variable is gone by the time of a click.
        auto* link = new StripLink(pageTitleText(page), false, tourHighlight ? 0.45 : 1,
                                   [&model, page] { model.setPage(page); }, this);
        const std::string_view raw = rawValue(page);
        link->setObjectName(QStringLiteral("settings.") + QString::fromUtf8(raw.data(), qsizetype(raw.size())));
        link->setCursor(Qt::PointingHandCursor);
        flow->addWidget(link);
    }
}

} // namespace nokto
