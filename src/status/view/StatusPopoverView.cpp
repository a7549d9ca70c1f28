/*
 * Shows the quick panel's content widget inside a scroll area and turns pointer, keyboard and
 * assistive input into the owner's actions. A model change arrives through the observer, rebuilds
 * the view state, hands it to the content and reports the resulting height back to the model.
 * Focus and hover are kept here and passed down with that state, so the content only draws them.
 * Mouse events are caught by an event filter on the content, and every way of triggering a control
 * ends in perform().
 */
#include "status/view/StatusPopoverView.h"

#include "status/view/QuickPanelAccessible.h"

#include "ui/NightPalette.h"
#include "ui/Shapes.h"
#include "ui/ViewEnvironment.h"

#include <QAccessible>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace nokto {

namespace {

using Kind = PanelControl::Kind;

// The border over the panel, on its rounded rectangle; it takes no clicks.
class PanelBorder final : public QWidget {
public:
    PanelBorder(const StatusPopoverView& view, QWidget* parent) : QWidget(parent), m_view(view) {
        // The border covers the whole panel and is raised above the scroll area, so without this
        // attribute it would take the presses and moves meant for the content.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r(rect());
        if (m_view.plain())
            Shapes::strokeInside(p, r, StatusPopoverView::cornerRadius, 1.5, Qt::white);
        else
            Shapes::strokeInside(p, r, StatusPopoverView::cornerRadius, 1, NightPalette::glassSheen(r));
    }

private:
    const StatusPopoverView& m_view;
};

// Gives the row names that StatusPopoverHoverState lists. Any other kind gives nothing, which
// makes pointerOver() clear the hovered row.
std::optional<std::string> hoverRowId(Kind kind) {
    switch (kind) {
    case Kind::windows: return "windows";
    case Kind::stayAwake: return "stayAwake";
    case Kind::agentMode: return "agentMode";
    default: return std::nullopt;
    }
}

// A scroll bar that moves with `hidden` (the scroll area's own, kept out of its layout) and shows while there
// is anything to scroll.
QScrollBar* overlaidScrollBar(QScrollBar& hidden, QWidget* parent) {
    auto* bar = new QScrollBar(Qt::Vertical, parent);
    bar->setFocusPolicy(Qt::NoFocus);
    // A slim pale thumb on the panel's dark glass, without arrows.
    bar->setStyleSheet("QScrollBar:vertical { background: transparent; width: 6px; margin: 12px 0; }"
                       "QScrollBar::handle:vertical { background: rgba(255, 255, 255, 64); border-radius: 3px;"
                       " min-height: 24px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }");
    bar->hide();
    // The bar is the connection's context object, so the lambda is dropped with it. A range of 0
    // to 100 shows the bar; 0 to 0, when everything fits, hides it.
    QObject::connect(&hidden, &QScrollBar::rangeChanged, bar, [bar, &hidden](int min, int max) {
        bar->setRange(min, max);
        bar->setPageStep(hidden.pageStep());
        bar->setVisible(max > min);
    });
    // Linking both ways does not loop, because setValue() emits valueChanged only when the value
    // really changes.
    QObject::connect(&hidden, &QScrollBar::valueChanged, bar, &QScrollBar::setValue);
    QObject::connect(bar, &QScrollBar::valueChanged, &hidden, &QScrollBar::setValue);
    return bar;
}

} // namespace

// The bar and the border are created after the scroll area, so they stack above it. The observer
// is registered once all the widgets exist, since modelChanged() uses them.
StatusPopoverView::StatusPopoverView(StatusPopoverModel& model, StatusPopoverViewActions actions, Sources sources,
                                     QWidget* parent)
    : QWidget(parent), m_model(model), m_actions(std::move(actions)), m_sources(std::move(sources)) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A scroll bar beside the content would narrow the viewport below the content's fixed width and cut its
    // right edge; the bar lies over the content's right margin instead.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Neither the scroll area nor the bar takes focus, so arrow keys reach keyPressEvent() and
    // move between controls instead of scrolling.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setStyleSheet("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }");
    m_scroll->viewport()->setAutoFillBackground(false);
    installQuickPanelAccessibility();
    // Created without a parent because setWidget() below makes the scroll area its owner.
    m_content = new StatusPopoverContent();
    m_content->setAutoFillBackground(false);
    m_content->setPerformer([this](const PanelControl& control) { perform(control); });
    m_content->installEventFilter(this);
    m_scroll->setWidget(m_content);
    m_bar = overlaidScrollBar(*m_scroll->verticalScrollBar(), this);
    m_border = new PanelBorder(*this, this);
    m_focus = PanelControl::of(Kind::primary);
    // Remembers the current token so that only a later change of it moves the focus back to the
    // primary button.
    m_focusToken = m_model.focusToken();
    m_observer = m_model.observe([this](StatusPopoverModel::Field field) { modelChanged(field); });
    refreshContent();
    // No height has been reported yet, so this first size comes from the model's content height
    // or, without one, from unmeasuredHeight.
    resize(int(StatusPopoverContent::width), preferredHeight());
}

