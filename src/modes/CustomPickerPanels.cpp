// What the Custom picker draws on its panels: the dimming veils with the outline and card of every offered
// window, the controls panel and the list of all offered windows. Every button acts through `choose` or
// `undo`; clicks find them by their frames.
#include "modes/CustomPickerWindow.h"

#include "common/DrawItems.h"
#include "common/Localization.h"
#include "common/SettingsTable.h"

#include <algorithm>
#include <cmath>

namespace nokto {

namespace {

// One above the 111 of the controls panel, so the list lies over it wherever the two meet.
constexpr int listLevel = 112;
constexpr double controlsHeight = 230; // before the first layout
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

// Moves a rect from screen coordinates into those of a panel whose corner is at `origin`. With a
// negated origin it does the reverse, which `rebuildList` uses for its button frames.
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
    // The button of the action already in force becomes its own undo; the button of the other
    // action still switches straight over.
    const bool isCurrent = current != m_actions.end() && current->second == action;
    Button button;
    button.frame = frame;
    const std::string language = uiLanguageCode();
    if (isCurrent) {
        button.title = text(action == CustomAction::keep ? "Kept · Undo" : "Vanished · Undo");
        // The label has to say how far the undo reaches: a mark for this window names the window,
        // while a mark for the app, or no mark found, names all windows of the app.
        const auto mark = m_store().resolveMark(item.window);
        const std::string subject = mark && mark->isWindowMark() ? itemSubject(item.app, item.title, language)
                                                                  : "all " + item.app + " windows";
        button.accessibilityLabel = text("Undo this choice for " + subject);
        // The item is captured by value, so the button keeps working on the window it was drawn
        // for even after `m_items` is rebuilt.
        button.perform = [this, item] { undo(item); };
    } else {
        button.title = text(action == CustomAction::keep ? "Keep" : "Vanish");
        // The wording follows the scope at the time of building, so buttons made before a change
        // of scope must be built again to describe it.
        button.accessibilityLabel =
            text(actionLabel(action, m_windowOnly, item.app, itemSubject(item.app, item.title, language)));
        button.perform = [this, action, item] { choose(action, item); };
    }
    return button;
}

void CustomPickerWindow::collectButtons() {
    // Joins the three groups, the list's buttons ahead of the controls' and the cards'. Whoever
    // rebuilds a group has to call this afterwards, or `m_buttons` keeps the old frames and
    // actions.
    m_buttons = m_listButtons;
    m_buttons.insert(m_buttons.end(), m_controlButtons.begin(), m_controlButtons.end());
    m_buttons.insert(m_buttons.end(), m_cardButtons.begin(), m_cardButtons.end());
}

double CustomPickerWindow::actionButtonWidth() const {
    double widest = 0;
    // Measures all four titles a button can carry, so switching between a choice and its undo does
    // not change the width or cut the longer text.
    for (const char* title : {"Keep", "Vanish", "Kept · Undo", "Vanished · Undo"})
        widest = std::max(widest, m_platform.panels.textWidth(text(title), 13, FontWeight::semibold));
    return std::ceil(widest) + 8; // the title's inset on either side
}

// --- Veils and cards ---------------------------------------------------------------------------------------

void CustomPickerWindow::addCardButtons(Drawing& drawing, const Rect& card, const Rect& origin,
                                        const CustomPickerItem& item) {
    const bool plain = !m_platform.panels.compositing();
    drawPlate(drawing, local(card, origin), 14, plain);
    // The card is 78 high with y pointing up: the buttons fill 9 to 43 and this text sits above
    // them at 52 to 69. The text is shortened to the same width it is drawn in.
    drawing.items.push_back(label(local({card.x + 10, card.y + 52, card.width - 20, 17}, origin),
                                  truncatedTail(m_platform.panels, text(item.app + " · " + scopeWord()), card.width - 20, 12),
                                  12, FontWeight::semibold, Color::white(), TextAlignment::center));
    // The 26 is 8 at the left, 10 between the buttons and 8 at the right. On a 300 wide card each
    // button is 137: Keep spans 8 to 145 and Vanish 155 to 292.
    const double width = (card.width - 26) / 2;
    const Rect keepFrame{card.x + 8, card.y + 9, width, 34};
    const Rect vanishFrame{keepFrame.maxX() + 10, card.y + 9, width, 34};
    for (const auto& [action, frame] : {std::pair{CustomAction::keep, keepFrame}, std::pair{CustomAction::vanish, vanishFrame}}) {
        // The button keeps the frame in screen coordinates, while the drawing needs the same frame
        // relative to the veil.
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
    // Emptied once, before the loop over the veils, because each veil adds the buttons of its own
    // cards.
    m_cardButtons.clear();
    Panels& panels = m_platform.panels;
    const bool compositing = panels.compositing();
    // Wide enough for two buttons of the longest title.
    const double cardWidth = std::max(300.0, 2 * actionButtonWidth() + 26);
    for (const Veil& veil : m_veils) {
        Drawing drawing;
        // Without a compositor the veil cannot dim: the outlines and cards show over the desktop as it is.
        if (compositing)
            drawing.items.push_back(fillItem({0, 0, veil.screen.width, veil.screen.height}, withAlpha(Color::black(), 0.6)));
        // Cards keep clear of the controls and the open list, and of every card placed earlier on
        // the same veil.
        std::vector<Rect> obstacles;
        for (const std::optional<PanelId>& panel : {m_controls, m_listPanel})
            if (panel)
                obstacles.push_back(panels.frame(*panel));
        // Holds the frames of the items handled so far. The loop treats each earlier item as lying
        // in front, so `m_items` has to run from front to back.
        std::vector<Rect> occluders;
        // Collected apart and added after the loop, so the outline of a later window cannot be
        // painted over the card of an earlier one.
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
                // The outline is drawn for the full frame but clipped to the visible pieces, so it
                // seems to pass behind the windows in front.
                for (const Rect& piece : visible)
                    outline.clip.push_back(local(piece, veil.screen));
                drawing.items.push_back(std::move(outline));
                // A window may find no room for a card. It still has its outline here and its row
                // with the same two buttons in the list.
                if (const auto card = cardFrame(obstacles, occluders, item.frame, veil.screen, cardWidth)) {
                    addCardButtons(cards, *card, veil.screen, item);
                    obstacles.push_back(*card);
                }
            }
            // Added even when the item got no outline or card, since it still covers whatever
            // comes after it.
            occluders.push_back(item.frame);
        }
        drawing.items.insert(drawing.items.end(), cards.items.begin(), cards.items.end());
        panels.setDrawing(veil.panel, std::move(drawing));
    }
    collectButtons();
}

