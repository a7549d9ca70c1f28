#pragma once

#include "common/SettingKinds.h"
#include "films/ModeFilmKind.h"
#include "settings/Page.h"
#include "settings/SettingsViewContext.h"
#include "ui/Binding.h"
#include "ui/SelectionMemory.h"
#include "ui/ValueStop.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <limits>
#include <vector>

class QBoxLayout;
class QVBoxLayout;

namespace nokto {

struct DisplayRefreshProfile;
class EffectSlider;
enum class TourSpotStyle;

// The bodies of the settings window's pages, their header bar and page headers, and the shared setting rows,
// built for one layout of the window. Every control binds a stored setting or acts through the model; the
// root view builds the page again when something it shows changed.
class SettingsPages {
public:
    struct Layout {
        double contentWidth = 600;
        double zoom = 1;
        bool reduceMotion = false;
    };

    SettingsPages(SettingsViewContext& context, Layout layout);
    void setLayout(Layout layout) { m_layout = layout; }
    const Layout& layout() const { return m_layout; }

    SettingsViewContext& context() { return m_context; }
    // `control` inside the guided tour's spotlight of `step`: badge, ring and bubble while the tour stands on
    // the step, dimmed while it stands on another.
    QWidget* tourSpotlight(GuidedTourStep step, TourSpotStyle style, QWidget* control, QWidget* parent);

    // --- Headers -------------------------------------------------------------------------------------
    QWidget* sectionHeader(bool showBack, QWidget* parent);
    QWidget* pageHeader(const QString& title, const QString& subtitle, QWidget* parent);
    // How every page opens: the header section, then the page header in its margins.
    QWidget* pageOpening(bool showBack, const QString& title, const QString& subtitle, QWidget* parent);
    void openPage(Page page);
    void chooseEssentials();
    void chooseAdvanced();
    // The round "Take a tour" button; restarts the tour at its first step.
    QWidget* tourButton(bool highlighted, QWidget* parent);
    // The "Take a tour" link with the links to the Going dark, Alerts and More pages.
    QWidget* tourLinks(QWidget* parent);

    // --- Pages ---------------------------------------------------------------------------------------
    QWidget* goingDarkPage(QWidget* parent);
    QWidget* morePage(QWidget* parent);
    // A page built elsewhere: its header and title.
    QWidget* stubPage(Page page, QWidget* parent);

    // --- Shared rows ---------------------------------------------------------------------------------
    QWidget* chipBlock(const QString& title, const QString& description, std::vector<ValueStop> stops, double value,
                       std::function<void(double)> pick, QWidget* parent);
    QWidget* dimStyleRow(QWidget* parent);
    QWidget* restBrowserBarsRow(QWidget* parent);
    QWidget* smoothnessPicker(const std::vector<DisplayRefreshProfile>& profiles, bool notice, QWidget* parent);
    QWidget* smoothnessRow(QWidget* parent);
    QWidget* videoExtrasGroup(bool withStopAfter, QWidget* parent);
    QWidget* centerVideoRow(bool divider, QWidget* parent);
    QWidget* screensGroup(QWidget* parent);
    QWidget* screensFilmBlock(QWidget* parent);
    void screensFilmOnHover(QWidget* row, ModeFilmKind kind);
    QWidget* escOpensSettingsRow(QWidget* parent);
    QWidget* switchRow(const QString& title, std::optional<QString> detail, bool divider, Binding<bool> binding,
                       QWidget* parent);

    // What the page column and the sidebar derive from the layout.
    bool sidebarShown() const;
    double pageColumnWidth() const;
    bool blackStage() const;
    bool tourHighlight() const;

    // Where the home page's chips and segments stood at the last build, so a rebuild eases them.
    SelectionMemory& selections() { return m_selections; }

    // The connected screens' refresh facts, in screen order.
    std::vector<DisplayRefreshProfile> currentScreens() const;
    bool spanish() const;

private:
    friend class MorePageBuilder;
    friend class ModePageParts;

    int px(double points) const;
    Binding<bool> binding(const BoolSetting& setting);
    QVBoxLayout* column(QWidget* widget, double spacing) const;
    QWidget* padded(QWidget* content, double left, double top, double right, double bottom, QWidget* parent) const;
    QWidget* card(double padding, QWidget* content, QWidget* parent) const;
    QWidget* text(const QString& text, double size, bool wrap, const QColor& colour, QWidget* parent) const;
    QWidget* headerBar(bool showBack, QWidget* parent);
    // The way back, "‹ Nokto › <page>"; where its least width exceeds `room` pixels, "‹ <page>".
    QWidget* backButton(QWidget* parent, int room = std::numeric_limits<int>::max());
    QWidget* brandLockup(QWidget* parent);
    QWidget* modeToggle(QWidget* parent);
    QWidget* effectSlider(QWidget* parent);
    QWidget* speedCard(bool enabled, QWidget* parent);
    QWidget* trySavedEffect(QWidget* parent);

    QWidget* morePageTop(QWidget* parent);
    QWidget* startupRows(QWidget* parent);
    QWidget* screensSection(QWidget* parent);
    QWidget* mainScreenPicker(QWidget* parent);
    QWidget* thisWindowSection(QWidget* parent);
    QWidget* thisWindowCard(QWidget* parent);
    QWidget* zoomButtons(int percent, QWidget* parent);
    QWidget* shortcutsSection(bool onTourStep, QWidget* parent);
    QWidget* moreLowerSections(QWidget* parent);
    QWidget* updateRow(QWidget* parent);
    QWidget* communityRows(QWidget* parent);
    QWidget* aboutFacts(QWidget* parent);

    SettingsViewContext& m_context;
    Layout m_layout;
    // The effect slider moves into each new build of the Going dark page, keeping the place the user browsed to.
    QPointer<EffectSlider> m_slider;
    SelectionMemory m_selections;
    double m_sliderWidth = 0;
};

} // namespace nokto