// The observer captures this view, so it must be removed before the view is gone. The model is
// held by reference and has to outlive the view.
StatusPopoverView::~StatusPopoverView() { m_model.unobserve(m_observer); }

// Asks the parent's environment, not the view's own: refreshContent() writes this result into the
// view's environment, and resolving that could read back the earlier answer.
bool StatusPopoverView::plain() const {
    return m_model.plain() || (parentWidget() && ViewEnvironment::resolve(parentWidget()).plain);
}

// Builds the state afresh on each call. A source that was not supplied leaves its default: no
// update, no shortcut, and "en" as the language.
PanelViewState StatusPopoverView::viewState() const {
    PanelViewState s;
    s.snapshot = m_model.snapshot();
    if (m_sources.updateState)
        s.update = m_sources.updateState();
    if (m_sources.workFocusShortcut)
        s.workFocusShortcut = m_sources.workFocusShortcut();
    s.focus = m_focus;
    s.hover = m_hover;
    s.plain = plain();
    s.language = m_sources.language ? m_sources.language() : std::string("en");
    return s;
}

// The panel is refreshed every second while open; it redraws only when what it shows changed.
void StatusPopoverView::refreshContent() {
    bool changed = m_content->setState(viewState());
    // Everything inside draws plain with the panel (the mark among it).
    if (m_environmentPlain != plain()) {
        m_environmentPlain = plain();
        ViewEnvironment::modify(this, [plain = plain()](EnvironmentOverrides& o) { o.plain = plain; });
        changed = true;
    }
    // The background and border are painted by other widgets than the content, so they need their
    // own update().
    if (!changed)
        return;
    update();
    m_border->update();
}

void StatusPopoverView::relayout() {
    // The content must take the new state first, because contentHeight() is read from it. Hover
    // and focus changes call refreshContent() alone and report no height.
    refreshContent();
    reportHeight(m_content->contentHeight());
}

void StatusPopoverView::reportHeight(double height) {
    // Written as a negation so that NaN is turned away along with zero and negative heights.
    if (!(height > 0))
        return;
    // Compares with the last stored height, so small steps add up: after 300, a height of 300.4 is
    // not stored, but 300.8 is. The model is told the height in either case.
    if (std::abs(height - m_layoutHeight.value_or(0)) > 0.5) {
        m_layoutHeight = height;
        scrollToFocus();
    }
    m_model.setContentHeight(height);
}

int StatusPopoverView::preferredHeight() const {
    // Room is rounded down and content up, so the panel neither exceeds the space nor cuts a
    // fraction off. With 400.7 available and 412.3 of content, the result is 400 and the rest
    // scrolls. Both are at least 1.
    const double room = std::max(std::floor(m_model.availableHeight()), 1.0);
    const double content =
        m_layoutHeight ? *m_layoutHeight : m_model.contentHeight().value_or(StatusPopoverController::unmeasuredHeight);
    return int(std::min(room, std::max(std::ceil(content), 1.0)));
}

void StatusPopoverView::modelChanged(StatusPopoverModel::Field field) {
    switch (field) {
    case StatusPopoverModel::Field::snapshot:
    case StatusPopoverModel::Field::plain:
    case StatusPopoverModel::Field::updater: relayout(); break;
    case StatusPopoverModel::Field::focusToken:
        if (m_model.focusToken() != m_focusToken) {
            m_focusToken = m_model.focusToken();
            setFocusedControl(PanelControl::of(Kind::primary));
        }
        break;
    // These change how much of the panel is visible, not what it draws, so bringing the focused
    // control back into view is enough.
    case StatusPopoverModel::Field::availableHeight:
    case StatusPopoverModel::Field::contentHeight: scrollToFocus(); break;
    }
}