// --- Controls ----------------------------------------------------------------------------------------------

namespace {

constexpr double controlsMargin = 18, controlsGap = 8, buttonPadding = 12;

// One line of text at a size: the font's height with a little air.
double lineHeight(double size) { return std::ceil(size * 1.35); }

// One control of the rows: as wide as its slot, or as its text needs where that is more.
struct Slot {
    double width = 0;
    double height = 0;
    bool trailing = false; // at the right end of its line
};

// Places the rows' controls top-down from `y`, within the text width: a control that would end past the
// right margin starts a new line, unless it is the first of its line; controls and lines 8 apart, each
// control centred on its line's height. `y` ends past the rows.
std::vector<Rect> flowRows(const std::vector<std::vector<Slot>>& rows, double panelWidth, double& y) {
    const double textWidth = std::max(panelWidth - 2 * controlsMargin, 0.0);
    std::vector<Rect> frames;
    for (const std::vector<Slot>& row : rows) {
        std::size_t lineStart = frames.size();
        double x = controlsMargin, tallest = 0;
        const auto endLine = [&] {
            // Heights are settled once the line is complete, because the tallest control may come
            // last. A label 24 high beside a control of 32 is moved down by 4.
            for (std::size_t i = lineStart; i < frames.size(); ++i)
                frames[i].y = y + (tallest - frames[i].height) / 2;
            y += tallest + controlsGap;
            x = controlsMargin;
            tallest = 0;
            lineStart = frames.size();
        };
        for (const Slot& slot : row) {
            const double width = std::min(slot.width, textWidth);
            // The first control of a line is placed without this test, so even one as wide as the
            // whole text width gets a frame and no blank line comes before it.
            if (frames.size() > lineStart && x + width > panelWidth - controlsMargin)
                endLine();
            // Pushed to the right margin but never back over the control before it. In a 760 wide
            // panel a control 87 wide starts at 760 - 18 - 87 = 655.
            const double at = slot.trailing ? std::max(x, panelWidth - controlsMargin - width) : x;
            frames.push_back({at, y, width, slot.height});
            x = at + width + controlsGap;
            tallest = std::max(tallest, slot.height);
        }
        if (frames.size() > lineStart)
            endLine();
        else
            y += controlsGap;
    }
    return frames;
}

} // namespace

