/*
 * Builds the guided tour's visible parts: the badge that marks a spotlit block and the bubble that
 * explains the current step. The bubble is put together from top to bottom, with progress, title
 * and body first, then extras for two particular steps, a divider and the navigation buttons.
 * Model state and language are read while the widgets are made, and nothing here changes them
 * later. The buttons hand control back to the tour functions or to the model's actions, so the
 * model and the defaults have to outlive the widgets.
 */
#include "settings/home/TourBubble.h"

#include "settings/home/Disclosure.h"

#include "common/Localization.h"
#include "settings/GuidedTour.h"
#include "settings/SettingsModel.h"
#include "settings/SettingsViewContext.h"
#include "ui/Flow.h"
#include "ui/KitText.h"
#include "ui/KitView.h"
#include "ui/NightFont.h"
#include "ui/NightPalette.h"
#include "ui/PillButton.h"
#include "ui/SettingsButton.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace nokto {

namespace {

using home::Metrics;

bool spanishNow() { return isSpanish(uiLanguageCode()); }
// Keeps both wordings side by side at the place of use instead of looking up a key. The literals
// hold accented letters, so they are read as UTF-8. The language is checked on each call.
QString pickLanguage(const char* english, const char* spanish) {
    return QString::fromUtf8(spanishNow() ? spanish : english);
}
// The steps count from zero in the enum and from one on screen, so the value 0 is shown as step 1.
int stepNumber(GuidedTourStep step) { return int(step) + 1; }

// Ten dots of progress: the current one long, the done ones blue, the rest faint.
class TourDots final : public KitView {
public:
    TourDots(int current, QWidget* parent) : KitView(parent), m_current(current) {}
    // The step label next to the dots already says the same in words, so screen readers skip the
    // drawing.
    AccessibleKind accessibleKind() const override { return AccessibleKind::hidden; }

protected:
    // Nine dots of 5, nine gaps of 4 and the current dot of 14 make 95. This sum is written for
    // ten dots while paint() counts up to tourStepCount, so the two have to agree.
    QSizeF idealSize() const override { return {9 * 5 + 9 * 4 + 14, 5}; }
    void paint(QPainter& p, const QSizeF& size) override {
        double x = 0;
        // Centres the dots vertically when the widget is taller than 5: a height of 11 puts them
        // at 3.
        const double y = (size.height() - 5) / 2;
        p.setPen(Qt::NoPen);
        for (int i = 1; i <= tourStepCount; ++i) {
            const double width = i == m_current ? 14 : 5;
            p.setBrush(i == m_current ? NightPalette::accentPale()
                       : i > m_current ? NightPalette::white(0.16)
                                       : NightPalette::withOpacity(NightPalette::accent(), 0.55));
            p.drawRoundedRect(QRectF(x, y, width, 5), 2.5, 2.5);
            // The long dot pushes the later ones along. With step 3 current, the dots start at 0,
            // 9 and 18, and the fourth starts at 36.
            x += width + 4;
        }
    }

private:
    int m_current;
};

// Shows where the tour stands: a capsule with the step number, an "Optional" note where it
// applies, and the dots. It returns either the row itself or a wrapper holding two lines, so the
// caller should use only the returned widget.
QWidget* progressRow(const Metrics& m, GuidedTourStep step, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = home::hstack(row, m, 8);
    home::FrameLook pill;
    pill.fill = NightPalette::withOpacity(NightPalette::accent(), 0.18);
    pill.capsule = true;
    auto* label = new home::FrameBox(pill, m, row);
    // The fixed policy keeps the capsule as small as its text; the stretch at the end of the row
    // takes the spare width.
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* labelLayout = home::hstack(label, m, 5);
    labelLayout->setContentsMargins(m.px(8), m.px(3), m.px(8), m.px(3));
    auto* pointer = home::text(QStringLiteral("↑"), 12, QFont::Bold, NightPalette::accentPale(), label);
    pointer->setObjectName("tour.pointer");
    labelLayout->addWidget(pointer);
    const QString number = QString::number(stepNumber(step));
    auto* stepText = home::text(pickLanguage("Step ", "Paso ") + number + pickLanguage(" of ", " de ") + "10", 11, QFont::DemiBold,
                                NightPalette::accentPale(), label);
    stepText->setObjectName("tour.step");
    labelLayout->addWidget(stepText);
    layout->addWidget(label);
    if (isOptional(step))
        layout->addWidget(home::text(pickLanguage("Optional", "Opcional"), 11, QFont::Medium, NightPalette::textSecondary(), row));
    layout->addStretch(1);
    auto* dots = new TourDots(stepNumber(step), row);
    // The row is measured before the dots join it, so the sum is what one line would need: the
    // row, a gap of 8 and the dots. The limit is the column less the bubble's side margins of 14
    // and another 4, so a columnWidth of 400 allows m.px(368). A sum equal to the limit still
    // stays on one line.
    if (row->sizeHint().width() + m.px(8) + dots->sizeHint().width() <= m.px(m.columnWidth - 2 * 14 - 4)) {
        layout->addWidget(dots);
        return row;
    }
    // In a narrow window the dots take a line of their own under the step.
    auto* lines = new QWidget(parent);
    auto* column = home::vstack(lines, m, 8);
    // Both widgets were created for the one-line form, so they move under the wrapper, which then
    // owns them and is returned in place of the row.
    row->setParent(lines);
    dots->setParent(lines);
    column->addWidget(row);
    column->addWidget(dots, 0, Qt::AlignLeft);
    return lines;
}

// Explains the permission and shows either a confirmation or the button that asks for it,
// depending on the state at build time.
QWidget* permissionCard(SettingsViewContext& context, const Metrics& m, double width, QWidget* parent) {
    SettingsModel& model = context.model;
    auto* card = new QWidget(parent);
    auto* layout = home::vstack(card, m, 10);
    layout->setContentsMargins(0, m.px(8), 0, 0);
    layout->addWidget(
        home::wrapped(pickLanguage("Away, Custom and Work Focus work without permission. Allow Accessibility to "
                                   "follow windows and find videos.",
                                   "Ausente, Personalizado y Work Focus funcionan sin permisos. Permite Accesibilidad "
                                   "para seguir ventanas y encontrar videos."),
                      12, QFont::Normal, NightPalette::textSecondary(), width, m, card));
    if (model.trusted) {
        layout->addWidget(home::text(pickLanguage("Accessibility is allowed", "Accesibilidad está permitida"), 12, QFont::Normal,
                                     NightPalette::accent(), card));
    } else {
        auto* allow = new PillButton(pickLanguage("Allow Accessibility…", "Permitir Accesibilidad…"), false, true,
                                     [&model] { model.actions().grantAccessibility(); }, card);
        allow->setObjectName("tour.allowAccessibility");
        layout->addWidget(allow, 0, Qt::AlignLeft);
    }
    // Checked apart from the permission, so this warning can stand under the confirmation as well
    // as under the button.
    if (model.probeFailed) {
        QWidget* notResponding = home::wrapped(pickLanguage("Accessibility is on, but the desktop is not responding. "
                                                            "Check its accessibility switch in the desktop's settings, "
                                                            "then reopen Nokto.",
                                                            "Accesibilidad está activada, pero el escritorio no "
                                                            "responde. Revisa su interruptor de accesibilidad en los "
                                                            "ajustes del escritorio y vuelve a abrir Nokto."),
                                               12, QFont::Normal, NightPalette::amber(), width, m, card);
        notResponding->setObjectName("tour.notResponding");
        layout->addWidget(notResponding);
    }
    return card;
}

// Adds up to three independent items: the key hint, the wake button and the demo's result. When
// none applies it still returns a widget, though an empty one, so the caller can add it without a
// null test.
QWidget* demoExtras(SettingsViewContext& context, const Metrics& m, double width, QWidget* parent) {
    SettingsModel& model = context.model;
    auto* extras = new QWidget(parent);
    auto* layout = home::vstack(extras, m, 9);
    if (model.tutorialKeysAvailable)
        layout->addWidget(home::wrapped(pickLanguage("Esc three times also restores your screens.",
                                             "Pulsar Esc tres veces también restaura tus pantallas."),
                                        11.5, QFont::Normal, NightPalette::textSecondary(), width, m, extras));
    if (model.tutorialDemoRunning) {
        auto* wake = new PillButton(pickLanguage("Wake now", "Despertar ahora"), false, true,
                                    [&model] { model.actions().endTutorialPreview(); }, extras);
        wake->setObjectName("tour.wake");
        layout->addWidget(wake, 0, Qt::AlignLeft);
    }
    if (!model.tutorialDemoMessage.empty()) {
        // The message doubles as a translation key, so it goes through home::tr() and not through
        // pickLanguage().
        auto* result = home::wrapped(home::tr(model.tutorialDemoMessage), 12, QFont::Medium, NightPalette::accentPale(),
                                     width, m, extras);
        result->setObjectName("onboarding.demo.result");
        layout->addWidget(result);
    }
    return extras;
}

// Puts the three buttons in a Flow, the layout also used where a line may have to break in a
// narrow window. The callbacks keep references to the model and the defaults, not to the context.
QWidget* navigation(SettingsViewContext& context, const Metrics& m, GuidedTourStep step, QWidget* parent) {
    SettingsModel& model = context.model;
    Defaults& defaults = context.defaults;
    auto* row = new QWidget(parent);
    row->setObjectName("tour.navigation");
    auto* flow = new Flow(8, row);
    flow->setContentsMargins(0, m.px(2), 0, 0);
    auto* back = new PillButton(pickLanguage("Back", "Atrás"), false, true, [&model] { tourBack(model); }, row);
    back->setObjectName("tour.back");
    // The first step has nothing before it, so Back is disabled there. It stays visible, and the
    // other buttons keep their places.
    back->setEnabled(step != GuidedTourStep::screens);
    const bool last = step == GuidedTourStep::finish;
    // Done and Next differ only in their label: both call tourNext(), which therefore also has to
    // handle the last step.
    auto* next = new PillButton(last ? pickLanguage("Done", "Listo") : pickLanguage("Next", "Siguiente"), true, true,
                                [&model, &defaults] { tourNext(model, defaults); }, row);
    next->setObjectName("tour.next");
    auto* skip = new PillButton(pickLanguage("Skip tour", "Saltar guía"), false, true,
                                [&model, &defaults] { skipTour(model, defaults); }, row);
    skip->setObjectName("tour.skip");
    flow->addWidget(back);
    flow->addWidget(next);
    flow->addWidget(skip);
    return row;
}

} // namespace