std::vector<PanelControl> StatusPopoverView::focusOrder() const {
    const PanelViewState s = viewState();
    return panelFocusOrder(PanelSections::of(s.snapshot, s.update.availableVersion.has_value()));
}

// The content gets the new state before its control rectangle and accessible elements are asked
// for. An empty control removes the focus, and then nothing is scrolled or announced.
void StatusPopoverView::setFocusedControl(std::optional<PanelControl> control) {
    m_focus = control;
    refreshContent();
    scrollToFocus();
    announceFocus();
}

// A screen reader follows the keyboard focus from drawn control to drawn control.
void StatusPopoverView::announceFocus() {
    if (!m_focus || !QAccessible::isActive())
        return;
    QAccessibleInterface* panel = QAccessible::queryAccessibleInterface(m_content);
    if (!panel)
        return;
    const std::vector<PanelAccessibleElement> elements = m_content->accessibleElements();
    // The index in accessibleElements() is also used as the child index of the accessible
    // interface, so both must keep the same order. Texts carry no control and so never match.
    for (int i = 0; i < int(elements.size()); ++i)
        if (elements[std::size_t(i)].control == m_focus) {
            QAccessibleEvent focus(panel->child(i), QAccessible::Focus);
            QAccessible::updateAccessibility(&focus);
            return;
        }
}

void StatusPopoverView::moveFocus(int step) { setFocusedControl(movedFocus(focusOrder(), m_focus, step)); }

void StatusPopoverView::scrollToFocus() {
    if (!m_focus)
        return;
    // The first control shows with the panel's header above it. The panel opens with the focus there while the
    // window is still small: scrolling only as far as it needs would keep the header hidden once it has grown.
    if (const std::vector<PanelControl> order = focusOrder(); !order.empty() && order.front() == *m_focus) {
        m_scroll->verticalScrollBar()->setValue(0);
        return;
    }
    // ensureVisible() takes a centre and margins. A control from y 100 to 140 gives centre 120 and
    // margin 23, so 97 to 143 is brought into view. A control that is not placed has no rectangle
    // and scrolls nothing.
    if (const std::optional<QRectF> r = m_content->controlRect(*m_focus))
        m_scroll->ensureVisible(int(r->center().x()), int(r->center().y()), int(r->width() / 2) + 3,
                                int(r->height() / 2) + 3);
}

// Reached from the Enter keys, from a completed click and from the content's performer. Callbacks
// that were not set are skipped.
void StatusPopoverView::perform(const PanelControl& control) {
    using A = StatusPopoverAction::Kind;
    // Every decision reads the snapshot of this moment, not the one last drawn.
    const StatusPopoverSnapshot& s = m_model.snapshot();
    auto send = [this](const StatusPopoverAction& action) {
        if (m_actions.action)
            m_actions.action(action);
    };
    switch (control.kind) {
    case Kind::primary: send(primaryAction(s)); break;
    case Kind::updateInstall:
        // Asks the source again at this moment, so a second press while an update is busy does not
        // start another install.
        if (m_sources.updateState && m_sources.updateState().busy)
            break;
        if (m_actions.installUpdate)
            m_actions.installUpdate();
        break;
    case Kind::keptOnce:
    case Kind::keptAlways:
        if (m_actions.blackOutKept)
            m_actions.blackOutKept(control.kind == Kind::keptAlways);
        break;
    case Kind::mode: send(StatusPopoverAction::selectMode(control.mode)); break;
    case Kind::windows:
        // The same row sends customize while the custom mode is selected and chooseWindows in
        // every other mode.
        send(StatusPopoverAction::of(s.selectedMode == StatusPopoverMode::custom ? A::customize : A::chooseWindows));
        break;
    case Kind::stayAwake:
        if (m_actions.toggleStayAwake)
            m_actions.toggleStayAwake();
        break;
    case Kind::agentMode:
        if (m_actions.toggleAgentMode)
            m_actions.toggleAgentMode();
        break;
    case Kind::pause: send(StatusPopoverAction::pause(control.minutes)); break;
    case Kind::notice: send(s.noticeAction); break;
    case Kind::settings: send(StatusPopoverAction::of(A::settings)); break;
    case Kind::quit: send(StatusPopoverAction::of(A::quit)); break;
    }
}