void CustomPickerWindow::makeControls(const ScreenInfo& screen) {
    // Remembered because later redraws fit the panel to this screen again without being given the
    // screen.
    m_controlsArea = screen.visibleFrame;
    m_controls = makePanel("Custom picker", pickerPanelFrame(screen.visibleFrame, controlsHeight), 111);
    drawControls();
}

void CustomPickerWindow::drawControls() {
    if (!m_controls)
        return;
    Panels& panels = m_platform.panels;
    Rect frame = panels.frame(*m_controls);
    Drawing content;
    m_controlButtons.clear();
    // The layout comes first, as its height decides the panel's frame. Fitting does not alter the
    // width on the same visible frame, since the width does not depend on the content's height, so
    // the wrapped lines still fit afterwards.
    const double height = layOutControls(content, frame.width);
    // The panel takes the height its texts and rows need, within its screen.
    const Rect fitted = controlsPanelFrame(m_controlsArea, height);
    if (!(fitted == frame)) {
        panels.setFrame(*m_controls, fitted);
        frame = fitted;
    }
    Drawing drawing;
    drawPlate(drawing, {0, 0, frame.width, frame.height}, 16, !panels.compositing());
    // Laid out top-down, so the first line stays at the top; a panel draws from its bottom-left corner.
    for (DrawItem& item : content.items) {
        // Turns a top-down position into one counted from the bottom: in a panel 230 high, an item
        // at 18 with a height of 24 ends at 42 and lands at 188.
        item.rect.y = frame.height - item.rect.maxY();
        drawing.items.push_back(std::move(item));
    }
    // The same turn for the buttons, with the panel's corner added, since their frames are kept in
    // screen coordinates. It must use the fitted frame; the earlier one would put the clicks
    // beside the drawn buttons.
    for (Button& button : m_controlButtons)
        button.frame = {frame.x + button.frame.x, frame.y + frame.height - button.frame.maxY(), button.frame.width,
                        button.frame.height};
    panels.setDrawing(*m_controls, std::move(drawing));
    collectButtons();
}

