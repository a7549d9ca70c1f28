// What the Custom picker draws on its panels: the dimming veils with the outline and card of every offered
// window, the controls panel and the list of all offered windows. Every button acts through `choose` or
// `undo`; clicks find them by their frames.
#include "modes/CustomPickerWindow.h"

#include "common/DrawItems.h"
#include "common/Localization.h"
#include "common/SettingsTable.h"

#include <algorithm>

namespace nokto {

namespace {

constexpr int listLevel = 112;
constexpr double controlsHeight = 230;
constexpr Color keepColor{158.0 / 255, 197.0 / 255, 1, 1};
constexpr Color vanishColor{1, 45.0 / 255, 85.0 / 255, 1};
constexpr Color panelColor{10.0 / 255, 11.0 / 255, 14.0 / 255, 0.96};
constexpr Color secondaryText{1, 1, 1, 0.6};

Color withAlpha(Color c, double alpha) {
    c.alpha = alpha;
    return c;
}

DrawItem label(const Rect& r, const std::string& text, double size, FontWeight weight, Color color,
               TextAlignment alignment = TextAlignment::leading) {
    return textItem(r, text, color, size, weight, alignment);
}

Color actionColor(std::optional<CustomAction> action) {
    if (!action)
        return Color::white();
    return *action == CustomAction::keep ? keepColor : vanishColor;
}

Rect local(const Rect& r, const Rect& origin) { return r.offsetBy(-origin.x, -origin.y); }

// A button's look: a rounded plate with its title in the tint.
void drawButton(Drawing& drawing, const Rect& frame, const std::string& title, Color tint, bool highlighted) {
    drawing.items.push_back(fillItem(frame, withAlpha(Color::white(), highlighted ? 0.22 : 0.12), 8));
    drawing.items.push_back(label(frame.insetBy(4, (frame.height - 17) / 2), title, 13, FontWeight::semibold, tint,
                                  TextAlignment::center));
}

// A panel's plate: the night colour with a faint white border; black with a bright border when the user asks
// for plain surfaces or no compositor shows translucency.
void drawPlate(Drawing& drawing, const Rect& bounds, double radius, bool plain) {
    drawing.items.push_back(fillItem(bounds, plain ? Color::black() : panelColor, radius));
    drawing.items.push_back(strokeItem(bounds, withAlpha(Color::white(), plain ? 0.9 : 0.14), plain ? 1.5 : 1, radius));
}

} // namespace

CustomPickerWindow::Button CustomPickerWindow::actionButton(CustomAction action, const CustomPickerItem& item,
                                                            const Rect& frame) {
    const auto current = m_actions.find(item.window.id);
    const bool isCurrent = current != m_actions.end() && current->second == action;
    Button button;
    button.frame = frame;
    const std::string language = uiLanguageCode();
    if (isCurrent) {
        button.title = text(action == CustomAction::keep ? "Kept · Undo" : "Vanished · Undo");
        const auto mark = m_store().resolveMark(item.window);
        const std::string subject = mark && mark->isWindowMark() ? itemSubject(item.app, item.title, language)
                                                                  : "all " + item.app + " windows";
        button.accessibilityLabel = text("Undo this choice for " + subject);
        button.perform = [this, item] { undo(item); };
    } else {
        button.title = text(action == CustomAction::keep ? "Keep" : "Vanish");
        button.accessibilityLabel =
            text(actionLabel(action, m_windowOnly, item.app, itemSubject(item.app, item.title, language)));
        button.perform = [this, action, item] { choose(action, item); };
    }
    return button;
}

void CustomPickerWindow::collectButtons() {
    m_buttons = m_listButtons;
    m_buttons.insert(m_buttons.end(), m_controlButtons.begin(), m_controlButtons.end());
    m_buttons.insert(m_buttons.end(), m_cardButtons.begin(), m_cardButtons.end());
}

// --- Veils and cards ---------------------------------------------------------------------------------------

void CustomPickerWindow::addCardButtons(Drawing& drawing, const Rect& card, const Rect& origin,
                                        const CustomPickerItem& item) {
    const bool plain = !m_platform.panels.compositing();
    drawPlate(drawing, local(card, origin), 14, plain);
    drawing.items.push_back(label(local({card.x + 10, card.y + 52, card.width - 20, 17}, origin),
                                  text(item.app + " · " + scopeWord()), 12, FontWeight::semibold, Color::white(),
                                  TextAlignment::center));
    const double width = (card.width - 26) / 2;
    const Rect keepFrame{card.x + 8, card.y + 9, width, 34};
    const Rect vanishFrame{keepFrame.maxX() + 10, card.y + 9, width, 34};
    for (const auto& [action, frame] : {std::pair{CustomAction::keep, keepFrame}, std::pair{CustomAction::vanish, vanishFrame}}) {
        Button button = actionButton(action, item, frame);
        const auto current = m_actions.find(item.window.id);
        const bool isCurrent = current != m_actions.end() && current->second == action;
        drawButton(drawing, local(frame, origin), button.title, isCurrent ? actionColor(action) : Color::white(), false);
        m_cardButtons.push_back(std::move(button));
    }
}

void CustomPickerWindow::refreshVeils() {
    if (!m_shown)
        return;
    m_cardButtons.clear();
    Panels& panels = m_platform.panels;
    const bool compositing = panels.compositing();
    for (const Veil& veil : m_veils) {
        Drawing drawing;
        // Without a compositor the veil cannot dim: the outlines and cards show over the desktop as it is.
        if (compositing)
            drawing.items.push_back(fillItem({0, 0, veil.screen.width, veil.screen.height}, withAlpha(Color::black(), 0.6)));
        std::vector<Rect> obstacles;
        for (const std::optional<PanelId>& panel : {m_controls, m_listPanel})
            if (panel)
                obstacles.push_back(panels.frame(*panel));
        std::vector<Rect> occluders;
        Drawing cards;
        for (const CustomPickerItem& item : m_items) {
            const std::vector<Rect> visible = visiblePieces(occluders, item.frame, veil.screen);
            if (!visible.empty()) {
                const auto action = m_actions.find(item.window.id);
                const bool selected = m_selectedID && *m_selectedID == item.window.id;
                DrawItem outline = strokeItem(local(item.frame, veil.screen).insetBy(1.5, 1.5),
                                          withAlpha(actionColor(action == m_actions.end() ? std::nullopt
                                                                                         : std::optional(action->second)),
                                                    selected ? 1 : 0.75),
                                          selected ? 3 : 1.5, 9);
                for (const Rect& piece : visible)
                    outline.clip.push_back(local(piece, veil.screen));
                drawing.items.push_back(std::move(outline));
                if (const auto card = cardFrame(obstacles, occluders, item.frame, veil.screen)) {
                    addCardButtons(cards, *card, veil.screen, item);
                    obstacles.push_back(*card);
                }
            }
            occluders.push_back(item.frame);
        }
        drawing.items.insert(drawing.items.end(), cards.items.begin(), cards.items.end());
        panels.setDrawing(veil.panel, std::move(drawing));
    }
    collectButtons();
}

// --- Controls ----------------------------------------------------------------------------------------------

void CustomPickerWindow::makeControls(const ScreenInfo& screen) {
    const Rect frame = pickerPanelFrame(screen.visibleFrame, controlsHeight);
    m_controls = makePanel("Custom picker", frame, 111);
    drawControls();
}

void CustomPickerWindow::drawControls() {
    if (!m_controls)
        return;
    Panels& panels = m_platform.panels;
    const Rect frame = panels.frame(*m_controls);
    const double W = frame.width, H = frame.height;
    const bool plain = !panels.compositing();
    Drawing drawing;
    drawPlate(drawing, {0, 0, W, H}, 16, plain);
    double y = H - 18;
    const auto line = [&](const std::string& s, double size, FontWeight weight, Color color) {
        y -= size + 6;
        drawing.items.push_back(label({18, y, std::max(W - 36, 0.0), size + 4}, s, size, weight, color));
        y -= 4;
    };
    line(text("Click Keep or Vanish. Changes apply at once."), 14, FontWeight::semibold, Color::white());
    line(text("S: scope · R: unmarked windows · L: all windows"), 11, FontWeight::regular, secondaryText);

    m_controlButtons.clear();
    y -= 36;
    drawing.items.push_back(label({18, y + 8, 180, 17}, text("Windows I haven't marked:"), 12, FontWeight::regular, Color::white()));
    const bool dark = m_store().restDark();
    const Rect stayLit{18 + 188, y, 95, 32};
    const Rect goDark{stayLit.maxX(), y, 95, 32};
    for (const auto& [segment, isDark] : {std::pair{stayLit, false}, std::pair{goDark, true}}) {
        drawButton(drawing, segment, text(isDark ? "Go dark" : "Stay lit"), Color::white(), dark == isDark);
        m_controlButtons.push_back({local(segment, {-frame.x, -frame.y, 0, 0}), isDark ? "Go dark" : "Stay lit",
                                    text("Windows I haven't marked"), [this, isDark] { changeRest(isDark); }});
    }
    const Rect done{W - 18 - 87, y, 87, 34};
    drawButton(drawing, done, text("Done"), Color::white(), true);
    m_controlButtons.push_back({local(done, {-frame.x, -frame.y, 0, 0}), "Done", text("Done"), [this] {
                                    std::function<void()> finished = onDone;
                                    close();
                                    finished();
                                }});
    y -= 42;
    const Rect scope{18, y, 188, 26};
    drawing.items.push_back(strokeItem({18, y + 5, 16, 16}, Color::white(), 1.5, 3));
    if (m_windowOnly)
        drawing.items.push_back(fillItem({22, y + 9, 8, 8}, keepColor, 2));
    drawing.items.push_back(label({40, y + 4, 166, 18}, text("This window only (S)"), 13, FontWeight::regular, Color::white()));
    m_controlButtons.push_back({local(scope, {-frame.x, -frame.y, 0, 0}), "This window only (S)",
                                text("This window only. Off applies to every window of the app"),
                                [this] { changeScope(!m_windowOnly); }});
    const Rect list{scope.maxX() + 8, y - 4, 170, 34};
    drawButton(drawing, list, m_listButtonTitle.empty() ? text("All windows… (L)") : m_listButtonTitle, Color::white(), false);
    m_controlButtons.push_back({local(list, {-frame.x, -frame.y, 0, 0}), m_listButtonTitle,
                                text("All " + std::to_string(m_items.size()) + " windows, including covered windows"),
                                [this] { toggleList(); }});
    y -= 10;
    const bool click = settings::customTrigger.read(m_platform.defaults) == "click";
    line(text(click ? "After Done: click to reveal a vanished window; click again to use it."
                    : "After Done: point at a vanished window to reveal it temporarily."),
         11, FontWeight::regular, Color::white());
    line(text("Leave: it starts going dark after 1.5 seconds. Press Esc three times quickly to show all."), 11,
         FontWeight::regular, Color::white());
    line(text("Return or Esc: Done"), 11, FontWeight::regular, secondaryText);
    line(m_status, 11, FontWeight::regular, secondaryText);
    panels.setDrawing(*m_controls, std::move(drawing));
    collectButtons();
}

// --- The list of all windows -------------------------------------------------------------------------------

Rect CustomPickerWindow::listFrame() const {
    const Rect controls = m_platform.panels.frame(*m_controls);
    for (const ScreenInfo& s : m_screens) {
        if (!s.frame.intersects(controls))
            continue;
        const Rect& V = s.visibleFrame;
        const double width = std::min(std::max(V.width - 24, 0.0), 580.0);
        const double y = controls.maxY() + 8;
        const double height = std::min(std::max(V.maxY() - 12 - y, 0.0), 420.0);
        return {V.midX() - width / 2, y, width, height};
    }
    return {};
}

void CustomPickerWindow::toggleList() {
    Panels& panels = m_platform.panels;
    if (m_listPanel) {
        panels.orderOut(*m_listPanel);
        panels.destroy(*m_listPanel);
        m_listPanel.reset();
        m_listButtons.clear();
        if (m_controls)
            panels.makeKey(*m_controls);
        refreshVeils();
        return;
    }
    if (!m_controls)
        return;
    const Rect frame = listFrame();
    if (frame.isEmpty())
        return;
    m_listPanel = makePanel("Custom picker list", frame, listLevel);
    m_listFirstRow = 0;
    rebuildList(true);
    panels.makeKey(*m_listPanel);
    refreshVeils();
}

void CustomPickerWindow::rebuildList(bool scrollToSelected) {
    if (!m_listPanel)
        return;
    Panels& panels = m_platform.panels;
    const Rect frame = panels.frame(*m_listPanel);
    const double W = frame.width, H = frame.height;
    Drawing drawing;
    drawing.items.push_back(fillItem({0, 0, W, H}, Color{0.07, 0.07, 0.07, panels.compositing() ? 0.97 : 1}, 14));
    drawing.items.push_back(label({16, H - 35, W - 32, 20}, text("All windows on covered displays"), 14,
                                  FontWeight::semibold, Color::white()));
    const double C = W - 16;
    const double E = C < 420 ? 104 : 66;
    const double top = H - 44, bottom = 40;
    const std::size_t fits = std::max<std::size_t>(1, std::size_t((top - bottom) / E));
    const auto selected = std::find_if(m_items.begin(), m_items.end(),
                                       [&](const CustomPickerItem& i) { return m_selectedID && i.window.id == *m_selectedID; });
    if (scrollToSelected && selected != m_items.end()) {
        const std::size_t index = std::size_t(selected - m_items.begin());
        if (index < m_listFirstRow)
            m_listFirstRow = index;
        else if (index >= m_listFirstRow + fits)
            m_listFirstRow = index + 1 - fits;
    }
    m_listFirstRow = std::min(m_listFirstRow, m_items.empty() ? 0 : m_items.size() - 1);
    m_listButtons.clear();
    if (m_items.empty())
        drawing.items.push_back(label({20, top - 32, C - 24, 22}, text("No windows to choose on these screens."), 13,
                                      FontWeight::regular, Color::white()));
    for (std::size_t i = m_listFirstRow; i < m_items.size() && i < m_listFirstRow + fits; ++i) {
        const CustomPickerItem& item = m_items[i];
        const Rect row{8, top - E * double(i - m_listFirstRow + 1), C, E - 2};
        const bool isSelected = m_selectedID && *m_selectedID == item.window.id;
        drawing.items.push_back(fillItem(row, withAlpha(Color::white(), isSelected ? 0.10 : 0.025), 8));
        const double T = E == 104 ? C - 20 : C - 300;
        drawing.items.push_back(label({row.x + 10, row.y + E - 31, T, 18}, text(item.app + " · " + scopeWord()), 12,
                                      FontWeight::semibold, Color::white()));
        drawing.items.push_back(label({row.x + 10, row.y + E - 52, T, 17},
                                      item.title.empty() ? text("Window") : item.title, 11, FontWeight::regular,
                                      secondaryText));
        const double b = E == 104 ? std::min((C - 28) / 2, 136.0) : 136;
        const Rect keep = E == 104 ? Rect{row.x + 10, row.y + 8, b, 34} : Rect{row.x + C - 286, row.y + 15, 136, 34};
        const Rect vanish = E == 104 ? Rect{keep.maxX() + 8, row.y + 8, b, 34} : Rect{row.x + C - 146, row.y + 15, 136, 34};
        for (const auto& [action, r] : {std::pair{CustomAction::keep, keep}, std::pair{CustomAction::vanish, vanish}}) {
            Button button = actionButton(action, item, local(r, {-frame.x, -frame.y, 0, 0}));
            const auto current = m_actions.find(item.window.id);
            const bool isCurrent = current != m_actions.end() && current->second == action;
            drawButton(drawing, r, button.title, isCurrent ? actionColor(action) : Color::white(), false);
            m_listButtons.push_back(std::move(button));
        }
    }
    panels.setDrawing(*m_listPanel, std::move(drawing));
    collectButtons();
}

} // namespace nokto