// Works out all three fields from the one control under the pointer, so at most one is set. Going
// from a mode card to the windows row clears the mode and sets "windows" in a single step; an
// empty control clears everything.
void StatusPopoverView::pointerOver(std::optional<PanelControl> control) {
    StatusPopoverHoverState next = m_hover;
    const std::optional<StatusPopoverMode> mode =
        control && control->kind == Kind::mode ? std::optional(control->mode) : std::nullopt;
    const std::optional<std::string> row = control ? hoverRowId(control->kind) : std::nullopt;
    const std::optional<int> pause =
        control && control->kind == Kind::pause ? std::optional(control->minutes) : std::nullopt;
    // Each field is set by the control entered and cleared only by the control that set it.
    if (mode)
        next.mode = mode;
    else if (next.mode && !(control && control->kind == Kind::mode))
        next.mode.reset();
    if (row)
        next.row = row;
    else
        next.row.reset();
    if (pause)
        next.pause = pause;
    else
        next.pause.reset();
    // Mouse moves arrive constantly, and this keeps those within one control from rebuilding the
    // state.
    if (next == m_hover)
        return;
    m_hover = next;
    refreshContent();
}

void StatusPopoverView::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        moveFocus(key == Qt::Key_Up ? -1 : 1);
    } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (m_focus)
            perform(*m_focus);
    } else if (key == Qt::Key_Escape) {
        if (m_actions.close)
            m_actions.close();
    } else if (key == Qt::Key_Comma && (event->modifiers() & Qt::ControlModifier)) {
        perform(PanelControl::of(Kind::settings));
    } else {
        QWidget::keyPressEvent(event);
        // Returns before accept(), leaving the base class's decision on unhandled keys in place.
        // Enter without a focused control is still accepted but does nothing.
        return;
    }
    event->accept();
}

bool StatusPopoverView::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_content)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseMove:
        // The event was sent to the content, so its position is already in content coordinates and
        // needs no correction for scrolling.
        pointerOver(m_content->controlAt(static_cast<QMouseEvent*>(event)->position()));
        return false;
    case QEvent::Leave: pointerOver(std::nullopt); return false;
    case QEvent::MouseButtonPress:
        m_pressed = m_content->controlAt(static_cast<QMouseEvent*>(event)->position());
        if (m_pressed == PanelControl::of(Kind::primary))
            m_content->setPrimaryPressed(true);
        // True keeps a press on a control from going further; a press on empty space passes on to
        // the content.
        return m_pressed.has_value();
    case QEvent::MouseButtonRelease: {
        const std::optional<PanelControl> released = m_content->controlAt(static_cast<QMouseEvent*>(event)->position());
        // Cleared before perform() runs, so nothing the action sets off can find an old press. The
        // action runs only when press and release hit the same control; dragging off it cancels.
        const std::optional<PanelControl> pressed = std::exchange(m_pressed, std::nullopt);
        m_content->setPrimaryPressed(false);
        if (pressed && released && *pressed == *released)
            perform(*released);
        return pressed.has_value();
    }
    case QEvent::ToolTip: {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = m_content->toolTipAt(help->pos());
        // Hides the tip of the control just left when the point has none of its own.
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, m_content);
        return true;
    }
    default: return false;
    }
}

void StatusPopoverView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    // All painting is filled through this path, so the corners outside it stay transparent.
    const QPainterPath shape = Shapes::continuousRect(r, cornerRadius);
    if (plain()) {
        p.fillPath(shape, Qt::black);
        return;
    }
    // No glass behind the window here: the gradients are drawn opaque, as the flat variant draws them.
    QLinearGradient base(r.topLeft(), r.bottomRight());
    base.setColorAt(0, QColor(18, 20, 26));
    base.setColorAt(0.5, QColor(10, 11, 15));
    base.setColorAt(1, QColor(7, 8, 11));
    p.fillPath(shape, base);
    QRadialGradient glow(r.topLeft(), 210);
    glow.setColorAt(0, NightPalette::withOpacity(NightPalette::accent(), 0.08));
    glow.setColorAt(1, Qt::transparent);
    p.fillPath(shape, glow);
}

void StatusPopoverView::resizeEvent(QResizeEvent*) {
    m_scroll->setGeometry(rect());
    const int barWidth = 6;
    // At a width of 340 the bar covers 330 to 336, within the content's 14 wide right inset, so it
    // hides no control.
    m_bar->setGeometry(width() - barWidth - 4, 0, barWidth, height());
    m_border->setGeometry(rect());
    m_border->raise();
    // A new height changes which part of the content is visible, so the focused control may have
    // to be brought back into view.
    scrollToFocus();
}

} // namespace nokto