// Fills the drawing and `m_controlButtons` in top-down panel coordinates and returns the height
// they need; `drawControls` turns both round afterwards.
double CustomPickerWindow::layOutControls(Drawing& drawing, double width) {
    const Panels& panels = m_platform.panels;
    const double textWidth = std::max(width - 2 * controlsMargin, 0.0);
    double y = controlsMargin;
    const auto paragraph = [&](const std::string& s, double size, FontWeight weight, Color color) {
        const double line = lineHeight(size);
        const std::vector<std::string> lines = wrappedLines(panels, s, textWidth, size, weight);
        for (std::size_t i = 0; i < lines.size(); ++i)
            drawing.items.push_back(label({controlsMargin, y + line * double(i), textWidth, line}, lines[i], size,
                                          weight, color));
        // The minimum keeps the place of an empty paragraph. At size 11 a line is 15 high, so one
        // line takes 17 and no line at all takes 17 too: a status text of one line can come and go
        // without resizing the panel.
        y += std::max(line * double(lines.size()) + 2, 17.0) + controlsGap;
    };
    const auto measured = [&](const std::string& s, double size, FontWeight weight) {
        return std::ceil(panels.textWidth(s, size, weight));
    };
    const auto buttonWidth = [&](const std::string& title) {
        return measured(title, 13, FontWeight::semibold) + 2 * buttonPadding;
    };

    paragraph(text("Click Keep or Vanish. Changes apply at once."), 14, FontWeight::semibold, Color::white());
    paragraph(text("S: scope · R: unmarked windows · L: all windows"), 11, FontWeight::regular, secondaryText);

    const std::string restTitle = text("Windows I haven't marked:");
    const std::string stayLitTitle = text("Stay lit"), goDarkTitle = text("Go dark");
    const std::string scopeTitle = text("This window only (S)");
    const std::string listTitle = m_listButtonTitle.empty() ? text("All windows… (L)") : m_listButtonTitle;
    const std::string doneTitle = text("Done");
    // Both halves share the larger width, so the switch stays even in languages where one title is
    // much longer.
    const double segment = std::max({95.0, buttonWidth(stayLitTitle), buttonWidth(goDarkTitle)});
    const Slot restLabel{std::max(180.0, measured(restTitle, 12, FontWeight::regular) + 4), 24};
    const Slot rest{2 * segment, 32};
    // The 22 is the 16 point box and a gap of 6 before the title.
    const Slot scope{std::max(188.0, 22 + measured(scopeTitle, 13, FontWeight::regular) + 4), 26};
    const Slot list{std::max(170.0, buttonWidth(listTitle)), 34};
    const Slot done{std::max(87.0, buttonWidth(doneTitle)), 34, true};
    // With room enough, Done joins the first row at the right; otherwise it gets a row of its own
    // at the end. At the least widths the wide first row takes 180 + 8 + 190 + 8 + 87 = 473,
    // within the 540 asked for here.
    const bool wide = textWidth >= 540;
    const std::vector<Rect> frames = flowRows(wide ? std::vector<std::vector<Slot>>{{restLabel, rest, done}, {scope, list}}
                                                   : std::vector<std::vector<Slot>>{{restLabel, rest}, {scope, list}, {done}},
                                              width, y);
    // `flowRows` returns one flat list in the order the slots were given, whatever lines they
    // ended on. Done is third in the wide arrangement and last in the narrow one, so the indices
    // below must change together with the rows above.
    const Rect& labelFrame = frames[0];
    const Rect& restFrame = frames[1];
    const Rect& doneFrame = wide ? frames[2] : frames[4];
    const Rect& scopeFrame = wide ? frames[3] : frames[2];
    const Rect& listFrame = wide ? frames[4] : frames[3];

    drawing.items.push_back(label({labelFrame.x, labelFrame.y + (labelFrame.height - lineHeight(12)) / 2, labelFrame.width,
                                   lineHeight(12)},
                                  restTitle, 12, FontWeight::regular, Color::white()));
    // Read from the store at every drawing; the half that matches it is highlighted.
    const bool dark = m_store().restDark();
    const double half = restFrame.width / 2;
    for (const bool isDark : {false, true}) {
        const Rect part{restFrame.x + (isDark ? half : 0), restFrame.y, half, restFrame.height};
        drawButton(drawing, part, isDark ? goDarkTitle : stayLitTitle, Color::white(), dark == isDark);
        m_controlButtons.push_back({part, isDark ? "Go dark" : "Stay lit", text("Windows I haven't marked"),
                                    [this, isDark] { changeRest(isDark); }});
    }
    drawButton(drawing, doneFrame, doneTitle, Color::white(), true);
    m_controlButtons.push_back({doneFrame, "Done", doneTitle, [this] {
                                    // Copied before closing, so the call afterwards does not
                                    // depend on what `close` does to the member. The picker is
                                    // closed by the time the callback runs.
                                    std::function<void()> finished = onDone;
                                    close();
                                    finished();
                                }});
    const double box = scopeFrame.y + (scopeFrame.height - 16) / 2;
    drawing.items.push_back(strokeItem({scopeFrame.x, box, 16, 16}, Color::white(), 1.5, 3));
    // The filled square is the tick: 8 points wide, centred in the 16 point box with 4 to spare on
    // each side.
    if (m_windowOnly)
        drawing.items.push_back(fillItem({scopeFrame.x + 4, box + 4, 8, 8}, keepColor, 2));
    drawing.items.push_back(label({scopeFrame.x + 22, scopeFrame.y + (scopeFrame.height - lineHeight(13)) / 2,
                                   std::max(scopeFrame.width - 22, 0.0), lineHeight(13)},
                                  scopeTitle, 13, FontWeight::regular, Color::white()));
    m_controlButtons.push_back({scopeFrame, "This window only (S)",
                                text("This window only. Off applies to every window of the app"),
                                [this] { changeScope(!m_windowOnly); }});
    drawButton(drawing, listFrame, listTitle, Color::white(), false);
    m_controlButtons.push_back({listFrame, m_listButtonTitle,
                                text("All " + std::to_string(m_items.size()) + " windows, including covered windows"),
                                [this] { toggleList(); }});

    // Read at drawing time, so the hint describes the trigger in force when the controls were last
    // drawn.
    const bool click = settings::customTrigger.read(m_platform.defaults) == "click";
    paragraph(text(click ? "After Done: click to reveal a vanished window; click again to use it."
                         : "After Done: point at a vanished window to reveal it temporarily."),
              11, FontWeight::regular, Color::white());
    paragraph(text("Leave: it starts going dark after 1.5 seconds. Press Esc three times quickly to show all."), 11,
              FontWeight::regular, Color::white());
    paragraph(text("Return or Esc: Done"), 11, FontWeight::regular, secondaryText);
    paragraph(m_status, 11, FontWeight::regular, secondaryText);
    // Takes back the gap the last paragraph added and puts a bottom margin of 10 in its place.
    return y - controlsGap + 10;
}

