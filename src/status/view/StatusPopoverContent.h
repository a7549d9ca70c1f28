#pragma once

#include "status/StatusPopoverController.h"
#include "status/StatusPopoverFocus.h"
#include "ui/AnimatedValue.h"
#include "ui/PressStyle.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nokto {

class NoktoMark;

// Which card, row or chip the pointer is over. A control entering stores its own value; one leaving clears
// the field only while it still holds its value, so leaving one control never clears the one just entered.
struct StatusPopoverHoverState {
    std::optional<StatusPopoverMode> mode;
    std::optional<std::string> row; // "windows", "stayAwake", "agentMode"
    std::optional<int> pause;
    friend bool operator==(const StatusPopoverHoverState&, const StatusPopoverHoverState&) = default;
};

// Everything the panel's sections draw from.
struct PanelViewState {
    StatusPopoverSnapshot snapshot;
    StatusPopoverUpdateState update;
    std::optional<std::string> workFocusShortcut;
    std::optional<PanelControl> focus;
    StatusPopoverHoverState hover;
    bool plain = false;
    std::string language = "en";

    friend bool operator==(const PanelViewState&, const PanelViewState&) = default;
};

// One element of the panel as assistive technologies read it: a drawn control (with the control it stands
// for) or a drawn text.
struct PanelAccessibleElement {
    enum class Role { text, heading, button, toggle };
    QString key;  // stable while the element is shown: "status.primary", "status.mode.work", ...
    Role role = Role::text;
    QString name;
    QString value;
    bool selected = false;
    bool checked = false;
    QRectF rect;
    std::optional<PanelControl> control;
};

// The quick panel's column of sections, 340 wide and as tall as they need: header, primary button, update
// row, kept-window card, modes, rule, window and toggle rows, pause chips, notice and footer, each shown
// when its condition holds. It lays itself out, paints itself and tells where each control lies.
class StatusPopoverContent final : public QWidget {
public:
    enum class Section { header, primary, update, keptCard, modes, rule, rows, pause, notice, footer };

    explicit StatusPopoverContent(QWidget* parent = nullptr);

    // Takes what the sections draw from; false, and nothing redrawn, when it is what they show already.
    bool setState(const PanelViewState& state);
    const PanelViewState& state() const { return m_state; }

    double contentHeight() const { return m_height; }
    const std::vector<Section>& sections() const { return m_sectionOrder; }
    std::optional<QRectF> sectionRect(Section section) const;
    std::optional<PanelControl> controlAt(QPointF point) const;
    std::optional<QRectF> controlRect(const PanelControl& control) const;
    // The tooltip of what lies under the point (the rested column, the pause chips, the windows and Agent rows).
    QString toolTipAt(QPointF point) const;

    // A mode card's highlight (selected or under the pointer), or the pressed primary button, is still moving
    // to its new look.
    bool highlightMoving() const;
    // The primary button is held down: its face shrinks a little (not under Reduce Motion).
    void setPrimaryPressed(bool pressed);
    double primaryScale() const { return m_primaryPress.scale(now()); }

    // What a screen reader reads of the panel, in reading order: the header, then each control as the focus
    // order has it (with the "MODE" heading before the mode cards).
    std::vector<PanelAccessibleElement> accessibleElements() const;
    // What pressing a control does, for assistive technologies; the view sets it.
    void setPerformer(std::function<void(const PanelControl&)> perform) { m_perform = std::move(perform); }
    void performControl(const PanelControl& control) const {
        if (m_perform)
            m_perform(control);
    }

    // Texts the sections build, in the panel's language.
    QString primaryTitle() const;
    QString updateStatusLine() const;
    QString updateButtonTitle() const;
    QString restedToolTip() const;
    QString restedAccessibilityLabel() const;
    QString pauseToolTip(int minutes) const;

    static constexpr double width = 340;
    static constexpr double inset = 14;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Placed {
        PanelControl control;
        QRectF rect;
        double radius = 0;
    };
    struct PlacedSection {
        Section section;
        QRectF rect;
    };

    void relayout();
    double sectionHeight(Section section) const;
    void placeControls(Section section, const QRectF& rect);
    double modeCardHeight(StatusPopoverMode mode) const;
    double modeKeysWidth(StatusPopoverMode mode) const;
    QString noticeTrailing() const;
    bool updateShown() const;
    QString updateVersion() const;
    bool spanish() const;
    bool focused(const PanelControl& control) const;

    void paintHeader(QPainter& p, const QRectF& r) const;
    void paintPrimary(QPainter& p, const QRectF& r) const;
    void paintUpdate(QPainter& p, const QRectF& r) const;
    void paintKeptCard(QPainter& p, const QRectF& r) const;
    void paintModes(QPainter& p, const QRectF& r) const;
    void paintRule(QPainter& p, const QRectF& r) const;
    void paintRows(QPainter& p) const;
    void paintPause(QPainter& p, const QRectF& r) const;
    void paintNotice(QPainter& p, const QRectF& r) const;
    void paintFooter(QPainter& p, const QRectF& r) const;
    void paintFocusRing(QPainter& p, const PanelControl& control) const;
    void paintKeyBadge(QPainter& p, const QRectF& r, const QString& text) const;

    PanelViewState m_state;
    std::vector<Section> m_sectionOrder;
    std::vector<PlacedSection> m_sections;
    std::vector<Placed> m_controls;
    double m_height = 0;
    NoktoMark* m_mark = nullptr;
    std::function<void(const PanelControl&)> m_perform;
    // Each mode card's light: how selected and how hovered it looks, moving on the snap curve.
    struct CardLight {
        AnimatedValue selected;
        AnimatedValue hovered;
    };
    void moveCardLights(bool animated);
    Seconds now() const;
    std::map<StatusPopoverMode, CardLight> m_cardLights;
    PressStyle m_primaryPress;
    bool m_lightsKnown = false;
    QTimer* m_lightTimer = nullptr;
};

} // namespace nokto
