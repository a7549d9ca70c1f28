// The Going dark page: the speed of the effect, how dark the black is, whether Esc ×3 reopens Settings, and
// trying the saved effect on the screens.
#include "common/Localization.h"
#include "common/SettingsReaders.h"
#include "common/SettingsTable.h"
#include "common/WakeEffect.h"
#include "films/view/EffectSlider.h"
#include "settings/SettingsModel.h"
#include "settings/view/SettingsPages.h"
#include "ui/FerroTickRuler.h"
#include "ui/KitText.h"
#include "ui/Localizable.h"
#include "ui/NightCard.h"
#include "ui/NightPalette.h"
#include "ui/PillButton.h"
#include "ui/SectionLabel.h"

#include <QGraphicsOpacityEffect>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>

namespace nokto {

namespace {

// Built once and then shared by reference. The caption's preset test and the ruler both take their
// stops from this one list, so a stop added here reaches both.
const std::vector<ValueStop>& speedStops() {
    static const std::vector<ValueStop> stops = {{0.25, "Quick"}, {0.4, "Normal"}, {0.6, "Slow"}};
    return stops;
}

// "0.25 s" below a second, "1.5 s" from a second on; "Now " in front when the speed is no stop.
QString speedCaption(double seconds, bool preset) {
    // Below one second two significant digits are kept, so 0.25 gives "0.25 s", 0.4 gives "0.4 s"
    // and 0.333 gives "0.33 s". From one second on %g drops trailing zeros, so 1.5 gives "1.5 s"
    // and 2.0 gives "2 s".
    char number[32];
    std::snprintf(number, sizeof number, seconds < 1 ? "%.2g s" : "%g s", seconds);
    return (preset ? QString() : QStringLiteral("Now ")) + QString::fromLatin1(number);
}

} // namespace

// Reads the settings once at the top and derives every section from those values, so the caption,
// the subtitle and the enabled state of the speed card describe the same moment.
QWidget* SettingsPages::goingDarkPage(QWidget* parent) {
    Defaults& defaults = m_context.defaults;
    const double seconds = settings::effectSeconds.read(defaults);
    // Decides whether the caption carries "Now ": a stored 0.4 matches Normal and reads "0.4 s",
    // while 0.5, if it matches no stop, reads "Now 0.5 s".
    const bool preset = matchingStop(speedStops(), seconds).has_value();
    const bool instant = settings::wakeEffect.read(defaults) == "instant";
    const bool films = settings::settingsFilms.read(defaults);
    const bool calm = settings::settingsMinimal.read(defaults);

    auto* page = new QWidget(parent);
    auto* layout = column(page, 0);
    // The default text promises motion, so it is replaced when that promise doesn't hold. Films
    // switched off is tested first and wins: with films off and Reduce Motion on, the page speaks
    // of still previews, not of clicking to play.
    QString subtitle = "Slide through the effects; each one plays as it appears.";
    if (!films)
        subtitle = "Choose an effect from the still previews.";
    else if (calm || m_layout.reduceMotion)
        subtitle = "Choose an effect; click its preview to play it.";
    layout->addWidget(pageOpening(true, localizable("How the screen goes dark"), localizable(subtitle), page));
    layout->addWidget(padded(effectSlider(page), 0, 16, 0, 0, page));
    if (m_layout.reduceMotion)
        layout->addWidget(padded(text(localizable("Reduce Motion is on. Animated effects use a plain fade; Instant stays "
                                                  "instant."),
                                      12, true, NightPalette::textSecondary(), page),
                                 4, 8, 0, 0, page));
    layout->addWidget(new SectionLabel(localizable("Speed"), speedCaption(seconds, preset), 22, page));
    // The speed has no bearing on Instant, so the card is disabled when the stored effect is
    // "instant". The stored value is tested here, not the effect that Reduce Motion would lead to.
    layout->addWidget(speedCard(!instant, page));
    layout->addWidget(new SectionLabel(localizable("How dark"), std::nullopt, 22, page));
    layout->addWidget(card(0, dimStyleRow(page), page));
    layout->addWidget(new SectionLabel(localizable("Wake & exit"), std::nullopt, 22, page));
    layout->addWidget(card(0, escOpensSettingsRow(page), page));
    layout->addWidget(trySavedEffect(page));
    return page;
}

// The chooser of the effect, as wide as the page column grants less the cards' margins.
QWidget* SettingsPages::effectSlider(QWidget* parent) {
    // Keeps one slider across page builds and makes a new one only when the width has changed. A
    // page column of 600 leaves 544 for it.
    SettingsModel& model = m_context.model;
    const double available = pageColumnWidth() - 56;
    // Half a unit of slack absorbs small fractional differences: with 544 remembered, 544.4 reuses
    // the slider and 545 replaces it.
    if (m_slider && std::abs(m_sliderWidth - available) <= 0.5) {
        // A Qt parent deletes its children, so the slider survives a rebuild only if it moves to
        // the new page before the old one is destroyed. refresh() follows because settings may
        // have changed since the last build.
        m_slider->setParent(parent);
        m_slider->refresh();
    } else {
        // Deletion waits for the event loop, so a rebuild started from one of the slider's own
        // handlers doesn't destroy it in the middle of that call.
        if (m_slider)
            m_slider->deleteLater();
        m_slider = new EffectSlider(model.previews(), model.runLoop(), m_context.defaults, available, parent,
                                    m_context.gpuEffects);
        m_sliderWidth = available;
    }
    // Done for a reused slider as well as a new one, since the window's visibility may differ from
    // what it was at the last build.
    m_slider->setWindowShown(model.shown);
    return m_slider;
}

QWidget* SettingsPages::speedCard(bool enabled, QWidget* parent) {
    Defaults& defaults = m_context.defaults;
    auto* content = new QWidget(parent);
    auto* layout = column(content, 0);
    auto* hint = text(localizable("Controls how quickly your chosen effect dims the screens and reveals windows. Instant "
                                  "stays instant."),
                      12, true, NightPalette::textSecondary(), content);
    layout->addWidget(hint);
    layout->addSpacing(px(10));
    // Each value from the ruler is written straight to the settings. The handler keeps a reference
    // to them, so they must outlive the ruler.
    layout->addWidget(new FerroTickRuler("Speed", speedStops(), settings::effectSeconds.read(defaults),
                                         [&defaults](double value) { settings::effectSeconds.write(defaults, value); },
                                         content));
    QWidget* speed = card(14, content, parent);
    // Both steps are needed: the opacity only changes the look, while disabling the card also
    // disables the ruler inside it. The card owns the effect once it is set.
    if (!enabled) {
        auto* dim = new QGraphicsOpacityEffect(speed);
        dim->setOpacity(0.4);
        speed->setGraphicsEffect(dim);
        speed->setEnabled(false);
    }
    return speed;
}

QWidget* SettingsPages::trySavedEffect(QWidget* parent) {
    // The effect is resolved together with the motion preference, and the same result supplies
    // both the button's label and its action, so the button names what it asks to play.
    const WakeEffect saved = effectiveWakeEffect(m_context.defaults, std::nullopt,
                                                 m_layout.reduceMotion ? MotionPreference::reduced : MotionPreference::full);
    const std::string language = uiLanguageCode();
    const std::string name(title(saved));
    // The label contains a variable name, so it is put together here as a whole. Only the Spanish
    // branch passes the effect's name through localized().
    const QString label = spanish() ? QString::fromStdString("Probar efecto guardado: " + localized(name, language))
                                    : QString::fromStdString("Try saved effect: " + name);
    SettingsModel& model = m_context.model;
    auto* box = new QWidget(parent);
    auto* layout = column(box, 8);
    layout->setContentsMargins(0, px(22), 0, 0);
    // The effect is captured by value: a click asks for the one named on the button, even if the
    // setting has changed since the button was built.
    auto* button = new PillButton(label, true, false, [&model, saved] { model.actions().tryEffect(saved); }, box);
    button->setObjectName("effects.trySaved");
    layout->addWidget(button, 0, Qt::AlignHCenter);
    auto* hint = new KitText(localizable("Uses your saved effect. Esc three times brings everything back."), 12,
                             QFont::Normal, NightPalette::textTertiary(), box);
    hint->setFit(KitText::Fit::wrap);
    hint->setCentred(true);
    layout->addWidget(hint);
    return box;
}

} // namespace nokto