// --- The list of all windows -------------------------------------------------------------------------------

Rect CustomPickerWindow::listFrame() const {
    // Needs the controls panel to exist; `toggleList` checks that before it asks. The list then
    // goes on the first screen the controls touch.
    const Rect controls = m_platform.panels.frame(*m_controls);
    for (const ScreenInfo& s : m_screens) {
        if (!s.frame.intersects(controls))
            continue;
        const Rect& V = s.visibleFrame;
        const double width = std::min(std::max(V.width - 24, 0.0), 580.0);
        const double y = controls.maxY() + 8;
        // Fills the room between the controls and 12 points below the top of the visible frame, up
        // to 420. With controls ending at 246 in a frame 900 high, the list starts at 254 and the
        // 634 left are limited to 420.
        const double height = std::min(std::max(V.maxY() - 12 - y, 0.0), 420.0);
        return {V.midX() - width / 2, y, width, height};
    }
    // No screen matched. `toggleList` takes the empty rect as a reason not to open the list.
    return {};
}

void CustomPickerWindow::toggleList() {
    Panels& panels = m_platform.panels;
    if (m_listPanel) {
        panels.orderOut(*m_listPanel);
        panels.destroy(*m_listPanel);
        // Cleared before the veils are redrawn, because `refreshVeils` asks for the frame of any
        // panel still held here and this one no longer exists. The keys go back to the controls.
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
    // The new panel is now an obstacle, so cards beneath it have to move or go.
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
    // The row's width, with 8 points at either side. Below 420 the buttons go under the texts and
    // the row is 104 high; from 420 on they stand beside the texts in a row of 66.
    const double C = W - 16;
    const double E = C < 420 ? 104 : 66;
    const double top = H - 44, bottom = 40;
    // The space between the heading and the 40 points kept free at the bottom. A list of 580 by
    // 420 has (376 - 40) / 66 = 5.09, so 5 whole rows.
    const std::size_t fits = std::max<std::size_t>(1, std::size_t((top - bottom) / E));
    const auto selected = std::find_if(m_items.begin(), m_items.end(),
                                       [&](const CustomPickerItem& i) { return m_selectedID && i.window.id == *m_selectedID; });
    if (scrollToSelected && selected != m_items.end()) {
        const std::size_t index = std::size_t(selected - m_items.begin());
        // Scrolls no further than needed. With 5 rows from row 0, selecting index 7 makes row 3
        // the first, so 3 to 7 show and the selected one is at the bottom.
        if (index < m_listFirstRow)
            m_listFirstRow = index;
        else if (index >= m_listFirstRow + fits)
            m_listFirstRow = index + 1 - fits;
    }
    // The list may have become shorter since the last drawing; this keeps at least its last item
    // in view.
    m_listFirstRow = std::min(m_listFirstRow, m_items.empty() ? 0 : m_items.size() - 1);
    m_listButtons.clear();
    if (m_items.empty())
        drawing.items.push_back(label({20, top - 32, C - 24, 22}, text("No windows to choose on these screens."), 13,
                                      FontWeight::regular, Color::white()));
    // Rows scrolled out of view get no buttons, so a click cannot reach them until the list is
    // built again at another position.
    for (std::size_t i = m_listFirstRow; i < m_items.size() && i < m_listFirstRow + fits; ++i) {
        const CustomPickerItem& item = m_items[i];
        // Rows count down from the top while y points up, hence the + 1: the first row starts one
        // row height below `top`. The 2 taken off the height is the gap between rows.
        const Rect row{8, top - E * double(i - m_listFirstRow + 1), C, E - 2};
        const bool isSelected = m_selectedID && *m_selectedID == item.window.id;
        drawing.items.push_back(fillItem(row, withAlpha(Color::white(), isSelected ? 0.10 : 0.025), 8));
        const double wideButton = std::max(136.0, actionButtonWidth());
        // Beside the texts stand two buttons. For a row of 564 with buttons of 136 the text gets
        // 264 and ends at 274, Keep spans 278 to 414 and Vanish 418 to 554, leaving 10 at the
        // right.
        const double T = E == 104 ? C - 20 : C - 2 * wideButton - 28;
        drawing.items.push_back(label({row.x + 10, row.y + E - 31, T, 18}, text(item.app + " · " + scopeWord()), 12,
                                      FontWeight::semibold, Color::white()));
        drawing.items.push_back(label({row.x + 10, row.y + E - 52, T, 17},
                                      item.title.empty() ? text("Window") : item.title, 11, FontWeight::regular,
                                      secondaryText));
        // In the narrow form both buttons share the row less 28: 10 at each end and 8 between
        // them. They shrink below the measured width when the row is too small for it.
        const double b = E == 104 ? std::min((C - 28) / 2, wideButton) : wideButton;
        const Rect keep = E == 104 ? Rect{row.x + 10, row.y + 8, b, 34}
                                   : Rect{row.x + C - 2 * b - 14, row.y + 15, b, 34};
        const Rect vanish = E == 104 ? Rect{keep.maxX() + 8, row.y + 8, b, 34} : Rect{row.x + C - b - 10, row.y + 15, b, 34};
        for (const auto& [action, r] : {std::pair{CustomAction::keep, keep}, std::pair{CustomAction::vanish, vanish}}) {
            // Drawn in the panel's coordinates but kept in the screen's: the negated corner makes
            // `local` add the panel's position. For a panel at x 430, a button at 286 is found at
            // 716.
            Button button = actionButton(action, item, local(r, {-frame.x, -frame.y, 0, 0}));
            const auto current = m_actions.find(item.window.id);
            const bool isCurrent = current != m_actions.end() && current->second == action;
            drawButton(drawing, r, button.title, isCurrent ? actionColor(action) : Color::white(), false);
            m_listButtons.push_back(std::move(button));
        }
    }
    panels.setDrawing(*m_listPanel, std::move(drawing));
    // Needed after every rebuild, since scrolling or a new choice replaces the buttons the joined
    // list was made from.
    collectButtons();
}

} // namespace nokto
