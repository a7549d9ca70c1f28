#include "films/view/EffectDetailPanel.h"

#include "common/Localization.h"
#include "films/EffectSliderModel.h"
#include "films/PreviewPlayback.h"
#include "ui/Flow.h"
#include "ui/KitText.h"
#include "ui/KitView.h"
#include "ui/NightFont.h"
#include "ui/NightPalette.h"
#include "ui/PillButton.h"
#include "ui/Symbols.h"

#include <QFontMetricsF>

#include <cmath>
#include <QPainter>
#include <QVBoxLayout>

namespace nokto {

namespace {

// The "In use" mark: a check and the words, 30 high.
class InUseMark final : public KitView {
public:
    explicit InUseMark(QString text, QWidget* parent) : KitView(parent), m_text(std::move(text)) {
        setAccessibleName(m_text);
    }
    AccessibleKind accessibleKind() const override { return AccessibleKind::text; }

protected:
    QSizeF idealSize() const override {
        return {QFontMetricsF(nightFont(12.5, QFont::DemiBold)).horizontalAdvance(m_text) + 20, 30};
    }
    void paint(QPainter& p, const QSizeF& size) override {
        Symbols::draw(p, QStringLiteral("checkmark"), QRectF(0, 0, 14, size.height()), 12.5, NightPalette::accentPale(),
                      1.4);
        p.setFont(nightFont(12.5, QFont::DemiBold));
        p.setPen(NightPalette::accentPale());
        p.drawText(QRectF(18, 0, size.width() - 18, size.height()), Qt::AlignVCenter | Qt::AlignLeft, m_text);
    }

private:
    QString m_text;
};

} // namespace

// The description: lines centred, as tall as the whole text needs.
class EffectDetailPanel::CentredParagraph final : public KitView {
public:
    explicit CentredParagraph(QWidget* parent) : KitView(parent) {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    void setText(const QString& text) {
        m_text = text;
        setAccessibleName(text);
        updateGeometry();
        update();
    }
    const QString& text() const { return m_text; }
    AccessibleKind accessibleKind() const override { return AccessibleKind::text; }
    bool hasHeightForWidth() const override { return true; }
    // The lines wrap: the paragraph narrows with the page.
    QSize minimumSizeHint() const override { return {int(std::ceil(80 * scale())), heightForWidth(int(80 * scale()))}; }
    int heightForWidth(int width) const override {
        const double w = std::max(width / scale(), 1.0);
        return int(std::ceil(textHeight(w) * scale()));
    }

protected:
    QSizeF idealSize() const override { return {360, textHeight(360)}; }
    void paint(QPainter& p, const QSizeF& size) override {
        p.setFont(font());
        p.setPen(NightPalette::textSecondary());
        p.drawText(QRectF(QPointF(0, 0), size), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, m_text);
    }

private:
    static QFont font() { return nightFont(13); }
    double textHeight(double width) const {
        return QFontMetricsF(font()).boundingRect(QRectF(0, 0, width, 1e6), Qt::AlignHCenter | Qt::TextWordWrap, m_text).height();
    }
    QString m_text;
};

EffectDetailPanel::EffectDetailPanel(EffectSliderModel& slider, PreviewPlayback& playback, QWidget* parent)
    : QWidget(parent), m_slider(slider), m_playback(playback) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    m_title = new KitText({}, 22, QFont::DemiBold, NightPalette::text(), this);
    m_title->setLetterSpacing(-0.4);
    m_title->setHeading(true);
    m_description = new CentredParagraph(this);
    m_buttons = new QWidget(this);
    new Flow(10, m_buttons);
    layout->addWidget(m_title, 0, Qt::AlignHCenter);
    layout->addWidget(m_description);
    layout->addSpacing(6);
    layout->addWidget(m_buttons, 0, Qt::AlignHCenter);
    rebuild();
}

void EffectDetailPanel::rebuild() {
    const WakeEffect focus = m_slider.focusEffect();
    const std::string language = uiLanguageCode();
    auto shown = [&language](std::string_view english) { return QString::fromStdString(localized(english, language)); };
    m_title->setText(shown(title(focus)));
    m_description->setText(shown(effectDescription(focus)));

    QLayout* flow = m_buttons->layout();
    auto addButton = [flow](QWidget* button) {
        flow->addWidget(button);
        button->show();
    };
    // A button may be rebuilding the panel from its own action: it goes once that action returns.
    while (QLayoutItem* item = flow->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    m_buttonTitles.clear();
    if (m_playback.readPreviewMotion().films) {
        const QString replay = shown("Replay preview");
        addButton(new PillButton(replay, false, true, [this] { m_slider.playFocus(); }, m_buttons));
        m_buttonTitles << replay;
    }
    if (focus == m_slider.chosenEffect()) {
        const QString inUse = shown("In use");
        addButton(new InUseMark(inUse, m_buttons));
        m_buttonTitles << inUse;
    } else {
        const QString use = QString::fromStdString(effectUseTitle(focus, language));
        addButton(new PillButton(use, true, true, [this] { m_slider.useFocus(); }, m_buttons));
        m_buttonTitles << use;
    }
    m_buttons->updateGeometry();
    updateGeometry();
}

QStringList EffectDetailPanel::buttonTitles() const { return m_buttonTitles; }

} // namespace nokto
