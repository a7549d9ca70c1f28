// The AI coding tool hook set-up panel of the Alerts page.
#include "settings/view/HookSetupPanel.h"

#include "common/Localization.h"
#include "common/SettingsTable.h"
#include "settings/HookSnippets.h"
#include "settings/ModePageServices.h"
#include "settings/SettingsModel.h"
#include "settings/view/ModePageParts.h"
#include "ui/KitText.h"
#include "ui/Localizable.h"
#include "ui/NightFont.h"
#include "ui/NightPalette.h"
#include "ui/PillButton.h"
#include "ui/SettingsButton.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace nokto {

namespace {

// The panel's header: one button over the whole width of the card, so the full row is clickable.
class PanelHeaderButton final : public SettingsButton {
public:
    PanelHeaderButton(double width, std::function<void()> action, QWidget* parent)
        : SettingsButton(std::move(action), parent), m_width(width) {}

    // As wide as the card gives it: the title wraps.
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

    // Takes the label as the source of the button's height. Call it after the label has its layout
    // and children, because the height-for-width flag is copied into the size policy once, here.
    // Before this call m_held is null and heightForWidth() gives just the scaled 36.
    void holdLabel(QWidget* label) {
        m_held = label;
        setLabel(label);
        QSizePolicy policy = sizePolicy();
        policy.setHeightForWidth(label->hasHeightForWidth());
        setSizePolicy(policy);
    }

    bool hasHeightForWidth() const override { return m_held && m_held->hasHeightForWidth(); }
    int heightForWidth(int width) const override {
        // The taller of the two wins: at scale 1 a title needing 20 still gets 36, and one wrapped
        // to 52 gets 52.
        return std::max(m_held ? m_held->heightForWidth(width) : 0, int(std::lround(36 * scale())));
    }

protected:
    QSizeF idealSize() const override { return {m_width, 36}; }
    // A title that wraps in a narrow window makes the header taller instead of being cut.
    void resizeEvent(QResizeEvent* event) override {
        SettingsButton::resizeEvent(event);
        if (!m_held || !m_held->hasHeightForWidth())
            return;
        // A new minimum height can start another layout pass and so another resize. Setting it
        // only when it differs lets that cycle settle. It also shrinks the header again once the
        // window is wide enough for fewer lines.
        const int needed = heightForWidth(width());
        if (minimumHeight() != needed)
            setMinimumHeight(needed);
    }

private:
    double m_width;
    // Null until holdLabel() is called, so each use checks it first.
    QWidget* m_held = nullptr;
};

} // namespace

// The header is always there; the content is created only while the panel is open, so a closed
// panel never asks for the tool's path or prepares the snippets.
QWidget* HookSetupPanel::build(QWidget* parent) {
    auto* panel = new QWidget(parent);
    panel->setObjectName("alerts.hookSetup");
    auto* layout = m_parts.column(panel, 0);
    layout->addWidget(header(panel));
    if (m_parts.services().hookSetupOpen)
        layout->addWidget(content(panel));
    return panel;
}

QWidget* HookSetupPanel::header(QWidget* parent) {
    ModePageServices& services = m_parts.services();
    SettingsModel& model = m_parts.context().model;
    const Defaults& defaults = m_parts.context().defaults;
    // Either agent setting is enough to brighten the header. This affects colours only: the panel
    // opens and closes the same way when both are off.
    const bool active = settings::wakeForAgents.read(defaults) || settings::agentMode.read(defaults);
    // The column less a margin on both sides: a column of 600 gives 548 with the sidebar shown and
    // 544 without it.
    const double width = m_parts.pages().pageColumnWidth() - 2 * (m_parts.pages().sidebarShown() ? 26 : 28);
    // The open flag lives in the services and not in this panel, so it outlasts these widgets. It
    // must be flipped before changed() is called, so whoever reacts by building the panel again
    // reads the new state.
    auto* button = new PanelHeaderButton(width, [&services, &model] {
        services.hookSetupOpen = !services.hookSetupOpen;
        model.changed();
    }, parent);
    button->setObjectName("alerts.hookSetup.header");
    auto* label = new QWidget(button);
    auto* line = new QHBoxLayout(label);
    line->setContentsMargins(m_parts.px(14), m_parts.px(10), m_parts.px(14), m_parts.px(10));
    line->setSpacing(m_parts.px(8));
    line->addWidget(new KitText(QStringLiteral("∞"), 11, QFont::DemiBold,
                                active ? NightPalette::accent() : NightPalette::textTertiary(), label));
    auto* title =
        new KitText(qtText(localized("Setup required · Connect AI apps or CLI (0 tokens)", m_parts.language())), 12,
                    QFont::Medium, active ? NightPalette::text() : NightPalette::textSecondary(), label);
    title->setFit(KitText::Fit::wrap);
    // The stretch hands the title all the spare width, which keeps the arrow at the right edge and
    // gives the title room before it wraps.
    line->addWidget(title, 1);
    line->addSpacing(m_parts.px(8));
    line->addWidget(new KitText(services.hookSetupOpen ? QStringLiteral("⌃") : QStringLiteral("⌄"), 10.5, QFont::DemiBold,
                                NightPalette::textTertiary(), label));
    // Comes after the line is filled, because holdLabel() asks the label right away whether its
    // height depends on its width.
    button->holdLabel(label);
    button->setCursor(Qt::PointingHandCursor);
    // The visible words belong to a child widget, so the button itself is given the same text for
    // screen readers.
    button->setAccessibleName(qtText(localized("Setup required · Connect AI apps or CLI (0 tokens)", m_parts.language())));
    return button;
}