// Returns the badge itself or, when the optional note does not fit, a holder with the badge
// inside. Callers should place the returned widget and not rely on its being the capsule.
QWidget* tourSpotBadge(const Metrics& m, GuidedTourStep step, bool plain, QWidget* parent) {
    home::FrameLook look;
    look.fill = NightPalette::withOpacity(NightPalette::accent(), plain ? 0.28 : 0.18);
    look.stroke = plain ? QColor(Qt::white) : NightPalette::withOpacity(NightPalette::accent(), 0.65);
    look.strokeWidth = 1;
    look.capsule = true;
    auto* badge = new home::FrameBox(look, m, parent);
    badge->setObjectName("tour.badge");
    badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* layout = home::hstack(badge, m, 6);
    layout->setContentsMargins(m.px(10), m.px(4), m.px(10), m.px(4));
    // A capsule frame with equal fixed sides of 6 draws as a round dot.
    auto* dot = new home::FrameBox({NightPalette::accentPale(), Qt::transparent, 0, 0, true}, m, badge);
    dot->setFixedSize(m.px(6), m.px(6));
    layout->addWidget(dot);
    const QString n = QString::number(stepNumber(step));
    auto* title = home::text(pickLanguage("SPOTLIGHT · STEP ", "EN FOCO · PASO ") + n + pickLanguage(" OF ", " DE ") + "10", 10.5,
                             QFont::Bold, NightPalette::accentPale(), badge);
    title->setLetterSpacing(0.7);
    layout->addWidget(title);
    if (!isOptional(step))
        return badge;
    auto* optional = home::text(QStringLiteral("· ") + pickLanguage("OPTIONAL", "OPCIONAL"), 10, QFont::DemiBold,
                                NightPalette::textSecondary(), badge);
    optional->setLetterSpacing(0.6);
    layout->addWidget(optional);
    // Measured with the note already inside, so this tests the full one-line form against the
    // whole column.
    if (badge->sizeHint().width() <= m.px(m.columnWidth))
        return badge;
    // In a narrow window "Optional" follows the badge on the line below it.
    layout->removeWidget(optional);
    auto* holder = new QWidget(parent);
    auto* lines = home::vstack(holder, m, 4);
    // With the note out of its layout, the capsule shrinks to the dot and title. Both widgets then
    // move under the holder, which puts the note outside the coloured frame.
    badge->setParent(holder);
    optional->setParent(holder);
    lines->addWidget(badge, 0, Qt::AlignLeft);
    lines->addWidget(optional, 0, Qt::AlignLeft);
    return holder;
}

