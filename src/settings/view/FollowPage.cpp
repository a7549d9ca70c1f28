// The Follow the mouse page.
#include "settings/view/FollowPage.h"

#include "common/SettingsTable.h"
#include "settings/home/TourSpot.h"
#include "settings/SettingsModel.h"
#include "settings/view/ModePageParts.h"
#include "ui/Divider1.h"
#include "ui/KitText.h"
#include "ui/Localizable.h"
#include "ui/NightPalette.h"
#include "ui/PillButton.h"
#include "ui/Row.h"
#include "ui/TourDimming.h"

#include <QVBoxLayout>

namespace nokto {

namespace {

// The stored trigger reads as "hover" only when it is exactly that (the Custom page falls back the other way).
bool lightsOnHover(const Defaults& defaults) { return settings::followTrigger.read(defaults) == "hover"; }

} // namespace

// Builds the page top to bottom from what is stored at the moment of the call: the heading, then
// modeSection() wrapped in the tour's outline spotlight. Nothing here updates widgets later, so a
// changed setting shows up only when the page is built again.
QWidget* FollowPage::build(QWidget* parent) {
    ModePageParts parts(m_pages);
    const bool touring = parts.touring();
    auto* page = new QWidget(parent);
    auto* layout = parts.column(page, 0);
    layout->addWidget(parts.pageTop("Follow the mouse", "Light the window you point at, or the one you click.", page));
    // Extra room between heading and section exists only while the tour runs.
    if (touring)
        layout->addSpacing(parts.px(16));
    layout->addWidget(m_pages.tourSpotlight(GuidedTourStep::follow, TourSpotStyle::outline, modeSection(page), page));
    return page;
}

QWidget* FollowPage::modeSection(QWidget* parent) {
    ModePageParts parts(m_pages);
    auto* content = new QWidget(parent);
    // The column gets 10 instead of 0 only on the tour's own follow step, not during the whole
    // tour.
    auto* layout = parts.column(content, parts.onStep(GuidedTourStep::follow) ? 10 : 0);
    if (parts.films()) {
        // Read through the same helper as triggerChoice(), so the film and the text below it
        // agree: a stored "hover" plays follow, and any other value plays followClick.
        const bool hover = lightsOnHover(parts.context().defaults);
        layout->addWidget(parts.film(hover ? ModeFilmKind::follow : ModeFilmKind::followClick, content));
        layout->addWidget(new Divider1(content));
    }
    layout->addWidget(triggerChoice(content));
    layout->addWidget(modeRow(content));
    return parts.card(0, content, parent);
}

QWidget* FollowPage::triggerChoice(QWidget* parent) {
    ModePageParts parts(m_pages);
    const bool hover = lightsOnHover(parts.context().defaults);
    // The alternative flag is !hover, so any stored value other than exactly "hover" is shown as
    // the click choice, with the matching title and explanation.
    return parts.triggerChoice(
        {"Light a window", settings::followTrigger, "settings.followTrigger", !hover,
         hover ? "Light a window when the pointer is over it" : "Light a window when I click it",
         hover ? "Move the pointer over a window to light it. It stays lit for 1.5 seconds after you leave, then "
                 "starts going dark. Return before it is dark to keep it lit."
               : "Click a dark window to light it. That click won't press its controls. Click again to use the "
                 "window. It starts going dark 1.5 seconds after the pointer leaves. Return during the fade to keep "
                 "it lit."},
        parent);
}

QWidget* FollowPage::modeRow(QWidget* parent) {
    ModePageParts parts(m_pages);
    SettingsModel& model = parts.context().model;
    // Work Focus overrides the stored spotlight setting: with both on, the row offers "Choose"
    // although spotlight is still saved as true.
    const bool selected = settings::spotlight.read(parts.context().defaults) && !model.workFocusOn;
    // Both labels run the same selectFollowMode(), so going back to Away is decided by that action
    // and not here. The handler holds the model by reference, so the model must outlive the
    // button.
    auto* button = new PillButton(localizable(selected ? "Use Away" : "Choose"), false, true,
                                  [&model] { model.actions().selectFollowMode(); });
    button->setObjectName("follow.choose");
    return new Row(localizable(selected ? "Follow the mouse is selected" : "Choose Follow the mouse"),
                   Row::Options{localizable("Your video stays lit. Press Esc three times quickly to bring everything "
                                            "back."),
                                false, false, std::nullopt, {}},
                   button, parent);
}

} // namespace nokto
