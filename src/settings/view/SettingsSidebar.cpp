// The sidebar: brand, collapse toggle, page rows and the rested-time card.
#include "settings/view/SettingsSidebar.h"

#include "common/Localization.h"
#include "common/SettingsTable.h"
#include "settings/SettingsModel.h"
#include "settings/view/SettingsPages.h"
#include "settings/view/SidebarRestedCard.h"
#include "ui/KitText.h"
#include "ui/Localizable.h"
#include "ui/NightFont.h"
#include "ui/NightPalette.h"
#include "ui/NoktoMark.h"
#include "ui/SettingsButton.h"
#include "ui/Symbols.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace nokto {

namespace {

// Both strings point at literals, so the copy each row keeps stays valid for the whole run. The
// title is the lookup text for translation and is translated where it is used.
struct SidebarEntry {
    Page page;
    const char* title;
    const char* glyph; // drawn small where the kit has no symbol of that name
};

// Array order is screen order: the constructor adds one row per entry, these first and settingRows
// below the second caption or the rule.
constexpr SidebarEntry modeRows[] = {{Page::home, "Home", "⌂"},
                                     {Page::work, "Work Focus", "◎"},
                                     {Page::custom, "Custom", "❐"},
                                     {Page::follow, "Follow the mouse", "➚"},
                                     {Page::lit, "What stays lit", "☀"}};
constexpr SidebarEntry settingRows[] = {
    {Page::effects, "Going dark", "✦"}, {Page::alerts, "Alerts", "♪"}, {Page::more, "More", "☰"}};

// One page row: the glyph and title (or the glyph alone when compact) on a rounded plate when selected.
class SidebarRow final : public SettingsButton {
public:
    // Selection, compact form and plain look are fixed here and have no setters, so a row shows a
    // different state only when a new row is built.
    SidebarRow(const SidebarEntry& entry, bool selected, bool compact, bool plain, std::function<void()> action,
               QWidget* parent)
        : SettingsButton(std::move(action), parent), m_entry(entry), m_selected(selected), m_compact(compact),
          m_plain(plain) {
        const QString title = localizable(entry.title);
        setAccessibleName(title);
        // The object name comes from the page's raw value and not from its title, so it stays the
        // same in any interface language.
        setObjectName(QStringLiteral("settings.") + QString::fromUtf8(rawValue(entry.page).data()));
        // The full row paints its title, so the tooltip is left empty there. The compact row
        // paints the glyph alone and needs the tooltip to name the page.
        setToolTip(compact ? QString::fromStdString(localized(entry.title, uiLanguageCode())) : QString());
        setCursor(Qt::PointingHandCursor);
        QSizePolicy policy = sizePolicy();
        // The policy has to agree with hasHeightForWidth(): a full row may wrap its title and
        // grow, while a compact row has a fixed ideal height.
        policy.setHeightForWidth(!compact);
        setSizePolicy(policy);
    }
    bool accessibleSelected() const override { return m_selected; }
    bool hasHeightForWidth() const override { return !m_compact; }
    // The layout passes scaled pixels, but rowHeight() works in unscaled units, so the width is
    // divided by the scale and the result multiplied back. Rounding up keeps the last text line
    // whole: a height of 31 at scale 1.25 gives 38.75, returned as 39.
    int heightForWidth(int width) const override { return int(std::ceil(rowHeight(width / scale()) * scale())); }

protected:
    QSizeF idealSize() const override { return m_compact ? QSizeF(36, 32) : QSizeF(190, rowHeight(190)); }
    void paintFace(QPainter& p, const QSizeF& size) override {
        // The half-unit inset keeps a pen of width 1, which straddles the path, inside the widget.
        const QRectF plate(0.5, 0.5, size.width() - 1, size.height() - 1);
        if (m_selected) {
            p.setPen(QPen(m_plain ? QColor(Qt::white) : NightPalette::white(0.14), m_plain ? 1.5 : 1));
            p.setBrush(NightPalette::white(m_plain ? 0.18 : 0.09));
            p.drawRoundedRect(plate, 9, 9);
        }
        const QColor iconColour = m_selected ? NightPalette::text() : NightPalette::textTertiary();
        const QFont::Weight weight = m_selected ? QFont::DemiBold : QFont::Normal;
        p.setPen(iconColour);
        if (m_compact) {
            p.setFont(nightFont(13.5, weight));
            p.drawText(plate, Qt::AlignCenter, QString::fromUtf8(m_entry.glyph));
            return;
        }
        p.setFont(nightFont(12.5, weight));
        p.drawText(QRectF(10, 0, 18, size.height()), Qt::AlignCenter, QString::fromUtf8(m_entry.glyph));
        // The pen is set again because an unselected title is a step brighter than its glyph. In a
        // selected row both use the same colour.
        p.setPen(m_selected ? NightPalette::text() : NightPalette::textSecondary());
        // The text starts at 37 and stops 10 short of the right edge, which is the 47 that
        // rowHeight() subtracts. Change both together, or the measured wrapping will differ from
        // the painted one.
        p.drawText(QRectF(37, 0, size.width() - 47, size.height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap,
                   localizable(m_entry.title));
    }

private:
    // A title longer than the row wraps onto a second line and the row grows to hold it.
    double rowHeight(double width) const {
        // Measuring uses the selected row's heavier weight even for an unselected row, so
        // selecting a page does not change the row's height.
        const QFontMetricsF metrics(nightFont(12.5, QFont::DemiBold));
        // The box is practically endless downwards, so the wrapped height is not cut off. The
        // lower bound of 1 keeps the width positive for rows narrower than 48.
        const QRectF box(0, 0, std::max(1.0, width - 47), 1e6);
        const double text = metrics.boundingRect(box, Qt::TextWordWrap, localizable(m_entry.title)).height();
        // Twelve units of air are added around the text, with a floor of 31: a text height of 15
        // gives 27 and becomes 31, while 30 gives 42.
        return std::max(31.0, std::ceil(text + 12));
    }

    SidebarEntry m_entry;
    bool m_selected;
    bool m_compact;
    bool m_plain;
};

// The collapse toggle: a small framed sidebar drawing.
class SidebarToggle final : public SettingsButton {
public:
    // The label names what a click will do, not the present state, so the compact sidebar's toggle
    // reads "Expand sidebar".
    SidebarToggle(bool compact, bool plain, std::function<void()> action, QWidget* parent)
        : SettingsButton(std::move(action), parent), m_plain(plain) {
        const char* title = compact ? "Expand sidebar" : "Collapse sidebar";
        setToolTip(QString::fromStdString(localized(title, uiLanguageCode())));
        // This reads the tooltip back, so it must come after setToolTip() or the accessible name
        // would be empty.
        setAccessibleName(toolTip());
        setObjectName("settings.sidebar.toggle");
    }

protected:
    QSizeF idealSize() const override { return {26, 24}; }
    void paintFace(QPainter& p, const QSizeF&) override {
        p.setPen(QPen(m_plain ? NightPalette::white(0.6) : NightPalette::fill(), 0.75));
        p.setBrush(NightPalette::white(0.05));
        // The drawing uses fixed coordinates that fit the 26 by 24 of idealSize(). A change to
        // that size needs new numbers here and below.
        p.drawRoundedRect(QRectF(0.5, 0.5, 25, 23), 6, 6);
        p.setPen(QPen(NightPalette::textSecondary(), 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(7, 7, 12, 10), 2, 2);
        p.drawLine(QPointF(11, 7), QPointF(11, 17));
    }

private:
    bool m_plain;
};

} // namespace

// Zoom, compact form, plain look and current page are read once, and nothing here subscribes to
// them, so a later change appears when the sidebar is built anew. The rested card differs: it
// observes the statistics itself.
SettingsSidebar::SettingsSidebar(SettingsViewContext& context, SettingsPages& pages, QWidget* parent)
    : QWidget(parent) {
    SettingsModel& model = context.model;
    Defaults& defaults = context.defaults;
    const double zoom = pages.layout().zoom;
    // Converts design points to whole pixels, with halves rounded away from zero: 14 points at
    // zoom 1.25 are 17.5 and become 18.
    auto px = [zoom](double points) { return int(std::lround(points * zoom)); };
    const bool compact = settings::sidebarCompact.read(defaults);
    const bool plain = model.plain;
    const bool blackStage = pages.blackStage();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The click reads the setting afresh and writes its opposite. The lambda refers to the
    // Defaults object itself, so it works after the constructor returns, provided that object
    // outlives the sidebar.
    auto toggle = [&defaults] { settings::sidebarCompact.write(defaults, !settings::sidebarCompact.read(defaults)); };
    if (compact) {
        auto* header = new QVBoxLayout;
        header->setContentsMargins(0, px(36), 0, px(12));
        header->setSpacing(px(10));
        header->addWidget(new NoktoMark(20, this), 0, Qt::AlignHCenter);
        header->addWidget(new SidebarToggle(true, plain, toggle, this), 0, Qt::AlignHCenter);
        layout->addLayout(header);
    } else {
        auto* header = new QHBoxLayout;
        header->setContentsMargins(px(14), px(38), px(14), px(14));
        header->setSpacing(px(8));
        header->addWidget(new NoktoMark(18, this));
        header->addWidget(new KitText("Nokto", 14.5, QFont::DemiBold, NightPalette::text(), this));
        header->addStretch(1);
        header->addWidget(new SidebarToggle(false, plain, toggle, this));
        layout->addLayout(header);
    }
    auto caption = [&](const char* words, double top) {
        auto* label = new KitText(localizable(words), 9.5, QFont::DemiBold, NightPalette::textTertiary(), this);
        label->setLetterSpacing(1.1);
        auto* box = new QHBoxLayout;
        box->setContentsMargins(px(18), px(top), px(18), px(5));
        box->addWidget(label);
        layout->addLayout(box);
    };
    auto addRow = [&](const SidebarEntry& entry) {
        // The action keeps the page by value and the model by reference, so the model must outlive
        // the row.
        auto* row = new SidebarRow(entry, model.page() == entry.page, compact, plain,
                                   [&model, page = entry.page] { model.setPage(page); }, this);
        auto* box = new QHBoxLayout;
        box->setContentsMargins(compact ? 0 : px(10), px(1), compact ? 0 : px(10), px(1));
        // An empty alignment lets a full row fill the column's width, while a compact row keeps
        // its ideal width and is centred.
        box->addWidget(row, 0, compact ? Qt::AlignHCenter : Qt::Alignment());
        layout->addLayout(box);
    };
    if (!compact)
        caption("MODES", 0);
    for (const SidebarEntry& entry : modeRows)
        addRow(entry);
    if (compact) {
        auto* rule = new QWidget(this);
        // At a small zoom such as 0.4 the rounded height would be 0 and the rule would vanish,
        // hence the minimum of one pixel.
        rule->setFixedSize(px(24), std::max(1, px(1)));
        const QColor colour = plain ? NightPalette::white(0.35) : blackStage ? QColor(Qt::transparent) : NightPalette::fillFaint();
        // The name includes the alpha channel. The default form drops it and would turn a faint or
        // transparent rule opaque.
        rule->setStyleSheet(QString("background: %1;").arg(colour.name(QColor::HexArgb)));
        layout->addSpacing(px(8));
        layout->addWidget(rule, 0, Qt::AlignHCenter);
        layout->addSpacing(px(8));
    } else {
        caption("SETTINGS", 14);
    }
    for (const SidebarEntry& entry : settingRows)
        addRow(entry);
    // The stretch takes the spare height and pushes the card to the foot. The spacing after it
    // keeps a gap when no height is spare.
    layout->addStretch(1);
    layout->addSpacing(px(12));
    SidebarRestedCard::Options options;
    options.compact = compact;
    options.plain = plain;
    options.oledImmersed = blackStage;
    options.reduceMotion = pages.layout().reduceMotion;
    options.scrolls = true;
    // The tour button is made without a parent because the card adopts it as its own child.
    auto* card = new SidebarRestedCard(model.stats(), options, pages.tourButton(pages.tourHighlight(), nullptr), this);
    auto* foot = new QHBoxLayout;
    foot->setContentsMargins(px(compact ? 6 : 10), 0, px(compact ? 6 : 10), px(14));
    foot->addWidget(card);
    layout->addLayout(foot);
}

} // namespace nokto