// Assembles the whole bubble for one step. The outer holder only adds a margin of 8 below the
// framed box. In plain mode the frame is solid black with a white edge instead of the tinted
// colours.
QWidget* tourBubble(SettingsViewContext& context, const Metrics& m, GuidedTourStep step, QWidget* parent) {
    const SettingsModel& model = context.model;
    const bool plain = model.plain;
    const std::string language = uiLanguageCode();
    auto* holder = new QWidget(parent);
    auto* holderLayout = home::vstack(holder, m, 0);
    holderLayout->setContentsMargins(0, 0, 0, m.px(8));
    home::FrameLook look;
    look.fill = plain ? QColor(Qt::black) : QColor(14, 21, 34);
    look.stroke = plain ? QColor(Qt::white) : NightPalette::withOpacity(NightPalette::accent(), 0.78);
    look.strokeWidth = 1.5;
    look.radius = 14;
    auto* bubble = new home::FrameBox(look, m, holder);
    bubble->setObjectName("tour.bubble");
    holderLayout->addWidget(bubble);
    auto* layout = home::vstack(bubble, m, 9);
    layout->setContentsMargins(m.px(14), m.px(14), m.px(14), m.px(14));
    // One wrapping width serves the body, the permission card and the demo extras, so their lines
    // break at the same edge. A columnWidth of 400 gives 320. It is not scaled here; wrapped()
    // receives the metrics with it.
    const double width = m.columnWidth - 80;
    layout->addWidget(progressRow(m, step, bubble));
    auto* title = home::text(home::fromStd(tourTitle(step, language)), 15, QFont::DemiBold, NightPalette::text(), bubble);
    title->setObjectName("tour.title");
    title->setFit(KitText::Fit::wrap);
    layout->addWidget(title);
    layout->addWidget(home::wrapped(home::fromStd(tourBody(step, language)), 13, QFont::Normal, NightPalette::white(0.88),
                                    width, m, bubble));
    // The permission is offered on the first step, folded into a disclosure, so it does not stand
    // in the way of the step's own text.
    if (step == GuidedTourStep::screens) {
        auto* permissions = new Disclosure(pickLanguage("Accessibility permission", "Permiso de Accesibilidad"), 12,
                                           NightPalette::accent(), permissionCard(context, m, width, bubble), m, bubble);
        permissions->setObjectName("tour.permissions");
        layout->addWidget(permissions);
    }
    if (step == GuidedTourStep::blackout)
        layout->addWidget(demoExtras(context, m, width, bubble));
    auto* divider = new home::FrameBox(
        {plain ? NightPalette::white(0.35) : NightPalette::withOpacity(NightPalette::accent(), 0.24)}, m, bubble);
    // Scaling can round a height of 1 down to zero, which would make the divider vanish, so it is
    // kept at one pixel or more.
    divider->setFixedHeight(std::max(1, m.px(1)));
    layout->addSpacing(m.px(3));
    layout->addWidget(divider);
    layout->addWidget(navigation(context, m, step, bubble));
    return holder;
}

} // namespace nokto
