#pragma once

#include "settings/HookCopyState.h"

#include <QString>

class QWidget;

namespace nokto {

class ModePageParts;

// The collapsible panel of the Alerts page that hands the user ready-made texts connecting AI coding tools to
// duskcmd: a one-time set-up prompt, hooks for three tools and the plain command, each copied with one click.
// It never runs the tool and never writes a configuration file.
class HookSetupPanel {
public:
    explicit HookSetupPanel(ModePageParts& parts) : m_parts(parts) {}
    QWidget* build(QWidget* parent);

private:
    QWidget* header(QWidget* parent);
    QWidget* content(QWidget* parent);
    QWidget* copyButton(const char* title, HookCopyKind kind, const std::string& text, QWidget* parent);

    ModePageParts& m_parts;
};

} // namespace nokto