QWidget* HookSetupPanel::content(QWidget* parent) {
    ModePageServices& services = m_parts.services();
    SettingsModel& model = m_parts.context().model;
    // Anything but 2 counts as the first tab, so an unexpected number still shows a complete
    // panel.
    const bool secondTab = services.hookSetupTab == 2;
    const HookSnippets snippets = hookSnippets(services.hookToolPath());
    auto* box = new QWidget(parent);
    auto* layout = m_parts.column(box, 10);
    layout->setContentsMargins(m_parts.px(14), m_parts.px(2), m_parts.px(14), m_parts.px(14));

    auto* tabs = new QHBoxLayout;
    tabs->setSpacing(m_parts.px(6));
    const auto tab = [&](const char* title, int number) {
        // Comparing two truths keeps exactly one pill selected: with tab 2 open, pill 1 gives
        // false == true and pill 2 gives true == true. A stored 0 selects pill 1. The click
        // handler copies number, since it runs long after this function has returned.
        auto* pill = new PillButton(localizable(title), (number == 2) == secondTab, true, [&services, &model, number] {
            services.hookSetupTab = number;
            model.changed();
        }, box);
        pill->setObjectName(QStringLiteral("alerts.hookSetup.tab%1").arg(number));
        tabs->addWidget(pill);
    };
    tab("AI apps (1-time setup)", 1);
    tab("Config & CLI", 2);
    tabs->addStretch(1);
    layout->addLayout(tabs);

    const char* description =
        secondTab ? "100% local OS subprocess (0 tokens, 0 API usage). Paste into your app's hook config or run from any "
                    "shell, launcher or keyboard-shortcut tool."
                  : "Uses native local Stop/Notify hooks (0 tokens, 0 API calls). Paste once so your AI app wires its "
                    "own local hook file without ever calling the model on future turns.";
    layout->addWidget(m_parts.text(qtText(localized(description, m_parts.language())), 11.5, true,
                                   NightPalette::textSecondary(), box));

    // Shows only the set-up prompt or the CLI command, depending on the tab. The JSON and TOML
    // texts never appear here and are reached through their copy buttons.
    auto* code = new QLabel(qtText(secondTab ? snippets.cliCommand : snippets.setupPrompt), box);
    code->setObjectName("alerts.hookSetup.code");
    code->setWordWrap(true);
    code->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(m_parts.px(11));
    code->setFont(mono);
    code->setContentsMargins(m_parts.px(10), m_parts.px(8), m_parts.px(10), m_parts.px(8));
    // The white background has an alpha of 13 out of 255, about 5 percent, so the card shows
    // through. The radius is scaled with px() like the margins.
    code->setStyleSheet(QStringLiteral("QLabel { color: %1; background: rgba(255,255,255,13); border-radius: %2px; }")
                            .arg(NightPalette::text().name())
                            .arg(m_parts.px(8)));
    layout->addWidget(code);

    // Makes one row of copy buttons, matching each kind to its snippet. The chosen text is a
    // reference into the local snippets, which is enough here because copyButton() stores its own
    // copy.
    const auto buttonRow = [&](std::initializer_list<std::pair<const char*, HookCopyKind>> buttons) {
        auto* row = new QHBoxLayout;
        row->setSpacing(m_parts.px(8));
        for (const auto& [title, kind] : buttons) {
            // The Cursor text is the fallback, so a newly added kind would copy it until it gets a
            // branch of its own.
            const std::string& text = kind == HookCopyKind::cliCommand    ? snippets.cliCommand
                                      : kind == HookCopyKind::claudeCode  ? snippets.claudeCodeJSON
                                      : kind == HookCopyKind::setupPrompt ? snippets.setupPrompt
                                      : kind == HookCopyKind::codex       ? snippets.codexTOML
                                                                          : snippets.cursorJSON;
            row->addWidget(copyButton(title, kind, text, box));
        }
        row->addStretch(1);
        return row;
    };
    // Claude Code is offered on both tabs with the same kind, so after copying it on one tab, the
    // button on the other also reads "Copied" for as long as that state lasts.
    if (!secondTab) {
        layout->addLayout(buttonRow({{"Copy 1-time setup", HookCopyKind::setupPrompt},
                                     {"Copy Claude Code JSON", HookCopyKind::claudeCode}}));
    } else {
        auto* rows = new QVBoxLayout;
        rows->setSpacing(m_parts.px(6));
        rows->addLayout(buttonRow({{"Copy Claude Code JSON", HookCopyKind::claudeCode},
                                   {"Copy Codex TOML", HookCopyKind::codex}}));
        rows->addLayout(buttonRow({{"Copy Cursor JSON", HookCopyKind::cursor},
                                   {"Copy CLI command", HookCopyKind::cliCommand}}));
        layout->addLayout(rows);
    }
    return box;
}

QWidget* HookSetupPanel::copyButton(const char* title, HookCopyKind kind, const std::string& text, QWidget* parent) {
    // The state remembers which kind was copied, and the label is chosen from it at build time.
    // Only the button whose kind matches reads "Copied".
    HookCopyState& copied = m_parts.services().hookCopy();
    const bool shownCopied = copied.copied() == kind;
    // The text is captured by value because the parameter refers to a snippet local to content(),
    // gone by the time of a click. The copy state is held by reference and must outlive the
    // button.
    auto* button = new PillButton(localizable(shownCopied ? "Copied" : title), false, true, [&copied, kind, text] {
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(QString::fromStdString(text));
        // Noted last, once the clipboard has been given the text.
        copied.noteCopied(kind);
    }, parent);
    button->setObjectName(QStringLiteral("alerts.hookSetup.copy%1").arg(int(kind)));
    // Keeps the original title even while the button shows "Copied", so a screen reader can still
    // tell which text it copies.
    button->setAccessibleName(localizable(title));
    return button;
}

} // namespace nokto
